#include "run/fase2.h"

#include <gtest/gtest.h>

#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "harvest/table_commands.h"
#include "run/run.h"
#include "support/fakes.h"
#include "support/scripted_socket.h"

namespace wd {
namespace {

class Fase2 : public ::testing::Test {
 protected:
  Session s;
  test::RecordingDisplay display{s};
  test::ScriptedSocket* net = nullptr;
  test::ScriptedYield yields;
  std::deque<double> draws;  // the random numbers to give, in order; 0 once they run out
  int draws_made = 0;

  void SetUp() override {
    net = &test::install_scripted_socket(s);
    s.display = &display;
    s.yield = yields.fn();
    s.random = [this] {
      ++draws_made;
      if (draws.empty()) return 0.0;
      double r = draws.front();
      draws.pop_front();
      return r;
    };
    s.Textbox_maxhits = "50";
    s.textbox_maxhost = "100";
    s.textbox_maxhost_prio = "100";
    s.Textbox_lengte = "120";
    net->set_page("site.test", "/", "");  // every page of site.test answers with nothing
  }

  // Rows "http://site.test/<name>"; a name in capitals is a scanned row.
  void rows(const std::vector<Entry>& entries) {
    for (const Entry& e : entries) table_append(s, Table::links, e.text, e.checked, false);
  }
  // Pages with some text, so that the fetch reads (and yields) at least once.
  void pages(const std::vector<std::string>& names) {
    for (const std::string& n : names) net->set_page("site.test", "/" + n, "<p>text of " + n);
  }
  static std::string url(const std::string& name) { return "http://site.test/" + name; }
  static std::string req(const std::string& name) { return "site.test /" + name; }
  std::vector<std::string> texts() const {
    std::vector<std::string> out;
    for (const Entry& e : s.listbox_links.entries) out.push_back(e.text);
    return out;
  }
  void expect_copy_in_step() { ASSERT_EQ(s.Listbox_links2.entries, s.listbox_links.entries); }
};

TEST_F(Fase2, EmptyOrAllScannedTableEndsAtOnce) {
  fase2(s);
  EXPECT_TRUE(s.Label_fase2_visible);
  EXPECT_FALSE(s.Picture1_visible);
  EXPECT_TRUE(net->requests.empty());

  rows({{"Http://site.test/a", false}, {"3http://site.test/b", true}, {"", false}});
  fase2(s);
  EXPECT_TRUE(net->requests.empty());
  EXPECT_EQ(texts(), (std::vector<std::string>{"Http://site.test/a", "3http://site.test/b", ""}));
}

TEST_F(Fase2, FollowLinksClearOrMultiRunningDoesNothing) {
  rows({{url("a"), false}});
  s.Checkbox_follow = false;
  fase2(s);
  EXPECT_FALSE(s.Label_fase2_visible);
  EXPECT_EQ(draws_made, 0);

  s.Checkbox_follow = true;
  s.multi_running = true;
  fase2(s);
  EXPECT_TRUE(s.Label_fase2_visible);
  EXPECT_TRUE(net->requests.empty());
  EXPECT_EQ(texts(), (std::vector<std::string>{url("a")}));
}

TEST_F(Fase2, OnePriorityRowIsFollowedFirstWhateverTheStart) {
  std::vector<Entry> table;
  for (int i = 0; i < 10; ++i) table.push_back({url(std::to_string(i)), i == 2});
  rows(table);
  draws = {0.99};  // start 9, far from row 2
  fase2(s);
  ASSERT_EQ(net->requests.size(), 10u);
  EXPECT_EQ(net->requests[0], req("2"));
  // Every row scanned, each once; the priority row kept its check through its move.
  for (const Entry& e : s.listbox_links.entries) {
    EXPECT_FALSE(is_unscanned(e.text)) << e.text;
    EXPECT_EQ(e.checked, e.text == "Http://site.test/2") << e.text;
  }
  expect_copy_in_step();
}

TEST_F(Fase2, AtEqualDistanceTheRowAfterTheStartWins) {
  std::vector<Entry> table;
  for (int i = 0; i <= 10; ++i) table.push_back({url(std::to_string(i)), i == 3 || i == 7});
  rows(table);
  draws = {0.5, 0.5};  // start = floor(10 * 0.5 + 0.5) = 5
  fase2(s);
  ASSERT_EQ(net->requests.size(), 11u);
  EXPECT_EQ(net->requests[0], req("7"));
  // Row 7 moved to the end, so row 3 is the only priority row left.
  EXPECT_EQ(net->requests[1], req("3"));
  EXPECT_FALSE(s.priority_mode);  // the last survey found no priority row left
}

TEST_F(Fase2, ARandomStartOnAScannedRowDrawsAgain) {
  rows({{"Http://site.test/0", false}, {url("1"), false}, {"Http://site.test/2", false}});
  draws = {0.0, 0.9, 0.5};  // rows 0 and 2 are scanned; 0.5 gives floor(2*0.5+0.5) = 1
  fase2(s);
  EXPECT_EQ(net->requests, (std::vector<std::string>{req("1")}));
  EXPECT_EQ(texts(), (std::vector<std::string>{"Http://site.test/0", "Http://site.test/2",
                                               "Http://site.test/1"}));
  EXPECT_EQ(draws_made, 4);  // three for the cycle that fetched, one for the survey that ends
}

TEST_F(Fase2, LinksFoundOnThePageStandBeforeTheFollowedRow) {
  net->set_page("site.test", "/a",
                "<a href=\"http://site.test/b\"><a href=\"http://site.test/c\">");
  rows({{url("a"), false}});
  net->on_request = [this](const std::string&, const std::string&) { s.Checkbox_follow = false; };
  fase2(s);
  EXPECT_EQ(net->requests, (std::vector<std::string>{req("a")}));
  EXPECT_EQ(texts(), (std::vector<std::string>{url("b"), url("c"), "Http://site.test/a"}));
  expect_copy_in_step();
}

TEST_F(Fase2, BreakDuringAFetchStillMarksThatRowThenEnds) {
  rows({{url("a"), false}, {url("b"), false}});
  net->on_request = [this](const std::string&, const std::string&) { break_command(s); };
  fase2(s);
  EXPECT_EQ(net->requests, (std::vector<std::string>{req("a")}));
  EXPECT_EQ(texts(), (std::vector<std::string>{url("b"), "Http://site.test/a"}));
}

TEST_F(Fase2, ClearingFollowLinksEndsAfterTheCurrentPage) {
  rows({{url("a"), false}, {url("b"), false}});
  net->on_request = [this](const std::string&, const std::string&) { s.Checkbox_follow = false; };
  fase2(s);
  EXPECT_EQ(net->requests.size(), 1u);
  EXPECT_EQ(texts(), (std::vector<std::string>{url("b"), "Http://site.test/a"}));
}

// A command given from a yield of the fetch changes the table under fase 2: the row that was
// followed is found again by its text; the row now standing where it stood is left alone.
TEST_F(Fase2, AMoveDuringTheFetchMarksTheFollowedRowNotItsNeighbour) {
  pages({"a", "b", "c"});
  rows({{url("a"), false}, {url("b"), false}, {url("c"), false}});
  draws = {0.5};  // start = floor(2 * 0.5 + 0.5) = 1: row b
  net->on_request = [this](const std::string&, const std::string&) { s.Checkbox_follow = false; };
  yields.at[1] = [this] {
    s.listbox_links.current = 0;
    move_neer(s);  // a leaves: b now stands at row 0, c at row 1
  };
  fase2(s);
  EXPECT_EQ(net->requests, (std::vector<std::string>{req("b")}));
  EXPECT_EQ(texts(), (std::vector<std::string>{url("c"), "Http://site.test/b"}));
  EXPECT_EQ(s.listbox_skipped.entries, (std::vector<Entry>{{url("a"), false}}));
  expect_copy_in_step();
}

TEST_F(Fase2, ASortDuringTheFetchMarksTheFollowedRowWhereverItWent) {
  pages({"a", "b", "c"});
  rows({{url("c"), true}, {url("b"), false}, {url("a"), false}});
  net->on_request = [this](const std::string&, const std::string&) { s.Checkbox_follow = false; };
  yields.at[1] = [this] { sort_links(s); };
  fase2(s);
  EXPECT_EQ(net->requests, (std::vector<std::string>{req("c")}));
  EXPECT_EQ(
      s.listbox_links.entries,
      (std::vector<Entry>{{url("a"), false}, {url("b"), false}, {"Http://site.test/c", true}}));
  EXPECT_TRUE(s.link_priority);
  expect_copy_in_step();
}

TEST_F(Fase2, AFollowedRowThatWasRemovedMarksNothing) {
  pages({"a", "b"});
  rows({{url("a"), false}, {url("b"), false}});
  net->on_request = [this](const std::string&, const std::string&) { s.Checkbox_follow = false; };
  yields.at[1] = [this] {
    s.listbox_links.current = 0;
    move_neer(s);  // the followed row a itself goes to the skipped table
  };
  fase2(s);
  EXPECT_EQ(net->requests, (std::vector<std::string>{req("a")}));
  EXPECT_EQ(texts(), (std::vector<std::string>{url("b")}));
  EXPECT_EQ(s.listbox_skipped.entries, (std::vector<Entry>{{url("a"), false}}));

  // Clear from the yield: nothing is left to mark.
  s.Checkbox_follow = true;
  yields.calls = 0;
  yields.at[1] = [this] { clear_command(s); };
  fase2(s);
  EXPECT_TRUE(s.listbox_links.empty());
  EXPECT_TRUE(s.Listbox_links2.empty());
}

// Links to hosts that are refused before any connection: each fetch brings nothing and leaves
// the page buffer as the last page left it. That page's links are not the links of the page
// that was asked for, so they are not scanned again: the rows grow with the links of the page,
// not with their square.
TEST_F(Fase2, APageOfRefusedLinksGivesRowsInProportionToItsLinks) {
  for (int n : {10, 40}) {
    SCOPED_TRACE(n);
    tables_clear(s);
    s.host_count = 0;
    s.host_index.clear();
    std::string page;
    for (int i = 0; i < n; ++i)
      page += "<a href=\"http://h" + std::string(1, '\0') + std::to_string(i) + ".test/x\">";
    net->set_page("site.test", "/a", page);
    rows({{url("a"), false}});
    fase2(s);
    EXPECT_EQ(s.listbox_links.count(), n + 1);
    EXPECT_TRUE(s.listbox_skipped.empty()) << s.listbox_skipped.count() << " skipped rows";
    for (const Entry& e : s.listbox_links.entries) EXPECT_FALSE(is_unscanned(e.text));
    EXPECT_EQ(net->requests, std::vector<std::string>{req("a")});
    net->requests.clear();
  }
}

TEST_F(Fase2, ARowWithAnUnknownHostIsMarkedAllTheSame) {
  rows({{"http://nowhere.test/x", true}});
  fase2(s);
  EXPECT_EQ(texts(), (std::vector<std::string>{"Http://nowhere.test/x"}));
  EXPECT_TRUE(s.listbox_links.checked(0));
}

// A source with a window of three rows whose reads only yield (the commands of the test run
// there): what fase 2 read and dropped, in order.
struct WindowOfThree : PageSource {
  explicit WindowOfThree(Session& session) : s(session) {}
  Session& s;
  std::vector<std::string> read_texts;
  std::vector<int> dropped;
  int fetches = 0;
  size_t window() const override { return 3; }
  int begin(const std::string&) override { return fetches++; }
  bool held(int) const override { return false; }
  bool read(int, const std::string& text) override {
    read_texts.push_back(text);
    s.yield();
    return false;
  }
  void drop(int fetch) override { dropped.push_back(fetch); }
};

// Rows c, d, a, b; the window takes c, d and b (fetches 0, 1, 2), and a command given while c is
// read changes the table under the rows picked: each picked row is followed and marked wherever
// the command put it, and a picked row the command removed is not followed.
TEST_F(Fase2, ACommandFromAYieldMovesOrRemovesPickedRowsAndTheRightRowsAreMarked) {
  struct Case {
    const char* name;
    std::function<void(Session&)> command;
    std::vector<double> draws;
    std::vector<std::string> read, links;
    std::vector<int> dropped;
  };
  const std::vector<Case> cases = {
      {"sort, then the picked d moved to the skipped table",
       [](Session& s) {
         sort_links(s);  // a b c d: b two rows up
         s.listbox_links.current = 3;
         move_neer(s);
       },
       {0.0, 0.34, 1.0, 0.0},  // rows 0, 1 and 3; then a (row 0 of a, b, C)
       {url("c"), url("b"), url("a")},
       {"Http://site.test/c", "Http://site.test/b", "Http://site.test/a"},
       {1}},
      {"a row before the picked b removed",
       [](Session& s) { table_remove(s, Table::links, 2); },
       {0.0, 0.34, 1.0},
       {url("c"), url("d"), url("b")},
       {"Http://site.test/c", "Http://site.test/d", "Http://site.test/b"},
       {}},
      {"Clear", [](Session& s) { clear_command(s); }, {0.0, 0.34, 1.0}, {url("c")}, {}, {1, 2}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    tables_clear(s);
    rows({{url("c"), false}, {url("d"), false}, {url("a"), false}, {url("b"), false}});
    draws.assign(c.draws.begin(), c.draws.end());
    // Past the draws of the case, starts on every row in turn, so that a pick always ends.
    for (int k = 0; k < 40; ++k) draws.push_back(k % 4 / 3.0);
    yields.calls = 0;
    yields.at.clear();
    yields.at[1] = [&] { c.command(s); };
    WindowOfThree source(s);
    follow(s, source);
    EXPECT_EQ(source.read_texts, c.read);
    EXPECT_EQ(texts(), c.links);
    EXPECT_EQ(source.dropped, c.dropped);
    EXPECT_EQ(source.fetches, static_cast<int>(c.read.size() + c.dropped.size()));
    expect_copy_in_step();
  }
}

}  // namespace
}  // namespace wd
