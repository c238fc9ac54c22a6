/*
 * Checks the scan of a fetched results page that stands as a table of tags in the session. Each
 * place where the engine's link marker matches hands the text after it on as a result, until the
 * hit limit, a confirmed next-page marker, a break or the end of the table stops the scan. The
 * next address comes back through a parameter, while links, progress and status end up in the
 * session and the display. Control is yielded between steps, and tests use scripted yields to
 * change settings in mid-scan.
 */
#include "engines/results_scanner.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/session.h"
#include "support/fakes.h"

namespace wd {
namespace {

class ResultsScanner : public ::testing::Test {
 protected:
  ResultsScanner() : display(s) {
    s.display = &display;
    s.yield = yields.fn();
    s.current_url = "http://engine.example/search/q.htm";
    s.current_host = "engine.example";
    s.textbox_maxhost = "1000";
    s.Textbox_lengte = "1000";
    s.Textbox_maxhits = "50";
    s.engine_index = 2;
    s.engine_link[2] = "<li><a href=";
  }

  void set_tags(const std::vector<std::string>& tags) {
    for (size_t i = 0; i < tags.size(); ++i) s.tag_table[i] = tags[i];
    // tag_count holds the index of the last tag, not their number, so three tags give 2. The list
    // needs at least one entry. Tags of an earlier, longer page may remain in the table but lie
    // beyond this index.
    s.tag_count = static_cast<int16_t>(tags.size() - 1);
  }

  std::string scan() {
    // The starting text shows that the scan sets the address itself, even when it finds none.
    std::string next = "stale";
    scan_results_page(s, next);
    return next;
  }

  std::vector<std::string> selected() const {
    std::vector<std::string> out;
    for (const Entry& e : s.listbox_links.entries) out.push_back(e.text);
    return out;
  }

