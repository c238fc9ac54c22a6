/*
 * Runs the two dialog handlers, open_work_file and open_web_address, on a Session and checks what
 * they leave in it: export_text, the current_ fields, the link tables and the status texts. Work
 * files are real files in a temporary folder, while web pages come from a scripted socket. Either
 * handler fills the page buffer and then runs a Search on it, so one call covers the load, the
 * scan and, with Checkbox_follow set, the following of the rows found. Both are also called while
 * run_in_progress is set, where they must leave the session as it was.
 */
#include "run/open_commands.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "net/fetch.h"
#include "run/run.h"
#include "support/fakes.h"
#include "support/list_texts.h"
#include "support/sanitizer.h"
#include "support/scripted_socket.h"
#include "support/temp_dir.h"

namespace wd {
namespace {

class LocalPages : public ::testing::Test {
 protected:
  Session s;
  // Built from s, so it has to stay declared after it: members are constructed in the order they
  // are declared.
  test::RecordingDisplay display{s};
  test::TempDir dir;
  void SetUp() override { s.display = &display; }
};

TEST_F(LocalPages, WorkFileNameJoinsFolderAndFileWithOneSlash) {
  // A folder written the other system's way still gets its "/".
  test::ScopedCwd cwd(dir.path());
  // A backslash is an ordinary character in a POSIX file name, so this makes a folder literally
  // called "C:\" inside the temporary one. The name is relative, hence the change of directory
  // before it.
  ASSERT_EQ(::mkdir("C:\\", 0700), 0);
  dir.write("C:\\/a.htm", "http://h/x.htm");
  s.current_url = "http://before/page.htm";
  open_work_file(s, "C:\\", "a.htm");
  EXPECT_EQ(s.export_text, "C:\\/a.htm");
  // The host is the folder in small letters, while export_text keeps the case as given.
  EXPECT_EQ(s.current_host, "c:\\");
  EXPECT_EQ(s.current_protocol, "file://");
  EXPECT_EQ(s.current_url, "http://before/page.htm");

  const std::string slashed = dir.path() + "/";
  dir.write("b.htm", "x");
  open_work_file(s, slashed, "b.htm");
  EXPECT_EQ(s.export_text, slashed + "b.htm");
  open_work_file(s, dir.path(), "/b.htm");
  EXPECT_EQ(s.export_text, dir.path() + "/b.htm");
}

TEST_F(LocalPages, WorkFileLoadKeepsTheCurrentFieldsWhenNothingWasRead) {
  s.current_host = "before";
  s.current_protocol = "http://";
  open_work_file(s, dir.path(), "missing.txt");
  EXPECT_EQ(s.current_host, "before");
  EXPECT_EQ(s.current_protocol, "http://");
  EXPECT_EQ(display.statuses.front(), "Loading workfile");
  EXPECT_EQ(display.statuses.back(), "Ready");  // the Search ran on the empty buffer
  EXPECT_FALSE(s.run_in_progress);
}

TEST_F(LocalPages, WebAddressIsFetchedThenSearchedFromTheBuffer) {
  test::ScriptedSocket& net = test::install_scripted_socket(s);
  s.textbox_maxhost_prio = "100";
  s.Textbox_lengte = "120";
  net.set_page("www.", "/", "<a href=\"http://www.x.test/a.htm\">");
  bool prio_at_scan = false;
  bool nested_refused = false;
  // Runs at each yield, in the fetch as well as in the scan. prio_at_scan stays true once
  // priority_mode was seen with text in the buffer; nested_refused keeps the answer of the last
  // nested Search.
  s.yield = [&] {
    prio_at_scan = prio_at_scan || (s.priority_mode && s.sourceview.size() > 0);
    // A Search from the yield of the dialog's own fetch must not start a second fetch.
    if (net.requests.size() == 1 && !s.priority_mode) nested_refused = !search_command(s);
  };
  // Keeps the row found from being followed, so the dialog's own request stays the only one.
  s.Checkbox_follow = false;
  open_web_address(s, "http://www.");
  ASSERT_FALSE(net.requests.empty());
  EXPECT_EQ(net.requests.front().rfind("www. ", 0), 0u);
  EXPECT_EQ(s.export_text, "http://www.");
  EXPECT_EQ(s.current_url, "http://www.");
  EXPECT_EQ(s.current_protocol, "http://");
  EXPECT_EQ(s.current_host, "www.");
  // Found on the page the dialog fetched.
  EXPECT_EQ(test::found_rows(s, s.listbox_links),
            (std::vector<test::FoundRow>{{"http://www.x.test/a.htm", false, "http://www.", ""}}));
  EXPECT_TRUE(prio_at_scan);
  EXPECT_TRUE(nested_refused);
  EXPECT_EQ(net.requests.size(), 1u);
  EXPECT_EQ(display.statuses.front(), "Loading html-page from internet");
  EXPECT_EQ(s.textbox_status, "Ready");
}

// A web address whose host is refused before any connection brings no page: the page the
// buffer held before is not searched as if it were the page of that address.
TEST_F(LocalPages, ARefusedWebAddressSearchesNotThePageBefore) {
  test::install_scripted_socket(s);
  s.textbox_maxhost_prio = "100";
  s.Textbox_lengte = "120";
  s.Checkbox_follow = false;
  s.sourceview = "<a href=\"http://before.test/a.htm\">";
  // The NUL is added as a std::string because a plain literal would be cut off at it.
  open_web_address(s, "http://gone" + std::string(1, '\0') + ".test/");
  EXPECT_TRUE(s.listbox_links.empty()) << s.listbox_links.text(0);
  EXPECT_TRUE(s.listbox_skipped.empty());
  EXPECT_EQ(s.textbox_status, "Ready");
}

TEST_F(LocalPages, WorkFileLinksAreScannedAndFileLinksFollowedWithoutHanging) {
  std::string page = dir.write("page.htm", "<a href=\"http://site.test/from-file\">");
  // /dev/zero never comes to an end, so a read that waits for the end of the file would hang here.
  dir.write("work.htm", "<a href=\"file://" + page + "\">,<a href=\"file:///dev/zero\">\n" +
                            "<a href=\"file://" + dir.file("missing.htm") + "\">");
  s.Textbox_maxhits = "50";
  s.textbox_maxhost_prio = "100";
  s.textbox_maxhost = "100";
  s.Textbox_lengte = "120";
  // A draw of 0 starts at row 0. A followed row moves to the end, so row 0 stays unscanned until
  // all rows are done.
  s.random = [] { return 0.0; };
  open_work_file(s, dir.path(), "work.htm");
  // The three file links, then the one link of page.htm; every row followed once.
  ASSERT_EQ(s.listbox_links.count(), 4);
  // page.htm is followed first and goes to the end, behind the link found on it; the other three
  // then move behind it in turn, which brings it back to row 0.
  EXPECT_EQ(s.listbox_links.text(0), "File://" + page);
  for (const Entry& e : s.listbox_links.entries) EXPECT_FALSE(is_unscanned(e.text)) << e.text;
  EXPECT_EQ(s.links_count, 4);
  EXPECT_EQ(s.textbox_status, "Ready");
}

TEST_F(LocalPages, DialogHandlersDoNothingWhileARunIsGoing) {
  dir.write("a.txt", "http://h/a.htm");
  // Set by hand with no run behind it, so a change seen below could only come from the handlers.
  s.run_in_progress = true;
  s.sourceview = "the running page";
  open_work_file(s, dir.path(), "a.txt");
  open_web_address(s, "http://www.");
  EXPECT_EQ(s.sourceview, "the running page");
  EXPECT_TRUE(s.export_text.empty());
  EXPECT_TRUE(display.statuses.empty());
}

}  // namespace
}  // namespace wd
