// The today's-web rows against fake engines whose answers are hostile or odd: numbers no double
// holds, nesting far deeper than any result, answers cut off, and a row whose kind the program
// does not know. A whole search each time; the run goes on to the next row.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "engines/engine_health.h"
#include "engines/web_engines.h"
#include "run/run.h"
#include "support/fakes.h"
#include "support/scripted_socket.h"
#include "support/temp_dir.h"

namespace wd {
namespace {

namespace fs = std::filesystem;

// WENDREL_SOURCE_DIR wins when set. Otherwise the folder is found from __FILE__, which may be a
// relative path and then depends on the working directory of the test.
std::string fixture(const std::string& name) {
  const char* src = std::getenv("WENDREL_SOURCE_DIR");
  const std::string dir = src ? std::string(src) + "/tests/engines/fixtures"
                              : (fs::path(__FILE__).parent_path() / "../engines/fixtures").string();
  return test::read_file(dir + "/" + name);
}

std::string repeated(const std::string& part, size_t n) {
  std::string out;
  for (size_t i = 0; i < n; ++i) out += part;
  return out;
}

// Host and path are kept apart because set_page takes them so; the recorded requests join them
// with a space.
const std::string kWiby = "wiby.me";
const std::string kWiby1 = "/json/?q=ancient+egypt";
const std::string kWiby2 = "/json/?q=ancient+egypt&p=2";
const std::string kSearx = "searx.home.test";
const std::string kSearx1 = "/search?q=ancient+egypt&format=json";
const std::string kSearx2 = "/search?q=ancient+egypt&format=json&pageno=2";

// Each test runs whole searches over two rows: Wiby in slot 2 gives the hostile answer, and
// SearXNG in slot 3 shows whether the run went on.
class HostileRows : public ::testing::Test {
 protected:
  test::MemoryStore store;
  Session s;
  // Takes the session by reference, so s must be declared before it.
  test::RecordingDisplay display{s};
  test::ScriptedSocket* net = nullptr;

  void SetUp() override {
    net = &test::install_scripted_socket(s);
    s.display = &display;
    s.settings = &store;
    // These limits lie far above the five results that a search here gives at most, so no result
    // is missing because of a limit.
    s.Textbox_maxhits = "50";
    s.textbox_maxhost = "100";
    s.textbox_maxhost_prio = "100";
    s.Textbox_lengte = "120";
    s.Checkbox_follow = false;
    // Gives each request the status 200, which the health lines report later.
    net->on_request = [this](const std::string&, const std::string&) { s.page_status = 200; };
    // Needs s.settings to be set already, as the rows go into the store. It must also come before
    // the writes below, which change single values of those rows.
    write_web_engine_rows(s);
    store.write("web4", "urlh", "http://searx.home.test");
    // Wiby, then the user's SearXNG instance, which answers as documented.
    for (int slot = 0; slot < 5; ++slot)
      store.write(web_section(slot), "acti", slot == 2 || slot == 3 ? "True" : "False");
    // Slots count from 0 and sections from 1, so the two rows left on are web3 and web4.
    net->set_page(kSearx, kSearx1, fixture("searxng.json"));
    net->set_page(kSearx, kSearx2, fixture("searxng_page2.json"));
  }

  // A search with Wiby's first page answering `answer` and its second page empty.
  void search(const std::string& answer) {
    net->set_page(kWiby, kWiby1, answer);
    net->set_page(kWiby, kWiby2, "[]");
    // The status lines and requests of an earlier search are dropped, so shown() and asked() tell
    // about this one alone.
    display.statuses.clear();
    // The rows are read from the store again for each search, so a test can change a row there
    // first and then call this.
    load_engines(s, true);
    tables_clear(s);
    net->requests.clear();
    s.textbox_search_text_display = "ancient egypt";
    s.textbox_search_text = "ancient egypt";
    // A fatal check ends just this helper, not the test that called it, and it needs the void
    // return type.
    ASSERT_TRUE(search_command(s));
  }

