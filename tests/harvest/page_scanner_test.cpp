/*
 * Runs scan_page_links over small buffers put into s.sourceview and checks which link texts it
 * hands on and what it shows meanwhile. The scan walks the buffer by position; the admission
 * resolves each text against the current page and files it in one of the two link tables, which
 * found() joins. At position 1 and each hundredth after it the scan reports its progress and
 * yields. The tests hook into those yields to break the scan or swap the buffer under it.
 */
#include "harvest/page_scanner.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/session.h"
#include "support/fakes.h"
#include "support/list_texts.h"

namespace wd {
namespace {

using test::texts;

class PageScanner : public ::testing::Test {
 protected:
  PageScanner() : display(s) {
    s.display = &display;
    s.yield = yields.fn();
    s.current_url = "http://page.example/dir/p.htm";
    s.current_host = "page.example";
    // Both limits are set high so that several links to one host, or links with a long common
    // beginning, are not refused for that.
    s.textbox_maxhost = "1000";
    s.Textbox_lengte = "1000";
  }

  // Every link text handed on, as the admission rules resolved it.
  std::vector<std::string> found() const {
    // Selected links come first, then the skipped ones, so the order on the page holds only within
    // each table.
    std::vector<std::string> all = texts(s.listbox_links);
    for (const std::string& t : texts(s.listbox_skipped)) all.push_back(t);
    return all;
  }

