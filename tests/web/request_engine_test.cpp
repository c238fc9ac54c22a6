// The request engine of today's web against loopback servers: its limits at their edges, the
// order requests start in, the pause before a retry, a site given up after two failed
// connections, Retry-After for those who wait and for fase 2, Break while a site is held, heads
// that never end, and robots.txt asked once per site before its first page.
#include "net/request_engine.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "engines/engine_health.h"
#include "engines/web_engines.h"
#include "harvest/admission.h"
#include "net/connect_map.h"
#include "net/fetch.h"
#include "net/link_checker.h"
#include "net/web_fetch.h"
#include "report/collector.h"
#include "run/fase2.h"
#include "run/run.h"
#include "support/fakes.h"
#include "support/http_server.h"
#include "support/list_texts.h"
#include "web/curl_transport.h"

namespace wd {
namespace {

using std::chrono::milliseconds;
using std::chrono::seconds;
using std::chrono::steady_clock;
using test::answer;
using test::HttpServer;
using test::Response;

// The targets of the requests a server read, in order.
std::vector<std::string> targets(const HttpServer& server) {
  std::vector<std::string> out;
  for (const std::string& r : server.requests()) {
    const size_t b = r.find(' ') + 1;
    out.push_back(r.substr(b, r.find(' ', b) - b));
  }
  return out;
}

long count(const std::vector<std::string>& v, const std::string& x) {
  return std::count(v.begin(), v.end(), x);
}

// After bytes, repeat again and again, pause_ms apart, until the client goes away.
Response endless(const std::string& bytes, const std::string& repeat, int pause_ms) {
  Response r;
  r.bytes = bytes;
  r.repeat = repeat;
  r.pause_ms = pause_ms;
  return r;
}

// The head of a chunked answer, its one chunk and its last one; trailers may follow.
const std::string kChunkedHello =
    "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\nConnection: close\r\n\r\n5\r\nhello\r\n0\r\n";

// The whole body of a claimed request, read as its callers read it.
std::string read_body(RequestEngine& engine, int id) {
  std::unique_ptr<ByteStream> in = engine.body(id);
  if (!in) return {};
  std::string body, chunk;
  while (!in->at_end()) {
    const int n = in->receive_chunk(chunk, 4096);
    if (n > 0) body.append(chunk, 0, static_cast<size_t>(n));
    if (n <= 0 && !in->at_end()) break;  // a Break
  }
  return body;
}

// The real transport, but every transfer bounded by a short time of its own (the engine's
// bounds are one and two minutes); it keeps the bound each request asked for.
class ShortLimits : public WebTransport {
 public:
  ShortLimits(std::unique_ptr<WebTransport> inner, int most_ms)
      : inner_(std::move(inner)), most_ms_(most_ms) {}
  std::unique_ptr<WebTransfer> start(const WebRequest& request) override {
    asked.emplace_back(request.url, request.time_limit_ms);
    WebRequest shorter = request;
    shorter.time_limit_ms =
        request.time_limit_ms > 0 ? std::min(request.time_limit_ms, most_ms_) : most_ms_;
    return inner_->start(shorter);
  }
  void wait(int ms, std::vector<WebTransfer*>* moved) override { inner_->wait(ms, moved); }
  std::vector<std::pair<std::string, int>> asked;  // url, time_limit_ms

 private:
  std::unique_ptr<WebTransport> inner_;
  int most_ms_;
};

class Engine : public ::testing::Test {
 protected:
  Engine() : display(s) {
    s.display = &display;
    s.yield = [this] {
      scripted();
      if (on_yield) on_yield();
    };
    s.web_mode = true;
    s.web_robots = false;  // the tests of robots.txt switch it on
    s.Checkbox_follow = false;
    s.textbox_maxhost = "100";
    s.textbox_maxhost_prio = "100";
    s.Textbox_lengte = "200";
    s.Textbox_maxhits = "50";
    // The session's clock moves a step at each look: pauses and holds cost no real time, and a
    // wait sleeps a short slice at most.
    s.steady_now = [this] { return clock += step; };
    s.web_wait_slice_ms = 10;
  }
  void route(const std::string& host, const HttpServer& server) {
    ASSERT_TRUE(map.add(server.rule(host))) << host;
  }
  void install() {
    map.add(test::closed_rule());
    s.web = make_curl_transport(map);
  }
  // The transport whose transfers end after most_ms of real time.
  ShortLimits& install_short_limits(int most_ms) {
    map.add(test::closed_rule());
    auto shortened = std::make_unique<ShortLimits>(make_curl_transport(map), most_ms);
    ShortLimits& out = *shortened;
    s.web = std::move(shortened);
    return out;
  }
  void real_clock() {
    s.steady_now = [] { return steady_clock::now(); };
  }
  int count_status(const std::string& prefix) const {
    int n = 0;
    for (const std::string& line : display.statuses) n += line.starts_with(prefix);
    return n;
  }
  bool said(const std::string& prefix) const { return count_status(prefix) > 0; }
  // Links of an engine's result page, as the result scanner hands them over: admitted without
  // a request.
  void admit_results(const std::vector<std::string>& links) {
    s.current_url = s.sourceview_origin = "http://engine.test/search?q=x";
    s.current_host = "engine.test";
    const ScanningPage page(s);
    for (const std::string& link : links) admit_link(s, link + "\"");
  }

