// One today's-web row tried alone (run/engine_test.h) over the libcurl transport against fake
// engines on loopback: what it found, and a session left as it was.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "core/session.h"
#include "engines/engine_table.h"
#include "engines/web_engines.h"
#include "net/connect_map.h"
#include "net/request_engine.h"
#include "run/engine_test.h"
#include "support/fakes.h"
#include "support/http_server.h"
#include "web/curl_transport.h"

namespace wd {
namespace {

using test::answer;
using test::HttpServer;

// Both ends are included, so ob_page(7, 8) holds r7 and r8. Because a result's address depends
// only on its number, two pages with overlapping ranges share addresses, which is how the fixture
// makes a result come back on a later page.
std::string ob_page(int from, int to) {
  std::string page = "<html><body>";
  for (int i = from; i <= to; ++i)
    page += "<a class=\"ob\" href=\"http://r" + std::to_string(i) + ".test/\">R</a>";
  return page + "</body></html>";
}

// GoogleTest builds a new fixture for each TEST_F, so the settings, the session and the servers'
// request lists start afresh. Within one test the cases of a loop share them, which is why the
// loops load the rows again each round.
class EngineRowTrial : public ::testing::Test {
 protected:
  EngineRowTrial() : display(s) {}
  void SetUp() override {
    s.display = &display;
    s.settings = &store;
    s.Textbox_maxhits = "50";
    s.textbox_maxhost = "100";
    s.textbox_maxhost_prio = "100";
    s.Textbox_lengte = "120";
    // A fatal failure here also keeps the test body from running, so no trial starts without its
    // fake engine mapped.
    ASSERT_TRUE(map.add(mojeek.rule("mojeek.test")));
    ASSERT_TRUE(map.add(wiby.rule("wiby.test")));
    map.add(test::closed_rule());
    s.web = make_curl_transport(map);
    rewrite_engine_rows(s);  // the built-in rows, as start-up writes them
    write_web_engine_rows(s);
    // The addresses go in after the rows are written, replacing those of web1 and web3. The
    // session sees them only through a later load_engines, so each test calls that first.
    store.write("web1", "urlh", "http://mojeek.test");
    store.write("web3", "urlh", "http://wiby.test");
    // Seven results on the first page, one more and one again on the counter's first page,
    // nothing new on the next: the turn ends there, as in a search.
    mojeek.set_page("/search?q=wendrel+test", answer("200 OK", ob_page(1, 7)));
    // The query "wendrel test" is asked for with a plus sign for the space; a page set under
    // another spelling would not be the one found.
    mojeek.set_page("/search?q=wendrel+test&s=10", answer("200 OK", ob_page(7, 8)));
    mojeek.set_page("/search?q=wendrel+test&s=20", answer("200 OK", ob_page(8, 8)));
    wiby.set_page("/json/?q=wendrel+test",
                  answer("200 OK", R"([{"URL":"http://w1.test/"},{"URL":"http://w2.test/"}])",
                         "Content-Type: application/json\r\n"));
    // An empty array is a page without results, which ends the turn of the json row after its
    // second page.
    wiby.set_page("/json/?q=wendrel+test&p=2",
                  answer("200 OK", "[]", "Content-Type: application/json\r\n"));
  }
  // The session is declared before the map and the servers and so is destroyed after them. Letting
  // go of the requests and the transport here ends them while the map and the servers still exist.
  void TearDown() override {
    s.web_requests.reset();
    s.web.reset();
  }

  // Declaration order matters: the display is constructed with the session, so the session must
  // come first.
  test::MemoryStore store;
  Session s;
  test::RecordingDisplay display;
  ConnectMap map;
  HttpServer mojeek, wiby;
};

// What a session holds that a test of a row must leave as it was.
struct Held {
  std::vector<std::string> links, links2, skipped;
  int64_t pages = 0, links_count = 0, skipped_count = 0;
  std::string pages_box, sourceview, current_url;
  int16_t host_count = 0;
  std::vector<std::string> found_pages;
  // Only the page count of each engine's health is held; a change to another part of the health
  // would not show in the comparison.
  std::vector<int> health_pages;
  bool web_mode = false;
  std::vector<std::string> names;
  std::vector<bool> flags;
  std::map<std::string, std::map<std::string, std::string>> store;

