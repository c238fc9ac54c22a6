// One request per address across redirects in today's web: a check redirected to an address the
// run has the answer of (a verdict, or a check of it in flight, a slow one too) takes that answer
// without asking it again, a missing page's verdict included; redirects that lead back to each
// other still end as too many.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "net/connect_map.h"
#include "net/link_checker.h"
#include "net/request_engine.h"
#include "net/web_fetch.h"
#include "support/fakes.h"
#include "support/http_server.h"
#include "web/curl_transport.h"

namespace wd {
namespace {

using std::chrono::milliseconds;
using std::chrono::steady_clock;
using test::answer;
using test::HttpServer;
using test::Response;

const std::string kSite = "http://site.test";

// What a check says of a link.
struct Verdict {
  bool ok;
  Reason reason;
  uint16_t status;
  bool operator==(const Verdict&) const = default;
};

void PrintTo(const Verdict& v, std::ostream* os) {
  *os << (v.ok ? "ok" : "refused") << " reason " << static_cast<int>(v.reason) << " status "
      << v.status;
}

class RedirectOnce : public ::testing::Test {
 protected:
  RedirectOnce() : display(s) {
    s.display = &display;
    s.yield = [] {};
    s.web_mode = true;
    s.web_robots = false;
    s.Checkbox_follow = false;
    s.steady_now = [this] { return clock += milliseconds(1); };
    s.web_wait_slice_ms = 10;
    server.set_page("/ok", answer("200 OK", "<html><title>Fine</title>a page</html>"));
    server.set_page("/old", answer("301 Moved Permanently", "", "Location: /ok\r\n"));
    server.set_page("/temp", answer("302 Found", "", "Location: " + kSite + "/ok\r\n"));
    server.set_page("/lost", answer("301 Moved Permanently", "", "Location: /gone\r\n"));
    server.set_page("/gone", answer("404 Not Found", "<html>no such page</html>"));
    server.set_page("/ping", answer("302 Found", "", "Location: /pong\r\n"));
    server.set_page("/pong", answer("302 Found", "", "Location: /ping\r\n"));
    EXPECT_TRUE(map.add(server.rule("site.test")));
    map.add(test::closed_rule());
    s.web = make_curl_transport(map);
  }

  // The times the server was asked for target.
  long asked(const std::string& target) const {
    const std::vector<std::string> all = server.requests();
    return std::count_if(all.begin(), all.end(), [&](const std::string& r) {
      return r.starts_with("GET " + target + " HTTP/");
    });
  }
  Verdict check(const std::string& path) {
    check_link(s, kSite + path);
    return {s.link_ok, s.link_reason, s.link_status};
  }
  int json_status(const std::string& path) const {
    auto it = s.web_status.find(kSite + path);
    return it == s.web_status.end() ? 0 : it->second;
  }

