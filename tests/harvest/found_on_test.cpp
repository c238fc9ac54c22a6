// Where each link was found and what stands against it: the reason of every refusal of the
// admission, what the check finds, the broken list, Check links to other hosts, and the table
// commands that carry both with the entry.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "core/session.h"
#include "harvest/admission.h"
#include "harvest/table_commands.h"
#include "support/fakes.h"
#include "support/list_texts.h"
#include "support/scripted_socket.h"

namespace wd {
namespace {

using test::found_rows;
using test::FoundRow;
using Rows = std::vector<FoundRow>;

// The usual page on which the links are found. It lies on start.example, which the fixture also
// makes the current host, so that a link to another host name is foreign under Stay in host.
constexpr const char* kPage = "http://start.example/dir/index.htm";

// One broken link in plain text. The defaulted comparison lets whole lists be compared at once,
// and the output operator makes a failed comparison print the three fields readably.
struct BrokenRow {
  std::string url, found_on, reason;
  bool operator==(const BrokenRow&) const = default;
  friend std::ostream& operator<<(std::ostream& os, const BrokenRow& b) {
    return os << "{" << b.url << ", " << b.found_on << ", " << b.reason << "}";
  }
};

// Turns the session's broken list into comparable rows. An entry keeps its page as an index and
// its reason as a code with a status, so both are resolved through the session and reason_text;
// the order of the list is kept, and the tests compare it too.
std::vector<BrokenRow> broken(const Session& s) {
  std::vector<BrokenRow> out;
  for (const Session::Broken& b : s.broken_links)
    out.push_back({b.url, found_on(s, b.found_on), reason_text(b.reason, b.status)});
  return out;
}

// Gives each test a session of its own with a recording display and a scripted socket in place of
// the net. The texts of the boxes are set as a user would leave them, and a test changes just
// those it is about.
class FoundOn : public ::testing::Test {
 protected:
  // The display is built from s, which works because s is declared before it and members are built
  // in the order of their declaration. The session then gets a pointer back to the display.
  FoundOn() : display(s) {
    s.display = &display;
    s.current_url = kPage;
    s.current_protocol = "http://";
    s.current_host = "start.example";
    s.sourceview_origin = kPage;
    s.textbox_maxhost = "5";
    s.textbox_maxhost_prio = "10";
    s.Textbox_lengte = "35";
    s.Textbox_maxhits = "50";
    auto socket = std::make_unique<test::ScriptedSocket>();
    // The plain pointer is taken before the move, since the session owns the socket afterwards. It
    // stays valid as long as Socket2 holds this same object.
    net = socket.get();
    s.Socket2 = std::move(socket);
    // The titles decide what the check finds: "404 Not Found" and "Sorry" are taken for error
    // pages, the others pass. No page is scripted for gone.example, which the tests expect to end
    // as "no connection".
    net->set_page("start.example", "/dir/good.htm", "<title>Egypt</title>the pyramids");
    net->set_page("start.example", "/dir/bad.htm", "<title>404 Not Found</title>");
    net->set_page("start.example", "/dir/plain.htm", "<title>Plain</title>nothing");
    net->set_page("out.example", "/fine.htm", "<title>Fine</title>pyramids");
    net->set_page("out.example", "/bad.htm", "<title>Sorry</title>");
  }

  // Admits the links as the scan of a page would: found on that page.
  void scan(const std::string& page, const std::vector<std::string>& links) {
    // The origin has to be set before the guard is built, as the guard takes the page from it. The
    // guard lives until the end of the function, so all the links of the list are recorded with
    // this page.
    s.sourceview_origin = page;
    const ScanningPage scanning(s);
    for (const std::string& l : links) admit_link(s, l);
  }

