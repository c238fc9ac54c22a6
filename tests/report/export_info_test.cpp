// Exports that gather page information, and what may happen in their yields: a Break, a second
// Export, ticks of Timer4, and the run's link check or page scan that the export interrupted.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "harvest/admission.h"
#include "net/connect_map.h"
#include "net/posix_socket.h"
#include "report/report.h"
#include "support/fakes.h"
#include "support/http_server.h"
#include "support/temp_dir.h"

namespace wd {
namespace {

namespace fs = std::filesystem;

const std::string kInfo = "http://site.example/info.htm";
const std::string kOther = "http://site.example/other.htm";
const std::string kPlain = "http://site.example/plain.htm";
const std::string kSkipped = "http://skip.example/";

class ExportInfoTest : public ::testing::Test {
 protected:
  ExportInfoTest() : cwd_(dir_.path()), display_(s_) {
    fs::create_directory("output");
    map_.add(server_.rule("site.example"));
    map_.add(test::closed_rule());
    s_.Socket2 = make_posix_socket(s_, map_);
    s_.Socket3 = make_posix_socket(s_, map_);
    s_.clock = &clock_;
    s_.launcher = &launcher_;
    s_.display = &display_;
    server_.set_page("/info.htm", {"<html><title>Info</title><a href=\"a.htm\">a</a></html>"});
    server_.set_page("/other.htm", {"<title>Other</title>"});
    s_.Checkbox_export_title = true;
  }

  void tables() {
    table_append(s_, Table::links, kInfo, true, false);
    table_append(s_, Table::links, kOther, true, false);
    table_append(s_, Table::links, kPlain, false, false);
    table_append(s_, Table::skipped, kSkipped, false, false);
  }

  // The yield runs action once, the first time when pred holds; the nested yields of whatever
  // the action starts run nothing.
  void once_when(std::function<bool()> pred, std::function<void()> action) {
    s_.yield = [this, pred, action, done = false]() mutable {
      if (done || !pred()) return;
      done = true;
      action();
    };
  }

  int report_files() {
    int n = 0;
    for (const auto& e : fs::recursive_directory_iterator("output"))
      if (e.is_regular_file()) ++n;
    return n;
  }