  ConnectMap map;
  Session s;
  test::RecordingDisplay display;
  test::ScriptedYield yield;
  std::function<void()> scripted = yield.fn();
  std::function<void()> on_yield;
  steady_clock::time_point clock{};
  steady_clock::duration step = milliseconds(100);
};

// ---- The limits.

// Twelve requests over two sites with 3 in flight and 2 to a site: never more, and both limits
// reached while enough waits. Every answer arrives whole.
TEST_F(Engine, NeverMoreRunningThanTheLimitsAndBothReachedWhileWorkWaits) {
  HttpServer a, b;
  Response slow = answer("200 OK", std::string(3000, 'x'));
  slow.chunk_size = 300;
  slow.pause_ms = 3;
  a.set_default(slow);
  b.set_default(slow);
  route("a.test", a);
  route("b.test", b);
  install();
  s.web_in_flight = 3;
  s.web_per_host = 2;
  RequestEngine& engine = requests(s);
  std::vector<int> ids;
  // a.test's first: its limit keeps the third of them waiting while b.test's first starts.
  for (const char* host : {"a.test", "b.test"})
    for (int i = 0; i < 6; ++i)
      ids.push_back(
          engine.add("http://" + std::string(host) + "/p" + std::to_string(i), RequestFor::page));
  int most_in_all = 0, most_to_a_site = 0, samples = 0;
  on_yield = [&] {
    ++samples;
    most_in_all = std::max(most_in_all, engine.running());
    most_to_a_site = std::max(most_to_a_site, engine.most_running_to_one_site());
  };
  engine.drive();
  EXPECT_EQ(engine.running(), 3);
  EXPECT_EQ(engine.most_running_to_one_site(), 2);
  for (int id : ids) {
    const Claimed c = engine.claim(id);
    ASSERT_NE(c.transfer, nullptr);
    EXPECT_EQ(c.transfer->status(), 200);
    EXPECT_EQ(read_body(engine, id), std::string(3000, 'x'));
    engine.drop(id);
  }
  EXPECT_GT(samples, 10);
  EXPECT_EQ(most_in_all, 3);
  EXPECT_EQ(most_to_a_site, 2);
  EXPECT_EQ(engine.running(), 0);
  EXPECT_EQ(engine.most_running_to_one_site(), 0);
  EXPECT_TRUE(engine.idle());
  EXPECT_EQ(a.requests().size(), 6u);
  EXPECT_EQ(b.requests().size(), 6u);
}

// The request waited for starts at once, past both limits; the others keep their places.
TEST_F(Engine, AClaimedRequestStartsPastTheLimits) {
  HttpServer a, b;
  a.set_default(Response::hang());
  // Long enough in coming to be seen running.
  Response now_answer = answer("200 OK", std::string(2000, 'n'));
  now_answer.chunk_size = 100;
  now_answer.pause_ms = 5;
  a.set_page("/now", now_answer);
  b.set_default(Response::hang());
  route("a.test", a);
  route("b.test", b);
  install();
  s.web_in_flight = 3;
  s.web_per_host = 2;
  RequestEngine& engine = requests(s);
  engine.add("http://a.test/1", RequestFor::page);
  engine.add("http://a.test/2", RequestFor::page);
  const int now = engine.add("http://a.test/now", RequestFor::page);
  engine.add("http://b.test/1", RequestFor::page);
  const int b2 = engine.add("http://b.test/2", RequestFor::page);
  engine.drive();
  EXPECT_EQ(engine.running(), 3);
  SiteRecord& site_a = *engine.site("http://a.test/");
  SiteRecord& site_b = *engine.site("http://b.test/");
  EXPECT_EQ(site_a.running, 2);
  EXPECT_EQ(site_b.running, 1);
  EXPECT_TRUE(site_a.queue.count(now));

  int most_in_all = 0, most_to_a = 0;
  on_yield = [&] {
    most_in_all = std::max(most_in_all, engine.running());
    most_to_a = std::max(most_to_a, site_a.running);
  };
  const Claimed c = engine.claim(now);
  ASSERT_NE(c.transfer, nullptr);
  EXPECT_EQ(read_body(engine, now), std::string(2000, 'n'));
  EXPECT_EQ(most_in_all, 4);
  EXPECT_EQ(most_to_a, 3);
  engine.drop(now);
  // b.test/2 still waits: its place was not taken by the claimed request's end.
  engine.drive();
  EXPECT_EQ(engine.running(), 3);
  EXPECT_TRUE(site_b.queue.count(b2));
  EXPECT_EQ(count(targets(a), "/now"), 1);
  EXPECT_EQ(targets(b), (std::vector<std::string>{"/1"}));
}

// One in flight: the requests start in the order they were added, over sites and within each.
TEST_F(Engine, RequestsStartInTheOrderAdded) {
  HttpServer server;  // both sites: one list of what arrived
  server.set_default(answer("200 OK", "x"));
  route("a.test", server);
  route("b.test", server);
  install();
  s.web_in_flight = 1;
  s.web_per_host = 1;
  RequestEngine& engine = requests(s);
  const std::vector<std::string> added = {"/a0", "/a1", "/b0", "/a2", "/b1", "/b2", "/a3"};
  std::vector<int> ids;
  for (const std::string& p : added)
    ids.push_back(engine.add("http://" + std::string(1, p[1]) + ".test" + p, RequestFor::page));
  for (int turns = 0; server.requests().size() < added.size() && turns < 3000; ++turns)
    engine.wait_once();
  EXPECT_EQ(targets(server), added);
  for (int id : ids) {
    const Claimed c = engine.claim(id);
    ASSERT_NE(c.transfer, nullptr);
    EXPECT_EQ(c.transfer->status(), 200);
    engine.drop(id);
  }
}

// ---- Pauses, attempts, failed connections.

TEST_F(Engine, AServerErrorIsTriedAgainAfterItsPause) {
  HttpServer server;
  server.set_page("/flaky", answer("503 Service Unavailable", "busy"));
  route("site.test", server);
  install();
  step = milliseconds(10);
  RequestEngine& engine = requests(s);
  SiteRecord& site = *engine.site("http://site.test/");
  steady_clock::time_point first{};
  on_yield = [&] {
    // Once the first answer is judged the second is a good one.
    if (first == steady_clock::time_point{} && said("Server error 503 from site.test")) {
      first = site.last_request;
      server.set_page("/flaky", answer("200 OK", "fine"));
    }
  };
  const int id = engine.add("http://site.test/flaky", RequestFor::page);
  const Claimed c = engine.claim(id);
  ASSERT_NE(c.transfer, nullptr);
  EXPECT_EQ(c.transfer->status(), 200);
  EXPECT_EQ(read_body(engine, id), "fine");
  EXPECT_EQ(targets(server), (std::vector<std::string>{"/flaky", "/flaky"}));
  EXPECT_EQ(count_status("Server error 503 from site.test, trying again"), 1);
  // The second attempt started one pause after the first (on the session's clock).
  ASSERT_NE(first, steady_clock::time_point{});
  EXPECT_GE(site.last_request - first, milliseconds(kWebPauseMs));
  EXPECT_LT(site.last_request - first, milliseconds(kWebPauseMs + 900));
  EXPECT_EQ(s.web_status[web_status_key("http://site.test/flaky")], 200);
}

TEST_F(Engine, TheThirdServerErrorKeepsItsStatusAfterGrowingPauses) {
  HttpServer server;
  server.set_default(answer("500 Internal Server Error", "oops"));
  route("site.test", server);
  install();
  step = milliseconds(10);
  RequestEngine& engine = requests(s);
  SiteRecord& site = *engine.site("http://site.test/");
  std::vector<steady_clock::time_point> starts;
  on_yield = [&] {
    if (starts.empty() || starts.back() != site.last_request) starts.push_back(site.last_request);
  };
  const int id = engine.add("http://site.test/down", RequestFor::check);
  const Claimed c = engine.claim(id);
  ASSERT_NE(c.transfer, nullptr);
  EXPECT_EQ(c.transfer->status(), 500);
  EXPECT_EQ(read_body(engine, id), "oops");
  EXPECT_EQ(targets(server), (std::vector<std::string>(3, "/down")));
  EXPECT_EQ(count_status("Server error 500 from site.test, trying again"), 2);
  ASSERT_EQ(starts.size(), 3u);
  EXPECT_GE(starts[1] - starts[0], milliseconds(kWebPauseMs));
  EXPECT_LT(starts[1] - starts[0], milliseconds(kWebPauseMs + 900));
  EXPECT_GE(starts[2] - starts[1], milliseconds(2 * kWebPauseMs));
  EXPECT_LT(starts[2] - starts[1], milliseconds(2 * kWebPauseMs + 900));
}

// A server that closes every connection before answering: two failed connections give the site
// up for the run (no third connection, whoever asks), and a new run tries it again.
TEST_F(Engine, ASiteIsGivenUpAfterTwoFailedConnectionsUntilTheNextRun) {
  HttpServer dead, good;  // dead: closes at once, after reading the request
  good.set_default(answer("200 OK", "<title>fine</title>"));
  route("dead.test", dead);
  route("good.test", good);
  install();
  const std::string given_up = "Not tried again: dead.test did not answer twice in this run";
  RequestEngine& engine = requests(s);
  const int first = engine.add("http://dead.test/a", RequestFor::page);
  const Claimed c = engine.claim(first);
  EXPECT_EQ(c.transfer, nullptr);
  EXPECT_TRUE(c.attempted);
  engine.drop(first);
  EXPECT_EQ(dead.connections(), 2);
  EXPECT_EQ(count_status("Not connected: dead.test ("), 2);
  EXPECT_EQ(count_status(given_up), 1);
  EXPECT_EQ(engine.site("http://dead.test/")->failed_connections, kWebHostFailures);

  // Later requests of the run, of any kind, make no connection.
  const int later = engine.add("http://dead.test/b", RequestFor::page);
  EXPECT_EQ(engine.claim(later).transfer, nullptr);
  engine.drop(later);
  EXPECT_EQ(count_status(given_up), 2);
  check_link(s, "http://dead.test/c");
  EXPECT_FALSE(s.link_ok);
  EXPECT_EQ(reason_text(s.link_reason, s.link_status), "no connection");
  EXPECT_EQ(count_status(given_up), 3);
  EXPECT_FALSE(ophalen(s, "http://dead.test/d"));  // no attempt: the page buffer stays
  EXPECT_EQ(count_status(given_up), 4);
  std::this_thread::sleep_for(milliseconds(100));
  EXPECT_EQ(dead.connections(), 2);
  // Another site is not touched by it.
  check_link(s, "http://good.test/x");
  EXPECT_TRUE(s.link_ok);

  // A new run tries the site again: two more connections.
  web_run_begins(s);
  RequestEngine& again = requests(s);
  const int retried = again.add("http://dead.test/a", RequestFor::page);
  EXPECT_EQ(again.claim(retried).transfer, nullptr);
  again.drop(retried);
  EXPECT_EQ(dead.connections(), 4);
  EXPECT_EQ(count_status(given_up), 5);
}

// ---- Retry-After: who waits and who does not.

struct Lines : ReportWriter {
  std::vector<std::string> lines;
  void line(const std::string& text) override { lines.push_back(text); }
};

// A check and the export collector do not wait five minutes: the 429 stands at once, one
// request only. On the real clock, so that a wait of 300 s would show.
TEST_F(Engine, ThoseWhoWaitGetA429OfFiveMinutesAtOnce) {
  HttpServer busy;
  busy.set_default(
      answer("429 Too Many Requests", "<title>slow down</title>", "Retry-After: 300\r\n"));
  route("busy.test", busy);
  install();
  real_clock();
  const auto began = steady_clock::now();
  check_link(s, "http://busy.test/x");
  EXPECT_FALSE(s.link_ok);
  EXPECT_EQ(reason_text(s.link_reason, s.link_status), "status 429");
  EXPECT_EQ(s.web_status[web_status_key("http://busy.test/x")], 429);
  EXPECT_EQ(targets(busy), (std::vector<std::string>{"/x"}));
  // The site is not held for it: the next check of the site is asked at once too.
  RequestEngine& engine = requests(s);
  EXPECT_LE(engine.free_at(*engine.site("http://busy.test/")), steady_clock::now());
  check_link(s, "http://busy.test/y");
  EXPECT_EQ(reason_text(s.link_reason, s.link_status), "status 429");
  EXPECT_EQ(targets(busy), (std::vector<std::string>{"/x", "/y"}));

  s.Checkbox_export_title = true;
  Lines out;
  collect_export_data(s, "http://busy.test/info.htm", out);
  EXPECT_EQ(count(targets(busy), "/info.htm"), 1);
  EXPECT_EQ(count_status("Server busy"), 0);
  EXPECT_EQ(count_status("Waiting "), 0);
  EXPECT_LT(steady_clock::now() - began, seconds(20));
}

// A 429 of at most ten seconds is waited for by a check too: the site held, then one more try.
TEST_F(Engine, AChecksRetryAfterOfTenSecondsIsWaitedFor) {
  HttpServer busy;
  busy.set_default(answer("429 Too Many Requests", "", "Retry-After: 10\r\n"));
  route("busy.test", busy);
  install();
  step = milliseconds(500);
  const auto began = clock;
  check_link(s, "http://busy.test/x");
  EXPECT_EQ(reason_text(s.link_reason, s.link_status), "status 429");
  EXPECT_EQ(targets(busy), (std::vector<std::string>{"/x", "/x"}));
  EXPECT_EQ(count_status("Server busy: busy.test asks to wait 10 s"), 1);
  EXPECT_GE(clock - began, seconds(10));
  EXPECT_LT(clock - began, seconds(30));
}

// Fase 2's page is no answer a user waits on: the hold of 300 s is waited out on the session's
// clock, then one more try whose answer stands.
TEST_F(Engine, AFase2PageWaitsOutTheHoldThenTriesOnceMore) {
  HttpServer busy;
  busy.set_default(answer("429 Too Many Requests", "<p>later</p>", "Retry-After: 300\r\n"));
  route("busy.test", busy);
  install();
  step = seconds(3);
  RequestEngine& engine = requests(s);
  const int id = engine.add("http://busy.test/row.htm", RequestFor::page);
  const auto began = clock;
  bool held_seen = false;
  on_yield = [&] { held_seen = held_seen || engine.held(id); };
  EXPECT_TRUE(ophalen_request(s, id, "http://busy.test/row.htm"));
  EXPECT_TRUE(held_seen);
  EXPECT_EQ(s.page_status, 429);
  EXPECT_EQ(targets(busy), (std::vector<std::string>{"/row.htm", "/row.htm"}));
  EXPECT_EQ(count_status("Server busy: busy.test asks to wait 300 s"), 1);
  EXPECT_EQ(count_status("Waiting "), 1);  // for the hold, once
  EXPECT_GE(clock - began, seconds(300));
  EXPECT_LT(clock - began, seconds(360));
  EXPECT_FALSE(engine.has(id));
}

// A hold covers the site whose answer asked for it, also when a redirect led there from another
// site, and is never longer than five minutes, whoever asks.
TEST_F(Engine, AHoldCoversTheSitesOfTheAnswerAndIsNeverLongerThanFiveMinutes) {
  HttpServer from, to;
  from.set_default(answer("302 Found", "", "Location: http://to.test/x.htm\r\n"));
  to.set_default(answer("429 Too Many Requests", "", "Retry-After: 60\r\n"));
  route("from.test", from);
  route("to.test", to);
  install();
  step = seconds(1);
  RequestEngine& engine = requests(s);
  const int id = engine.add("http://from.test/go.htm", RequestFor::page);
  bool both_held = false;
  on_yield = [&] {
    const auto now = clock;
    both_held = both_held || (engine.free_at(*engine.site("http://from.test/")) > now &&
                              engine.free_at(*engine.site("http://to.test/")) > now);
  };
  ASSERT_NE(engine.claim(id).transfer, nullptr);
  EXPECT_TRUE(both_held);
  EXPECT_EQ(count(targets(to), "/x.htm"), 2);  // the one more try after the hold
  engine.drop(id);

  engine.hold("http://long.test/", 100000);
  EXPECT_LE(engine.free_at(*engine.site("http://long.test/")), clock + kLongestHold + step);
  EXPECT_GE(engine.free_at(*engine.site("http://long.test/")), clock + kLongestHold - step);
}

// The try after a hold is the last: a site that then refuses the connection is not asked again.
TEST_F(Engine, TheTryAfterAHoldIsTheLast) {
  HttpServer busy;
  busy.set_default(answer("503 Service Unavailable", "", "Retry-After: 5\r\n"));
  route("busy.test", busy);
  install();
  RequestEngine& engine = requests(s);
  const int id = engine.add("http://busy.test/row.htm", RequestFor::page);
  on_yield = [&] {
    if (!busy.requests().empty()) busy.refuse_connections();
  };
  EXPECT_EQ(engine.claim(id).transfer, nullptr);
  EXPECT_EQ(count_status("Server busy: busy.test asks to wait 5 s"), 1);
  EXPECT_EQ(count_status("Not connected: busy.test"), 1);
  EXPECT_EQ(busy.requests().size(), 1u);
}

// A wait sleeps no longer than until the moment waited for: the transport is asked for what is
// left, not for a whole slice.
TEST_F(Engine, AWaitSleepsUntilTheMomentItWaitsForNotAWholeSlice) {
  struct Recording : WebTransport {
    std::unique_ptr<WebTransport> inner;
    int longest = 0;
    std::unique_ptr<WebTransfer> start(const WebRequest& r) override { return inner->start(r); }
    void wait(int ms, std::vector<WebTransfer*>* moved) override {
      longest = std::max(longest, ms);
      inner->wait(ms, moved);
    }
  };
  map.add(test::closed_rule());
  auto recording = std::make_unique<Recording>();
  recording->inner = make_curl_transport(map);
  Recording& waits = *recording;
  s.web = std::move(recording);
  real_clock();
  s.web_wait_slice_ms = 250;
  RequestEngine& engine = requests(s);
  EXPECT_TRUE(engine.wait_until(steady_clock::now() + milliseconds(30)));
  EXPECT_GT(waits.longest, 0);
  EXPECT_LE(waits.longest, 31);
}

// An engine that answers 429 with Retry-After: 120 is left for the next one at once: blocked in
// its health, the next engine's results in the table, the search over in seconds.
TEST_F(Engine, AnEngineAsking120SecondsIsLeftForTheNextAtOnce) {
  HttpServer mojeek, searx;
  mojeek.set_default(answer("429 Too Many Requests", "<p>too many</p>", "Retry-After: 120\r\n"));
  searx.set_page("/search?q=ancient+egypt&format=json",
                 answer("200 OK",
                        "{\"results\": [{\"url\": \"http://r1.test/a.htm\"},"
                        " {\"url\": \"http://r2.test/b.htm\"}]}",
                        "Content-Type: application/json\r\n"));
  searx.set_default(answer("200 OK", "{\"results\": []}", "Content-Type: application/json\r\n"));
  route("mojeek.test", mojeek);
  route("searx.test", searx);
  install();
  real_clock();
  test::MemoryStore store;
  s.settings = &store;
  s.Textbox_lengte = "120";
  write_web_engine_rows(s);
  // Mojeek's row and the user's own instance, each at a loopback server.
  store.write("web1", "urlh", "http://mojeek.test");
  store.write("web4", "urlh", "http://searx.test");
  for (int slot = 0; slot < 5; ++slot)
    store.write(web_section(slot), "acti", slot == 0 || slot == 3 ? "True" : "False");
  load_engines(s, true);
  ASSERT_EQ(s.engine_name[0], "Mojeek");
  ASSERT_EQ(s.engine_name[3], "SearXNG");
  tables_clear(s);
  s.textbox_search_text_display = "ancient egypt";
  s.textbox_search_text = "ancient egypt";
  const auto began = steady_clock::now();
  ASSERT_TRUE(search_command(s));
  EXPECT_LT(steady_clock::now() - began, seconds(20));
  const EngineHealth& first = s.engine_health[0];
  EXPECT_TRUE(first.searched);
  EXPECT_EQ(first.status, 429);
  EXPECT_EQ(first.health, "blocked");
  EXPECT_EQ(first.hits, 0);
  EXPECT_GE(mojeek.requests().size(), 1u);
  const EngineHealth& second = s.engine_health[3];
  EXPECT_TRUE(second.searched);
  EXPECT_EQ(second.health, "ok");
  EXPECT_EQ(second.hits, 2);
  EXPECT_EQ(test::texts(s.listbox_links),
            (std::vector<std::string>{"http://r1.test/a.htm", "http://r2.test/b.htm"}));
  EXPECT_EQ(count_status("Server busy"), 0);
  EXPECT_EQ(count_status("Waiting "), 0);
}

// ---- Break.

// Break while a site is held: the wait ends within a slice, nothing more starts after it.
TEST_F(Engine, BreakEndsTheHoldWithinASliceAndNothingStartsAfterIt) {
  HttpServer busy, good;
  busy.set_default(answer("429 Too Many Requests", "", "Retry-After: 300\r\n"));
  good.set_default(answer("200 OK", "x"));
  route("busy.test", busy);
  route("good.test", good);
  install();
  s.web_wait_slice_ms = 200;
  RequestEngine& engine = requests(s);
  const int id = engine.add("http://busy.test/row.htm", RequestFor::page);
  int pressed_at = -1;
  steady_clock::time_point pressed;
  on_yield = [&] {
    if (pressed_at < 0 && engine.held(id)) {
      step = steady_clock::duration::zero();  // a hold that never ends by itself
      if (yield.calls >= 5) {
        s.break_requested = true;
        pressed_at = yield.calls;
        pressed = steady_clock::now();
      }
    }
  };
  const Claimed c = engine.claim(id);
  ASSERT_TRUE(s.break_requested);
  EXPECT_EQ(c.transfer, nullptr);
  EXPECT_LE(yield.calls, pressed_at + 1);
  EXPECT_LT(steady_clock::now() - pressed, milliseconds(1000));
  EXPECT_EQ(targets(busy), (std::vector<std::string>{"/row.htm"}));

  // After the Break: neither a request waiting, nor one added, nor one claimed starts.
  const int added = engine.add("http://good.test/a", RequestFor::page);
  engine.drive();
  EXPECT_FALSE(engine.wait_once());
  const Claimed none = engine.claim(added);
  EXPECT_EQ(none.transfer, nullptr);
  EXPECT_FALSE(none.attempted);
  EXPECT_EQ(engine.running(), 0);
  std::this_thread::sleep_for(milliseconds(200));
  EXPECT_EQ(good.connections(), 0);
  EXPECT_EQ(busy.connections(), 1);
}

// ---- Heads that never end.

struct HostileCase {
  const char* name;
  Response response;
  bool answered;            // the head of the answer came in (only the trailers are hostile)
  std::string body;         // what was read of it
  const char* status_line;  // the status line it leaves, by its start; empty: none
};

class Hostile : public Engine {
 protected:
  // The case against a fase 2 page and a check, each followed by a request to a good server.
  void run(const HostileCase& c) {
    SCOPED_TRACE(c.name);
    HttpServer hostile;
    hostile.set_default(c.response);
    hostile_port = hostile.port();
    map = ConnectMap();
    s.web_requests.reset();
    display.statuses.clear();
    ASSERT_TRUE(map.add("hostile.test:127.0.0.1:" + std::to_string(hostile.port())));
    ASSERT_TRUE(map.add(good.rule("good.test")));
    if (short_limit_ms > 0)
      limits = &install_short_limits(short_limit_ms);
    else
      install();
    web_run_begins(s);  // each case a run of its own: no verdict of the check kept
    const auto began = steady_clock::now();

    RequestEngine& engine = requests(s);
    const int page = engine.add("http://hostile.test/page.htm", RequestFor::page);
    const Claimed c_page = engine.claim(page);
    EXPECT_TRUE(c_page.attempted);
    EXPECT_EQ(c_page.transfer != nullptr, c.answered);
    if (c_page.transfer) {
      EXPECT_EQ(c_page.transfer->status(), 200);
    }
    EXPECT_EQ(read_body(engine, page), c.body);
    engine.drop(page);
    EXPECT_EQ(engine.running(), 0);
    const int next = engine.add("http://good.test/page.htm", RequestFor::page);
    const Claimed fine = engine.claim(next);
    ASSERT_NE(fine.transfer, nullptr);
    EXPECT_EQ(read_body(engine, next), "still fine");
    engine.drop(next);

    check_link(s, "http://hostile.test/check.htm");
    // No answer is no connection; an answer whose trailers misbehave was read as it came.
    EXPECT_EQ(s.link_ok, c.answered);
    check_link(s, "http://good.test/check.htm");
    EXPECT_TRUE(s.link_ok);

    if (*c.status_line) {
      EXPECT_EQ(count_status(c.status_line), 2);
    }
    // Neither was tried again.
    EXPECT_EQ(targets(hostile), (std::vector<std::string>{"/page.htm", "/check.htm"}));
    EXPECT_LT(steady_clock::now() - began, seconds(5));
    if (limits) asked = limits->asked;
    limits = nullptr;
    s.web_requests.reset();
    s.web.reset();
  }

