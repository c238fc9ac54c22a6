// The judge of one found link, over small views of the host counts and the links taken: one row
// per decision of the rules, each with what it marks.
#include "harvest/link_verdict.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "core/session.h"
#include "core/text.h"
#include "net/address.h"

namespace wd {
namespace {

// Host counts from a plain map, so that a case can set up a host's count without scanning any
// links first.
struct Counts final : HostCounts {
  std::map<std::string, int64_t> stored;  // lower-cased host -> its links counted
  // A fixed number that a case may set; it does not shrink when hosts are put into the map. At 0
  // it plays a full table.
  int places = 5;
  // An empty result means a host not in the table, which is different from a count of 0: the rules
  // put no limit on the first link of a new host. The name is looked up as given, so the caller
  // has to pass it in lower case.
  std::optional<int64_t> counted(const std::string& lc_host) const override {
    auto it = stored.find(lc_host);
    return it == stored.end() ? std::nullopt : std::optional<int64_t>(it->second);
  }
  int places_left() const override { return places; }
};

// The links taken so far as a simple list that is searched from the front. Both questions ignore
// case, and an empty list answers no to either.
struct Taken final : TakenLinks {
  std::vector<std::string> links;
  // Compares whole addresses; priority links are held to this stricter test, so gold1.htm and
  // gold2.htm can both be taken.
  bool exact(const std::string& address) override {
    for (const std::string& l : links)
      if (lcase(l) == lcase(address)) return true;
    return false;
  }
  bool prefix(const std::string& address, int32_t L) override {
    for (const std::string& l : links)
      if (lcase(left(l, L)) == lcase(left(address, L))) return true;
    return false;
  }
};

// The rules of a page on cur.example, from the net: priority text "gold", skip text "ads", the
// search word "word", host limit 3, compare length 23 ("http://cur.example/abcd"). Each number box
// counts its readings.
struct Judge {
  // These lists are members because the rules keep pointers to them; they have to live as long as
  // the rules are used.
  ListBox priority_texts;
  ListBox skip_texts;
  // The empty second word stands for a box left blank. It must match nothing: if it were found in
  // each address, a search word would lift the host limit for all links and the refusals below
  // would fail.
  std::vector<std::string> words = {"word", ""};
  LinkRules rules;
  Counts counts;
  Taken taken;
  int64_t limit = 3;
  // Shared by both number boxes, so one reading of each gives 2.
  int readings = 0;

