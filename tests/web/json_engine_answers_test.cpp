// A JSON engine of today's web over the libcurl transport to a fake engine on loopback: an
// answer of megabytes is read whole, up to the page buffer's capacity, and gives every result;
// one past the capacity is cut and told as an answer that could not be read; hostile answers
// end no run.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "core/session.h"
#include "engines/engine_health.h"
#include "engines/web_engines.h"
#include "net/connect_map.h"
#include "run/run.h"
#include "support/fakes.h"
#include "support/http_server.h"
#include "web/curl_transport.h"

namespace wd {
namespace {

using test::answer;
using test::HttpServer;

constexpr int kResults = 100000;

// Wiby's documented answer with n results on n hosts, the last one marked.
std::string big_answer(int n) {
  std::string out = "[";
  for (int i = 1; i <= n; ++i) {
    out += i > 1 ? "," : "";
    out += "{\"URL\":\"http://r" + std::to_string(i) + ".test/\",\"Title\":\"R\"}";
  }
  return out + "]";
}

class JsonEngineOverTheWire : public ::testing::Test {
 protected:
  JsonEngineOverTheWire() : display(s) {}
  void SetUp() override {
    s.display = &display;
    s.settings = &store;
    s.web_mode = true;
    s.web_robots = false;
    s.Checkbox_follow = false;
    s.textbox_maxhost = "100";
    s.textbox_maxhost_prio = "100";
    s.Textbox_lengte = "120";
    ASSERT_TRUE(map.add(wiby.rule("wiby.test")));
    ASSERT_TRUE(map.add(searx.rule("searx.test")));
    map.add(test::closed_rule());
    s.web = make_curl_transport(map);
    write_web_engine_rows(s);
    // Wiby's row on the fake engine, then a SearXNG instance that answers as documented.
    store.write("web3", "urlh", "http://wiby.test");
    store.write("web4", "urlh", "http://searx.test");
    for (int slot = 0; slot < 5; ++slot)
      store.write(web_section(slot), "acti", slot == 2 || slot == 3 ? "True" : "False");
    wiby.set_page("/json/?q=egypt&p=2", json("[]"));
    searx.set_page("/search?q=egypt&format=json",
                   json(R"({"results":[{"url":"http://searx1.test/"}]})"));
    searx.set_page("/search?q=egypt&format=json&pageno=2", json(R"({"results":[]})"));
  }
  void TearDown() override { s.web.reset(); }

  static test::Response json(const std::string& body) {
    return answer("200 OK", body, "Content-Type: application/json\r\n");
  }
  void search(const std::string& first_answer, const std::string& max_hits) {
    wiby.set_page("/json/?q=egypt", json(first_answer));
    s.Textbox_maxhits = max_hits;
    load_engines(s, true);
    s.textbox_search_text_display = "egypt";
    s.textbox_search_text = "egypt";
    ASSERT_TRUE(search_command(s));
  }
  bool selected(const std::string& address) const {
    for (const Entry& e : s.listbox_links.entries)
      if (e.text == address) return true;
    return false;
  }
  bool shown_starting(const std::string& start) const {
    return std::any_of(display.statuses.begin(), display.statuses.end(),
                       [&](const std::string& line) { return line.starts_with(start); });
  }

  test::MemoryStore store;
  Session s;
  test::RecordingDisplay display;
  ConnectMap map;
  HttpServer wiby, searx;
};

TEST_F(JsonEngineOverTheWire, AnAnswerOfMegabytesGivesEveryResult) {
  const std::string body = big_answer(kResults);
  ASSERT_GT(body.size(), 2800000u);  // past what 10,000 reads of 256 bytes hold
  search(body, std::to_string(kResults + 10));
  const EngineHealth& h = s.engine_health[2];
  EXPECT_EQ(h.pages, 2);
  EXPECT_EQ(h.hits, kResults);
  EXPECT_EQ(h.status, 200);
  EXPECT_EQ(h.health, "ok");
  EXPECT_TRUE(selected("http://r1.test/"));
  EXPECT_TRUE(selected("http://r" + std::to_string(kResults) + ".test/"));
  EXPECT_EQ(s.listbox_links.count(), kResults + 1);  // and SearXNG's one
  EXPECT_EQ(s.engine_health[3].health, "ok");
}

TEST_F(JsonEngineOverTheWire, AnAnswerPastThePageBufferIsCutAndToldUnreadable) {
  const std::string body = big_answer(kResults);
  s.page_buffer_capacity = 1024 * 1024;  // the answer is near three times that
  search(body, "50");
  const EngineHealth& h = s.engine_health[2];
  EXPECT_EQ(h.hits, 0);
  EXPECT_EQ(h.health, "answer unreadable");
  EXPECT_TRUE(shown_starting("No results from Wiby: malformed JSON at byte "))
      << display.statuses.back();
  EXPECT_TRUE(selected("http://searx1.test/"));
  EXPECT_EQ(s.engine_health[3].health, "ok");
}

TEST_F(JsonEngineOverTheWire, HostileAnswersEndNoRun) {
  const std::string deep = std::string(100000, '[') + std::string(100000, ']');
  struct Case {
    std::string body;
    const char* health;
    const char* found;  // a result it gives; nullptr: none
  };
  const Case cases[] = {
      {"[1e999]", "markers matched nothing", nullptr},
      {R"([{"URL":"http://big.test/","Score":1e999,"Rank":)" + std::string(400, '9') + "}]", "ok",
       "http://big.test/"},
      {R"([{"URL":"http://deep.test/","Tree":)" + deep + "}]", "ok", "http://deep.test/"},
      {R"([{"URL":"http://cut.test/","Score":1e999,)", "answer unreadable", nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.body.substr(0, 60));
    tables_clear(s);
    search(c.body, "50");
    EXPECT_EQ(s.engine_health[2].health, c.health);
    EXPECT_EQ(s.engine_health[2].hits, c.found ? 1 : 0);
    if (c.found) {
      EXPECT_TRUE(selected(c.found));
    }
    EXPECT_EQ(s.engine_health[3].health, "ok");
    EXPECT_TRUE(selected("http://searx1.test/"));
  }
}

}  // namespace
}  // namespace wd
