// The Export command: whole reports against golden files, the report's name, the current rows,
// the refusals, and the automatic export on Timer4.
#include "report/report.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "support/fakes.h"
#include "support/temp_dir.h"

namespace wd {
namespace {

namespace fs = std::filesystem;

// The golden files lie beside this source (found through WENDREL_SOURCE_DIR under ctest, or
// through the path the compiler was given when the program is run by hand).
std::string golden(const std::string& name) {
  const char* src = std::getenv("WENDREL_SOURCE_DIR");
  std::string dir =
      src ? std::string(src) + "/tests/report" : fs::path(__FILE__).parent_path().string();
  std::string path = dir + "/golden/" + name;
  EXPECT_TRUE(fs::exists(path)) << path;
  return test::read_file(path);
}

const std::string kA = "http://a.example/p.htm";
const std::string kB = "http://b.example/q.htm";
const std::string kC = "http://c.example/r.htm";

// A session in a fresh folder with output/ made, a fixed clock at 09:05 and recorders.
class ExportTest : public ::testing::Test {
 protected:
  ExportTest() : cwd_(dir_.path()), display_(s_) {
    fs::create_directory("output");
    s_.clock = &clock_;
    s_.launcher = &launcher_;
    s_.display = &display_;
  }

  void three_entries() {
    table_append(s_, Table::links, kA, true, false);
    table_append(s_, Table::links, kB, false, false);
    table_append(s_, Table::skipped, kC, false, false);
  }