  Session s;
  test::RecordingDisplay display;
  test::ScriptedYield yields;
};

TEST_F(ResultsScanner, HandsTheTextAfterEachLinkMarkerOn) {
  set_tags({"<html>", "<li><a href=\"http://r1.example/a.htm\">",
            "<LI><A HREF=\"http://r2.example/b.htm\">", "<li><a href=r3.htm>"});
  EXPECT_EQ(scan(), "");
  EXPECT_EQ(selected(),
            (std::vector<std::string>{"http://r1.example/a.htm", "http://r2.example/b.htm",
                                      "http://engine.example/search/r3.htm"}));
  EXPECT_EQ(s.Picture2, 17);
  EXPECT_EQ(s.ProgressBar1.value, 0);
}

// The page is matched without regard to case, but the marker is used as stored, so capitals in it
// find nothing. The second marker has 38 characters, over the limit of 30.
TEST_F(ResultsScanner, MarkersWithCapitalsOrLongerThan30CharactersNeverMatch) {
  for (const std::string marker : {"<LI><A HREF=", "<li><a class=\"result-link-title\" href="}) {
    SCOPED_TRACE(marker);
    tables_clear(s);
    s.engine_link[2] = marker;
    set_tags({marker + "\"http://r.example/\">"});
    scan();
    EXPECT_TRUE(s.listbox_links.empty());
    EXPECT_TRUE(s.listbox_skipped.empty());
  }
}

// The limit is compared after each admission, so 0 still lets one link through. With 2.5, two hits
// are below the limit and the third reaches it; with 100 the 60 tags run out first.
TEST_F(ResultsScanner, TheHitLimitStopsRightAfterTheAdmissionThatReachesIt) {
  std::vector<std::string> tags;
  for (int i = 0; i < 60; ++i)
    tags.push_back("<li><a href=\"http://r" + std::to_string(i) + ".example/\">");
  struct Case {
    const char* maxhits;
    int admissions;  // admit_link calls made
  };
  for (const Case c : {Case{"0", 1}, Case{"50", 50}, Case{"2.5", 3}, Case{"100", 60}}) {
    SCOPED_TRACE(c.maxhits);
    tables_clear(s);
    s.engine_hits = 0;
    s.Textbox_maxhits = c.maxhits;
    set_tags(tags);
    scan();
    EXPECT_EQ(s.listbox_links.count(), c.admissions);
  }
}

TEST_F(ResultsScanner, TheHitLimitCountsRefusedLinksTooAndIsReadAfterEveryAdmission) {
  // The limit 0 ends the page after its first admit_link call, even a refused one.
  s.Textbox_maxhits = "0";
  set_tags({"<li><a href=\"http://r.example/p.gif\"><li><a href=\"http://r.example/q\">"});
  scan();
  EXPECT_TRUE(s.listbox_links.empty());
  // The image link is refused but counts as a hit, so the second link is not even tried.
  EXPECT_EQ(s.listbox_skipped.count(), 1);

  // A change of the box during the page counts from the next comparison.
  tables_clear(s);
  s.engine_hits = 0;
  s.Textbox_maxhits = "50";
  std::vector<std::string> tags;
  for (int i = 0; i < 10; ++i)
    tags.push_back("<li><a href=http://t" + std::to_string(i) + ".example/>");
  set_tags(tags);
  yields.calls = 0;
  // The third yield still falls within the first tag, well before four links are in, so the new
  // limit takes effect in time.
  yields.at[3] = [&] { s.Textbox_maxhits = "4"; };
  scan();
  EXPECT_EQ(s.listbox_links.count(), 4);
}

TEST_F(ResultsScanner, AnEmptyLinkMarkerMatchesAtEveryPosition) {
  s.engine_link[2] = "";
  s.Textbox_maxhits = "3";
  // The three hits start at the first, second and third character. The last two no longer begin
  // with "http", so they are taken as relative links.
  set_tags({"http://e.example/abc"});
  scan();
  EXPECT_EQ(selected(),
            (std::vector<std::string>{"http://e.example/abc",
                                      "http://engine.example/search/ttp://e.example/abc",
                                      "http://engine.example/search/tp://e.example/abc"}));
}

TEST_F(ResultsScanner, UnreadableHitLimitUsesTheDefault) {
  s.Textbox_maxhits = "lots";
  std::vector<std::string> tags;
  for (int i = 0; i < 60; ++i)
    tags.push_back("<li><a href=http://u" + std::to_string(i) + ".example/>");
  set_tags(tags);
  scan();
  EXPECT_EQ(s.listbox_links.count(), 50);
}

struct NextCase {
  const char* name;
  std::string veri;
  std::string tag;
  std::string next_address;
};

TEST_F(ResultsScanner, ANextMarkerIsConfirmedByItsVeriTextWithin120Characters) {
  // The marker has 7 characters, so with 109 fillers and the 4 of "next" the text ends at 7 + 109
  // + 4 = 120; one filler more is too far. Its leading quote does not become part of the address.
  s.engine_next[2] = "\"/more?";
  const std::string base = "http://engine.example/search/";
  const NextCase cases[] = {
      {"veri close by", "next", "<a href=\"/more?p=2\">next", base + "/more?p=2"},
      {"veri ending at 120", "next", "\"/more?" + std::string(109, 'x') + "next",
       base + "/more?" + std::string(109, 'x') + "next"},
      {"veri ending at 121", "next", "\"/more?" + std::string(110, 'x') + "next", ""},
      {"page text in capitals", "next", "\"/MORE?p=2\">NEXT", base + "/MORE?p=2"},
      {"veri stored in capitals", "Next", "\"/more?p=2\">Next", ""},
  };
  for (const NextCase& c : cases) {
    SCOPED_TRACE(c.name);
    s.engine_veri[2] = c.veri;
    set_tags({"<p>", c.tag});
    EXPECT_EQ(scan(), c.next_address);
  }
}

TEST_F(ResultsScanner, WithoutNextOrVeriNoNextAddressComesBack) {
  set_tags({"\"/more?p=2\">next"});
  s.engine_next[2] = "\"/more?";
  // Only the marker is set here, and further down only the confirming text; either one alone gives
  // no next address.
  EXPECT_EQ(scan(), "");
  s.engine_next[2] = "";
  s.engine_veri[2] = "next";
  EXPECT_EQ(scan(), "");
}

TEST_F(ResultsScanner, AConfirmedNextMarkerEndsThePage) {
  s.engine_next[2] = "<a class=nx";
  s.engine_veri[2] = "nx";
  // The last tag holds a valid link, so its absence from the results shows that the scan ended at
  // the marker.
  set_tags({"<li><a href=http://one.example/>", "<a class=nx href=x>",
            "<li><a href=http://two.example/>"});
  // A marker that begins with "<" leaves only the base of the current page.
  EXPECT_EQ(scan(), "http://engine.example/search/");
  EXPECT_EQ(selected(), std::vector<std::string>{"http://one.example/"});
}

TEST_F(ResultsScanner, BreakLeavesTheNextAddressEmpty) {
  s.engine_next[2] = "\"/more?";
  s.engine_veri[2] = "next";
  const std::string first = "<li><a href=http://one.example/>";
  set_tags({first, "\"/more?p=2\">next"});
  // Yields: entry 0, each of its positions, entry 1, then its first position.
  yields.at[static_cast<int>(1 + first.size() + 2)] = [&] { s.break_requested = true; };
  EXPECT_EQ(scan(), "");
  EXPECT_EQ(selected(), std::vector<std::string>{"http://one.example/"});
  EXPECT_EQ(s.Picture2, 17);
  EXPECT_EQ(s.ProgressBar1.value, 0);
}

TEST_F(ResultsScanner, YieldsBeforeEveryEntryAndEveryPosition) {
  // This marker occurs in none of the tags, so nothing ends the scan early and the count is
  // complete: three entries and 2 + 0 + 3 positions.
  s.engine_link[2] = "zz";
  set_tags({"ab", "", "cde"});
  scan();
  EXPECT_EQ(yields.calls, 3 + 5);
  const std::string first = "Scanning " + s.current_url;
  EXPECT_EQ(display.statuses, (std::vector<std::string>{first, first}));
}

TEST_F(ResultsScanner, TheProgressMaximumIsAHundredthOfTheTagCount) {
  s.tag_count = 250;
  std::vector<double> values;
  // Read at the first yield, which shows that the maximum is set before the scan reaches any tag:
  // 250 / 100 = 2.5.
  yields.at[1] = [&] { values.push_back(s.ProgressBar1.max); };
  scan();
  ASSERT_EQ(values.size(), 1u);
  EXPECT_EQ(values[0], 2.5);

  s.ProgressBar1.set_max(9);
  s.tag_count = 0;
  scan();
  EXPECT_EQ(s.ProgressBar1.max, 9);  // the bar refuses 0
}

}  // namespace
}  // namespace wd
