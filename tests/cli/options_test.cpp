// The options as the window's controls would be left by the user's clicks, and the log that
// stands in for the window's status line.
#include <string>
#include <vector>

#include "cli/apply.h"
#include "cli/args.h"
#include "cli/output.h"
#include "core/status.h"
#include "engines/web_engines.h"
#include "gtest/gtest.h"
#include "run/startup.h"
#include "support/fakes.h"
#include "support/temp_dir.h"

namespace wd::cli {
namespace {

using test::MemoryStore;
using test::RecordingLauncher;
using test::TempDir;

// Each test gets its own store, launcher and session, so the first expectations of a test show
// what start_up gives with nothing saved. The session holds plain pointers to the other two, which
// are declared before it and so outlive it.
class CliOptions : public ::testing::Test {
 protected:
  void SetUp() override {
    // The store has to be in place before start_up, which takes the saved options from it.
    s.settings = &store;
    s.launcher = &launcher;
    start_up(s);
  }
  // Sends the words through the real parser, with the program's name in front and the command
  // "save" behind. Only the settings are then applied, in the order parsed; the command itself is
  // not run, so a test that wants the store written calls save_options. Changes add up in s from
  // one call to the next.
  void apply(const std::vector<std::string>& words) {
    std::vector<std::string> argv = {"wendrel-cli"};
    argv.insert(argv.end(), words.begin(), words.end());
    argv.push_back("save");
    ParseResult r = parse_arguments(argv);
    // A failed ASSERT leaves this helper only: the test goes on, with none of the words applied.
    ASSERT_EQ(r.error, "");
    for (const Setting& setting : r.args.settings) apply_setting(s, setting);
  }
  MemoryStore store;
  RecordingLauncher launcher;
  Session s;
};

TEST_F(CliOptions, TextOptionsAreTakenAsTypedAndUnsetOnesKeepTheStoredValue) {
  // "007" must keep its zeros, so the text may not pass through a number. The "5" and "35"
  // expected below belong to options not named here and come from start_up.
  apply({"--maxhits", "007", "--maxhost-prio", "0", "--proxy", "proxy.test", "--proxy-port", "81"});
  EXPECT_EQ(s.Textbox_maxhits, "007");
  EXPECT_EQ(s.textbox_maxhost, "5");
  EXPECT_EQ(s.textbox_maxhost_prio, "0");
  EXPECT_EQ(s.Textbox_lengte, "35");
  EXPECT_EQ(s.Textbox_proxyserver, "proxy.test");
  EXPECT_EQ(s.Textbox_proxyport, "81");
}

TEST_F(CliOptions, TextSearchTermsFillTheNextEmptyBoxAndSwitchTheSearchOn) {
  EXPECT_FALSE(s.Checkbox_text_search);
  // The empty term uses up no box, so "gold" lands in box 0. The later call finds that box filled
  // and puts "silver" in box 1.
  apply({"--text-search", "", "--text-search", "gold"});
  EXPECT_TRUE(s.Checkbox_text_search);
  EXPECT_EQ(s.Textbox_text_search[0], "gold");
  apply({"--text-search", "silver"});
  EXPECT_EQ(s.Textbox_text_search[1], "silver");
  EXPECT_EQ(s.Textbox_text_search[2], "");

  Session fresh;
  apply_setting(fresh, {"--text-search", ""});
  EXPECT_FALSE(fresh.Checkbox_text_search) << "an empty term leaves every box empty";
}

TEST_F(CliOptions, Soft404IsOffUnlessAskedAppliedInOrderAndSaved) {
  EXPECT_FALSE(s.web_soft404);
  apply({"--soft-404"});
  EXPECT_TRUE(s.web_soft404);
  // The last form wins. Each of these two calls ends in the opposite of the state it began with,
  // so an option that did nothing would be noticed.
  apply({"--soft-404", "--no-soft-404"});
  EXPECT_FALSE(s.web_soft404);
  apply({"--no-soft-404", "--soft-404"});
  EXPECT_TRUE(s.web_soft404);
  save_options(s);
  EXPECT_EQ(store.read("option", "soft404"), "True");
  // A second session over the same store stands for the next start of the program.
  Session next;
  next.settings = &store;
  start_up(next);
  EXPECT_TRUE(next.web_soft404);
}

TEST_F(CliOptions, TheAnchorCheckIsOffUnlessAskedAppliedInOrderAndSaved) {
  EXPECT_FALSE(s.web_check_anchors);
  apply({"--check-anchors"});
  EXPECT_TRUE(s.web_check_anchors);
  apply({"--check-anchors", "--no-check-anchors"});
  EXPECT_FALSE(s.web_check_anchors);
  apply({"--no-check-anchors", "--check-anchors"});
  EXPECT_TRUE(s.web_check_anchors);
  save_options(s);
  EXPECT_EQ(store.read("option", "anchors"), "True");
  Session next;
  next.settings = &store;
  start_up(next);
  EXPECT_TRUE(next.web_check_anchors);
  // Called directly because apply works on s alone. Switching off must overwrite the stored
  // "True", not just leave the key out.
  apply_setting(next, {"--no-check-anchors", ""});
  save_options(next);
  EXPECT_EQ(store.read("option", "anchors"), "False");
}

// A run's choice: applied in order, never written to the store, off at the next start.
TEST_F(CliOptions, SitemapsIsOffUnlessAskedAndNeverSaved) {
  EXPECT_FALSE(s.web_sitemaps);
  apply({"--sitemaps"});
  EXPECT_TRUE(s.web_sitemaps);
  apply({"--sitemaps", "--no-sitemaps"});
  EXPECT_FALSE(s.web_sitemaps);
  apply({"--no-sitemaps", "--sitemaps"});
  EXPECT_TRUE(s.web_sitemaps);
  // Asserted because the search below would also pass if the save had failed and written nothing.
  ASSERT_TRUE(save_options(s));
  for (const auto& [section, keys] : store.sections)
    for (const auto& [key, value] : keys)
      EXPECT_EQ(key.find("sitemap"), std::string::npos) << section << "/" << key << "=" << value;
  Session next;
  next.settings = &store;
  start_up(next);
  EXPECT_FALSE(next.web_sitemaps);
}

TEST_F(CliOptions, RobotsAndTheDelayOfTodaysWebAreAppliedInOrderAndSaved) {
  EXPECT_TRUE(s.web_robots);  // kept to unless the user says otherwise
  EXPECT_EQ(s.Textbox_delay, "0");
  apply({"--no-robots", "--delay", "250"});
  EXPECT_FALSE(s.web_robots);
  EXPECT_EQ(s.Textbox_delay, "250");
  apply({"--robots", "--no-robots", "--robots"});
  EXPECT_TRUE(s.web_robots);
  // Robots is on by default, so it is saved as off: only a value really read back can make the
  // next session differ.
  s.web_robots = false;
  save_options(s);
  EXPECT_EQ(store.read("option", "robots"), "False");
  EXPECT_EQ(store.read("option", "delay"), "250");
  Session next;
  next.settings = &store;
  start_up(next);
  EXPECT_FALSE(next.web_robots);
  EXPECT_EQ(next.Textbox_delay, "250");
}

TEST_F(CliOptions, AndClearsOrAndTheCheckBoxesAreSetOrCleared) {
  apply({"--and", "--no-follow", "--check", "--stay-in-host", "--no-show-skipped", "--export-title",
         "--export-meta", "--export-href", "--export-img", "--export-all"});
  EXPECT_TRUE(s.Checkbox_and);
  EXPECT_FALSE(s.Checkbox_or);
  EXPECT_FALSE(s.Checkbox_follow);
  EXPECT_TRUE(s.Checkbox_check);
  EXPECT_TRUE(s.Checkbox_stayhost);
  // --show-skipped and its "--no-" form work this box, whatever its name suggests.
  EXPECT_FALSE(s.Checkbox_clear);
  EXPECT_TRUE(s.Checkbox_export_title && s.Checkbox_export_meta && s.Checkbox_export_href &&
              s.Checkbox_export_img);
  // The sense is reversed here: --export-all clears this box.
  EXPECT_FALSE(s.Checkbox_export_prio);
  apply({"--follow"});
  EXPECT_TRUE(s.Checkbox_follow);
}

TEST_F(CliOptions, NoAutoExportStopsTimer4) {
  // The timer has to be running first, or its being stopped below would prove nothing.
  ASSERT_TRUE(s.Timer4);
  apply({"--no-auto-export"});
  EXPECT_FALSE(s.Checkbox_auto);
  EXPECT_FALSE(s.Timer4);
}

TEST_F(CliOptions, AnEngineIsLeftAsAskedHoweverOftenItIsNamed) {
  ASSERT_TRUE(s.List3.checked(3));
  // Naming an engine twice must not toggle it: if each mention acted as a click, the second would
  // switch engine 3 on again. The picture has to change along with the check mark.
  apply({"--engine-off", "3", "--engine-off", "3"});
  EXPECT_FALSE(s.List3.checked(3));
  EXPECT_EQ(s.Picture1[3], 88);
  apply({"--engine-on", "3", "--engine-on", "3", "--engine-on", "0"});
  EXPECT_TRUE(s.List3.checked(3));
  EXPECT_TRUE(s.List3.checked(0));
  EXPECT_EQ(s.Picture1[3], 87);
  // Slots without an engine have no logo to click.
  apply({"--engine-on", "9", "--engine-off", "10"});
  // The eight rows are 0 to 7, so slots 9 and 10 must neither add a row nor fail.
  EXPECT_EQ(s.List3.count(), 8);
}

TEST_F(CliOptions, TheTodaysWebRowsCanBeRestored) {
  // The rows are written first, then one is spoiled and a key filled in, to show that restoring
  // repairs the link but keeps the user's key.
  write_web_engine_rows(s);
  store.write("web1", "link", "broken");
  store.write("web5", "key", "k3y");
  apply({"--restore-web-engines"});
  EXPECT_EQ(store.read("web1", "link"), "<a class=\"ob\" href=");
  EXPECT_EQ(store.read("web5", "key"), "k3y");
  // The built-in table stays the one in use.
  EXPECT_EQ(s.engine_table, EngineTable::builtin);
  EXPECT_EQ(s.engine_name[0], "Yahoo");
}

TEST(CliLog, EveryStatusLineAndLauncherCommandIsOneLine) {
  TempDir dir;
  LogFile log;
  ASSERT_TRUE(log.open(dir.file("log.txt")));
  Terminal term(/*quiet=*/true, /*is_tty=*/false);
  Session s;
  CliDisplay display(s, log, term);
  CliLauncher launcher(log, term);
  s.display = &display;
  s.launcher = &launcher;
  status(s, "Sending GET /a.htm\r\n");
  status(s, "Scanning http://h/a\\b");
  status(s, "Scanning http://h/a\\b");  // shown twice, logged twice
  s.textbox_status.clear();             // an emptied box is no status line
  s.show(Part::status);
  s.show(Part::counters);
  status(s, "tab\there");
  launcher.run("start output/x.htm");
  // The log is still open here, so each line must have reached the file by the time it was logged.
  // The emptied status and the counters add nothing, which leaves five lines.
  EXPECT_EQ(test::read_file(dir.file("log.txt")),
            "Sending GET /a.htm\\r\\n\n"
            "Scanning http://h/a\\\\b\n"
            "Scanning http://h/a\\\\b\n"
            "tab\\x09here\n"
            "start output/x.htm\n");
}

// A page can put terminal escapes into a status line ("Scanning " + its address); in the log
// every control byte stands as \xNN, so reading the log never retitles or clears a terminal.
TEST(CliLog, ControlBytesAreWrittenAsHexEscapes) {
  // The length 8 counts "nul", the zero byte, "del" and the last byte; without it the string would
  // end at the zero.
  struct Case {
    std::string text, logged;
  } cases[] = {
      {"\x1b]0;owned\x07\x1b[2J", "\\x1B]0;owned\\x07\\x1B[2J"},
      {std::string("nul\0del\x7f", 8), "nul\\x00del\\x7F"},
      {"\x01\x1f \x80\xff", "\\x01\\x1F \x80\xff"},  // bytes from 128 on stay as they are
      {"cr\rlf\nback\\", "cr\\rlf\\nback\\\\"},
  };
  for (const Case& c : cases) {
    const std::string out = log_escape(c.text);
    EXPECT_EQ(out, c.logged);
    // Where char is signed, a byte such as 0x80 is negative and would count as below 32 without
    // the cast.
    for (char b : out) EXPECT_FALSE(static_cast<unsigned char>(b) < 32 || b == 127) << out;
  }
}

TEST(CliLog, ALiteralBackslashRStaysApartFromAnEscapedCr) {
  // Doubling the backslash keeps the log unambiguous: a typed backslash and r come out with two
  // backslashes, a real CR with one.
  EXPECT_EQ(log_escape("a\\r\r\n\\"), "a\\\\r\\r\\n\\\\");
}

}  // namespace
}  // namespace wd::cli