  static std::vector<std::string> texts(const ListBox& box) {
    std::vector<std::string> out;
    for (const Entry& e : box.entries) out.push_back(e.text);
    return out;
  }
  // Everything is copied by value, so what a trial does to the session or the store afterwards
  // can't reach the earlier snapshot.
  static Held of(const Session& s, const test::MemoryStore& store) {
    Held h;
    h.links = texts(s.listbox_links);
    h.links2 = texts(s.Listbox_links2);
    h.skipped = texts(s.listbox_skipped);
    h.pages = s.pages_count;
    h.links_count = s.links_count;
    h.skipped_count = s.skipped_count;
    h.pages_box = s.textbox_pages;
    h.sourceview = s.sourceview;
    h.current_url = s.current_url;
    h.host_count = s.host_count;
    h.found_pages = s.found_pages;
    for (const EngineHealth& e : s.engine_health) h.health_pages.push_back(e.pages);
    h.web_mode = s.web_mode;
    for (const std::string& n : s.engine_name) h.names.push_back(n);
    for (const Entry& e : s.List3.entries) h.flags.push_back(e.checked);
    h.store = store.sections;
    return h;
  }
  // The defaulted comparison takes in every field. A field added to the struct must also be filled
  // in of(), or it keeps its default on both sides and compares equal whatever the trial did.
  bool operator==(const Held&) const = default;
};

TEST_F(EngineRowTrial, ARowFindsItsResultsAndTheSessionStaysAsItWas) {
  struct Case {
    const char* name;
    bool web_table;  // the session holds the today's-web rows; else the built-in ones
    int slot;
    int pages, hits;
    std::vector<std::string> first;
    std::string looked_for;
  };
  // The html row reads 7, 2 and 1 results from its three pages: 10 hits with the repeats of r7 and
  // r8 counted, though only eight addresses differ. Of those, the first five are expected in
  // r.first. The json row reads two results and then the empty page.
  const Case cases[] = {
      {"an html row with a counter, in today's web",
       true,
       1,
       3,
       10,
       {"http://r1.test/", "http://r2.test/", "http://r3.test/", "http://r4.test/",
        "http://r5.test/"},
       "marker <a class=\"ob\" href="},
      {"a json row while the session holds the built-in rows",
       false,
       3,
       2,
       2,
       {"http://w1.test/", "http://w2.test/"},
       "JSON path [].URL"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    s.web_mode = c.web_table;
    load_engines(s, c.web_table);
    // A run before: rows in both tables, its counters, a page in the buffer, a health kept.
    tables_clear(s);
    table_append(s, Table::links, "http://kept.test/", false, true);
    table_append(s, Table::skipped, "http://skipped.test/", false, true);
    s.pages_count = 4;
    s.links_count = 1;
    s.skipped_count = 1;
    show_counters(s);
    s.sourceview = "<a href=\"http://kept.test/\">";
    s.current_url = "http://kept.test/";
    // Index 0 is slot 1, the row the first case tries. Nine differs from the three pages of that
    // trial, so a count written into the session's health would show.
    s.engine_health[0].pages = 9;
    // Taken last, after the rows, counters and buffer are set, so that only the trial lies between
    // the two snapshots.
    const Held before = Held::of(s, store);

    const EngineTestResult r = test_web_engine(s, c.slot, "wendrel test");
    EXPECT_EQ(r.problem, "");
    EXPECT_EQ(r.pages, c.pages);
    EXPECT_EQ(r.hits, c.hits);
    EXPECT_EQ(r.first, c.first);
    EXPECT_EQ(r.status, 200);
    EXPECT_EQ(r.health, "ok");
    EXPECT_EQ(r.looked_for, c.looked_for);
    // A failure says only that something differs; to find the field, compare the members one by
    // one.
    EXPECT_TRUE(Held::of(s, store) == before);
    EXPECT_FALSE(s.run_in_progress);
    EXPECT_FALSE(s.result_links);
  }
}

TEST_F(EngineRowTrial, ARowEditedAndNotSavedIsTheOneTried) {
  load_engines(s, true);
  // Slot 1 is index 0 of the columns. The store still has the mojeek address there, so the two
  // wiby results can come only from the columns edited here.
  s.engine_urlh[0] = "http://wiby.test";
  s.engine_url1[0] = "/json/?q=@@s@@";
  s.engine_url2[0].clear();
  s.engine_kind[0] = "json";
  s.engine_json[0] = "[].URL";
  const EngineTestResult r = test_web_engine(s, 1, "wendrel test");
  EXPECT_EQ(r.first, (std::vector<std::string>{"http://w1.test/", "http://w2.test/"}));
  EXPECT_EQ(r.looked_for, "JSON path [].URL");
  EXPECT_EQ(store.read("web1", "urlh"), "http://mojeek.test");
}

// The kind is accepted as "JSON" as well as "json". The key is handed over beside the row, not in
// it, and a row naming a header is refused when the key is empty.
TEST_F(EngineRowTrial, ARowTheSessionDoesNotHoldIsTriedInItsSlotAndTheSessionsRowsStay) {
  struct Case {
    const char* name;
    bool web_table;
    std::string kind, head, key;
    int hits;
    std::string problem;
  };
  const Case cases[] = {
      {"a json row over Brave's slot, today's web in use", true, "JSON", "", "", 2, ""},
      {"the same while the built-in rows are in use", false, "json", "", "", 2, ""},
      {"a row that sends a key, with its key", true, "json", "X-Key", "k", 2, ""},
      {"a row that sends a key, without one", true, "json", "X-Key", "", 0,
       "off, no key (it goes in the header X-Key)"},
      {"a kind it cannot have", true, "jsno", "", "", 0,
       "off, unknown kind \"jsno\" (html or json)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    s.web_mode = c.web_table;
    load_engines(s, c.web_table);
    const Held before = Held::of(s, store);
    WebEngineRow row;
    // The texts go in by position, so the empty ones must stay to keep the later ones in place.
    // With the query filled in, the first template gives /json/?q=wendrel+test, which wiby
    // answers.
    row.row = {"My Wiby",
               "http://wiby.test",
               "/json/?q=@@s@@",
               "/json/?q=@@s@@&p=@@c@@",
               "",
               "",
               "",
               "2",
               "1",
               "",
               "",
               ""};
    row.kind = c.kind;
    row.json = "[].URL";
    row.head = c.head;
    row.active = false;  // a row switched off is tried too
    const EngineTestResult r = test_web_engine_row(s, 5, row, c.key, "wendrel test");
    EXPECT_EQ(r.problem, c.problem);
    EXPECT_EQ(r.hits, c.hits);
    if (c.problem.empty()) {
      EXPECT_EQ(r.looked_for, "JSON path [].URL");
    }
    EXPECT_TRUE(Held::of(s, store) == before);
    // Slot 5 is index 4. The literal names also show that the intended table was loaded, which
    // comparing two snapshots can't.
    EXPECT_EQ(s.engine_name[4], c.web_table ? "Brave" : "Ilse");
  }
}

TEST_F(EngineRowTrial, ASiteGivenUpBeforeIsAskedAgain) {
  load_engines(s, true);
  // The record is made ready before any request, with its failures already at the limit. Ten hits,
  // the full count for this row, show that the trial doesn't hold them against the site.
  SiteRecord* site = requests(s).site("http://mojeek.test/");
  ASSERT_NE(site, nullptr);
  site->failed_connections = kWebHostFailures;  // the tries before found no server there
  const EngineTestResult r = test_web_engine(s, 1, "wendrel test");
  EXPECT_EQ(r.health, "ok");
  EXPECT_EQ(r.hits, 10);
}

TEST_F(EngineRowTrial, WhatIsNotTriedSaysWhy) {
  struct Case {
    const char* name;
    int slot;
    std::string key, value;  // written into the row's column first
    std::string problem;
  };
  const Case cases[] = {
      {"slot 0", 0, "", "", "no slot 0 (1 to 11)"},
      {"past the table", 12, "", "", "no slot 12 (1 to 11)"},
      {"a slot after the last row", 7, "", "", "web7 holds no engine"},
      {"no address", 4, "urlh", "", "off, no address (urlh)"},
      {"a kind it cannot have", 2, "kind", "jsno", "off, unknown kind \"jsno\" (html or json)"},
      {"a header and no key", 5, "", "",
       "off, no key (it goes in the header X-Subscription-Token)"},
      {"no template", 2, "url1", "", "no query template (url1 .. url5)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Loading again undoes the column the case before emptied or changed.
    load_engines(s, true);
    // For slot 0 this wraps to the largest size_t, and slot 12 gives 11. Neither is used as an
    // index, since those cases have an empty key; a case that names a column needs a slot within
    // the table.
    const size_t i = static_cast<size_t>(c.slot - 1);
    if (c.key == "urlh") s.engine_urlh[i] = c.value;
    if (c.key == "kind") s.engine_kind[i] = c.value;
    if (c.key == "url1") s.engine_url1[i] = c.value;
    const EngineTestResult r = test_web_engine(s, c.slot, "wendrel test");
    EXPECT_EQ(r.problem, c.problem);
    EXPECT_EQ(r.pages, 0);
  }
  // Checked once after the loop, this covers all the cases: none of them reached either server.
  EXPECT_TRUE(mojeek.requests().empty());
  EXPECT_TRUE(wiby.requests().empty());
}

}  // namespace
}  // namespace wd