  // Declared ahead of the display that is built from it; the order of these members matters.
  Session s;
  test::RecordingDisplay display;
  test::ScriptedSocket* net = nullptr;
};

TEST_F(FoundOn, EveryRefusalOfTheRulesHasItsReason) {
  // One rule with its setting, the links in the order they are admitted, and the full contents
  // expected in both tables afterwards. An earlier link can be there just to make a later one
  // fail.
  struct Case {
    const char* name;
    std::function<void(Session&)> set;
    std::vector<std::string> links;
    Rows selected, skipped;
  };
  const std::vector<Case> cases = {
      {"stay in host",
       [](Session& s) { s.Checkbox_stayhost = true; },
       {"http://other.example/a.htm"},
       {},
       {{"http://other.example/a.htm", false, kPage, "other host"}}},
      {"a local file named by a page from the net",
       [](Session&) {},
       {"file:///etc/passwd"},
       {},
       {{"file:///etc/passwd", false, kPage, "local file"}}},
      {"skip text, before the picture",
       [](Session& s) {
         // A ticked skip text. logo.gif is both a match and a picture and must show "skip text",
         // while pic.jpg has no match and so falls through to "picture".
         s.List2.entries.push_back({"logo", true});
       },
       {"http://a.example/logo.gif", "http://a.example/logo.htm", "http://a.example/pic.jpg"},
       {},
       {{"http://a.example/logo.gif", false, kPage, "skip text"},
        {"http://a.example/logo.htm", false, kPage, "skip text"},
        {"http://a.example/pic.jpg", false, kPage, "picture"}}},
      {"host limit",
       [](Session& s) { s.textbox_maxhost = "2"; },
       {"http://a.example/1.htm", "http://a.example/2.htm"},
       {{"http://a.example/1.htm", false, kPage, ""}},
       {{"http://a.example/2.htm", false, kPage, "host limit"}}},
      {"duplicate",
       [](Session&) {},
       {"http://b.example/1.htm", "http://B.example/1.htm"},
       {{"http://b.example/1.htm", false, kPage, ""}},
       {{"http://B.example/1.htm", false, kPage, "duplicate"}}},
      {"a marked archive that is a prefix duplicate",
       [](Session& s) { s.Textbox_lengte = "17"; },
       {"http://a.example/x.htm", "http://a.example/y.zip"},
       {{"http://a.example/x.htm", false, kPage, ""}},
       {{"Http://a.example/y.zip", false, kPage, "duplicate"}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A reference to the fixture's session, not a copy. What one case sets therefore reaches the
    // next unless it is put back below.
    Session& fresh = s;
    tables_clear(fresh);
    // The host counts are emptied by hand together with their index. Several cases use a.example,
    // and counts left from the skip text case would make the host limit case refuse its first
    // link.
    fresh.host_count = 0;
    fresh.host_index.clear();
    fresh.List2.entries.clear();
    fresh.textbox_maxhost = "5";
    fresh.Textbox_lengte = "35";
    fresh.Checkbox_stayhost = false;
    // Runs after the resets, which would otherwise overwrite the setting under test.
    c.set(fresh);
    scan(kPage, c.links);
    EXPECT_EQ(found_rows(s, s.listbox_links), c.selected);
    EXPECT_EQ(found_rows(s, s.listbox_skipped), c.skipped);
    // A rule's refusal is no broken link.
    EXPECT_TRUE(s.broken_links.empty());
  }
}

TEST_F(FoundOn, TheCheckGivesItsReasonAndTheBrokenListKeepsEachLinkOnce) {
  s.Checkbox_check = true;
  scan(kPage, {"http://start.example/dir/good.htm", "http://start.example/dir/bad.htm",
               "http://gone.example/x.htm"});
  // The second page names bad.htm again. It is refused a second time and gets a skipped row of its
  // own with the new page, while the broken list must not grow.
  scan("http://start.example/dir/good.htm", {"http://start.example/dir/bad.htm"});
  EXPECT_EQ(found_rows(s, s.listbox_links),
            (Rows{{"http://start.example/dir/good.htm", false, kPage, ""}}));
  EXPECT_EQ(found_rows(s, s.listbox_skipped),
            (Rows{{"http://start.example/dir/bad.htm", false, kPage, "error page"},
                  {"http://gone.example/x.htm", false, kPage, "no connection"},
                  {"http://start.example/dir/bad.htm", false, "http://start.example/dir/good.htm",
                   "error page"}}));
  // Checked again on the second page (a refused link is no duplicate), listed once, where it
  // was found first.
  EXPECT_EQ(broken(s),
            (std::vector<BrokenRow>{{"http://start.example/dir/bad.htm", kPage, "error page"},
                                    {"http://gone.example/x.htm", kPage, "no connection"}}));
  // Clear empties it with the tables.
  tables_clear(s);
  EXPECT_TRUE(s.broken_links.empty());
  // The same link is listed again after the clearing, so whatever keeps it from being listed twice
  // has to be forgotten along with the list.
  scan(kPage, {"http://start.example/dir/bad.htm"});
  EXPECT_EQ(broken(s).size(), 1u);
}

TEST_F(FoundOn, WithShowSkippedClearTheBrokenLinksAreStillListed) {
  s.Checkbox_check = true;
  // With this box off a refused link leaves no row in the skipped table. The broken list is then
  // the one place that still tells of it, so it must not be filled by way of that table.
  s.Checkbox_clear = false;
  scan(kPage, {"http://start.example/dir/bad.htm"});
  EXPECT_TRUE(s.listbox_skipped.empty());
  EXPECT_EQ(broken(s),
            (std::vector<BrokenRow>{{"http://start.example/dir/bad.htm", kPage, "error page"}}));
}

// With the text search a page without the terms is taken (without priority), as the rules
// say, and its reason tells that the text was not found; it counts as broken. No term, no such
// reason.
TEST_F(FoundOn, APageWithoutTheSearchedTextIsTakenWithItsReason) {
  // The term in capitals must match "the pyramids" in good.htm, which shows that the search
  // ignores case. The empty term leaves nothing to search for, even with the box ticked.
  for (const char* term : {"PYRAMIDS", ""}) {
    SCOPED_TRACE(term);
    tables_clear(s);
    s.Textbox_text_search[0] = term;
    s.Checkbox_text_search = true;
    scan(kPage, {"http://start.example/dir/good.htm", "http://start.example/dir/plain.htm"});
    // Drives the three expectations that differ between the rounds: the priority of good.htm, the
    // reason of plain.htm and the number of broken links.
    const bool searched = *term != '\0';
    EXPECT_EQ(found_rows(s, s.listbox_links),
              (Rows{{"http://start.example/dir/good.htm", searched, kPage, ""},
                    {"http://start.example/dir/plain.htm", false, kPage,
                     searched ? "text not found" : ""}}));
    // The one broken link is plain.htm, although it stands in the selected table: being taken and
    // being listed as broken do not exclude each other.
    EXPECT_EQ(broken(s).size(), searched ? 1u : 0u);
  }
}

TEST_F(FoundOn, ABreakDuringTheCheckIsNoMissingText) {
  s.Checkbox_text_search = true;
  s.Textbox_text_search[0] = "pyramids";
  // Breaks in the middle of the check, once the request has gone out. plain.htm really lacks the
  // term, so without the break its reason would be "text not found"; a search cut short must not
  // claim that.
  net->on_request = [&](const std::string&, const std::string&) { s.break_requested = true; };
  scan(kPage, {"http://start.example/dir/plain.htm"});
  EXPECT_EQ(found_rows(s, s.listbox_links),
            (Rows{{"http://start.example/dir/plain.htm", false, kPage, ""}}));
  EXPECT_TRUE(s.broken_links.empty());
}

// Check links to other hosts: with Check links and Stay in host, a link to another host is
// checked once, stays skipped without priority and uncounted, and is broken when refused.
TEST_F(FoundOn, CheckLinksToOtherHostsChecksThemOnceAndNeverTakesThem) {
  // The reasons stand in the order of the links scanned below; the two numbers are the requests
  // sent and the broken links listed.
  struct Case {
    const char* name;
    bool check, chkext;
    std::vector<std::string> reasons;  // of the four skipped rows
    size_t requests, broken;
  };
  // With both boxes set, fine.htm passes and keeps "other host", bad.htm gives "error page" and
  // gone.example "no connection". The fourth link is the first one with its host in capitals, so
  // it is not checked again. That makes two requests, for fine.htm and bad.htm, and two broken
  // links, bad.htm and the one on gone.example.
  const std::vector<Case> cases = {
      {"both set", true, true, {"other host", "error page", "no connection", "other host"}, 2, 2},
      {"the box alone",
       false,
       true,
       {"other host", "other host", "other host", "other host"},
       0,
       0},
      {"Check links alone",
       true,
       false,
       {"other host", "other host", "other host", "other host"},
       0,
       0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    tables_clear(s);
    // The socket serves all three cases and keeps its log, so the count would otherwise include
    // the requests of the case before.
    net->requests.clear();
    s.Checkbox_stayhost = true;
    s.Checkbox_check = c.check;
    s.Checkbox_chkext = c.chkext;
    s.Checkbox_text_search = true;  // finds its term on fine.htm: no priority all the same
    s.Textbox_text_search[0] = "pyramids";
    scan(kPage, {"http://out.example/fine.htm", "http://out.example/bad.htm",
                 "http://gone.example/x.htm", "http://OUT.example/fine.htm"});
    std::vector<std::string> reasons;
    for (const FoundRow& r : found_rows(s, s.listbox_skipped)) {
      reasons.push_back(r.reason);
      EXPECT_FALSE(r.checked) << r.text;
      EXPECT_EQ(r.found_on, kPage);
    }
    EXPECT_EQ(reasons, c.reasons);
    EXPECT_TRUE(s.listbox_links.empty());
    EXPECT_EQ(net->requests.size(), c.requests);  // the refusing host sends nothing
    EXPECT_EQ(s.broken_links.size(), c.broken);
    EXPECT_EQ(s.host_count, 0);  // not counted for their hosts
  }
}

TEST_F(FoundOn, TheTableCommandsCarryWhereAndWhyWithTheEntry) {
  s.Checkbox_check = true;
  scan(kPage, {"http://start.example/dir/good.htm", "http://start.example/dir/bad.htm"});
  scan("http://start.example/dir/good.htm", {"http://start.example/dir/plain.htm"});
  const FoundRow good{"http://start.example/dir/good.htm", false, kPage, ""};
  const FoundRow bad{"http://start.example/dir/bad.htm", false, kPage, "error page"};
  const FoundRow plain{"http://start.example/dir/plain.htm", false,
                       "http://start.example/dir/good.htm", ""};
  // Makes bad.htm, the one skipped row, the current one for the command that follows. It is moved
  // to the end of the selected links, and the second links table has to show the same rows.
  s.listbox_skipped.current = 0;
  move_op(s);
  EXPECT_EQ(found_rows(s, s.listbox_links), (Rows{good, plain, bad}));
  EXPECT_EQ(found_rows(s, s.Listbox_links2), (Rows{good, plain, bad}));
  // Sorting brings bad.htm to the front by its address. Page and reason must move with each row,
  // or they would end up beside a different link.
  sort_links(s);
  EXPECT_EQ(found_rows(s, s.listbox_links), (Rows{bad, good, plain}));
  move_neer_notto(s);
  EXPECT_EQ(found_rows(s, s.listbox_skipped), (Rows{bad, good, plain}));
  // Brings the rows back from the skipped table, so each entry has by now been through both tables
  // before one is marked.
  move_op_notto(s);
  table_mark_scanned(s, 0);
  FoundRow marked_bad = bad;
  marked_bad.text[0] = 'H';
  EXPECT_EQ(found_rows(s, s.listbox_links), (Rows{good, plain, marked_bad}));
}

// A scan inside another (a Multi from the yield of a scan) gives the outer scan its page back.
TEST_F(FoundOn, TheScanningPageComesBackAfterANestedScan) {
  s.sourceview_origin = "http://outer.example/";
  const ScanningPage outer(s);
  {
    s.sourceview_origin = "http://inner.example/";
    // The inner guard ends with this block, and its end has to give the outer page back.
    const ScanningPage inner(s);
    admit_link(s, "http://a.example/1.htm");
  }
  // The test does not set the origin back itself. That this link is recorded under outer.example
  // is the work of the guards alone.
  admit_link(s, "http://b.example/1.htm");
  EXPECT_EQ(found_rows(s, s.listbox_links),
            (Rows{{"http://a.example/1.htm", false, "http://inner.example/", ""},
                  {"http://b.example/1.htm", false, "http://outer.example/", ""}}));
}

TEST(ReasonText, NamesEveryReason) {
  const std::vector<std::pair<Reason, std::string>> cases = {
      {Reason::none, ""},
      {Reason::other_host, "other host"},
      {Reason::local_file, "local file"},
      {Reason::skip_text, "skip text"},
      {Reason::picture, "picture"},
      {Reason::host_limit, "host limit"},
      {Reason::duplicate, "duplicate"},
      {Reason::not_checked, "not checked (interrupted)"},
      {Reason::no_connection, "no connection"},
      {Reason::error_page, "error page"},
      {Reason::status, "status 404"},
      {Reason::text_not_found, "text not found"},
      {Reason::anchor_not_found, "anchor not found"},
  };
  for (const auto& [r, text] : cases) {
    // The status 404 is passed with each reason, but it may show up in the text of Reason::status
    // alone.
    EXPECT_EQ(reason_text(r, 404), text);
    // Ties found_by_check to the order of the enumerators: what the check finds stands from
    // no_connection on, the refusals by rule and the interrupted check before it. A reason added
    // on the wrong side would be sorted wrongly.
    EXPECT_EQ(found_by_check(r), r >= Reason::no_connection) << text;
  }
}

TEST(RowToolTip, TellsWhereAndWhy) {
  Session s;
  // The entry holds the index that found_page returns for the page, not the address, so the tool
  // tip needs the session to turn it back into text.
  Entry e{"http://a/x", false, Reason::error_page, 0, found_page(s, "http://a/")};
  EXPECT_EQ(row_tool_tip(s, e), "Found on: http://a/\nReason: error page");
  // An entry made without a page says so, and without a reason the second line is left out
  // altogether.
  EXPECT_EQ(row_tool_tip(s, Entry{"http://a/y", true}), "Found on: (not known)");
  // The same page twice in a row is stored once.
  EXPECT_EQ(found_page(s, "http://a/"), e.found_on);
  // An empty page address gets the index 0.
  EXPECT_EQ(found_page(s, ""), 0u);
}

}  // namespace
}  // namespace wd
