// Today's web's address: libcurl's URL parser behind one type (WebUrl) and the address rules
// built on it, each a table over the same awkward addresses: dot segments, empty paths, "?"
// alone, "//host", IPv6, ports, capitals, blanks, bytes above 127, fragments, backslashes and
// ":" inside a path.
#include "net/web_url.h"

#include <gtest/gtest.h>

#include <string>

#include "net/robots.h"
#include "net/web_address.h"

namespace wd {
namespace {

// Blanks, control bytes and bytes above 127 become "%" with two capital hex digits, while "?", "&"
// and "#" pass through. A path and its query can so be encoded in one piece, but a "?" or "#" that
// belongs to a file name gets no protection here.
TEST(PercentEncode, BlanksControlsAndHighBytesOnlyEscapesStay) {
  const struct {
    // A std::string because one row starts with a zero byte: it passes its length, 3, where a C
    // string would end at once and test nothing.
    std::string text, encoded;
  } cases[] = {
      {"", ""},
      {"/a b", "/a%20b"},
      {std::string("\x00\x1F\x7F", 3), "%00%1F%7F"},
      {"caf\xC3\xA9", "caf%C3%A9"},
      {"a\\b:c?d=e&f#g~", "a\\b:c?d=e&f#g~"},
  };
  // No text in the rows holds a "%", which is what lets one row test both directions. A text with
  // an escape of its own would not come back: "%20" is encoded as "%20" and decoded as a blank.
  for (const auto& c : cases) {
    EXPECT_EQ(percent_encode(c.text), c.encoded) << c.text;
    EXPECT_EQ(percent_decode(c.encoded), c.text) << c.encoded;
  }
  // A "%" is never escaped again, whatever follows it.
  EXPECT_EQ(percent_encode("%20%zz% %"), "%20%zz%%20%");
  // Hex digits count in either letter case: "%41" gives A and "%c3%A9" the bytes C3 A9. The "%2"
  // at the end stays as text because its second digit is missing.
  EXPECT_EQ(percent_decode("%41%c3%A9%2"), "A\xC3\xA9%2");
  EXPECT_EQ(percent_decode("%zz%4"), "%zz%4");
}

// The parts after parses have defaults, so a row for a rejected address stops at false; the test
// returns before it would compare them.
struct ParseCase {
  const char* text;
  bool parses;
  const char* scheme = "";
  const char* host = "";
  int port = 0;
  const char* path_query = "";
  const char* site_key = "";
  // Keeps more of the original writing than the key does: capitals in the host, a user and
  // password, and a port that was spelled out, even the default one.
  const char* whole = "";
};

class WebUrlParse : public ::testing::TestWithParam<ParseCase> {};

// Each row goes through the accessors of WebUrl and then the free functions web_site_key,
// robots_url and robots_path, so that the two ways of reading an address cannot drift apart
// unnoticed.
TEST_P(WebUrlParse, PartsOfAnAbsoluteAddress) {
  const ParseCase& c = GetParam();
  const auto url = WebUrl::parse(c.text);
  ASSERT_EQ(url.has_value(), c.parses) << c.text;
  if (!url) {
    EXPECT_EQ(web_site_key(c.text), "");
    EXPECT_EQ(robots_url(c.text), "");
    return;
  }
  EXPECT_EQ(url->scheme(), c.scheme);
  EXPECT_EQ(url->host(), c.host);
  EXPECT_EQ(url->port(), c.port);
  EXPECT_EQ(url->path_query(), c.path_query);
  EXPECT_EQ(url->site_key(), c.site_key);
  EXPECT_EQ(url->robots_url(), std::string(c.site_key) + "/robots.txt");
  EXPECT_EQ(url->text(), c.whole);
  // The rules of robots.txt and the site records read the same parts.
  EXPECT_EQ(web_site_key(c.text), c.site_key);
  EXPECT_EQ(robots_url(c.text), url->robots_url());
  EXPECT_EQ(robots_path(c.text), c.path_query);
  // The address written out reads back as itself.
  const auto again = WebUrl::parse(url->text());
  ASSERT_TRUE(again) << url->text();
  // Writing out has to be stable, or an address would change each time it is stored and read. It
  // holds because escapes are not escaped again: "/a b" becomes "/a%20b" once, and the second pass
  // leaves "%20" alone.
  EXPECT_EQ(again->text(), url->text());
  EXPECT_EQ(again->site_key(), url->site_key());
}

INSTANTIATE_TEST_SUITE_P(
    Table, WebUrlParse,
    ::testing::Values(
        ParseCase{"http://h.test", true, "http", "h.test", 80, "/", "http://h.test",
                  "http://h.test/"},
        ParseCase{"HTTP://Site.TEST:80/a/../b/./c?x=1#top", true, "http", "site.test", 80,
                  "/b/c?x=1", "http://site.test", "http://Site.TEST:80/b/c?x=1"},
        ParseCase{"https://h.test:443/", true, "https", "h.test", 443, "/", "https://h.test",
                  "https://h.test:443/"},
        ParseCase{"https://h.test:8443/a b?c d", true, "https", "h.test", 8443, "/a%20b?c%20d",
                  "https://h.test:8443", "https://h.test:8443/a%20b?c%20d"},
        ParseCase{"http://[::1]:8080/x", true, "http", "[::1]", 8080, "/x", "http://[::1]:8080",
                  "http://[::1]:8080/x"},
        ParseCase{"http://[2001:DB8::1]", true, "http", "[2001:db8::1]", 80, "/",
                  "http://[2001:db8::1]", "http://[2001:DB8::1]/"},
        ParseCase{"http://u:p@h.test/a", true, "http", "h.test", 80, "/a", "http://h.test",
                  "http://u:p@h.test/a"},
        ParseCase{"http://h.test?q", true, "http", "h.test", 80, "/?q", "http://h.test",
                  "http://h.test/?q"},
        ParseCase{"http://h.test/caf\xC3"
                  "\xA9"
                  "?\xC3"
                  "\xA9"
                  "",
                  true, "http", "h.test", 80, "/caf%C3%A9?%C3%A9", "http://h.test",
                  "http://h.test/caf%C3%A9?%C3%A9"},
        ParseCase{"http://h.test/a%20b%zz%", true, "http", "h.test", 80, "/a%20b%zz%",
                  "http://h.test", "http://h.test/a%20b%zz%"},
        ParseCase{"http://h.test/a\\b", true, "http", "h.test", 80, "/a\\b", "http://h.test",
                  "http://h.test/a\\b"},
        ParseCase{"http://h.test/a?", true, "http", "h.test", 80, "/a", "http://h.test",
                  "http://h.test/a"},
        ParseCase{"http://h.test:0/", true, "http", "h.test", 0, "/", "http://h.test:0",
                  "http://h.test:0/"},
        ParseCase{"http://h.test:65535/", true, "http", "h.test", 65535, "/", "http://h.test:65535",
                  "http://h.test:65535/"},
        ParseCase{"http://h.test:65536/", false}, ParseCase{"http://h.test:8a/", false},
        ParseCase{"http://h test/", false}, ParseCase{"http://", false},
        ParseCase{"http:///x", true, "http", "x", 80, "/", "http://x", "http://x/"},
        ParseCase{"http:x", false}, ParseCase{"http:/x", false}, ParseCase{"ftp://h.test/", false},
        ParseCase{"file:///etc", false}, ParseCase{"mailto:x@y", false},
        ParseCase{"h.test/a", false}, ParseCase{"//h.test/a", false}, ParseCase{"", false},
        ParseCase{"https://H.test./x", true, "https", "h.test.", 443, "/x", "https://h.test.",
                  "https://H.test./x"},
        ParseCase{"http://h.test/%2e%2E/x/..", true, "http", "h.test", 80, "/%2e%2E/",
                  "http://h.test", "http://h.test/%2e%2E/"}));

// Has a port of its own, two folders and a query, so that a result shows what came from the page:
// "a.htm" keeps the port and "/dir/sub/" but loses "?old=1", and "?q=2" replaces the query alone.
constexpr const char* kPage = "https://site.test:8443/dir/sub/page.htm?old=1";
// A host full of colons next to a port shows that the port is found behind the bracket. The path
// has no query, so "" and "?" give the same address here, though they differ on kPage.
constexpr const char* kV6 = "http://[::1]:8080/a/b";

struct ResolveCase {
  const char* base;
  const char* reference;
  // Speaks of the reference alone, since the base has to parse in each row. False covers other
  // schemes, such as "mailto:x@y", and references that name no host, such as "//".
  bool resolves;
  const char* whole = "";
  const char* site_key = "";
  const char* path_query = "";
};

class WebUrlResolve : public ::testing::TestWithParam<ResolveCase> {};

TEST_P(WebUrlResolve, AReferenceAgainstAPage) {
  const ResolveCase& c = GetParam();
  const auto base = WebUrl::parse(c.base);
  ASSERT_TRUE(base);
  const auto url = base->resolve(c.reference);
  ASSERT_EQ(url.has_value(), c.resolves) << c.base << " + " << c.reference;
  if (!url) return;
  EXPECT_EQ(url->text(), c.whole);
  EXPECT_EQ(url->site_key(), c.site_key);
  EXPECT_EQ(url->path_query(), c.path_query);
  // A reference without an authority or a scheme of its own stays on the page's site.
  const std::string ref = c.reference;
  // On an empty reference substr(0, 2) yields "" and the check goes on. Looking for ":" anywhere
  // is coarser than the rule: "./a:b" stays on the site too but is skipped here, and its own row
  // covers it.
  if (ref.substr(0, 2) != "//" && ref.find(':') == std::string::npos) {
    EXPECT_EQ(url->site_key(), base->site_key()) << ref;
  }
}

// The page's last segment and query fall away before a path is joined. For "../../../x" on kPage,
// "/dir/sub/" loses sub, then dir, and the third ".." stays at the root: "/x". A colon in the
// first segment makes a scheme, so "a:b" is refused while "./a:b" gives "/dir/sub/a:b". A
// reference with "//" takes the page's scheme but not its port. Both pages run the same
// references, so a row that fails on one alone points to the base.
INSTANTIATE_TEST_SUITE_P(
    Table, WebUrlResolve,
    ::testing::Values(
        ResolveCase{kPage, "a.htm", true, "https://site.test:8443/dir/sub/a.htm",
                    "https://site.test:8443", "/dir/sub/a.htm"},
        ResolveCase{kPage, "../../../x", true, "https://site.test:8443/x", "https://site.test:8443",
                    "/x"},
        ResolveCase{kPage, "/x/./y/../z", true, "https://site.test:8443/x/z",
                    "https://site.test:8443", "/x/z"},
        ResolveCase{kPage, "", true, "https://site.test:8443/dir/sub/page.htm?old=1",
                    "https://site.test:8443", "/dir/sub/page.htm?old=1"},
        ResolveCase{kPage, "?", true, "https://site.test:8443/dir/sub/page.htm",
                    "https://site.test:8443", "/dir/sub/page.htm"},
        ResolveCase{kPage, "?q=2", true, "https://site.test:8443/dir/sub/page.htm?q=2",
                    "https://site.test:8443", "/dir/sub/page.htm?q=2"},
        ResolveCase{kPage, "#frag", true, "https://site.test:8443/dir/sub/page.htm?old=1",
                    "https://site.test:8443", "/dir/sub/page.htm?old=1"},
        ResolveCase{kPage, "//Other.TEST/p", true, "https://Other.TEST/p", "https://other.test",
                    "/p"},
        ResolveCase{kPage, "//other.test:81", true, "https://other.test:81/",
                    "https://other.test:81", "/"},
        ResolveCase{kPage, "///x", true, "https://x/", "https://x", "/"},
        ResolveCase{kPage, "//", false},
        ResolveCase{kPage, "HTTPS://X.test", true, "https://X.test/", "https://x.test", "/"},
        ResolveCase{kPage, "http:x", false}, ResolveCase{kPage, "mailto:x@y", false},
        ResolveCase{kPage, "ftp://f.test/", false},
        ResolveCase{kPage, "a b.htm", true, "https://site.test:8443/dir/sub/a%20b.htm",
                    "https://site.test:8443", "/dir/sub/a%20b.htm"},
        ResolveCase{kPage,
                    "\xC3"
                    "\xA9"
                    "",
                    true, "https://site.test:8443/dir/sub/%C3%A9", "https://site.test:8443",
                    "/dir/sub/%C3%A9"},
        ResolveCase{kPage, "a\\b", true, "https://site.test:8443/dir/sub/a\\b",
                    "https://site.test:8443", "/dir/sub/a\\b"},
        ResolveCase{kPage, "a:b", false},
        ResolveCase{kPage, "./a:b", true, "https://site.test:8443/dir/sub/a:b",
                    "https://site.test:8443", "/dir/sub/a:b"},
        ResolveCase{kPage, "..", true, "https://site.test:8443/dir/", "https://site.test:8443",
                    "/dir/"},
        ResolveCase{kPage, "//[::2]/p", true, "https://[::2]/p", "https://[::2]", "/p"},
        ResolveCase{kV6, "a.htm", true, "http://[::1]:8080/a/a.htm", "http://[::1]:8080",
                    "/a/a.htm"},
        ResolveCase{kV6, "../../../x", true, "http://[::1]:8080/x", "http://[::1]:8080", "/x"},
        ResolveCase{kV6, "/x/./y/../z", true, "http://[::1]:8080/x/z", "http://[::1]:8080", "/x/z"},
        ResolveCase{kV6, "", true, "http://[::1]:8080/a/b", "http://[::1]:8080", "/a/b"},
        ResolveCase{kV6, "?", true, "http://[::1]:8080/a/b", "http://[::1]:8080", "/a/b"},
        ResolveCase{kV6, "?q=2", true, "http://[::1]:8080/a/b?q=2", "http://[::1]:8080",
                    "/a/b?q=2"},
        ResolveCase{kV6, "#frag", true, "http://[::1]:8080/a/b", "http://[::1]:8080", "/a/b"},
        ResolveCase{kV6, "//Other.TEST/p", true, "http://Other.TEST/p", "http://other.test", "/p"},
        ResolveCase{kV6, "//other.test:81", true, "http://other.test:81/", "http://other.test:81",
                    "/"},
        ResolveCase{kV6, "///x", true, "http://x/", "http://x", "/"}, ResolveCase{kV6, "//", false},
        ResolveCase{kV6, "HTTPS://X.test", true, "https://X.test/", "https://x.test", "/"},
        ResolveCase{kV6, "http:x", false}, ResolveCase{kV6, "mailto:x@y", false},
        ResolveCase{kV6, "ftp://f.test/", false},
        ResolveCase{kV6, "a b.htm", true, "http://[::1]:8080/a/a%20b.htm", "http://[::1]:8080",
                    "/a/a%20b.htm"},
        ResolveCase{kV6,
                    "\xC3"
                    "\xA9"
                    "",
                    true, "http://[::1]:8080/a/%C3%A9", "http://[::1]:8080", "/a/%C3%A9"},
        ResolveCase{kV6, "a\\b", true, "http://[::1]:8080/a/a\\b", "http://[::1]:8080", "/a/a\\b"},
        ResolveCase{kV6, "a:b", false},
        ResolveCase{kV6, "./a:b", true, "http://[::1]:8080/a/a:b", "http://[::1]:8080", "/a/a:b"},
        ResolveCase{kV6, "..", true, "http://[::1]:8080/", "http://[::1]:8080", "/"},
        ResolveCase{kV6, "//[::2]/p", true, "http://[::2]/p", "http://[::2]", "/p"}));

// The calls share one scheme variable, which starts as a word that is no scheme, so each check of
// it also shows that the earlier value was replaced.
TEST(WebAuthority, HostAndAPortThatIsNotTheSchemes) {
  std::string scheme = "old";
  EXPECT_EQ(web_authority("HTTPS://User@Site.Test:8443/a/b?c#d", &scheme), "site.test:8443");
  EXPECT_EQ(scheme, "https");
  // Port 80 is dropped for http because the scheme already implies it, while 8443 above stays.
  EXPECT_EQ(web_authority("http://Site.Test:80/", &scheme), "site.test");
  EXPECT_EQ(scheme, "http");
  EXPECT_EQ(web_authority("http://[::1]:8080", &scheme), "[::1]:8080");
  // A refused address empties the output as well. It still held "http" from the call before, which
  // a caller could otherwise take for the scheme of this one.
  EXPECT_EQ(web_authority("ftp://files.test/", &scheme), "");
  EXPECT_EQ(scheme, "");
  // The scheme pointer may be left out. "http:relative" has a web scheme but neither "//" nor a
  // host, so it counts as no address.
  EXPECT_EQ(web_authority("http:relative"), "");
}

// The resolution of a link as it was before libcurl's parser took part in it, byte for byte:
// where libcurl reads a reference otherwise, the resolution by hand still decides.
struct ReferenceCase {
  // Need not be an address that WebUrl would take: rows use a blank in the host, port 99999,
  // "mailto:x@y" and an empty string.
  const char* base;
  const char* reference;
  // Blanks and high bytes stay unescaped, unlike in ResolveCase: "a b.htm" gives "/dir/a b.htm",
  // not "/dir/a%20b.htm". Empty means that a relative reference met a base without a scheme, as
  // with "x/y" and "z".
  const char* expected;
};

class ResolveReference : public ::testing::TestWithParam<ReferenceCase> {};

TEST_P(ResolveReference, AsTheRulesResolvedItBefore) {
  const ReferenceCase& c = GetParam();
  EXPECT_EQ(resolve_reference(c.base, c.reference), c.expected) << c.base << " + " << c.reference;
}

// The query is split off before dots are folded, so "d?x=1/../2" keeps its dots. The page's last
// segment is cut first as well: "/a/b/.." with "c" is "/a/b/c", not "/a/c". Empty segments count:
// "../x" on "//a/" takes away a and leaves "//x". A scheme begins with a letter, so "a:b" is
// absolute and "1a:b" a name in the folder. Unlike WebUrl, a lone "?" stays ("c?") and "///x"
// keeps its empty host.
INSTANTIATE_TEST_SUITE_P(
    Table, ResolveReference,
    ::testing::Values(
        ReferenceCase{"http://h.test/a/b/c?q", "d", "http://h.test/a/b/d"},
        ReferenceCase{"http://h.test/a/b/c?q", "./d", "http://h.test/a/b/d"},
        ReferenceCase{"http://h.test/a/b/c?q", "../d", "http://h.test/a/d"},
        ReferenceCase{"http://h.test/a/b/c?q", "../../../../d", "http://h.test/d"},
        ReferenceCase{"http://h.test/a/b/c?q", "/./x/../y", "http://h.test/y"},
        ReferenceCase{"http://h.test/a/b/c?q", ".", "http://h.test/a/b/"},
        ReferenceCase{"http://h.test/a/b/c?q", "..", "http://h.test/a/"},
        ReferenceCase{"http://h.test/a/b/c?q", "./", "http://h.test/a/b/"},
        ReferenceCase{"http://h.test/a/b/c?q", "../", "http://h.test/a/"},
        ReferenceCase{"http://h.test/a/b/c?q", "d/.", "http://h.test/a/b/d/"},
        ReferenceCase{"http://h.test/a/b/c?q", "d/..", "http://h.test/a/b/"},
        ReferenceCase{"http://h.test/a/b/c?q", "d/...", "http://h.test/a/b/d/..."},
        ReferenceCase{"http://h.test/a/b/c?q", ".d/..e", "http://h.test/a/b/.d/..e"},
        ReferenceCase{"http://h.test/a/b/c?q", "%2e%2E/x", "http://h.test/a/b/%2e%2E/x"},
        ReferenceCase{"http://h.test/a/b/c?q", "", "http://h.test/a/b/c?q"},
        ReferenceCase{"http://h.test/a/b/c?q", "?", "http://h.test/a/b/c?"},
        ReferenceCase{"http://h.test/a/b/c?q", "?y", "http://h.test/a/b/c?y"},
        ReferenceCase{"http://h.test/a/b/c?q", "?y#f", "http://h.test/a/b/c?y"},
        ReferenceCase{"http://h.test/a/b/c?q", "#frag", "http://h.test/a/b/c?q"},
        ReferenceCase{"http://h.test/a/b/c?q", "#", "http://h.test/a/b/c?q"},
        ReferenceCase{"http://h.test/a/b/c?q", "d#f?g", "http://h.test/a/b/d"},
        ReferenceCase{"http://h.test/a/b/c?q", "d?x=1/../2", "http://h.test/a/b/d?x=1/../2"},
        ReferenceCase{"http://h.test/a/b/c?q", "//other.test", "http://other.test/"},
        ReferenceCase{"http://h.test/a/b/c?q", "//other.test/x/../y?z", "http://other.test/y?z"},
        ReferenceCase{"http://h.test/a/b/c?q", "//Other.TEST:8080", "http://Other.TEST:8080/"},
        ReferenceCase{"http://h.test/a/b/c?q", "//", "http:///"},
        ReferenceCase{"https://h.test/a", "//[::1]:8443/p", "https://[::1]:8443/p"},
        ReferenceCase{"http://[::1]/a/b", "c", "http://[::1]/a/c"},
        ReferenceCase{"http://[::1]:8080/a/b", "/c", "http://[::1]:8080/c"},
        ReferenceCase{"http://[2001:DB8::1]/a", "b", "http://[2001:DB8::1]/b"},
        ReferenceCase{"http://h.test:8080/a/b", "c", "http://h.test:8080/a/c"},
        ReferenceCase{"http://h.test:80/a/b", "c", "http://h.test:80/a/c"},
        ReferenceCase{"http://h.test:080/a/b", "c", "http://h.test:080/a/c"},
        ReferenceCase{"http://h.test:/a/b", "c", "http://h.test:/a/c"},
        ReferenceCase{"HTTP://H.Test/A/B", "c", "http://H.Test/A/c"},
        ReferenceCase{"http://h.test/a", "HTTPS://Other.Test/X", "https://Other.Test/X"},
        ReferenceCase{"http://h.test/a", "Http://h.test", "http://h.test/"},
        ReferenceCase{"http://h.test/a", "https://o.test?x", "https://o.test/?x"},
        ReferenceCase{"http://h.test/a", "https://o.test/a/./b/../c", "https://o.test/a/c"},
        ReferenceCase{"http://h.test/a", "http:x", "http:x"},
        ReferenceCase{"http://h.test/a", "http:/x", "http:/x"},
        ReferenceCase{"http://h.test/a", "https:x", "https:x"},
        ReferenceCase{"http://h.test/dir/a", "a b.htm", "http://h.test/dir/a b.htm"},
        ReferenceCase{"http://h.test/dir/a", "?q=a b", "http://h.test/dir/a?q=a b"},
        ReferenceCase{"http://h.test/dir/a", " lead", "http://h.test/dir/ lead"},
        ReferenceCase{"http://h.test/dir/a",
                      "caf\xC3"
                      "\xA9"
                      ".htm",
                      "http://h.test/dir/caf\xC3"
                      "\xA9"
                      ".htm"},
        ReferenceCase{"http://h.test/dir/a",
                      "?\xC3"
                      "\xA9"
                      "=1",
                      "http://h.test/dir/a?\xC3"
                      "\xA9"
                      "=1"},
        ReferenceCase{"http://h.test/dir/a",
                      "x\x01"
                      "y",
                      "http://h.test/dir/x\x01"
                      "y"},
        ReferenceCase{"http://h.test/d\xC3"
                      "\xA9"
                      "/a",
                      "b",
                      "http://h.test/d\xC3"
                      "\xA9"
                      "/b"},
        ReferenceCase{"http://h.test/dir/a", "a%20b", "http://h.test/dir/a%20b"},
        ReferenceCase{"http://h.test/dir/a", "100%", "http://h.test/dir/100%"},
        ReferenceCase{"http://h.test/dir/a", "a%zz", "http://h.test/dir/a%zz"},
        ReferenceCase{"http://h.test/dir/a", "a\\b", "http://h.test/dir/a\\b"},
        ReferenceCase{"http://h.test/dir/a", "\\\\other\\x", "http://h.test/dir/\\\\other\\x"},
        ReferenceCase{"http://h.test/dir/a", "/\\other/x", "http://h.test/\\other/x"},
        ReferenceCase{"http://h.test/dir/a", "a:b", "a:b"},
        ReferenceCase{"http://h.test/dir/a", "./a:b", "http://h.test/dir/a:b"},
        ReferenceCase{"http://h.test/dir/a", "/a:b", "http://h.test/a:b"},
        ReferenceCase{"http://h.test/dir/a", "x/y:z", "http://h.test/dir/x/y:z"},
        ReferenceCase{"http://h.test/dir/a", "1a:b", "http://h.test/dir/1a:b"},
        ReferenceCase{"http://h.test/dir/a", "mailto:x@y.test", "mailto:x@y.test"},
        ReferenceCase{"http://h.test/dir/a", "javascript:void(0)", "javascript:void(0)"},
        ReferenceCase{"http://h.test/dir/a", "ftp://f.test/a/../b", "ftp://f.test/b"},
        ReferenceCase{"http://h.test/dir/a", "file:///etc/x/../y", "file:///etc/y"},
        ReferenceCase{"http://h.test/dir/a", "data:text/html,<b>", "data:text/html,<b>"},
        ReferenceCase{"http://u:p@h.test/dir/a", "b", "http://u:p@h.test/dir/b"},
        ReferenceCase{"http://h.test/dir/a", "//u@o.test/x", "http://u@o.test/x"},
        ReferenceCase{"http://h.test", "a", "http://h.test/a"},
        ReferenceCase{"http://h.test", "", "http://h.test/"},
        ReferenceCase{"http://h.test", "?x", "http://h.test/?x"},
        ReferenceCase{"http://h.test?q", "a", "http://h.test/a"},
        ReferenceCase{"http://h.test?q", "", "http://h.test/?q"},
        ReferenceCase{"http://h.test#f", "a", "http://h.test/a"},
        ReferenceCase{"http://h.test/a?q#f", "", "http://h.test/a?q"},
        ReferenceCase{"http://h.test/a/", "b//c", "http://h.test/a/b//c"},
        ReferenceCase{"http://h.test//a//b", "c", "http://h.test//a//c"},
        ReferenceCase{"http://h.test/a", "//h.test", "http://h.test/"},
        ReferenceCase{"http://h.test/a", "///x", "http:///x"},
        ReferenceCase{"http://h.test/a", "?a?b", "http://h.test/a?a?b"},
        ReferenceCase{"http://h.test/a;p", "b;q", "http://h.test/b;q"},
        ReferenceCase{"https://site.test:8443/dir/sub/page.htm?old=1", "x/./y/../z.htm",
                      "https://site.test:8443/dir/sub/x/z.htm"},
        ReferenceCase{"file:///home/u/a.htm", "b.htm", "file:///home/u/b.htm"},
        ReferenceCase{"file:///home/u/a.htm", "/b.htm", "file:///b.htm"},
        ReferenceCase{"mailto:x@y", "z", "mailto:z"}, ReferenceCase{"", "x.htm", ""},
        ReferenceCase{"", "http://h.test/x", "http://h.test/x"}, ReferenceCase{"x/y", "z", ""},
        ReferenceCase{"http://h_x.test/a", "b", "http://h_x.test/b"},
        ReferenceCase{"http://h.test:99999/a", "b", "http://h.test:99999/b"},
        ReferenceCase{"http://h.test:8a/a", "b", "http://h.test:8a/b"},
        ReferenceCase{"http://h test/a", "b", "http://h test/b"},
        // Empty segments and a page path with dot segments, as the rules read them.
        ReferenceCase{"http://h.test//x", "es", "http://h.test//es"},
        ReferenceCase{"http://h.test//x?q", "es", "http://h.test//es"},
        ReferenceCase{"http://h.test//a/", "../x", "http://h.test//x"},
        ReferenceCase{"HTTP://H.Te/..//B", "c", "http://H.Te//c"},
        ReferenceCase{"http://h.test/a/b/..", "c", "http://h.test/a/b/c"},
        ReferenceCase{"http://h.test/a/b/.", "c", "http://h.test/a/b/c"},
        ReferenceCase{"http://h.test/a/..", "", "http://h.test/a/.."},
        ReferenceCase{"http://h.test/a/..", "?x", "http://h.test/a/..?x"},
        ReferenceCase{"http://h.test/dir/", ".//a", "http://h.test/dir//a"},
        ReferenceCase{"http://h.test/a/b/c", "..//x", "http://h.test/a//x"},
        ReferenceCase{"http://h.test/a/b/c", "x//y", "http://h.test/a/b/x//y"},
        ReferenceCase{"http://h.test/a//b/c", "../x", "http://h.test/a//x"},
        ReferenceCase{"http://h.test/a", "http://h.test/a/.//b", "http://h.test/a//b"},
        ReferenceCase{"http://h.test/a", "/x/..//y", "http://h.test//y"},
        // Only dot segments before a query.
        ReferenceCase{"http://h.test/b/c/d?q", "./?y", "http://h.test/b/c/?y"},
        ReferenceCase{"http://h.test/b/c/d?q", "../?y", "http://h.test/b/?y"},
        ReferenceCase{"http://h.test/b/c/d?q", "./../?y", "http://h.test/b/?y"},
        ReferenceCase{"http://h.test/b/c/d?q", ".?y", "http://h.test/b/c/?y"},
        ReferenceCase{"http://h.test/b/c/d?q", "..?y", "http://h.test/b/?y"},
        ReferenceCase{"http://h.test/b/c/d?q", "a/../?y", "http://h.test/b/c/?y"}));

}  // namespace
}  // namespace wd