  test::TempDir dir_;
  test::ScopedCwd cwd_;
  test::HttpServer server_;
  ConnectMap map_;
  Session s_;
  test::FixedClock clock_;
  test::RecordingLauncher launcher_;
  test::RecordingDisplay display_;
};

TEST_F(ExportInfoTest, PriorityEntriesGetTheirPageInformation) {
  tables();
  s_.Checkbox_export_href = true;
  EXPECT_EQ(export_command(s_), "output/.htm");
  const std::string report = test::read_file("output/.htm");
  const std::string expected =
      "<ul>\r\n"
      "<li><a href=" +
      kInfo + ">" + kInfo +
      "</a>\r\n"
      "<p><ul>\r\n"
      "<li>#title#Info#</li>\r\n"
      "<li>\r\n"
      "<a href=\"http://site.example/a.htm\" > http://site.example/a.htm</a>\r\n"
      "</li>\r\n"
      "</ul></p>\r\n"
      "</li>\r\n"
      "<li><a href=" +
      kOther + ">" + kOther +
      "</a>\r\n"
      "<p><ul>\r\n"
      "<li>#title#Other#</li>\r\n"
      "</ul></p>\r\n"
      "</li>\r\n"
      "</ul>\r\n";
  EXPECT_NE(report.find(expected), std::string::npos) << report;
  EXPECT_EQ(server_.requests(),
            (std::vector<std::string>{"GET /info.htm\r\n", "GET /other.htm\r\n"}));
  EXPECT_EQ(s_.textbox_status, "4 links written");
}

TEST_F(ExportInfoTest, UnreachableEntryGetsAnEmptyListAndTheExportGoesOn) {
  table_append(s_, Table::links, "http://gone.example/", true, false);
  table_append(s_, Table::links, kOther, true, false);
  export_command(s_);
  const std::string report = test::read_file("output/.htm");
  EXPECT_NE(report.find("<li><a href=http://gone.example/>http://gone.example/</a>\r\n"
                        "<p><ul>\r\n</ul></p>\r\n</li>\r\n"),
            std::string::npos);
  EXPECT_NE(report.find("<li>#title#Other#</li>"), std::string::npos);
}

TEST_F(ExportInfoTest, BreakWhileGatheringEndsOnlyThePrioritySection) {
  tables();
  once_when([] { return true; }, [this] { s_.break_requested = true; });
  EXPECT_EQ(export_command(s_), "output/.htm");
  const std::string report = test::read_file("output/.htm");
  EXPECT_NE(report.find("<li><a href=" + kInfo + ">" + kInfo + "</a>\r\n<p><ul>\r\n</ul></p>\r\n"),
            std::string::npos);
  EXPECT_EQ(report.find(kOther), std::string::npos);
  EXPECT_NE(report.find("<li><a href=" + kPlain + ">"), std::string::npos);
  EXPECT_NE(report.find("<li><a href=" + kSkipped + ">"), std::string::npos);
  EXPECT_NE(report.find("</html>\r\n"), std::string::npos);
  EXPECT_TRUE(s_.break_requested);
  EXPECT_EQ(s_.textbox_status, "3 links written");
  EXPECT_EQ(launcher_.commands, std::vector<std::string>{"start output/.htm"});
}

TEST_F(ExportInfoTest, SecondExportDuringTheGatheringIsRefused) {
  tables();
  s_.export_text = "first";
  std::string second = "not called";
  once_when([] { return true; },
            [this, &second] {
              s_.export_text = "second";
              second = export_command(s_);
            });
  EXPECT_EQ(export_command(s_), "output/first.htm");
  EXPECT_EQ(second, "");
  EXPECT_EQ(report_files(), 1);
  EXPECT_EQ(launcher_.commands, std::vector<std::string>{"start output/first.htm"});
  int writing = 0;
  for (const std::string& st : display_.statuses)
    if (st.rfind("Writing html to file ", 0) == 0) ++writing;
  EXPECT_EQ(writing, 1);
  EXPECT_FALSE(s_.export_in_progress);
  // Once it has ended, the next Export runs.
  EXPECT_EQ(export_command(s_), "output/second.htm");
}

TEST_F(ExportInfoTest, TicksDuringTheAutomaticExportOnlyCount) {
  tables();
  for (int i = 0; i < 4; ++i) timer4_tick(s_);
  std::vector<int> minutes_in_yield;
  s_.yield = [this, &minutes_in_yield] {
    if (minutes_in_yield.size() < 3) {
      timer4_tick(s_);
      minutes_in_yield.push_back(s_.export_minutes);
    }
  };
  timer4_tick(s_);  // the fifth tick starts the export; three more tick inside it
  EXPECT_EQ(minutes_in_yield, (std::vector<int>{6, 7, 8}));
  EXPECT_EQ(report_files(), 1);
  EXPECT_EQ(launcher_.commands.size(), 1u);
  EXPECT_EQ(s_.export_minutes, 0);
  s_.yield = [] {};
  for (int i = 0; i < 4; ++i) timer4_tick(s_);
  EXPECT_EQ(launcher_.commands.size(), 1u);
  timer4_tick(s_);
  EXPECT_EQ(launcher_.commands.size(), 2u);
}

// The user clears the tables while the first entry's page is read: the export writes what is
// left and ends as usual.
TEST_F(ExportInfoTest, TablesClearedDuringTheGathering) {
  tables();
  s_.listbox_skipped.current = 0;
  once_when([] { return true; }, [this] { tables_clear(s_); });
  EXPECT_EQ(export_command(s_), "output/.htm");
  const std::string report = test::read_file("output/.htm");
  EXPECT_NE(report.find("<li>#title#Info#</li>"), std::string::npos);
  EXPECT_EQ(report.find(kOther), std::string::npos);
  EXPECT_EQ(report.find(kSkipped), std::string::npos);
  EXPECT_EQ(s_.textbox_status, "1 links written");
  EXPECT_EQ(s_.listbox_links.current, -1);
  EXPECT_EQ(s_.listbox_skipped.current, -1);
}

// A run is scanning a page when the export runs from its yield: the rest of that page must
// still resolve against the page's own address and host.
TEST_F(ExportInfoTest, PageFieldsOfTheInterruptedPageComeBack) {
  tables();
  s_.current_url = "http://run.example/dir/page.htm";
  s_.current_host = "run.example";
  s_.current_protocol = "http://";
  export_command(s_);
  EXPECT_NE(test::read_file("output/.htm").find("#title#Other#"), std::string::npos);
  EXPECT_EQ(s_.current_url, "http://run.example/dir/page.htm");
  EXPECT_EQ(s_.current_host, "run.example");
  EXPECT_EQ(s_.current_protocol, "http://");
}

// ...but a page opened in the export's yield (the Open dialog) keeps its fields.
TEST_F(ExportInfoTest, PageFieldsSetByAnotherCommandDuringTheExportStay) {
  table_append(s_, Table::links, kInfo, true, false);
  s_.current_url = "http://run.example/";
  once_when([] { return true; },
            [this] {
              s_.current_url = "http://opened.example/x.htm";
              s_.current_host = "opened.example";
            });
  export_command(s_);
  EXPECT_EQ(s_.current_url, "http://opened.example/x.htm");
  EXPECT_EQ(s_.current_host, "opened.example");
}

// The run's link check waits on a slow server; an export with information runs from its yield.
// The check keeps its socket, its buffer and its verdict.
TEST_F(ExportInfoTest, LinkCheckWaitingInAYieldIsNotDisturbed) {
  table_append(s_, Table::links, kInfo, true, false);
  std::string slow = "<html><head><title>Welcome</title></head><body>";
  while (slow.size() < 2000) slow += "<p>Some text of a page that comes slowly.</p>";
  slow += "</body></html>";
  server_.set_page("/slow.htm", {slow, 100, 15});
  s_.Checkbox_check = true;
  std::string exported;
  once_when([this] { return s_.textbox_status.rfind("Reading link (2Kb)", 0) == 0; },
            [this, &exported] { exported = export_command(s_); });

  admit_link(s_, "http://site.example/slow.htm");

  EXPECT_EQ(exported, "output/.htm");
  EXPECT_NE(test::read_file("output/.htm").find("<li>#title#Info#</li>"), std::string::npos);
  ASSERT_EQ(s_.listbox_links.count(), 2);
  EXPECT_EQ(s_.listbox_links.text(1), "http://site.example/slow.htm");
  EXPECT_TRUE(s_.link_ok);
  EXPECT_EQ(s_.sourceview2, slow);  // read to its end, not cut short
}

}  // namespace
}  // namespace wd