  HttpServer good;
  int hostile_port = 0;
  int short_limit_ms = 0;
  ShortLimits* limits = nullptr;
  std::vector<std::pair<std::string, int>> asked;  // by the last case's transfers
};

// Heads that grow without end end by their size, at once.
TEST_F(Hostile, HeadsThatGrowWithoutEndEndBySize) {
  good.set_default(answer("200 OK", "still fine"));
  real_clock();
  const std::string hints = "HTTP/1.1 103 Early Hints\r\nLink: </s.css>; rel=preload\r\n\r\n";
  const HostileCase cases[] = {
      {"interim answers without end", endless("", hints, 0), false, "",
       "Server sent too much: hostile.test"},
      {"header lines without end",
       endless("HTTP/1.1 200 OK\r\n", "X-More: " + std::string(500, 'm') + "\r\n", 0), false, "",
       "Server sent too much: hostile.test"},
      // The head and the body are in before the trailers pass the bound: the answer stands.
      {"trailers without end, a moment after the body",
       endless(kChunkedHello, "X-Trailer: " + std::string(1000, 't') + "\r\n", 1), true, "hello",
       ""},
  };
  for (const HostileCase& c : cases) run(c);
}

// The same trailers at full speed: the answer's head and body are in as before, only the
// trailers pass the bound sooner, within the same wait of the transport. What the request gives
// must not depend on that timing.
TEST_F(Hostile, TrailersWithoutEndAtFullSpeedLeaveTheAnswerStanding) {
  good.set_default(answer("200 OK", "still fine"));
  real_clock();
  run({"trailers without end at full speed",
       endless(kChunkedHello, "X-Trailer: " + std::string(1000, 't') + "\r\n", 0), true, "hello",
       ""});
}

// Heads that trickle end at the transfer's time limit (made short here: the engine asks for a
// minute for a check and two for a page).
TEST_F(Hostile, HeadsThatTrickleEndAtTheTimeLimit) {
  good.set_default(answer("200 OK", "still fine"));
  real_clock();
  short_limit_ms = 700;
  const HostileCase cases[] = {
      {"header lines trickled", endless("HTTP/1.1 200 OK\r\n", "X-Slow: 1\r\n", 100), false, "",
       "The answer took longer than"},
      {"trailers trickled", endless(kChunkedHello, "X-Trailer: 1\r\n", 100), true, "hello", ""},
  };
  for (const HostileCase& c : cases) {
    run(c);
    ASSERT_EQ(asked.size(), 4u);
    for (const auto& [url, limit] : asked) {
      const bool check = url.find("/check.htm") != std::string::npos;
      EXPECT_EQ(limit, check ? 60000 : 120000) << url;
    }
  }
}

// ---- robots.txt.

// Fase 2 over the rows of several sites, many in flight: each site's robots.txt is asked once,
// before its first page; what it disallows is never asked; a site first met on a followed page
// is asked too, before its page.
TEST_F(Engine, Fase2AsksEachSitesRobotsTxtOnceBeforeItsFirstPage) {
  const std::vector<std::string> hosts = {"a.test", "b.test", "c.test"};
  std::vector<std::unique_ptr<HttpServer>> servers;
  std::vector<std::string> rows;
  for (const std::string& host : hosts) {
    servers.push_back(std::make_unique<HttpServer>());
    HttpServer& server = *servers.back();
    Response robots = answer("200 OK", "User-agent: *\nDisallow: /private\n");
    robots.chunk_size = 8;  // read slowly: the pages wait for it
    robots.pause_ms = 5;
    server.set_page("/robots.txt", robots);
    server.set_default(answer("200 OK", "<p>no links</p>"));
    route(host, server);
    for (const char* p : {"/1.htm", "/2.htm", "/private/3.htm", "/4.htm"})
      rows.push_back("http://" + host + p);
  }
  // A page of a.test links d.test, a site no row named.
  servers[0]->set_page("/1.htm", answer("200 OK", "<a href=http://d.test/x.htm>d</a>"));
  HttpServer d;
  d.set_page("/robots.txt", answer("404 Not Found", ""));
  d.set_default(answer("200 OK", "<p>no links</p>"));
  route("d.test", d);
  install();
  s.web_robots = true;
  s.web_in_flight = 8;
  s.web_per_host = 3;
  web_run_begins(s);
  admit_results(rows);
  ASSERT_EQ(test::texts(s.listbox_links).size(), rows.size());
  s.Checkbox_follow = true;
  fase2(s);
  for (size_t i = 0; i < hosts.size(); ++i) {
    SCOPED_TRACE(hosts[i]);
    const std::vector<std::string> asked = targets(*servers[i]);
    ASSERT_FALSE(asked.empty());
    EXPECT_EQ(asked[0], "/robots.txt");
    EXPECT_EQ(count(asked, "/robots.txt"), 1);
    for (const char* p : {"/1.htm", "/2.htm", "/4.htm"}) EXPECT_EQ(count(asked, p), 1) << p;
    EXPECT_EQ(count(asked, "/private/3.htm"), 0);
    EXPECT_EQ(asked.size(), 4u);
  }
  EXPECT_EQ(targets(d), (std::vector<std::string>{"/robots.txt", "/x.htm"}));
  std::vector<std::string> skipped = test::texts(s.listbox_skipped);
  std::sort(skipped.begin(), skipped.end());
  EXPECT_EQ(skipped,
            (std::vector<std::string>{"http://a.test/private/3.htm", "http://b.test/private/3.htm",
                                      "http://c.test/private/3.htm"}));
}

}  // namespace
}  // namespace wd