  std::vector<std::string> selected() const {
    std::vector<std::string> out;
    for (const Entry& e : s.listbox_links.entries) out.push_back(e.text);
    return out;
  }
  // Compares whole lines, so a message with other words around it does not count.
  bool shown(const std::string& line) const {
    return std::find(display.statuses.begin(), display.statuses.end(), line) !=
           display.statuses.end();
  }
  // The request is written as host, space, path.
  bool asked(const std::string& request) const {
    return std::find(net->requests.begin(), net->requests.end(), request) != net->requests.end();
  }
};

// The results of both SearXNG pages together, in the order they are listed.
const std::vector<std::string> kSearxResults = {
    "http://searx-result1.test/", "http://searx-result2.test/", "http://searx-result3.test/"};

// Wiby's results stand first because its slot comes first. The parameter is a copy, so the table
// of cases stays unchanged.
std::vector<std::string> with_searx(std::vector<std::string> wiby) {
  wiby.insert(wiby.end(), kSearxResults.begin(), kSearxResults.end());
  return wiby;
}

TEST_F(HostileRows, AnswersThatAreOddButReadableGiveTheirResults) {
  // 200,000 levels would exhaust the stack of a reader that calls itself once per level. The
  // result after this value must still be found, so it has to be skipped to its matching end.
  const std::string deep = repeated("[", 200000) + repeated("]", 200000);
  struct Case {
    const char* name;
    std::string answer;
    std::vector<std::string> wiby;  // Wiby's results, in order
    int hits;
    const char* health;
  };
  // 1e999 is valid JSON though no double can hold it, so none of these answers may count as
  // unreadable. The first one holds no result at all, which gives "markers matched nothing"
  // instead.
  const Case cases[] = {
      {"the answer one huge number", "[1e999]", {}, 0, "markers matched nothing"},
      {"a huge number in every result",
       R"([{"URL":"http://a.test/","Score":1e999},{"Score":-2e999,"URL":"http://b.test/"}])",
       {"http://a.test/", "http://b.test/"},
       2,
       "ok"},
      {"an integer of 500 digits beside the result",
       "[{\"Rank\":" + std::string(500, '9') + ",\"URL\":\"http://c.test/\"}]",
       {"http://c.test/"},
       1,
       "ok"},
      {"nesting far deeper than the results",
       R"([{"URL":"http://d.test/","Tree":)" + deep + R"(},{"URL":"http://e.test/"}])",
       {"http://d.test/", "http://e.test/"},
       2,
       "ok"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    search(c.answer);
    EXPECT_EQ(selected(), with_searx(c.wiby));
    EXPECT_EQ(s.engine_health[2].hits, c.hits);
    EXPECT_EQ(s.engine_health[2].health, c.health);
    EXPECT_EQ(s.engine_health[3].health, "ok");  // the run went on to the next row
  }
}

TEST_F(HostileRows, AnAnswerThatCannotBeReadIsToldWhereAndTheRunGoesOn) {
  struct Case {
    const char* name;
    std::string answer;
    const char* status_line;
  };
  // Positions count from 1. The second answer is 38 bytes long, so its error is at byte 39, just
  // past the end. In the last one the opening quote of the address is byte 9, its 14 characters
  // are bytes 10 to 23, and the byte C0, which UTF-8 never uses, is byte 24.
  const Case cases[] = {
      {"cut off", fixture("wiby_malformed.json"),
       "No results from Wiby: malformed JSON at byte 151"},
      {"cut off after a huge number", R"([{"URL":"http://a.test/","Score":1e999)",
       "No results from Wiby: malformed JSON at byte 39"},
      {"an error page", "<html><body>Service unavailable</body></html>",
       "No results from Wiby: malformed JSON at byte 1"},
      {"no UTF-8", "[{\"URL\":\"http://a.test/\xc0\"}]",
       "No results from Wiby: malformed JSON at byte 24"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    search(c.answer);
    // The second and fourth answers name an address before the error, yet nothing of a broken
    // answer is taken over.
    EXPECT_EQ(selected(), kSearxResults);
    EXPECT_EQ(s.engine_health[2].hits, 0);
    EXPECT_EQ(s.engine_health[2].health, "answer unreadable");
    EXPECT_TRUE(shown(c.status_line)) << ::testing::PrintToString(display.statuses);
    EXPECT_EQ(s.engine_health[3].health, "ok");
  }
}

TEST_F(HostileRows, ARowOfAnUnknownKindIsNotAskedAndIsNamedWithItsValue) {
  // A slip of the hand in a JSON row: read as a marker scan without a marker, every byte of
  // the answer would be a result.
  store.write("web3", "kind", "jsno");
  search(fixture("wiby.json"));
  EXPECT_FALSE(asked(kWiby + " " + kWiby1)) << ::testing::PrintToString(net->requests);
  EXPECT_EQ(selected(), kSearxResults);
  // Not searched is a state of its own, apart from a search that found nothing.
  EXPECT_FALSE(s.engine_health[2].searched);
  EXPECT_TRUE(shown("Engine web3 (Wiby) stays off: unknown kind \"jsno\" (html or json)"))
      << ::testing::PrintToString(display.statuses);
  const std::vector<std::string> lines = engine_health_lines(s);
  // Two lines for two rows: the refused row is still reported, while the rows switched off in
  // SetUp are not.
  ASSERT_EQ(lines.size(), 2u) << ::testing::PrintToString(lines);
  EXPECT_EQ(lines[0],
            "engine: Wiby  pages: 0  hits: 0  status: none  health: off, unknown kind \"jsno\" "
            "(html or json)");
  EXPECT_EQ(lines[1],
            "engine: SearXNG  pages: 2  hits: 3  status: 200  health: ok (looked for JSON path "
            "results[].url)");

  // The same in an html row: its marker is not used either.
  store.write("web3", "kind", "json");
  // web3 is made good again and web1 gets the slip. web1 was switched off in SetUp, so it has to
  // be switched on, or its silence would prove nothing.
  store.write("web1", "kind", "htm");
  store.write("web1", "acti", "True");
  // The page is there to be fetched, so a request sent by mistake would be answered and bring in
  // results.
  net->set_page("www.mojeek.com", "/search?q=ancient+egypt", fixture("mojeek_page1.html"));
  search(fixture("wiby.json"));
  EXPECT_FALSE(asked("www.mojeek.com /search?q=ancient+egypt"));
  // The store says "True" for this row; loading it with an unknown kind leaves it unchecked all
  // the same.
  EXPECT_FALSE(s.List3.checked(0));
  // The earlier refusal does not stick: with its kind corrected, the row is searched again.
  EXPECT_EQ(s.engine_health[2].health, "ok");
}

}  // namespace
}  // namespace wd
