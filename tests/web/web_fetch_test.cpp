// The fetch, the link check and the export collector with today's web switched on, over the
// libcurl transport to loopback servers: attempts and pauses, hosts that failed twice, Break,
// the page's address after redirects, the status kept per link. And the guard that with the
// switch off nothing of it is used.
#include "net/web_fetch.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "net/connect_map.h"
#include "net/fetch.h"
#include "net/html_links.h"
#include "net/link_checker.h"
#include "net/posix_socket.h"
#include "report/collector.h"
#include "support/fakes.h"
#include "support/filtered_port.h"
#include "support/http_server.h"
#include "web/curl_transport.h"

namespace wd {
namespace {

using std::chrono::steady_clock;
using test::answer;
using test::FilteredPort;
using test::HttpServer;
using test::Response;

long long ms_since(steady_clock::time_point t) {
  return std::chrono::duration_cast<std::chrono::milliseconds>(steady_clock::now() - t).count();
}

class WebFetch : public ::testing::Test {
 protected:
  WebFetch() : display(s) {
    s.display = &display;
    s.yield = yield.fn();
    s.web_mode = true;
    // The session's clock moves 100 ms at each look: pauses between attempts cost no real time,
    // and one wait sleeps a short slice. The sites here have no robots.txt to keep to.
    s.steady_now = [this] { return clock += std::chrono::milliseconds(100); };
    s.web_wait_slice_ms = 50;
    s.web_robots = false;
  }
  void route(const std::string& rule) { ASSERT_TRUE(map.add(rule)) << rule; }
  void install(WebSettings settings = {}) {
    map.add(test::closed_rule());
    s.web = make_curl_transport(map, settings);
  }
  int count_status(const std::string& prefix) const {
    int n = 0;
    for (const std::string& line : display.statuses) n += line.starts_with(prefix);
    return n;
  }

