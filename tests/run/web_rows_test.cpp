// The today's-web rows against fake engines that serve pages written from each service's
// documented markup (tests/engines/fixtures): a whole search, row by row.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "engines/web_engines.h"
#include "run/run.h"
#include "run/startup.h"
#include "support/fakes.h"
#include "support/scripted_socket.h"
#include "support/temp_dir.h"

namespace wd {
namespace {

namespace fs = std::filesystem;

// Takes the directory from the environment when it is set, and otherwise finds it relative to this
// source file. A missing file is reported with its full path but does not stop the test, so the
// read is still attempted.
std::string fixture(const std::string& name) {
  const char* src = std::getenv("WENDREL_SOURCE_DIR");
  const std::string dir = src ? std::string(src) + "/tests/engines/fixtures"
                              : (fs::path(__FILE__).parent_path() / "../engines/fixtures").string();
  const std::string path = dir + "/" + name;
  EXPECT_TRUE(fs::exists(path)) << path;
  return test::read_file(path);
}

// A page the fake engine serves, and the HTTP status it answers with.
struct Served {
  // The host and target must match the request exactly, query included, since together they form
  // the lookup key. The last field is a file name for fixture(), not the page's text.
  std::string host, target, fixture;
  int status = 200;
};

// What one engine should report after the run. WebRows::engines() builds the same type from the
// session, so check() can compare the two field by field.
struct Expected {
  std::string name;
  int pages, hits, status;
  std::string health;
};

// One search: what to switch on and serve, then what must come out. check() uses all of it, while
// run_case() reads only active and served.
struct RowCase {
  const char* name;
  std::vector<int> active;  // the web rows switched on, by slot
  std::vector<Served> served;
  std::vector<std::string> selected;  // the selected table, in order
  std::vector<Expected> engines;      // every engine that had a turn, in slot order
  std::string status_line;            // a status line the run must have shown; empty: none
};

// Holds one session wired to a store in memory, a scripted socket and a recording display. Tests
// run their cases through it one after another on the same object, so whatever a case needs must
// be set again by run_case().
class WebRows : public ::testing::Test {
 protected:
  test::MemoryStore store;
  Session s;
  // Declared after s because it keeps a reference to it and copies its status text at each status
  // change.
  test::RecordingDisplay display{s};
  // Borrowed from install_scripted_socket() in SetUp; the fixture never deletes it.
  test::ScriptedSocket* net = nullptr;
  std::map<std::string, int> status_of;                        // "host target" -> status
  std::map<std::string, std::vector<std::string>> headers_of;  // the headers each request had

  void SetUp() override {
    net = &test::install_scripted_socket(s);
    s.display = &display;
    s.settings = &store;
    s.Textbox_maxhits = "50";
    s.textbox_maxhost = "100";
    s.textbox_maxhost_prio = "100";
    s.Textbox_lengte = "120";
    s.Checkbox_follow = false;
    // The transport tells the status of each answer; the fake one sets it when the request
    // has gone out.
    net->on_request = [this](const std::string& host, const std::string& target) {
      // The same "host target" form that run_case() uses to fill status_of; the two must stay
      // alike or every status would come out as 0.
      const std::string request = host + " " + target;
      auto it = status_of.find(request);
      // A request that no case has listed gets 0 rather than the status left by the answer before
      // it.
      s.page_status = it == status_of.end() ? 0 : it->second;
      // Copied while the request goes out, because the session's list is expected to be empty
      // again once the engine's turn is over. A repeated request keeps the latest headers.
      headers_of[request] = s.page_headers;
    };
    // Comes after the store is attached to the session, and before the writes below, which replace
    // single values of these rows.
    write_web_engine_rows(s);
    // The user's own instance and a key, so that every row can be switched on.
    store.write("web4", "urlh", "http://searx.home.test");
    // Sections count from 1 and slots from 0, so web4 is slot 3 and web5 is slot 4 in a case's
    // active list.
    store.write("web5", "key", "k3y-for-tests-only");
  }