  HttpServer server;
  ConnectMap map;
  Session s;
  test::RecordingDisplay display;
  steady_clock::time_point clock{};
};

const Verdict kGood{true, Reason::none, 0};
const Verdict kMissing{false, Reason::status, 404};

// The address a redirect leads to was checked before: its verdict and status are the link's, the
// redirect is counted, and the address is not asked again.
TEST_F(RedirectOnce, ARedirectToAnAddressCheckedBeforeTakesItsVerdict) {
  struct Case {
    std::string link, target;
    Verdict verdict;
    int status;
    bool permanent;
  };
  const std::vector<Case> cases = {
      {"/old", "/ok", kGood, 200, true},
      {"/temp", "/ok", kGood, 200, false},
      {"/lost", "/gone", kMissing, 404, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.link);
    EXPECT_EQ(check(c.target), c.verdict);
    EXPECT_EQ(check(c.link), c.verdict);
    EXPECT_EQ(asked(c.target), 1);
    EXPECT_EQ(asked(c.link), 1);
    EXPECT_EQ(json_status(c.link), c.status);
    ASSERT_TRUE(s.web_redirects.count(kSite + c.link));
    const Session::Redirect& r = s.web_redirects.at(kSite + c.link);
    EXPECT_EQ(r.to, kSite + c.target);
    EXPECT_EQ(r.hops, 1);
    EXPECT_EQ(r.permanent, c.permanent);
    EXPECT_EQ(s.web_final[kSite + c.link], kSite + c.target);
    // Checked once more: the same, from the verdict kept.
    EXPECT_EQ(check(c.link), c.verdict);
    EXPECT_EQ(asked(c.link), 1);
  }
}

// The check of the address it leads to is still running (a slow page, started first as the
// checks of a page are) when the redirect comes: the redirect waits for its answer and takes it,
// and the page's own check later costs no request. Either order of the two checks gives the same.
TEST_F(RedirectOnce, ARedirectToACheckStillRunningWaitsForItsAnswer) {
  Response slow = answer("200 OK", std::string(3000, 'x'));
  slow.chunk_size = 300;
  slow.pause_ms = 30;
  server.set_page("/ok", slow);
  for (const bool redirect_first : {true, false}) {
    SCOPED_TRACE(redirect_first ? "the redirect checked first" : "the page checked first");
    web_run_begins(s);  // a new run: nothing checked or kept
    const long before = asked("/ok");
    RequestEngine& engine = requests(s);
    engine.add(kSite + "/ok", RequestFor::check);
    engine.add(kSite + "/old", RequestFor::check);
    engine.drive();
    if (redirect_first) {
      EXPECT_EQ(check("/old"), kGood);
      EXPECT_EQ(check("/ok"), kGood);
    } else {
      EXPECT_EQ(check("/ok"), kGood);
      EXPECT_EQ(check("/old"), kGood);
    }
    EXPECT_EQ(asked("/ok") - before, 1);
    EXPECT_EQ(json_status("/old"), 200);
    EXPECT_TRUE(engine.idle());
  }
}

// A page the redirect's check takes from the address it led to is kept for that link too, so
// that following the link later asks nothing.
TEST_F(RedirectOnce, ThePageOfTheAddressItLedToIsKeptForTheLink) {
  check("/ok");
  ASSERT_TRUE(web_page_kept(s, kSite + "/ok"));
  check("/old");
  EXPECT_TRUE(web_page_kept(s, kSite + "/old"));
  EXPECT_TRUE(ophalen_kept(s, kSite + "/old"));
  EXPECT_EQ(s.current_url, kSite + "/ok");
  EXPECT_EQ(s.page_status, 200);
  EXPECT_EQ(asked("/ok"), 1);
}

// The page the user opened is kept, read whole: a redirect to it, and a link to it, ask nothing
// more, and their verdicts come from that page.
TEST_F(RedirectOnce, ARedirectToThePageOpenedIsJudgedFromThatPage) {
  s.engine_turn = -1;
  ASSERT_TRUE(ophalen_web(s, kSite + "/ok"));
  ASSERT_TRUE(web_page_kept(s, kSite + "/ok"));
  EXPECT_EQ(check("/old"), kGood);
  EXPECT_EQ(check("/ok"), kGood);
  EXPECT_EQ(asked("/ok"), 1);
  EXPECT_EQ(asked("/old"), 1);
  EXPECT_EQ(json_status("/old"), 200);
  // What the page says of itself judges it as a request's answer would.
  s.web_soft404 = true;
  server.set_page("/sorry", answer("200 OK", "<html><title>Sorry, not found</title></html>"));
  server.set_page("/to-sorry", answer("302 Found", "", "Location: /sorry\r\n"));
  ASSERT_TRUE(ophalen_web(s, kSite + "/sorry"));
  const Verdict error_page{false, Reason::error_page, 0};
  EXPECT_EQ(check("/to-sorry"), error_page);
  EXPECT_EQ(check("/sorry"), error_page);
  EXPECT_EQ(asked("/sorry"), 1);
}

// robots.txt refused the address a redirect leads to: it was never asked, so the redirect is
// followed there as before, once.
TEST_F(RedirectOnce, AnAddressRobotsTxtRefusedIsNoAnswerOfIt) {
  s.web_robots = true;
  server.set_page("/robots.txt", answer("200 OK", "User-agent: *\nDisallow: /ok\n"));
  EXPECT_EQ(check("/ok"), (Verdict{false, Reason::robots, 0}));
  EXPECT_EQ(asked("/ok"), 0);
  EXPECT_EQ(check("/old"), kGood);
  EXPECT_EQ(asked("/ok"), 1);
}

// Two addresses that redirect to each other, both checks running: neither answer can come, so
// both end as too many redirects would, each asked once; a redirect back to itself is still
// followed to the bound.
TEST_F(RedirectOnce, RedirectsThatLeadBackToEachOtherEndAsTooMany) {
  RequestEngine& engine = requests(s);
  engine.add(kSite + "/ping", RequestFor::check);
  engine.add(kSite + "/pong", RequestFor::check);
  const Verdict none{false, Reason::no_connection, 0};
  EXPECT_EQ(check("/ping"), none);
  EXPECT_EQ(check("/pong"), none);
  EXPECT_EQ(asked("/ping"), 1);
  EXPECT_EQ(asked("/pong"), 1);

  server.set_page("/self", answer("302 Found", "", "Location: /self\r\n"));
  EXPECT_EQ(check("/self"), none);
  EXPECT_EQ(asked("/self"), kWebRedirects + 1);
}

}  // namespace
}  // namespace wd