  test::TempDir dir_;
  test::ScopedCwd cwd_;
  Session s_;
  test::FixedClock clock_;
  test::RecordingLauncher launcher_;
  test::RecordingDisplay display_;
};

TEST_F(ExportTest, EmptyTablesAndEmptyTextGiveDotHtmWithoutSearchLine) {
  EXPECT_EQ(export_command(s_), "output/.htm");
  EXPECT_EQ(test::read_file("output/.htm"), golden("empty.htm"));
  EXPECT_EQ(s_.textbox_status, "0 links written");
  EXPECT_EQ(launcher_.commands, std::vector<std::string>{"start output/.htm"});
}

TEST_F(ExportTest, OneEntryInEachSectionWithFilteredName) {
  three_entries();
  s_.export_text = "+red  apple:";
  EXPECT_EQ(export_command(s_), "output/redapple.htm");
  EXPECT_EQ(test::read_file("output/redapple.htm"), golden("three_default.htm"));
  ASSERT_GE(display_.statuses.size(), 2u);
  EXPECT_EQ(display_.statuses[display_.statuses.size() - 2],
            "Writing html to file output/redapple.htm");
  EXPECT_EQ(display_.statuses.back(), "3 links written");
  EXPECT_EQ(launcher_.commands, std::vector<std::string>{"start output/redapple.htm"});
}

TEST_F(ExportTest, PriorityBoxClearPutsEverySelectedEntryFirstAndCountsItTwice) {
  three_entries();
  s_.export_text = "x";
  s_.Checkbox_export_prio = false;
  EXPECT_EQ(export_command(s_), "output/x.htm");
  EXPECT_EQ(test::read_file("output/x.htm"), golden("three_all_priority.htm"));
  EXPECT_EQ(s_.textbox_status, "4 links written");
}

// The report opens in the browser by itself: what a page put into an address or into the search
// text must stay text there. Bytes below 33 and 127 of an address are percent-encoded, as the
// request line writes them, and "&", "<", ">" and double quotes of a shown text are escaped.
TEST_F(ExportTest, AddressesAndTheSearchTextCannotAddMarkupToTheReport) {
  struct Case {
    std::string entry;  // as admitted (cut at blanks, quotes, "<" and ">")
    std::string line;   // its line in the selected section
  } cases[] = {
      {"http://h.test/x.htm\tonmouseover=alert(1)",
       "<li><a href=http://h.test/x.htm%09onmouseover=alert(1)>"
       "http://h.test/x.htm%09onmouseover=alert(1)</a></li>"},
      {"http://h.test/a\r\n<b>\x0c\x7f\x01",
       "<li><a href=http://h.test/a%0D%0A%3Cb%3E%0C%7F%01>"
       "http://h.test/a%0D%0A&lt;b&gt;%0C%7F%01</a></li>"},
      {"http://h.test/q\"x\" y",
       "<li><a href=http://h.test/q%22x%22%20y>"
       "http://h.test/q&quot;x&quot;%20y</a></li>"},
      // An ordinary address keeps its bytes where it is an address, and shows its "&" escaped.
      {"http://h.test/f?a=1&b=%41\xE9",
       "<li><a href=http://h.test/f?a=1&b=%41\xE9>"
       "http://h.test/f?a=1&amp;b=%41\xE9</a></li>"},
  };
  for (const Case& c : cases) table_append(s_, Table::links, c.entry, false, false);
  table_append(s_, Table::links, "http://h.test/p.htm\tonload=x", true, false);
  table_append(s_, Table::skipped, "http://h.test/s.htm\x0confocus=y", false, false);
  s_.export_text = "http://h.test/x.htm\"><script>alert(1)</script>&";
  const std::string name = export_command(s_);
  ASSERT_FALSE(name.empty());
  const std::string report = test::read_file(name);
  EXPECT_NE(report.find("\r\n<p><font size=4>Search results on:     [ "
                        "http://h.test/x.htm&quot;&gt;&lt;script&gt;alert(1)&lt;/script&gt;&amp; "
                        "]</font></p>\r\n"),
            std::string::npos)
      << report;
  for (const Case& c : cases)
    EXPECT_NE(report.find("\r\n" + c.line + "\r\n"), std::string::npos) << c.line << report;
  EXPECT_NE(report.find("\r\n<li><a href=http://h.test/p.htm%09onload=x>"
                        "http://h.test/p.htm%09onload=x</a>\r\n"),
            std::string::npos);
  EXPECT_NE(report.find("\r\n<li><a href=http://h.test/s.htm%0Confocus=y>"
                        "http://h.test/s.htm%0Confocus=y</a></li>\r\n"),
            std::string::npos);
  // Every line ends in CR LF and holds no other control byte.
  for (size_t i = 0; i < report.size(); ++i) {
    const unsigned char b = static_cast<unsigned char>(report[i]);
    if (b == '\r' || b == '\n') continue;
    EXPECT_FALSE(b < 32 || b == 127) << "byte " << int(b) << " at " << i;
  }
}

TEST_F(ExportTest, ExistingReportIsReplaced) {
  test::TempDir scratch;
  fs::copy_file(scratch.write("old.htm", std::string(5000, 'z')), "output/.htm");
  export_command(s_);
  EXPECT_EQ(test::read_file("output/.htm"), golden("empty.htm"));
}

// A link standing at the report's name is replaced by the report, never written through: the
// file it points to stays as it was. The same for the fallback name.
TEST_F(ExportTest, ALinkAtTheReportsNameIsReplacedNotFollowed) {
  test::TempDir elsewhere;
  const std::string victim = elsewhere.write("victim.txt", "the user's own file");
  struct Case {
    const char* export_text;
    const char* name;
  } cases[] = {{"x", "output/x.htm"}, {"what?", "output/scan_0905.htm"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fs::create_symlink(victim, c.name);
    three_entries();
    s_.export_text = c.export_text;
    EXPECT_EQ(export_command(s_), c.name);
    EXPECT_EQ(test::read_file(victim), "the user's own file");
    EXPECT_FALSE(fs::is_symlink(c.name));
    EXPECT_TRUE(fs::is_regular_file(c.name));
    EXPECT_NE(test::read_file(c.name).find("<li><a href=" + kA + ">"), std::string::npos);
  }
  // Nothing else is left in output/: no half-written file beside the reports.
  int files = 0;
  for (const auto& e : fs::directory_iterator("output")) files += e.is_regular_file() ? 1 : 0;
  EXPECT_EQ(files, 2);
}

// A folder at the report's name cannot be replaced: the fallback name is used.
TEST_F(ExportTest, AFolderAtTheReportsNameGivesTheFallback) {
  fs::create_directory("output/x.htm");
  s_.export_text = "x";
  EXPECT_EQ(export_command(s_), "output/scan_0905.htm");
  EXPECT_TRUE(fs::is_directory("output/x.htm"));
}

// The last entry written from a table becomes its current row; the order of writing counts.
TEST_F(ExportTest, CurrentRowsAreTheLastEntriesWritten) {
  table_append(s_, Table::links, kB, false, false);  // written second, in the selected section
  table_append(s_, Table::links, kA, true, false);   // written first, in the priority section
  table_append(s_, Table::links, "http://d.example/", true, false);
  table_append(s_, Table::skipped, kC, false, false);
  table_append(s_, Table::skipped, "http://e.example/", false, false);
  s_.listbox_links.current = 2;
  export_command(s_);
  EXPECT_EQ(s_.listbox_links.current, 0);
  EXPECT_EQ(s_.listbox_skipped.current, 1);
}

struct NameCase {
  const char* export_text;
  const char* folder_to_make;  // below output/, or ""
  const char* expected;
};

class ReportNameTest : public ExportTest, public ::testing::WithParamInterface<NameCase> {};

TEST_P(ReportNameTest, NameOrFallback) {
  const NameCase& c = GetParam();
  if (*c.folder_to_make) fs::create_directories(std::string("output/") + c.folder_to_make);
  s_.export_text = c.export_text;
  EXPECT_EQ(export_command(s_), c.expected);
  EXPECT_EQ(launcher_.commands, std::vector<std::string>{std::string("start ") + c.expected});
  EXPECT_EQ(display_.statuses.front(), std::string("Writing html to file ") + c.expected);
  // Exactly one report was made, under the name given.
  int files = 0;
  for (const auto& e : fs::recursive_directory_iterator("."))
    if (e.is_regular_file()) ++files;
  EXPECT_EQ(files, 1);
  EXPECT_TRUE(fs::is_regular_file(c.expected));
}

INSTANTIATE_TEST_SUITE_P(
    Names, ReportNameTest,
    ::testing::Values(
        NameCase{"\"Red apple\"", "", "output/Redapple.htm"},
        NameCase{"what?", "", "output/scan_0905.htm"}, NameCase{"a*b", "", "output/scan_0905.htm"},
        NameCase{"a|b", "", "output/scan_0905.htm"}, NameCase{"<b>", "", "output/scan_0905.htm"},
        NameCase{"tab\there", "", "output/scan_0905.htm"},
        NameCase{"nofolder/x", "", "output/scan_0905.htm"},
        NameCase{"sub/x", "sub", "output/sub/x.htm"}, NameCase{"sub\\x", "sub", "output/sub/x.htm"},
        NameCase{"http://host/a", "http/host", "output/http//host/a.htm"},
        NameCase{"../x", "", "output/scan_0905.htm"},
        NameCase{"sub/../../x", "sub", "output/scan_0905.htm"},
        NameCase{"..\\..\\x", "", "output/scan_0905.htm"}, NameCase{"..", "", "output/...htm"}));

// A search text that climbs out of output/ must not write a file anywhere above it.
TEST_F(ExportTest, SearchTextClimbingOutOfOutputTakesTheFallback) {
  fs::create_directories("a/b/output");
  test::ScopedCwd inner("a/b");
  s_.export_text = "../../x";
  EXPECT_EQ(export_command(s_), "output/scan_0905.htm");
  EXPECT_TRUE(fs::is_regular_file("output/scan_0905.htm"));
  EXPECT_FALSE(fs::exists("x.htm"));
  EXPECT_FALSE(fs::exists("../x.htm"));
  EXPECT_FALSE(fs::exists("../../x.htm"));
}

TEST_F(ExportTest, NoOutputFolderWritesNothingAndOpensNothing) {
  fs::remove("output");
  three_entries();
  s_.export_text = "red";
  EXPECT_EQ(export_command(s_), "");
  EXPECT_EQ(s_.textbox_status, "Writing html to file output/scan_0905.htm");
  EXPECT_TRUE(launcher_.commands.empty());
  EXPECT_FALSE(s_.export_in_progress);
  EXPECT_FALSE(fs::exists("output"));
  // The next export, with the folder back, is not refused.
  fs::create_directory("output");
  EXPECT_EQ(export_command(s_), "output/red.htm");
}

TEST_F(ExportTest, ExportClearsBreakAndLeavesTheAutomaticCountAlone) {
  s_.break_requested = true;
  s_.export_minutes = 3;
  three_entries();
  export_command(s_);
  EXPECT_FALSE(s_.break_requested);
  EXPECT_EQ(s_.export_minutes, 3);
  // Break was cleared before the priority section, so its entry is there.
  EXPECT_NE(test::read_file("output/.htm").find("<li><a href=" + kA + ">"), std::string::npos);
}

TEST_F(ExportTest, ExportWhileAnotherWritesIsRefusedSilently) {
  s_.export_in_progress = true;  // as inside the information gathering of an export
  s_.break_requested = true;
  s_.textbox_status = "Scanning http://x/";
  EXPECT_EQ(export_command(s_), "");
  EXPECT_TRUE(fs::is_empty("output"));
  EXPECT_TRUE(launcher_.commands.empty());
  EXPECT_TRUE(display_.statuses.empty());
  EXPECT_EQ(s_.textbox_status, "Scanning http://x/");
  EXPECT_TRUE(s_.break_requested);  // the refused request changes nothing
  EXPECT_TRUE(s_.export_in_progress);
}

// ---- The automatic export

TEST_F(ExportTest, TimerTicksExportAtTheFifthTenthAndFifteenthTick) {
  std::vector<size_t> reports_after_tick;
  for (int tick = 1; tick <= 15; ++tick) {
    timer4_tick(s_);
    reports_after_tick.push_back(launcher_.commands.size());
  }
  EXPECT_EQ(reports_after_tick, (std::vector<size_t>{0, 0, 0, 0, 1, 1, 1, 1, 1, 2, 2, 2, 2, 2, 3}));
  EXPECT_EQ(s_.export_minutes, 0);
  EXPECT_TRUE(fs::is_regular_file("output/.htm"));
}

TEST_F(ExportTest, StoppedTimerCountsNothingAndKeepsTheCount) {
  for (int i = 0; i < 3; ++i) timer4_tick(s_);
  s_.Checkbox_auto = false;
  auto_export_changed(s_);
  EXPECT_FALSE(s_.Timer4);
  for (int i = 0; i < 10; ++i) timer4_tick(s_);
  EXPECT_EQ(s_.export_minutes, 3);
  EXPECT_TRUE(launcher_.commands.empty());
  s_.Checkbox_auto = true;
  auto_export_changed(s_);
  EXPECT_TRUE(s_.Timer4);
  timer4_tick(s_);
  timer4_tick(s_);
  EXPECT_EQ(launcher_.commands.size(), 1u);
}

TEST_F(ExportTest, TickWhileAnExportWritesStartsNothing) {
  s_.export_minutes = 4;
  s_.export_in_progress = true;  // a user's Export gathering information
  timer4_tick(s_);
  EXPECT_TRUE(fs::is_empty("output"));
  EXPECT_TRUE(launcher_.commands.empty());
  EXPECT_EQ(s_.export_minutes, 0);
  // Ticks past 4 (the automatic export's own gathering) only count.
  s_.export_minutes = 5;
  s_.export_in_progress = false;
  timer4_tick(s_);
  EXPECT_EQ(s_.export_minutes, 6);
  EXPECT_TRUE(launcher_.commands.empty());
}

}  // namespace
}  // namespace wd
