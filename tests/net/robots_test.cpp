// robots.txt read as RFC 9309 says: the groups of "Wendrel" else of "*", the longest match, "*"
// and "$", Crawl-delay, the parse limit; and the addresses the rules are read for.
#include "net/robots.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace wd {
namespace {

// Checks the reading of robots.txt from both ends: parse_robots turns a text into rules, and
// robots_allows then judges one path against them. Most tests are tables whose rows hold a text,
// or two rule lines, and the verdict expected for each path. The remaining tests read other
// results of the same parse, the crawl delay and the sitemap addresses, and the effect of the
// parse limit. The last one covers the two functions that derive the robots.txt address and the
// path to be judged from a page address. The tests share no state, so they can run in any order.
struct RobotsCase {
  const char* name;
  std::string robots;
  std::vector<std::pair<std::string, bool>> paths;  // path, allowed
};

// Read alone, this text leaves the "*" group in charge, so "/" and "/page.htm" are refused, while
// "/robots.txt" stays allowed in spite of "Disallow: /". With a WENDREL group appended, the "*"
// group no longer counts and "/pub" is allowed. The OtherBot group must have no effect in either
// case.
const std::string kGroups =
    "User-agent: *\n"
    "Disallow: /\n"
    "\n"
    "User-agent: OtherBot\n"
    "Allow: /\n";

// Holds no state of its own; it only ties the table of cases to the test body below.
class RobotsTable : public ::testing::TestWithParam<RobotsCase> {};

// One parse serves all paths of a case, so asking about one path must not change the verdict on
// the next. The checks are EXPECT, so a wrong verdict does not hide those after it.
TEST_P(RobotsTable, EachPathAsTheRulesSay) {
  const RobotsRules rules = parse_robots(GetParam().robots);
  for (const auto& [path, allowed] : GetParam().paths)
    EXPECT_EQ(robots_allows(rules, path), allowed) << GetParam().name << ": " << path;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, RobotsTable,
    ::testing::Values(
        RobotsCase{"empty file allows all", "", {{"/", true}, {"/x/y?z", true}}},
        RobotsCase{"star group when no group names the product",
                   kGroups,
                   {{"/", false}, {"/page.htm", false}, {"/robots.txt", true}}},
        RobotsCase{"the product's own group, in any letter case, wins over star",
                   kGroups + "\nuser-agent: WENDREL\ndisallow: /private\n",
                   {{"/", true}, {"/private/a", false}, {"/privatex", false}, {"/pub", true}}},
        RobotsCase{"a product token with a version still names the product",
                   "User-agent: Wendrel/1.24\nDisallow: /a\n\nUser-agent: *\nDisallow: /\n",
                   {{"/a", false}, {"/b", true}}},
        RobotsCase{"a longer name is another product",
                   "User-agent: WendrelPlus\nDisallow: /\n",
                   {{"/", true}}},
        RobotsCase{"several user-agent lines share one group",
                   "User-agent: a\nUser-agent: wendrel\nUser-agent: b\nDisallow: /x\n",
                   {{"/x", false}, {"/y", true}}},
        RobotsCase{"groups of the product are merged",
                   "User-agent: wendrel\nDisallow: /a\n\nUser-agent: *\nDisallow: /b\n\n"
                   "User-agent: wendrel\nDisallow: /c\n",
                   {{"/a", false}, {"/b", true}, {"/c", false}}},
        RobotsCase{"the longest match decides, in either order",
                   "User-agent: *\nAllow: /folder/page\nDisallow: /folder/\n"
                   "Disallow: /shop/cart\nAllow: /shop/\n",
                   {{"/folder/page.htm", true},
                    {"/folder/other", false},
                    {"/shop/cart/1", false},
                    {"/shop/item", true}}},
        RobotsCase{"allow wins a tie",
                   "User-agent: *\nDisallow: /same\nAllow: /same\n",
                   {{"/same/x", true}}},
        RobotsCase{"star and dollar",
                   "User-agent: *\nDisallow: /*.php$\nDisallow: /tmp*/x\nDisallow: /exact$\n",
                   {{"/index.php", false},
                    {"/a/b.php", false},
                    {"/index.php?x=1", true},
                    {"/index.phps", true},
                    {"/tmp1/2/x", false},
                    {"/tmp/y", true},
                    {"/exact", false},
                    {"/exact/", true}}},
        RobotsCase{"the query counts",
                   "User-agent: *\nDisallow: /*?session=\n",
                   {{"/a?session=1", false}, {"/a?x=1&session=2", true}, {"/a", true}}},
        RobotsCase{"an empty disallow names nothing",
                   "User-agent: *\nDisallow:\n",
                   {{"/", true}, {"/a", true}}},
        RobotsCase{"comments, blanks, CR LF, a BOM and other keys",
                   "\xEF\xBB\xBF# robots\r\nUser-agent : * # all\r\n  Disallow :  /cgi-bin/ "
                   "# no\r\nSitemap: http://x/s.xml\r\nDisallow: /tmp\r\n",
                   {{"/cgi-bin/a", false}, {"/tmp", false}, {"/index.htm", true}}},
        RobotsCase{"rules before any user-agent line belong to no group",
                   "Disallow: /\nUser-agent: *\nDisallow: /x\n",
                   {{"/", true}, {"/x", false}}},
        RobotsCase{"percent-encoding compared on the byte it writes",
                   "User-agent: *\nDisallow: /caf%c3%a9\nDisallow: /%7Euser\n",
                   {{"/caf\xC3\xA9/menu", false}, {"/caf%C3%A9", false}, {"/%7euser/x", false}}},
        RobotsCase{"a rule line ends the user-agent lines: the next one starts a group",
                   "User-agent: *\nDisallow: /a\nUser-agent: other\nDisallow: /b\n",
                   {{"/a", false}, {"/b", true}}}),
    [](const auto& info) {
      // A copy, because the parameter is const and the name is rewritten in place.
      std::string n = info.param.name;
      // GoogleTest takes only ASCII letters, digits and underscores in a test name, so "allow wins
      // a tie" becomes "allow_wins_a_tie". Two case names that differ only in blanks or
      // punctuation would collide here. The cast matters because isalnum is undefined for a
      // negative char.
      for (char& c : n)
        if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
      return n;
    });

// Two rules of one group and the paths they are read for: the verdict may not depend on which
// of the two lines comes first.
struct RulePairCase {
  const char* name;
  // A complete rule line without its line end; the test adds the user-agent line and the line
  // breaks.
  const char* first;
  const char* second;
  std::vector<std::pair<std::string, bool>> paths;  // path, allowed
};

TEST(Robots, TwoRulesDecideTheSameInEitherOrder) {
  const RulePairCase cases[] = {
      {"a tie of equal length goes to allow",
       "Allow: /page",
       "Disallow: /page",
       {{"/page", true}, {"/page.htm", true}, {"/page/x?y=1", true}, {"/pag", true}}},
      {"a tie of the root goes to allow", "Allow: /", "Disallow: /", {{"/", true}, {"/x", true}}},
      {"the longer disallow beats a shorter allow",
       "Allow: /shop",
       "Disallow: /shop/cart",
       {{"/shop/cart", false}, {"/shop/cart/1", false}, {"/shop/item", true}, {"/shop", true}}},
      {"the longer allow beats a shorter disallow",
       "Disallow: /docs",
       "Allow: /docs/public",
       {{"/docs/public/a.htm", true}, {"/docs/private", false}, {"/docs", false}}},
      {"longer by one byte is enough",
       "Allow: /ab",
       "Disallow: /abc",
       {{"/abc", false}, {"/abd", true}}},
      {"a dollar that makes a tie goes to allow",
       "Disallow: /page$",
       "Allow: /page*",
       {{"/page", true}, {"/page.htm", true}}},
      {"an anchored allow in a tie with a star disallow",
       "Allow: /a$",
       "Disallow: /a*",
       {{"/a", true}, {"/ab", false}, {"/a/", false}}},
      {"stars that make a tie go to allow",
       "Disallow: /*.htm",
       "Allow: /x*htm",
       {{"/x.htm", true}, {"/y.htm", false}, {"/xhtm", true}}},
      {"a star counts as a byte of the pattern's length",
       "Disallow: /*/p",
       "Allow: /a/",
       {{"/a/p", false}, {"/a/q", true}, {"/b/p", false}}},
      {"the dollar counts too: a longer anchored disallow",
       "Allow: /x",
       "Disallow: /x$",
       {{"/x", false}, {"/xy", true}}},
  };
  for (const RulePairCase& c : cases) {
    // Both rules go under "*", so they stand in the one group that is read when no group names the
    // product.
    const std::string head = "User-agent: *\n";
    const std::string orders[] = {head + c.first + "\n" + c.second + "\n",
                                  head + c.second + "\n" + c.first + "\n"};
    for (const std::string& text : orders) {
      const RobotsRules rules = parse_robots(text);
      // Without this check a rule lost in parsing could go unseen: in "Allow: /" against
      // "Disallow: /", the allow alone would give the same verdicts as the tie.
      ASSERT_EQ(rules.rules.size(), 2u) << c.name;
      for (const auto& [path, allowed] : c.paths)
        EXPECT_EQ(robots_allows(rules, path), allowed) << c.name << ": " << path << " in\n" << text;
    }
  }
}

// The delay comes from the group that was chosen for the rules: the 7 of the product's own group
// stands, and the 1 of "*" is neither added nor preferred.
TEST(Robots, CrawlDelayOfTheChosenGroup) {
  EXPECT_EQ(parse_robots("User-agent: *\nCrawl-delay: 2.5\n").crawl_delay_s, 2.5);
  EXPECT_EQ(parse_robots("User-agent: wendrel\nCrawl-delay: 7\n\nUser-agent: *\nCrawl-delay: 1\n")
                .crawl_delay_s,
            7.0);
  // A delay in another agent's group is not taken over, and a value that is no number, such as
  // "soon", counts as no delay.
  EXPECT_FALSE(parse_robots("User-agent: other\nCrawl-delay: 9\n").crawl_delay_s);
  EXPECT_FALSE(parse_robots("User-agent: *\nCrawl-delay: soon\n").crawl_delay_s);
}

// Sitemap lines belong to the whole file: before, inside and after the groups, of any agent,
// in any letter case, each address once, in file order; they leave the groups as they were.
TEST(Robots, SitemapLinesOfTheWholeFile) {
  struct Case {
    const char* name;
    std::string text;
    std::vector<std::string> sitemaps;
    bool allows_private;  // whether /private/ is allowed: the groups still read as before
  };
  // In the last case w.xml appears twice, the second time inside the "*" group, and is listed once
  // at its first place. The bare "Sitemap:" adds nothing, and an address on another host is kept.
  // "/private/x" is allowed there because the Wendrel group is the chosen one and "Disallow: /"
  // belongs to "*".
  const std::vector<Case> cases = {
      {"none", "User-agent: *\nDisallow: /private/\n", {}, false},
      {"anywhere, any case, blanks and comments dropped",
       "Sitemap: https://a.test/first.xml\n"
       "User-agent: *\n"
       "SITEMAP :  https://a.test/in-group.xml.gz  # the big one\r\n"
       "Disallow: /private/\n"
       "\n"
       "User-agent: OtherBot\n"
       "sitemap:https://a.test/other-group.xml\n"
       "Disallow: /\n",
       {"https://a.test/first.xml", "https://a.test/in-group.xml.gz",
        "https://a.test/other-group.xml"},
       false},
      // A Sitemap line between two user-agent lines does not split their group.
      {"between the agents of one group",
       "User-agent: OtherBot\nSitemap: https://a.test/s.xml\nUser-agent: *\nDisallow: /private/\n",
       {"https://a.test/s.xml"},
       false},
      {"of a file whose group names this program",
       "User-agent: Wendrel\nAllow: /\nSitemap: https://a.test/w.xml\n"
       "User-agent: *\nDisallow: /\nSitemap: https://a.test/w.xml\nSitemap:\n"
       "Sitemap: https://b.test/other-site.xml\n",
       {"https://a.test/w.xml", "https://b.test/other-site.xml"},
       true},
  };
  for (const Case& c : cases) {
    const RobotsRules rules = parse_robots(c.text);
    EXPECT_EQ(rules.sitemaps, c.sitemaps) << c.name;
    EXPECT_EQ(robots_allows(rules, "/private/x"), c.allows_private) << c.name;
  }
  std::string many;
  // The "<=" writes one line more than the bound, numbered from 0 up to kRobotsMostSitemaps, so
  // exactly the last one has to be dropped.
  for (size_t i = 0; i <= kRobotsMostSitemaps; ++i)
    many += "Sitemap: https://a.test/" + std::to_string(i) + ".xml\n";
  const RobotsRules rules = parse_robots(many);
  // ASSERT rather than EXPECT, since back() on an empty list would be undefined.
  ASSERT_EQ(rules.sitemaps.size(), kRobotsMostSitemaps);
  // The highest number kept is the bound less one: the first addresses of the file stay and the
  // surplus at its end goes.
  EXPECT_EQ(rules.sitemaps.back(),
            "https://a.test/" + std::to_string(kRobotsMostSitemaps - 1) + ".xml");
}

TEST(Robots, OnlyTheFirst500KiBAreParsedAndALineCutThereIsNot) {
  std::string text = "User-agent: *\nDisallow: /early\n";
  // The comment line brings the text to 9 bytes short of the limit, whatever its size was before:
  // the 10 taken off, less the one for the line break. The limit therefore falls right after the
  // colon of the next "Disallow:". The "#" makes the filling a comment, so it adds no rule.
  text += std::string(kRobotsParsedBytes - text.size() - 10, '#') + "\n";
  text += "Disallow: /cut-at-the-limit\nDisallow: /late\n";
  // Guards the setup: if the text fitted within the limit, the two paths expected to be allowed
  // would test nothing.
  ASSERT_GT(text.size(), kRobotsParsedBytes);
  const RobotsRules rules = parse_robots(text);
  // The rule before the limit still holds, so a text that is too long is cut and not thrown away.
  EXPECT_FALSE(robots_allows(rules, "/early"));
  EXPECT_TRUE(robots_allows(rules, "/cut-at-the-limit"));
  EXPECT_TRUE(robots_allows(rules, "/late"));
}

TEST(Robots, TheAddressesRulesAreReadFor) {
  // Scheme, host and port are kept, the first two in lower case; the user name, path, query and
  // fragment go. An address that is not http or https gives an empty string.
  EXPECT_EQ(robots_url("HTTPS://User@Site.Test:8443/a/b?c#d"), "https://site.test:8443/robots.txt");
  EXPECT_EQ(robots_url("http://site.test"), "http://site.test/robots.txt");
  EXPECT_EQ(robots_url("file:///etc/robots.txt"), "");
  EXPECT_EQ(robots_url("mailto:x@y"), "");
  EXPECT_EQ(robots_path("http://site.test"), "/");
  // The missing "/" is put before the query, so that patterns, which begin with "/", can match.
  // The query stays because rules may name it; the fragment is dropped.
  EXPECT_EQ(robots_path("http://site.test?q=1"), "/?q=1");
  EXPECT_EQ(robots_path("http://site.test/a/b.htm?q=1#top"), "/a/b.htm?q=1");
}

}  // namespace
}  // namespace wd