  ConnectMap map;
  Session s;
  test::RecordingDisplay display;
  test::ScriptedYield yield;
  steady_clock::time_point clock{};
};

TEST_F(WebFetch, ThePageIsTheOneReallyReadAfterItsRedirects) {
  HttpServer server;
  const std::string page = "<a href=\"x.htm\">x</a><base href=\"/b/\"><p>text</p>";
  server.set_page("/old/index.htm", answer("301 Moved", "gone", "Location: /new/index.htm\r\n"));
  server.set_page("/new/index.htm", answer("200 OK", page));
  route("site.test:127.0.0.1:" + std::to_string(server.port()));
  install();
  ophalen(s, "http://site.test/old/index.htm");
  EXPECT_EQ(s.current_url, "http://site.test/new/index.htm");
  EXPECT_EQ(s.current_host, "site.test");
  EXPECT_EQ(s.current_protocol, "http://");
  EXPECT_EQ(s.page_base, "/b/");
  // The page buffer holds the tags of the final page, as the classic fetch would capture them.
  Session plain;
  plain.tag_capture = true;
  EXPECT_EQ(s.sourceview, extract_tags(plain, page));
  EXPECT_EQ(s.web_status[web_status_key("http://site.test/old/index.htm")], 200);
  EXPECT_EQ(display.statuses.back(), "HTML page loaded, now you may continue with SEARCH");
  EXPECT_EQ(count_status("Reading (0Kb) http://site.test/old/index.htm"), 1);
}

TEST_F(WebFetch, ServerErrorsAreTriedThreeTimesWithGrowingPausesAndClientErrorsOnce) {
  HttpServer server;
  server.set_page("/busy", answer("503 Service Unavailable", "<a href=busy.htm>"));
  server.set_page("/gone", answer("404 Not Found", "<a href=gone.htm>"));
  route("site.test:127.0.0.1:" + std::to_string(server.port()));
  install();
  const auto began = steady_clock::now();
  ophalen(s, "http://site.test/busy");
  EXPECT_EQ(server.requests().size(), 3u);
  EXPECT_EQ(count_status("Server error 503 from site.test, trying again"), 2);
  EXPECT_EQ(s.sourceview, "<a href=busy.htm>");  // the last answer is the page
  // 1 s and 2 s of the session's clock, not of the wall's.
  EXPECT_GE(clock - steady_clock::time_point{}, std::chrono::seconds(3));
  EXPECT_LT(ms_since(began), 2500);
  ophalen(s, "http://site.test/gone");
  EXPECT_EQ(server.requests().size(), 4u);
  EXPECT_EQ(s.sourceview, "<a href=gone.htm>");
  EXPECT_EQ(s.web_status[web_status_key("http://site.test/gone")], 404);
}

TEST_F(WebFetch, BreakEndsThePauseBeforeTheNextAttempt) {
  HttpServer server;
  server.set_default(answer("503 Service Unavailable", "<a href=busy.htm>"));
  route("site.test:127.0.0.1:" + std::to_string(server.port()));
  install();
  s.steady_now = [] { return steady_clock::time_point{}; };  // a pause that never ends by itself
  for (int n = 1; n < 1000; ++n)
    yield.at[n] = [this] {
      if (display.statuses.back().starts_with("Server error 503")) s.break_requested = true;
    };
  ophalen(s, "http://site.test/busy");
  EXPECT_EQ(server.requests().size(), 1u);
  EXPECT_TRUE(s.break_requested);
  EXPECT_EQ(display.statuses.back(), kPageLoaded);
}

TEST_F(WebFetch, AHostWhoseConnectionFailedTwiceIsNotTriedAgainInTheRun) {
  FilteredPort filtered;
  route("slow.test:127.0.0.1:" + std::to_string(filtered.port()));
  WebSettings settings;
  settings.connect_ms = 300;
  install(settings);
  const auto began = steady_clock::now();
  for (const char* url : {"http://slow.test/a.htm", "http://slow.test/b.htm", "http://slow.test/c"})
    ophalen(s, url);
  // Two short timeouts for the first page (its third attempt is not made), none for the others.
  EXPECT_EQ(count_status("Connecting slow.test"), 2);
  EXPECT_EQ(count_status("Not tried again: slow.test did not answer twice in this run"), 3);
  EXPECT_LT(ms_since(began), 3000);
  EXPECT_EQ(s.pages_count, 3);
  // A new run tries it again.
  web_run_begins(s);
  ophalen(s, "http://slow.test/a.htm");
  EXPECT_EQ(count_status("Connecting slow.test"), 4);
}

TEST_F(WebFetch, BreakEndsTheWaitForAConnectionOrASilentServerWithinASlice) {
  FilteredPort filtered;
  HttpServer silent;
  silent.set_default(Response::hang());
  route("slow.test:127.0.0.1:" + std::to_string(filtered.port()));
  route("quiet.test:127.0.0.1:" + std::to_string(silent.port()));
  install();  // the timeouts of 15 s and 30 s: only Break ends these waits
  for (const char* url : {"http://slow.test/", "http://quiet.test/"}) {
    yield.calls = 0;
    yield.at[5] = [this] { s.break_requested = true; };
    s.break_requested = false;
    const auto began = steady_clock::now();
    ophalen(s, url);
    EXPECT_LT(ms_since(began), 1000) << url;
    EXPECT_LE(yield.calls, 6) << url;
    EXPECT_EQ(display.statuses.back(), "HTML page loaded, now you may continue with SEARCH");
  }
}

TEST_F(WebFetch, AFailedHandshakeIsAFailedConnectionThatSaysSo) {
  // A plain server where https is asked: the handshake fails, the line says so.
  HttpServer plain;
  plain.read_timeout_ms = 100;
  route("tls.test:443:127.0.0.1:" + std::to_string(plain.port()));
  install();
  ophalen(s, "https://tls.test/");
  EXPECT_GE(count_status("Not connected: tls.test ("), 1);
  EXPECT_EQ(s.sourceview, "");
}

struct CheckCase {
  const char* name;
  Response response;
  bool ok;
  int status;
};

// The answer decides: a 2xx page whose title says sorry is reachable unless soft 404s are
// judged (tests/web/soft_404_test.cpp).
TEST_F(WebFetch, TheLinkCheckJudgesTheLinkByItsStatus) {
  HttpServer server;
  const std::vector<CheckCase> cases = {
      {"/fine", answer("200 OK", "<title>Fine</title>"), true, 200},
      {"/moved", answer("302 Found", "", "Location: /fine\r\n"), true, 200},  // the final one
      {"/gone", answer("404 Not Found", "<title>Gone</title>"), false, 404},
      {"/down", answer("500 Internal Server Error", "<title>Oops</title>"), false, 500},
      {"/sorry", answer("200 OK", "<title>Sorry, not here</title>"), true, 200},
      {"/empty", answer("204 No Content", ""), true, 204},
  };
  for (const CheckCase& c : cases) server.set_page(c.name, c.response);
  route("site.test:127.0.0.1:" + std::to_string(server.port()));
  install();
  for (const CheckCase& c : cases) {
    const std::string url = std::string("http://site.test") + c.name;
    check_link(s, url);
    EXPECT_EQ(s.link_ok, c.ok) << c.name;
    EXPECT_EQ(s.web_status[web_status_key(url)], c.status) << c.name;
  }
  check_link(s, "http://nowhere.test/");
  EXPECT_FALSE(s.link_ok);
  EXPECT_EQ(s.web_status.count(web_status_key("http://nowhere.test/")), 0u);
}

struct Lines : ReportWriter {
  std::vector<std::string> lines;
  void line(const std::string& text) override { lines.push_back(text); }
};

TEST_F(WebFetch, TheExportCollectorReadsThePageAtItsFinalAddress) {
  HttpServer server;
  server.set_page("/Moved.htm", answer("301 Moved", "", "Location: /new/page.htm\r\n"));
  server.set_page("/new/page.htm", answer("200 OK", "<title>New</title><a href=\"b.htm\">b</a>"));
  route("site.test:127.0.0.1:" + std::to_string(server.port()));
  install();
  s.Checkbox_export_title = true;
  s.Checkbox_export_href = true;
  Lines out;
  // A scanned entry keeps its capital: the address is still fetched.
  collect_export_data(s, "Http://site.test/Moved.htm", out);
  EXPECT_EQ(s.current_url, "http://site.test/new/page.htm");
  EXPECT_EQ(
      out.lines,
      (std::vector<std::string>{
          "<li>#title#New#</li>", "<li>",
          "<a href=\"http://site.test/new/b.htm\" > http://site.test/new/b.htm</a>", "</li>"}));
}

// An export started from a yield of a fetch runs its own transfer beside the fetch's: both
// pages are read whole.
TEST_F(WebFetch, AnExportFromTheYieldOfAFetchReadsBesideIt) {
  HttpServer server;
  std::string page;
  for (int i = 0; i < 2000; ++i) page += "<a href=\"p" + std::to_string(i) + ".htm\">";
  Response slow = answer("200 OK", page);
  slow.chunk_size = 4096;
  slow.pause_ms = 2;
  server.set_page("/long.htm", slow);
  server.set_page("/info.htm", answer("200 OK", "<title>Info</title>"));
  route("site.test:127.0.0.1:" + std::to_string(server.port()));
  install();
  s.Checkbox_export_title = true;
  Lines out;
  yield.at[20] = [&] { collect_export_data(s, "http://site.test/info.htm", out); };
  ophalen(s, "http://site.test/long.htm");
  EXPECT_EQ(out.lines, std::vector<std::string>{"<li>#title#Info#</li>"});
  Session plain;
  plain.tag_capture = true;
  EXPECT_TRUE(s.sourceview == extract_tags(plain, page)) << s.sourceview.size();
}

// With the switch off the transport is never asked: the request is the one line on port 80.
TEST(WebSwitchOff, TheRequestLineIsStillTheOneLineOnPort80) {
  HttpServer server;
  server.set_default([] {
    Response r;
    r.bytes = "<a href=x.htm>";
    return r;
  }());
  ConnectMap map;
  ASSERT_TRUE(map.add("site.test:127.0.0.1:" + std::to_string(server.port())));
  // https or another port of the host would go elsewhere: to the closed port.
  ASSERT_TRUE(map.add(test::closed_rule()));
  Session s;
  s.Socket1 = make_posix_socket(s, map);
  s.web = make_curl_transport(map);
  ASSERT_FALSE(s.web_mode);
  ophalen(s, "http://site.test/dir/a.htm");
  ASSERT_EQ(server.requests().size(), 1u);
  EXPECT_EQ(server.requests()[0], "GET /dir/a.htm\r\n");
  EXPECT_EQ(s.sourceview, "<a href=x.htm>");
  EXPECT_EQ(s.current_url, "http://site.test/dir/a.htm");
  EXPECT_TRUE(s.web_status.empty());
}

// The base the collector and the fetch take is the tokenizer's: the first <base href>, its
// references decoded, whatever the chunks; one in the body counts too, as a browser reads it.
TEST(PageBase, IsTheFirstBaseHrefAcrossChunks) {
  struct Case {
    std::vector<std::string> chunks;
    const char* base;
  };
  const Case cases[] = {
      {{"<html><head><base href=\"http://cdn.test/b/\"></head>"}, "http://cdn.test/b/"},
      {{"<head><ba", "se  HREF='/x/?a=1&amp;b=2'>"}, "/x/?a=1&b=2"},
      {{"<head><base target=_top href=/t/ >"}, "/t/"},
      {{"<head><basefont href=/no/><base href=/yes/>"}, "/yes/"},
      {{"<head></head><body><base href=/late/>"}, "/late/"},
      {{"<head><base href=/one/><base href=/two/>"}, "/one/"},
      {{"no base at all"}, ""},
  };
  for (const Case& c : cases) {
    HtmlLinks tokenizer;
    for (const std::string& chunk : c.chunks) tokenizer.feed(chunk);
    tokenizer.finish();
    EXPECT_EQ(tokenizer.result().base, c.base) << c.chunks[0];
  }
}

// The export collector resolves the page's links against its base, read as the body arrives in
// small pieces.
TEST_F(WebFetch, TheExportCollectorResolvesAgainstThePagesBase) {
  HttpServer server;
  Response r = answer("200 OK", "<html><head><title>T</title><base" + std::string(300, ' ') +
                                    "href=\"/b/\"></head><a href=\"c.htm\">c</a>");
  r.chunk_size = 5;
  server.set_page("/dir/page.htm", r);
  route("site.test:127.0.0.1:" + std::to_string(server.port()));
  install();
  s.Checkbox_export_href = true;
  Lines out;
  collect_export_data(s, "http://site.test/dir/page.htm", out);
  EXPECT_EQ(s.page_base, "/b/");
  // Every href= is exported, the base's own too.
  EXPECT_EQ(
      out.lines,
      (std::vector<std::string>{
          "<li>", "<a href=\"http://site.test/b/\" > http://site.test/b/</a>", "</li>", "<li>",
          "<a href=\"http://site.test/b/c.htm\" > http://site.test/b/c.htm</a>", "</li>"}));
}

}  // namespace
}  // namespace wd