  // Writes the switches, loads the engines from them, sets up the pages and then searches. The
  // switches must be in the store before load_engines() runs.
  void run_case(const RowCase& c) {
    for (int slot = 0; slot < 5; ++slot) {
      const bool on = std::find(c.active.begin(), c.active.end(), slot) != c.active.end();
      // Rows that are off are written too, or a row switched on by the previous case would stay on
      // in the shared store.
      store.write(web_section(slot), "acti", on ? "True" : "False");
    }
    load_engines(s, true);
    for (const Served& p : c.served) {
      net->set_page(p.host, p.target, fixture(p.fixture));
      // The map is not emptied between cases; a later case overwrites the addresses it names. The
      // first Mojeek page goes from 200 to 429 this way within HtmlRows.
      status_of[p.host + " " + p.target] = p.status;
    }
    tables_clear(s);
    // Emptied after the loading and clearing above, so that the lines checked later come from the
    // search itself.
    display.statuses.clear();
    // The blank goes out as a plus sign, which is why the served targets say ancient+egypt.
    s.textbox_search_text_display = "ancient egypt";
    s.textbox_search_text = "ancient egypt";
    // A failure here leaves only this function; the caller still goes on to its own checks.
    ASSERT_TRUE(search_command(s));
  }

  // Keeps the list's order, so comparing the result checks the order of the addresses as well as
  // their presence.
  std::vector<std::string> selected() const {
    std::vector<std::string> out;
    for (const Entry& e : s.listbox_links.entries) out.push_back(e.text);
    return out;
  }

  // Goes through every slot but keeps only engines marked as searched, so a row that was off or
  // could not be asked is absent instead of showing zeros.
  std::vector<Expected> engines() const {
    std::vector<Expected> out;
    for (int i = 0; i < kEngineSlots; ++i) {
      const EngineHealth& h = s.engine_health[static_cast<size_t>(i)];
      if (h.searched)
        out.push_back({s.engine_name[static_cast<size_t>(i)], h.pages, h.hits, h.status, h.health});
    }
    return out;
  }