  Session s;
  test::RecordingDisplay display;
  test::ScriptedYield yields;
};

struct PatternCase {
  const char* buffer;
  std::vector<std::string> links;
};

TEST_F(PageScanner, FindsHrefInAnyCaseAfterABlankAndSrcOnlyAfterG) {
  // The patterns are a blank with href= in any case, and a small g with src= after a blank. That
  // is why svg matches like img, while IMG SRC in capitals and href after a tab or a line break do
  // not.
  const PatternCase cases[] = {
      {"<a HREF=\"http://x.example/a.htm\">", {"http://x.example/a.htm"}},
      {"<a href=http://x.example/b.htm>", {"http://x.example/b.htm"}},
      {"<IMG SRC=\"http://x.example/c.png\">", {}},
      {"<img src=\"http://x.example/d.png\">", {"http://x.example/d.png"}},
      {"<svg src=http://x.example/e.htm>", {"http://x.example/e.htm"}},
      {"<a\thref=\"http://x.example/f.htm\">", {}},
      {"<a\nhref=\"http://x.example/f.htm\">", {}},
      {"<a hReF=one.htm><a href=two.htm>",
       {"http://page.example/dir/one.htm", "http://page.example/dir/two.htm"}},
  };
  for (const PatternCase& c : cases) {
    SCOPED_TRACE(c.buffer);
    tables_clear(s);
    s.sourceview = c.buffer;
    scan_page_links(s);
    EXPECT_EQ(found(), c.links);
  }
}

TEST_F(PageScanner, APatternAtTheVeryEndHandsAnEmptyText) {
  s.sourceview = "<a href=";
  scan_page_links(s);
  // The empty text resolves to the folder of the current page.
  EXPECT_EQ(found(), std::vector<std::string>{"http://page.example/dir/"});
}

TEST_F(PageScanner, HandsOnAtMost120Characters) {
  // 20 characters of scheme and host plus 200 q's make 220; the first 120 are handed on, which
  // leaves 100 q's.
  const std::string address = "http://long.example/" + std::string(200, 'q');
  s.sourceview = " href=" + address;
  scan_page_links(s);
  ASSERT_EQ(found().size(), 1u);
  EXPECT_EQ(found()[0], address.substr(0, 120));
}

TEST_F(PageScanner, YieldsAndReportsEveryHundredthPosition) {
  s.sourceview = std::string(250, 'x');
  scan_page_links(s);
  EXPECT_EQ(yields.calls, 3);  // at 1, 101 and 201
  const std::string url = s.current_url;
  EXPECT_EQ(display.statuses, (std::vector<std::string>{
                                  "Scanning " + url, "Scanning (0Kb of 0Kb) " + url,
                                  "Scanning (0Kb of 0Kb) " + url, "Scanning (0Kb of 0Kb) " + url}));
  EXPECT_EQ(s.ProgressBar1.max, 2);
  EXPECT_EQ(s.ProgressBar1.value, 0);
  EXPECT_EQ(s.Picture2, 17);
  EXPECT_FALSE(s.Timer3);
}

TEST_F(PageScanner, CountsKilobytesOfTheBuffer) {
  s.sourceview = std::string(2100, 'x');
  std::vector<double> values;
  // The bar is back at 0 when the scan ends, so its values are taken during the yields. Yield n
  // falls at position 100 * (n - 1) + 1: the sixth at 501 shows 5, the last at 2001 shows 20.
  for (int n = 1; n <= 21; ++n) yields.at[n] = [&] { values.push_back(s.ProgressBar1.value); };
  scan_page_links(s);
  EXPECT_EQ(yields.calls, 21);
  EXPECT_EQ(display.statuses[1], "Scanning (0Kb of 2Kb) " + s.current_url);
  EXPECT_EQ(display.statuses[11], "Scanning (0Kb of 2Kb) " + s.current_url);     // k = 1001
  EXPECT_EQ(display.statuses[12], "Scanning (1Kb of 2Kb) " + s.current_url);     // k = 1101
  EXPECT_EQ(display.statuses.back(), "Scanning (1Kb of 2Kb) " + s.current_url);  // k = 2001
  EXPECT_EQ(s.ProgressBar1.max, 21);
  EXPECT_EQ(values.front(), 0);
  EXPECT_EQ(values[5], 5);
  EXPECT_EQ(values.back(), 20);
}

TEST_F(PageScanner, ABufferUnderAHundredCharactersKeepsTheProgressMaximum) {
  // The buffer has 14 characters, and 14 / 100 gives 0 whole hundreds; the maximum of 7 from
  // before then stays.
  s.ProgressBar1.set_max(7);
  s.sourceview = "<a href=x.htm>";
  scan_page_links(s);
  EXPECT_EQ(s.ProgressBar1.max, 7);
  EXPECT_EQ(yields.calls, 1);
}

TEST_F(PageScanner, AnEmptyBufferShowsOnlyTheFirstLine) {
  scan_page_links(s);
  EXPECT_EQ(display.statuses, std::vector<std::string>{"Scanning " + s.current_url});
  EXPECT_EQ(yields.calls, 0);
  EXPECT_EQ(s.Picture2, 17);
}

TEST_F(PageScanner, BreakStopsAtTheNextHundredthPosition) {
  // One link in each hundred characters.
  std::string page;
  for (int i = 0; i < 5; ++i) {
    std::string part = " href=l" + std::to_string(i) + ".htm";
    page += part + std::string(100 - part.size(), ' ');
  }
  s.sourceview = page;
  // Link l2 starts at 201 itself. The break is seen before that position is searched, so l0 and l1
  // are the last links found.
  yields.at[3] = [&] { s.break_requested = true; };  // the yield at 201
  scan_page_links(s);
  EXPECT_EQ(found(), (std::vector<std::string>{"http://page.example/dir/l0.htm",
                                               "http://page.example/dir/l1.htm"}));
  EXPECT_EQ(yields.calls, 3);
  EXPECT_EQ(s.ProgressBar1.value, 0);
  EXPECT_EQ(s.Picture2, 17);
}

TEST_F(PageScanner, TheBufferIsReadAfreshAfterEachYield) {
  s.sourceview = std::string(300, '.');
  // The new link starts at position 151, still ahead of the scan; a copy of the page taken at the
  // start would miss it.
  yields.at[2] = [&] {  // at 101: a new page, a link past position 101
    s.sourceview = std::string(150, '.') + " href=new.htm" + std::string(150, ' ');
  };
  scan_page_links(s);
  EXPECT_EQ(found(), std::vector<std::string>{"http://page.example/dir/new.htm"});
}

TEST_F(PageScanner, ABufferThatShrinksDuringAYieldIsNotReadPastItsEnd) {
  s.sourceview = std::string(400, '.') + " href=late.htm";
  // Seven characters are left while the scan stands at 101. The link at position 1 is already
  // behind it, and the late one at 401 is gone; the length of 414 taken at the start still gives
  // five yields.
  yields.at[2] = [&] { s.sourceview = " href=x"; };  // shorter than the position reached
  scan_page_links(s);
  EXPECT_TRUE(found().empty());
  EXPECT_EQ(yields.calls, 5);  // L stays as taken: 1, 101, 201, 301 and 401
}

}  // namespace
}  // namespace wd