  Judge() {
    // The unticked entries are there to be ignored. "gold" is ticked as a priority text but
    // unticked as a skip text, so an address with gold must get priority and must not be skipped.
    priority_texts.entries = {{"gold", true}, {"silver", false}};
    skip_texts.entries = {{"ads", true}, {"gold", false}};
    rules.current_host = "cur.example";
    // From here on the rules point into this object, and the two functions below capture it as
    // well. A copied or moved Judge would still refer to the old one, so each case builds its own
    // in place.
    rules.priority_texts = &priority_texts;
    rules.skip_texts = &skip_texts;
    rules.search_words = words;
    // The comma first counts the reading and then yields the value. As a function the limit is
    // fetched when the judge asks for it, which lets the test see whether a link got that far; a
    // case may change it before the judging.
    rules.host_limit = [this] { return ++readings, limit; };
    rules.compare_length = [this] { return ++readings, int32_t{23}; };
  }
  // Switches on the mode for today's web; a Judge left alone runs in the classic mode. Several
  // rows below come in pairs that judge a like link in both modes.
  void web() {
    rules.mode = {.web_addresses = true,
                  .mark_resources = true,
                  .name_refusals = true,
                  .wide_counters = true};
  }
};

// The marks of a verdict, in words: "priority", "counted", "never followed", "checks other host",
// "check", "skip text TEXT", in that order.
std::string marks_of(const LinkVerdict& v) {
  std::string out;
  // Puts the comma in front of each mark but the first, so that no marks give an empty string and
  // two give, for example, "counted, check".
  const auto add = [&](bool on, const std::string& word) {
    if (on) out += (out.empty() ? "" : ", ") + word;
  };
  add(v.priority, "priority");
  add(v.counted, "counted");
  add(v.never_followed, "never followed");
  add(v.check_other_host, "checks other host");
  add(v.check, "check");
  add(!v.skip_text.empty(), "skip text " + v.skip_text);
  return out;
}

// What a case expects of the verdict. For a dropped link the reason and the address are not
// compared, so their values in such a row are notes for the reader.
struct Expected {
  Decision decision;
  Reason reason;
  std::string address;  // the address as it enters a table
  std::string marks;
};

// Builds a link with the defaults for its kind and scheme, as an ordinary page link.
FoundLink page(std::string address) { return {.address = std::move(address)}; }
// The scheme flag is set by hand: the judge is told that the address has another scheme, as the
// finder of the link would tell it.
FoundLink other_scheme(std::string address) {
  return {.address = std::move(address), .other_scheme = true};
}
FoundLink resource(std::string address) {
  return {.address = std::move(address), .kind = LinkKind::resource};
}

// The given function prepares the Judge and may be empty when the standard rules will do.
struct Case {
  const char* name;
  std::function<void(Judge&)> given;
  FoundLink link;
  Expected expected;
};

// A link on the current host with none of the priority, skip or search texts in it, so nothing but
// the rule under test can decide its fate.
const std::string kPage = "http://cur.example/a.htm";

TEST(JudgeLink, OneRowPerDecision) {
  // Rows that break two rules at once fix the order of the rules: ads.gif is refused for the skip
  // text and not as a picture, and a file address in today's web as no web address and not for its
  // host. The limit of 3 is traced by the stored counts: with 1 stored the link is the second and
  // is taken, with 2 stored it would be the third and is refused. A numeric host is already
  // refused with 1 stored. An archive passes both skip text and limit, but not the comparison with
  // the links taken.
  const std::vector<Case> cases = {
      {"a plain link is admitted and counted",
       {},
       page(kPage),
       {Decision::admit, Reason::none, kPage, "counted"}},
      {"Check links: the check fetches it first",
       [](Judge& j) { j.rules.check = true; },
       page(kPage),
       {Decision::admit, Reason::none, kPage, "counted, check"}},
      {"a priority text gives the priority check",
       {},
       page("http://cur.example/GOLD.htm"),
       {Decision::admit, Reason::none, "http://cur.example/GOLD.htm", "priority, counted"}},
      {"with the text search the priority texts give none",
       [](Judge& j) { j.rules.text_search = true; },
       page("http://cur.example/gold.htm"),
       {Decision::admit, Reason::none, "http://cur.example/gold.htm", "counted"}},
      {"today's web: an address that resolved to nothing is no link",
       [](Judge& j) { j.web(); },
       page(""),
       {Decision::drop, Reason::none, "", ""}},
      {"the classic mode judges the empty address as any other",
       {},
       page(""),
       {Decision::admit, Reason::none, "", "counted"}},
      {"another scheme on a page from the net is no web address",
       [](Judge& j) { j.web(); },
       other_scheme("mailto:me@cur.example"),
       {Decision::refuse, Reason::not_web, "mailto:me@cur.example", ""}},
      {"another scheme on a page from disk is no link",
       [](Judge& j) { j.web(), j.rules.page_from_disk = true; },
       other_scheme("mailto:me@cur.example"),
       {Decision::drop, Reason::not_web, "mailto:me@cur.example", ""}},
      {"today's web: a file named by a page from the net, before Stay in host",
       [](Judge& j) { j.web(), j.rules.stay_in_host = true; },
       page("file:///etc/passwd"),
       {Decision::refuse, Reason::not_web, "file:///etc/passwd", ""}},
      {"Stay in host: another host, neither counted nor checked",
       [](Judge& j) { j.rules.stay_in_host = true; },
       page("http://other.example/gold.htm"),
       {Decision::refuse, Reason::other_host, "http://other.example/gold.htm", ""}},
      {"Stay in host: the host in other capitals stays",
       [](Judge& j) { j.rules.stay_in_host = true; },
       page("http://CUR.Example/b.htm"),
       {Decision::admit, Reason::none, "http://CUR.Example/b.htm", "counted"}},
      {"Check links to other hosts checks the other host",
       [](Judge& j) { j.rules.stay_in_host = j.rules.check_other_hosts = true; },
       page("http://other.example/"),
       {Decision::refuse, Reason::other_host, "http://other.example/", "checks other host"}},
      {"the classic mode: a local file named by a page from the net",
       {},
       page("file:///srv/x.htm"),
       {Decision::refuse, Reason::local_file, "file:///srv/x.htm", ""}},
      {"a local file named by a page from disk is taken",
       [](Judge& j) { j.rules.page_from_disk = true; },
       page("file:///srv/x.htm"),
       {Decision::admit, Reason::none, "file:///srv/x.htm", "counted"}},
      {"a skip text refuses, counted",
       {},
       page("http://cur.example/ADS/x.htm"),
       {Decision::refuse, Reason::skip_text, "http://cur.example/ADS/x.htm",
        "counted, skip text ads"}},
      {"a picture is skipped, priority or not",
       {},
       page("http://cur.example/gold.JPG"),
       {Decision::refuse, Reason::picture, "http://cur.example/gold.JPG", "priority, counted"}},
      {"a skip text says more than the picture",
       {},
       page("http://cur.example/ads.gif"),
       {Decision::refuse, Reason::skip_text, "http://cur.example/ads.gif",
        "counted, skip text ads"}},
      {"the host limit's last link is taken",
       [](Judge& j) { j.counts.stored["cur.example"] = 1; },
       page(kPage),
       {Decision::admit, Reason::none, kPage, "counted"}},
      {"the host limit refuses the link that reaches it",
       [](Judge& j) { j.counts.stored["cur.example"] = 2; },
       page(kPage),
       {Decision::refuse, Reason::host_limit, kPage, "counted"}},
      {"today's web names the priority limit",
       [](Judge& j) { j.web(), j.rules.priority_mode = true, j.counts.stored["cur.example"] = 2; },
       page(kPage),
       {Decision::refuse, Reason::host_limit_prio, kPage, "counted"}},
      {"the classic mode calls the priority limit the host limit",
       [](Judge& j) { j.rules.priority_mode = true, j.counts.stored["cur.example"] = 2; },
       page(kPage),
       {Decision::refuse, Reason::host_limit, kPage, "counted"}},
      {"a numeric host is admitted once, and its limit is no priority limit",
       [](Judge& j) { j.web(), j.rules.priority_mode = true, j.counts.stored["1.2.3.4"] = 1; },
       page("http://1.2.3.4/x"),
       {Decision::refuse, Reason::host_limit, "http://1.2.3.4/x", "counted"}},
      {"the first link of a host new to the table meets no limit",
       [](Judge& j) { j.limit = 1; },
       page(kPage),
       {Decision::admit, Reason::none, kPage, "counted"}},
      {"a host the full table cannot store meets no limit",
       [](Judge& j) { j.limit = 1, j.counts.places = 0; },
       page(kPage),
       {Decision::admit, Reason::none, kPage, "counted"}},
      {"a search word beats the host limit",
       [](Judge& j) { j.counts.stored["cur.example"] = 9; },
       page("http://cur.example/Word.htm"),
       {Decision::admit, Reason::none, "http://cur.example/Word.htm", "counted"}},
      {"a search word does not beat a skip text",
       {},
       page("http://cur.example/word-ads.htm"),
       {Decision::refuse, Reason::skip_text, "http://cur.example/word-ads.htm",
        "counted, skip text ads"}},
      {"a link sharing the compare length with a taken one is a duplicate",
       [](Judge& j) { j.taken.links = {"http://cur.example/abcd1.htm"}; },
       page("http://cur.example/abcd2.htm"),
       {Decision::refuse, Reason::duplicate, "http://cur.example/abcd2.htm", "counted"}},
      {"a priority link is compared whole",
       [](Judge& j) { j.taken.links = {"http://cur.example/gold1.htm"}; },
       page("http://cur.example/gold2.htm"),
       {Decision::admit, Reason::none, "http://cur.example/gold2.htm", "priority, counted"}},
      {"a priority link in other capitals is a duplicate",
       [](Judge& j) { j.taken.links = {"http://cur.example/gold1.htm"}; },
       page("HTTP://cur.example/GOLD1.htm"),
       {Decision::refuse, Reason::duplicate, "HTTP://cur.example/GOLD1.htm", "priority, counted"}},
      {"an archive is taken marked whatever the skip text and the limit say",
       [](Judge& j) { j.counts.stored["cur.example"] = 9; },
       page("http://cur.example/ads.ZIP"),
       {Decision::admit, Reason::none, "Http://cur.example/ads.ZIP", "counted"}},
      {"today's web keeps a marked archive among those never followed",
       [](Judge& j) { j.web(); },
       page("http://cur.example/setup.exe"),
       {Decision::admit, Reason::none, "Http://cur.example/setup.exe", "counted, never followed"}},
      {"an archive sharing the compare length is refused, marked",
       [](Judge& j) { j.taken.links = {"http://cur.example/abcd1.zip"}; },
       page("http://cur.example/abcd2.zip"),
       {Decision::refuse, Reason::duplicate, "Http://cur.example/abcd2.zip", "counted"}},
      {"an archive taken already is no archive: skipped as a duplicate, unmarked",
       [](Judge& j) { j.taken.links = {"http://cur.example/abcd1.zip"}; },
       page("http://cur.example/ABCD1.zip"),
       {Decision::refuse, Reason::duplicate, "http://cur.example/ABCD1.zip", "counted"}},
      {"today's web takes a resource marked",
       [](Judge& j) { j.web(); },
       resource("http://cur.example/app.js"),
       {Decision::admit, Reason::none, "Http://cur.example/app.js", "counted, never followed"}},
      {"the classic mode takes a resource as a page",
       {},
       resource("http://cur.example/app.js"),
       {Decision::admit, Reason::none, "http://cur.example/app.js", "counted"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A new Judge for each row, so that counts, taken links and readings start from the same state
    // and the rows can stand in any order.
    Judge j;
    // An empty function must not be called, as std::function would throw.
    if (c.given) c.given(j);
    const LinkVerdict v = judge_link(j.rules, j.counts, j.taken, c.link);
    const Expected& e = c.expected;
    EXPECT_EQ(v.decision, e.decision);
    // A dropped link enters no table, so there is no reason or address to hold it to. Its marks
    // are still compared below and have to be empty.
    if (v.decision != Decision::drop) {
      EXPECT_EQ(v.reason, e.reason);
      EXPECT_EQ(v.address, e.address);
    }
    EXPECT_EQ(marks_of(v), e.marks);
    // The number boxes are read by the links that come to the host limit, and by no other.
    EXPECT_EQ(j.readings, v.counted ? 2 : 0);
    // The host is compared for counted links alone, since the count is what it is needed for. It
    // is worked out from the address as found, not from the verdict's, which may carry the capital
    // H of a mark.
    if (v.counted) {
      std::string protocol, host, pad;
      // Returns its parts through the last three arguments; protocol and pad are just needed for
      // the call.
      splits_url(c.link.address, protocol, host, pad);
      EXPECT_EQ(v.host, host);
    }
  }
}

TEST(ForeseenCounts, CountOnTheTableAsItWouldGrowAndLeaveItAsItIs) {
  // The real table beneath the forecast: one known host with 4 links and room for two more hosts.
  Counts table;
  table.stored["old.example"] = 4;
  table.places = 2;
  ForeseenCounts counts(table);
  // Traced: old.example goes from 4 to 5 and needs no place. new1 and new2 use up the two places,
  // so new3 finds none and stays uncounted, both times. The second new1 still counts, to 2,
  // because its host already has a place.
  for (const char* host : {"old.example", "new1", "new2", "new3", "new1", "new3"})
    counts.count(host);
  EXPECT_EQ(counts.counted("old.example"), 5);
  EXPECT_EQ(counts.counted("new1"), 2);
  EXPECT_EQ(counts.counted("new2"), 1);
  EXPECT_EQ(counts.counted("new3"), std::nullopt);  // past the table's last place
  EXPECT_EQ(counts.places_left(), 0);
  // The forecast keeps its additions to itself. The table still has its one host with the count of
  // 4, so a preview can be thrown away without undoing anything.
  EXPECT_EQ(table.stored.size(), 1u);
  EXPECT_EQ(table.counted("old.example"), 4);
}

TEST(ForeseenLinks, TakeWholeAndByPrefixOverTheLinksBelow) {
  // The links below the forecast, which it asks but must not change.
  Taken table;
  table.links = {"http://a.example/one"};
  ForeseenLinks taken(table);
  EXPECT_TRUE(taken.prefix("http://a.example/o", 18));  // the table's own
  // Taken in mixed capitals on purpose: the questions that follow use other capitals and must
  // still find it.
  taken.take("HTTP://b.example/Two");
  EXPECT_TRUE(taken.exact("http://B.example/two"));
  // A shorter address that is merely the beginning of a taken one is not the same link.
  EXPECT_FALSE(taken.exact("http://b.example/tw"));
  // The first 18 characters end with the t after the slash, so "tX" and "Two" agree up to there.
  // At 19 the X is compared with the w and they part.
  EXPECT_TRUE(taken.prefix("http://b.example/tX", 18));
  EXPECT_FALSE(taken.prefix("http://b.example/tX", 19));  // another compare length
  taken.take("http://c.example/three");
  EXPECT_TRUE(taken.prefix("http://c.example/thXX", 19));  // taken after the length changed
  EXPECT_TRUE(taken.prefix("x", -1));                      // below 0: every link shares it
  // Taking links in the forecast leaves the list below with its single link.
  EXPECT_EQ(table.links.size(), 1u);
}

}  // namespace
}  // namespace wd