  void check(const RowCase& c) {
    SCOPED_TRACE(c.name);
    run_case(c);
    EXPECT_EQ(selected(), c.selected);
    const auto got = engines();
    // Must stop the check on a mismatch, because the loop below indexes both lists with the same
    // i.
    ASSERT_EQ(got.size(), c.engines.size());
    for (size_t i = 0; i < got.size(); ++i) {
      SCOPED_TRACE(c.engines[i].name);
      EXPECT_EQ(got[i].name, c.engines[i].name);
      EXPECT_EQ(got[i].pages, c.engines[i].pages);
      EXPECT_EQ(got[i].hits, c.engines[i].hits);
      EXPECT_EQ(got[i].status, c.engines[i].status);
      EXPECT_EQ(got[i].health, c.engines[i].health);
    }
    // The line may stand anywhere among the recorded ones, but it must match as a whole.
    if (!c.status_line.empty()) {
      EXPECT_NE(std::find(display.statuses.begin(), display.statuses.end(), c.status_line),
                display.statuses.end())
          << c.status_line;
    }
  }
};

// Replaces the first # of the pattern with each number from from to to, both included: egypt# with
// 1 and 10 gives egypt1 up to egypt10. The pattern must contain a #, since replace() throws when
// find() returns npos. If from is above to, the list is empty.
std::vector<std::string> numbered(const std::string& pattern, int from, int to) {
  std::vector<std::string> out;
  for (int i = from; i <= to; ++i) {
    std::string a = pattern;
    a.replace(a.find('#'), 1, std::to_string(i));
    out.push_back(a);
  }
  return out;
}

// Takes a by value, so the caller's list is left alone while the copy is extended.
std::vector<std::string> joined(std::vector<std::string> a, const std::vector<std::string>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

const std::string kMojeek = "www.mojeek.com";
// The first page's target; the cases append &s=10 and &s=20 to it for the following pages.
const std::string kQ = "/search?q=ancient+egypt";

// In the first case two pages bring 10 and 5 addresses, which makes 15 hits, while the third adds
// none and still counts as a page. When the first page yields nothing, a second one is still
// asked, hence 2 pages with 0 hits. The health text is separate from the status: a 202 can be
// blocked.
TEST_F(WebRows, HtmlRows) {
  const RowCase cases[] = {
      {"counter pages: s=10 brings more, s=20 nothing new, and the row's turn ends",
       {0},
       {{kMojeek, kQ, "mojeek_page1.html"},
        {kMojeek, kQ + "&s=10", "mojeek_page2.html"},
        {kMojeek, kQ + "&s=20", "mojeek_page3.html"}},
       joined(numbered("http://www.egypt#.test/history/", 1, 10),
              numbered("http://museum#.test/collections/egypt.html", 1, 5)),
       {{"Mojeek", 3, 15, 200, "ok"}},
       ""},
      {"wrapped result addresses come out unwrapped; the first page only",
       {1},
       {{"html.duckduckgo.com", "/html/?q=ancient+egypt", "duckduckgo.html"}},
       {"http://www.pyramids.test/giza/",
        "http://www.egypt-history.test/dynasties.html?lang=en&sort=age",
        "http://www.museum.test/collections/ancient-egypt/"},
       {{"DuckDuckGo", 1, 3, 200, "ok"}},
       ""},
      {"a changed page: it came back, its markers matched nothing",
       {0},
       {{kMojeek, kQ, "mojeek_changed.html"}, {kMojeek, kQ + "&s=10", "mojeek_changed.html"}},
       {},
       {{"Mojeek", 2, 0, 200, "markers matched nothing"}},
       ""},
      {"too many requests: blocked",
       {0},
       {{kMojeek, kQ, "mojeek_429.html", 429}, {kMojeek, kQ + "&s=10", "mojeek_429.html", 429}},
       {},
       {{"Mojeek", 2, 0, 429, "blocked"}},
       ""},
      {"a challenge page instead of results: blocked, though its status says accepted",
       {1},
       {{"html.duckduckgo.com", "/html/?q=ancient+egypt", "duckduckgo_challenge.html", 202}},
       {},
       {{"DuckDuckGo", 1, 0, 202, "blocked"}},
       ""},
      {"two rows in slot order, one failing, the other still searched",
       {0, 1},
       {{kMojeek, kQ, "mojeek_429.html", 429},
        {kMojeek, kQ + "&s=10", "mojeek_429.html", 429},
        {"html.duckduckgo.com", "/html/?q=ancient+egypt", "duckduckgo.html"}},
       {"http://www.pyramids.test/giza/",
        "http://www.egypt-history.test/dynasties.html?lang=en&sort=age",
        "http://www.museum.test/collections/ancient-egypt/"},
       {{"Mojeek", 2, 0, 429, "blocked"}, {"DuckDuckGo", 1, 3, 200, "ok"}},
       ""},
  };
  for (const RowCase& c : cases) check(c);
}

// Each service numbers its second page in its own way: p=2, pageno=2 or offset=1. An empty second
// page still counts, so the good cases expect 2 pages. The byte position in the malformed case
// depends on the fixture's exact contents, so editing that file changes the expected line.
TEST_F(WebRows, JsonRows) {
  const RowCase cases[] = {
      {"an array at the top, [].URL, with a second page that is empty",
       {2},
       {{"wiby.me", "/json/?q=ancient+egypt", "wiby.json"},
        {"wiby.me", "/json/?q=ancient+egypt&p=2", "wiby_page2.json"}},
       numbered("http://oldweb#.test/egypt.html", 1, 4),
       {{"Wiby", 2, 4, 200, "ok"}},
       ""},
      {"the user's own instance, results[].url",
       {3},
       {{"searx.home.test", "/search?q=ancient+egypt&format=json", "searxng.json"},
        {"searx.home.test", "/search?q=ancient+egypt&format=json&pageno=2", "searxng_page2.json"}},
       numbered("http://searx-result#.test/", 1, 3),
       {{"SearXNG", 2, 3, 200, "ok"}},
       ""},
      {"an API behind a key, web.results[].url",
       {4},
       {{"api.search.brave.com", "/res/v1/web/search?q=ancient+egypt&count=20", "brave.json"},
        {"api.search.brave.com", "/res/v1/web/search?q=ancient+egypt&count=20&offset=1",
         "brave_page2.json"}},
       numbered("http://brave-result#.test/egypt/", 1, 3),
       {{"Brave", 2, 3, 200, "ok"}},
       ""},
      {"a malformed answer: no result, a status line, the next page still asked",
       {2},
       {{"wiby.me", "/json/?q=ancient+egypt", "wiby_malformed.json"},
        {"wiby.me", "/json/?q=ancient+egypt&p=2", "wiby_malformed.json"}},
       {},
       {{"Wiby", 2, 0, 200, "answer unreadable"}},
       "No results from Wiby: malformed JSON at byte 151"},
      {"an HTML challenge where JSON was asked for: blocked",
       {2},
       {{"wiby.me", "/json/?q=ancient+egypt", "duckduckgo_challenge.html", 200},
        {"wiby.me", "/json/?q=ancient+egypt&p=2", "duckduckgo_challenge.html", 200}},
       {},
       {{"Wiby", 2, 0, 200, "blocked"}},
       ""},
      {"too many requests: blocked",
       {4},
       {{"api.search.brave.com", "/res/v1/web/search?q=ancient+egypt&count=20", "mojeek_429.html",
         429},
        {"api.search.brave.com", "/res/v1/web/search?q=ancient+egypt&count=20&offset=1",
         "mojeek_429.html", 429}},
       {},
       {{"Brave", 2, 0, 429, "blocked"}},
       ""},
  };
  for (const RowCase& c : cases) check(c);
}

TEST_F(WebRows, TheKeyGoesToItsOwnEngineInItsHeaderAndIsShownNowhere) {
  // Calls run_case() directly, so the empty expected lists are not compared with anything. Slot 4
  // has its turn after slot 2, so a header left behind by it would still be there at the end.
  run_case({"",
            {2, 4},
            {{"wiby.me", "/json/?q=ancient+egypt", "wiby.json"},
             {"api.search.brave.com", "/res/v1/web/search?q=ancient+egypt&count=20", "brave.json"}},
            {},
            {},
            ""});
  const std::string brave = "api.search.brave.com /res/v1/web/search?q=ancient+egypt&count=20";
  // Compares the whole list, so an extra header or another order fails too. Had the request never
  // gone out, the lookup would give an empty list and fail as well.
  EXPECT_EQ(headers_of[brave],
            (std::vector<std::string>{"Accept: application/json",
                                      "X-Subscription-Token: k3y-for-tests-only"}));
  EXPECT_EQ(headers_of["wiby.me /json/?q=ancient+egypt"],
            (std::vector<std::string>{"Accept: application/json"}));
  for (const std::string& line : display.statuses)
    EXPECT_EQ(line.find("k3y-for-tests-only"), std::string::npos) << line;
  // Looks for just the beginning of the key, so that even a part of it in a request is noticed.
  for (const std::string& request : net->requests)
    EXPECT_EQ(request.find("k3y"), std::string::npos) << request;
  EXPECT_TRUE(s.page_headers.empty());  // after the turn, no later fetch carries it
}

// Two sessions share one store and nothing else, so whatever the second one knows at start must
// have been saved by the first.
TEST(WebRowsAtStartUp, TodaysWebSearchesTheTodaysWebRowsAndTheSwitchChangesTheTable) {
  test::MemoryStore store;
  Session s;
  s.settings = &store;
  start_up(s);
  EXPECT_EQ(s.engine_table, EngineTable::builtin);
  EXPECT_EQ(s.engine_name[0], "Yahoo");
  // The store returns an empty string for a section or key it does not have.
  EXPECT_EQ(store.read("web1", "name"), "");  // not written before the mode is used

  // The flag is set first; web_mode_changed() then brings the engine table into line with it.
  s.web_mode = true;
  web_mode_changed(s);
  EXPECT_EQ(s.engine_table, EngineTable::web);
  EXPECT_EQ(s.engine_name[0], "Mojeek");
  // Has to come before the second start, which can learn of the mode only from the store.
  save_options(s);

  Session again;
  again.settings = &store;
  start_up(again);
  EXPECT_TRUE(again.web_mode);
  EXPECT_EQ(again.engine_table, EngineTable::web);
  // Five web rows here, against eight built-in ones after the switch back below.
  EXPECT_EQ(again.List3.count(), 5);
  // The built-in rows were still rewritten, ready for the classic mode.
  EXPECT_EQ(store.read("1", "name"), "Yahoo");
  again.web_mode = false;
  web_mode_changed(again);
  EXPECT_EQ(again.engine_table, EngineTable::builtin);
  EXPECT_EQ(again.List3.count(), 8);
}

TEST_F(WebRows, RowsThatCannotBeSearchedAreNotAsked) {
  // No instance address and no key: both rows stay off whatever their flag says.
  store.write("web4", "urlh", "");
  // Replaces the values from SetUp before run_case() loads the engines and writes both flags as
  // True.
  store.write("web5", "key", "");
  run_case({"", {3, 4}, {}, {}, {}, ""});
  // run_case() has already required the search command to succeed, even with no engine to ask.
  EXPECT_TRUE(net->requests.empty());
  EXPECT_TRUE(engines().empty());
}

}  // namespace
}  // namespace wd
