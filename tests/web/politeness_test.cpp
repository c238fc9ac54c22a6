// Today's web against loopback servers: robots.txt read once per site and run (with the
// transport's User-Agent), asked only before a request to its site and kept to there, its
// answers that allow everything or refuse the site, the option that turns it off; the gap
// between requests to one site (the delay option, Crawl-delay); Retry-After holding a site, then
// one more try. And the links of pages as a browser sees them, end to end through Open and
// fase 2.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <ctime>
#include <memory>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "harvest/admission.h"
#include "harvest/page_scanner.h"
#include "net/connect_map.h"
#include "net/fetch.h"
#include "net/request_engine.h"
#include "net/web_fetch.h"
#include "run/fase2.h"
#include "run/open_commands.h"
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
using test::texts;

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

class Politeness : public ::testing::Test {
 protected:
  Politeness() : display(s) {
    s.display = &display;
    s.yield = yield.fn();
    s.web_mode = true;
    s.Checkbox_follow = false;
    s.textbox_maxhost = "100";
    s.textbox_maxhost_prio = "100";
    s.Textbox_lengte = "200";
    s.Textbox_maxhits = "50";
    // The session's clock moves a step at each look: waits cost no real time, and one wait
    // sleeps a short slice.
    s.steady_now = [this] { return clock += step; };
    s.web_wait_slice_ms = 10;
  }
  void route(const std::string& host, const HttpServer& server) {
    ASSERT_TRUE(map.add(server.rule(host)));
  }
  void install() {
    map.add(test::closed_rule());
    s.web = make_curl_transport(map);
  }
  // Links of an engine's result page, as the result scanner hands them over: admitted without
  // a request.
  void admit_results(const std::vector<std::string>& links) {
    s.current_url = s.sourceview_origin = "http://engine.test/search?q=x";
    s.current_host = "engine.test";
    const ScanningPage page(s);
    for (const std::string& link : links) admit_link(s, link + "\"");
  }
  // A run's start, the page fetched and its links admitted.
  void scan(const std::string& url) {
    web_run_begins(s);
    ophalen(s, url);
    scan_page_links(s);
  }
  int count_status(const std::string& prefix) const {
    int n = 0;
    for (const std::string& line : display.statuses) n += line.starts_with(prefix);
    return n;
  }
  std::vector<std::string> selected() const { return texts(s.listbox_links); }
  std::vector<std::string> skipped() const { return texts(s.listbox_skipped); }
  // The reason of each skipped row, in words.
  std::vector<std::string> reasons() const {
    std::vector<std::string> out;
    for (size_t i = 0; i < static_cast<size_t>(s.listbox_skipped.count()); ++i)
      out.push_back(reason_text(std::as_const(s.listbox_skipped.entries)[i]));
    return out;
  }

  ConnectMap map;
  Session s;
  test::RecordingDisplay display;
  test::ScriptedYield yield;
  steady_clock::time_point clock{};
  steady_clock::duration step = milliseconds(100);
};

const std::string kPage =
    "<a href=a.htm>a</a><a href=/private/x.htm>x</a><a href=/private.htm>p</a>"
    "<a href=/open/b.htm>b</a><a href=http://other.test/c.htm>c</a>";

// robots.txt governs requests, not which links a page has: without Follow or a check the
// page's links are all listed and no site is asked anything; fase 2 asks each site once, before
// its first page, and a row it disallows moves to the skipped table.
TEST_F(Politeness, RobotsTxtIsAskedOncePerSiteAndRunOnlyBeforeARequest) {
  HttpServer site, other;
  site.set_page("/robots.txt", answer("200 OK",
                                      "User-agent: *\nDisallow: /\n\n"
                                      "User-agent: wendrel\nDisallow: /private\nAllow: /open/\n"));
  site.set_page("/", answer("200 OK", kPage));
  site.set_default(answer("200 OK", "<p>no links</p>"));
  other.set_page("/robots.txt", answer("200 OK", "User-agent: *\nDisallow: /c\n"));
  route("site.test", site);
  route("other.test", other);
  install();
  scan("http://site.test/");
  const std::vector<std::string> all = {"http://site.test/a.htm", "http://site.test/private/x.htm",
                                        "http://site.test/private.htm",
                                        "http://site.test/open/b.htm", "http://other.test/c.htm"};
  EXPECT_EQ(selected(), all);
  EXPECT_TRUE(skipped().empty());
  // The page itself is the user's; nothing else was asked for.
  EXPECT_EQ(targets(site), (std::vector<std::string>{"/"}));
  EXPECT_TRUE(targets(other).empty());

  // Fase 2 follows the rows: each site's robots.txt first, once.
  s.Checkbox_follow = true;
  fase2(s);
  // In the order fase 2 came to them.
  EXPECT_EQ(selected(),
            (std::vector<std::string>{"Http://site.test/open/b.htm", "Http://site.test/a.htm"}));
  EXPECT_EQ(skipped(), (std::vector<std::string>{"http://site.test/private.htm",
                                                 "http://site.test/private/x.htm",
                                                 "http://other.test/c.htm"}));
  EXPECT_EQ(count_status("Skipped (robots.txt): "), 3);
  EXPECT_EQ(reasons(), (std::vector<std::string>(3, "robots.txt")));
  const std::vector<std::string> asked = targets(site);
  EXPECT_EQ(count(asked, "/robots.txt"), 1);
  EXPECT_EQ(asked[1], "/robots.txt");  // before the first page fase 2 asked for
  EXPECT_EQ(count(asked, "/a.htm"), 1);
  EXPECT_EQ(count(asked, "/open/b.htm"), 1);
  EXPECT_EQ(count(asked, "/private/x.htm") + count(asked, "/private.htm"), 0);
  EXPECT_EQ(targets(other), (std::vector<std::string>{"/robots.txt"}));
  // With the transport's User-Agent.
  const std::string robots_request = site.requests()[1];
  EXPECT_NE(robots_request.find("\r\nUser-Agent: " + web_user_agent() + "\r\n"), std::string::npos)
      << robots_request;

  // A new run asks it again, once a request is about to be made.
  scan("http://site.test/");
  EXPECT_EQ(count(targets(site), "/robots.txt"), 1);
  s.Checkbox_follow = true;
  tables_clear(s);
  admit_results({"http://site.test/a.htm"});
  fase2(s);
  EXPECT_EQ(count(targets(site), "/robots.txt"), 2);
}

// A page that links 200 other sites makes no request to them without Follow or a check, and
// lists them all.
TEST_F(Politeness, ThePageOfManySitesListsThemAllAndAsksNone) {
  HttpServer site;
  std::string page;
  for (int i = 0; i < 200; ++i) page += "<a href=http://h" + std::to_string(i) + ".test/a.htm>";
  site.set_page("/", answer("200 OK", page));
  HttpServer elsewhere;  // every other host: counted, never asked
  for (int i = 0; i < 200; ++i) route("h" + std::to_string(i) + ".test", elsewhere);
  route("site.test", site);
  install();
  scan("http://site.test/");
  EXPECT_EQ(selected().size(), 200u);
  EXPECT_TRUE(skipped().empty());
  EXPECT_EQ(elsewhere.connections(), 0);
  EXPECT_EQ(targets(site), (std::vector<std::string>{"/"}));
}

// The robots.txt of many sites are read together, not one after the other: with every site
// silent, each is asked before any answers (Break ends the wait once all are asked, or after
// some thousands of slices when they are not). Once for the checks of a page's links to several
// sites, once for the rows of an engine's results that fase 2 follows.
TEST_F(Politeness, TheRobotsTxtOfManySitesAreAskedForTogether) {
  HttpServer page_site;
  page_site.set_page("/robots.txt", answer("404 Not Found", ""));
  page_site.set_page("/",
                     answer("200 OK",
                            "<a href=http://a.test/x.htm>a</a><a href=http://b.test/x.htm>b</a>"
                            "<a href=http://c.test/x.htm>c</a>"));
  std::vector<std::unique_ptr<HttpServer>> silent;
  for (const char* host : {"a.test", "b.test", "c.test", "d.test", "e.test"}) {
    silent.push_back(std::make_unique<HttpServer>());
    silent.back()->set_default(Response::hang());
    route(host, *silent.back());
  }
  route("site.test", page_site);
  install();
  const auto break_once_asked = [this, &silent](size_t from, size_t to) {
    int slices = 0;
    s.yield = [this, &silent, from, to, slices]() mutable {
      bool all = true;
      for (size_t i = from; i < to; ++i) all = all && !silent[i]->requests().empty();
      if (all || ++slices > 3000) s.break_requested = true;
    };
  };

  // Nothing is asked after the Break: a request sent then would reach its server soon after.
  const auto after_a_while = [] { std::this_thread::sleep_for(milliseconds(200)); };

  break_once_asked(0, 3);
  s.Checkbox_check = true;
  scan("http://site.test/");
  s.Checkbox_check = false;
  ASSERT_TRUE(s.break_requested);
  after_a_while();
  for (size_t i = 0; i < 3; ++i)
    EXPECT_EQ(targets(*silent[i]), (std::vector<std::string>{"/robots.txt"})) << i;
  EXPECT_TRUE(targets(*silent[3]).empty());  // no link of its

  // Result rows of two more sites, followed by fase 2.
  s.break_requested = false;
  break_once_asked(3, 5);
  web_run_begins(s);
  admit_results({"http://d.test/r.htm", "http://e.test/r.htm"});
  s.Checkbox_follow = true;
  fase2(s);
  ASSERT_TRUE(s.break_requested);
  after_a_while();
  for (size_t i = 3; i < 5; ++i)
    EXPECT_EQ(targets(*silent[i]), (std::vector<std::string>{"/robots.txt"})) << i;
}

TEST_F(Politeness, AResultPagesLinksAreJudgedWhenFase2ComesToFollowThem) {
  HttpServer site;
  site.set_page("/robots.txt", answer("200 OK", "User-agent: *\nDisallow: /private\n"));
  site.set_default(answer("200 OK", "<p>no links</p>"));
  route("site.test", site);
  install();
  web_run_begins(s);
  admit_results({"http://site.test/private/a.htm", "http://site.test/open.htm"});
  EXPECT_TRUE(targets(site).empty());
  ASSERT_EQ(selected().size(), 2u);
  s.Checkbox_follow = true;
  fase2(s);
  EXPECT_EQ(selected(), (std::vector<std::string>{"Http://site.test/open.htm"}));
  EXPECT_EQ(skipped(), (std::vector<std::string>{"http://site.test/private/a.htm"}));
  // Moved with where it was found; robots.txt is its reason.
  EXPECT_EQ(reasons(), (std::vector<std::string>{"robots.txt"}));
  EXPECT_EQ(found_on(s, std::as_const(s.listbox_skipped.entries)[0]),
            "http://engine.test/search?q=x");
  EXPECT_EQ(count(targets(site), "/private/a.htm"), 0);
  EXPECT_EQ(count(targets(site), "/robots.txt"), 1);
  EXPECT_EQ(count(targets(site), "/open.htm"), 1);
}

TEST_F(Politeness, ALinkAboutToBeCheckedIsAskedForFirst) {
  HttpServer site;
  site.set_page("/robots.txt", answer("200 OK", "User-agent: *\nDisallow: /private\n"));
  site.set_default(answer("200 OK", "<title>fine</title>"));
  route("site.test", site);
  install();
  web_run_begins(s);
  s.Checkbox_check = true;
  s.current_url = "http://engine.test/search?q=x";
  s.current_host = "engine.test";
  admit_link(s, "http://site.test/private/a.htm\"");
  admit_link(s, "http://site.test/open.htm\"");
  EXPECT_EQ(selected(), (std::vector<std::string>{"http://site.test/open.htm"}));
  EXPECT_EQ(skipped(), (std::vector<std::string>{"http://site.test/private/a.htm"}));
  EXPECT_EQ(reasons(), (std::vector<std::string>{"robots.txt"}));
  EXPECT_EQ(targets(site), (std::vector<std::string>{"/robots.txt", "/open.htm"}));

  // Checked on another host (Stay in host, Check links to other hosts): the same question first.
  s.Checkbox_stayhost = true;
  s.Checkbox_chkext = true;
  admit_link(s, "http://site.test/private/b.htm\"");
  EXPECT_EQ(reasons(), (std::vector<std::string>{"robots.txt", "robots.txt"}));
  EXPECT_EQ(count(targets(site), "/private/b.htm"), 0);
}

TEST_F(Politeness, WithRobotsOffNothingIsReadAndNothingRefused) {
  HttpServer site;
  site.set_page("/robots.txt", answer("200 OK", "User-agent: *\nDisallow: /\n"));
  site.set_page("/", answer("200 OK", "<a href=a.htm><a href=/private/x.htm>"));
  route("site.test", site);
  install();
  s.web_robots = false;
  scan("http://site.test/");
  EXPECT_EQ(selected(),
            (std::vector<std::string>{"http://site.test/a.htm", "http://site.test/private/x.htm"}));
  EXPECT_EQ(targets(site), (std::vector<std::string>{"/"}));
}

struct RobotsAnswer {
  const char* status;
  bool links_allowed;
  long requests;  // of robots.txt: a server error gets the attempts of every request
};

class RobotsAnswers : public Politeness, public ::testing::WithParamInterface<RobotsAnswer> {};

// The checks of the page's links ask robots.txt first: a client error allows everything, a
// server error refuses the site's requests for the run.
TEST_P(RobotsAnswers, ClientErrorsAllowAllServerErrorsRefuseTheSite) {
  HttpServer site;
  site.set_page("/robots.txt", answer(GetParam().status, "User-agent: *\nDisallow: /\n"));
  site.set_page("/", answer("200 OK", "<a href=a.htm><a href=b.htm>"));
  site.set_default(answer("200 OK", "<title>fine</title>"));
  route("site.test", site);
  install();
  s.Checkbox_check = true;
  scan("http://site.test/");
  const std::vector<std::string> links = {"http://site.test/a.htm", "http://site.test/b.htm"};
  EXPECT_EQ(selected(), GetParam().links_allowed ? links : std::vector<std::string>{});
  EXPECT_EQ(skipped(), GetParam().links_allowed ? std::vector<std::string>{} : links);
  EXPECT_EQ(count(targets(site), "/robots.txt"), GetParam().requests);
  EXPECT_EQ(count(targets(site), "/a.htm"), GetParam().links_allowed ? 1 : 0);
  EXPECT_EQ(count_status("Skipped for this run: site.test"), GetParam().links_allowed ? 0 : 1);
  EXPECT_EQ(reasons(), std::vector<std::string>(skipped().size(), "robots.txt"));
}

INSTANTIATE_TEST_SUITE_P(Statuses, RobotsAnswers,
                         ::testing::Values(RobotsAnswer{"404 Not Found", true, 1},
                                           RobotsAnswer{"403 Forbidden", true, 1},
                                           RobotsAnswer{"401 Unauthorized", true, 1},
                                           RobotsAnswer{"500 Internal Server Error", false, 3},
                                           RobotsAnswer{"503 Service Unavailable", false, 3}));

// A link to a site that cannot be reached is a link of the page all the same; only a request of
// it fails, as "no connection (robots.txt)" when robots.txt was what went unanswered.
TEST_F(Politeness, ASiteThatDoesNotAnswerForRobotsTxtFailsItsRequestsNotItsLinks) {
  HttpServer site;
  site.set_page("/", answer("200 OK", "<a href=a.htm><a href=https://other.test/b.htm>"));
  site.set_page("/robots.txt", answer("404 Not Found", ""));
  site.set_default(answer("200 OK", "<title>fine</title>"));
  route("site.test", site);
  install();  // other.test: the closed port
  scan("http://site.test/");
  EXPECT_EQ(selected(),
            (std::vector<std::string>{"http://site.test/a.htm", "https://other.test/b.htm"}));
  EXPECT_TRUE(skipped().empty());

  s.Checkbox_check = true;
  tables_clear(s);
  scan("http://site.test/");
  EXPECT_EQ(selected(), (std::vector<std::string>{"http://site.test/a.htm"}));
  EXPECT_EQ(skipped(), (std::vector<std::string>{"https://other.test/b.htm"}));
  EXPECT_EQ(reasons(), (std::vector<std::string>{"no connection (robots.txt)"}));
  EXPECT_EQ(count_status("Skipped for this run: other.test"), 1);
  ASSERT_EQ(s.broken_links.size(), 1u);
  EXPECT_EQ(s.broken_links[0].url, "https://other.test/b.htm");
}

TEST_F(Politeness, RetryAfterHoldsTheHostThenOneMoreTry) {
  HttpServer site;
  std::string page;
  for (int i = 0; i < 200; ++i) page += "<a href=" + std::to_string(i) + ".htm>";
  site.set_page("/busy", answer("503 Service Unavailable", page, "Retry-After: 120\r\n"));
  site.set_page("/slow", answer("429 Too Many Requests", "", "Retry-After: 100000\r\n"));
  route("site.test", site);
  install();
  step = seconds(3);

  auto began = clock;
  ophalen(s, "http://site.test/busy");
  // Held 120 s, tried once more; the second 503 is the answer (no third try, no pauses).
  EXPECT_EQ(targets(site), (std::vector<std::string>{"/busy", "/busy"}));
  EXPECT_EQ(count_status("Server busy: site.test asks to wait 120 s"), 1);
  EXPECT_EQ(count_status("Waiting 1"), 1);
  EXPECT_GE(clock - began, seconds(120));
  EXPECT_LT(clock - began, seconds(180));
  // The hold is no part of the fetch's own time: the page was read whole.
  EXPECT_EQ(s.sourceview, page);

  // A longer wait is held five minutes at most.
  began = clock;
  ophalen(s, "http://site.test/slow");
  EXPECT_EQ(count(targets(site), "/slow"), 2);
  EXPECT_EQ(count_status("Server busy: site.test asks to wait 300 s"), 1);
  EXPECT_GE(clock - began, seconds(300));
  EXPECT_LT(clock - began, seconds(360));
}

TEST_F(Politeness, InFlightTooASiteKeepsItsGapAndItsHold) {
  HttpServer site;
  site.set_page("/busy", answer("429 Too Many Requests", "", "Retry-After: 60\r\n"));
  site.set_default(answer("200 OK", "x"));
  route("site.test", site);
  install();
  step = seconds(1);
  s.Textbox_delay = "5000";
  s.web_robots = false;
  web_run_begins(s);
  RequestEngine& engine = requests(s);
  const int busy = engine.add("http://site.test/busy", RequestFor::page);
  const int a = engine.add("http://site.test/a", RequestFor::page);
  const auto began = clock;
  const Claimed answer_busy = engine.claim(busy);
  ASSERT_NE(answer_busy.transfer, nullptr);
  EXPECT_EQ(answer_busy.transfer->status(), 429);  // the one more try's answer
  EXPECT_EQ(count(targets(site), "/busy"), 2);
  EXPECT_GE(clock - began, seconds(60));
  EXPECT_EQ(count_status("Server busy: site.test asks to wait 60 s"), 1);
  // The other request of the site waited out the hold and then its gap from the one more try.
  const SiteRecord& record = *engine.site("http://site.test/");
  const auto tried_again = record.last_request;
  EXPECT_GE(tried_again - began, seconds(60));
  ASSERT_NE(engine.claim(a).transfer, nullptr);
  EXPECT_EQ(count(targets(site), "/a"), 1);
  EXPECT_GE(record.last_request - tried_again, seconds(5));
}

// Without a delay a site keeps no gap: the requests to one site start in one pass, up to the
// limit per site, not one a pass with a wait slice between.
TEST_F(Politeness, WithoutADelayTheRequestsOfASiteStartTogether) {
  HttpServer site;
  site.set_default(answer("200 OK", "x"));
  route("site.test", site);
  install();
  s.web_robots = false;
  web_run_begins(s);
  RequestEngine& engine = requests(s);
  for (const char* p : {"/a", "/b", "/c", "/d"})
    engine.add(std::string("http://site.test") + p, RequestFor::page);
  engine.drive();
  EXPECT_EQ(engine.running(), 4);
  EXPECT_EQ(count_status("Waiting "), 0);
}

TEST_F(Politeness, RetryAfterAsADateAndAHoldOfTheWholeSite) {
  HttpServer site;
  char date[64];
  const std::time_t later = std::time(nullptr) + 30;
  std::strftime(date, sizeof date, "%a, %d %b %Y %H:%M:%S GMT", std::gmtime(&later));
  site.set_page(
      "/busy", answer("503 Service Unavailable", "", std::string("Retry-After: ") + date + "\r\n"));
  route("site.test", site);
  install();
  step = milliseconds(500);
  const auto began = clock;
  ophalen(s, "http://site.test/busy");
  EXPECT_EQ(count(targets(site), "/busy"), 2);
  EXPECT_GE(clock - began, seconds(25));
  EXPECT_LT(clock - began, seconds(40));

  // A hold keeps every address of the site waiting, and no other site (another scheme or port
  // of the host is another site).
  RequestEngine& engine = requests(s);
  engine.hold("http://site.test/x", 10);
  EXPECT_GE(engine.free_at(*engine.site("HTTP://SITE.test/other")), clock + seconds(9));
  EXPECT_LE(engine.free_at(*engine.site("http://else.test/")), clock);
  EXPECT_LE(engine.free_at(*engine.site("https://site.test/")), clock);
  EXPECT_LE(engine.free_at(*engine.site("http://site.test:8080/")), clock);
}

TEST_F(Politeness, TheDelayAndCrawlDelayKeepAGapBetweenRequestsToOneHost) {
  HttpServer site, other;
  site.set_page("/robots.txt", answer("200 OK", "User-agent: *\nCrawl-delay: 3\n"));
  for (const char* p : {"/a", "/b", "/c"}) {
    site.set_page(p, answer("200 OK", "x"));
    other.set_page(p, answer("200 OK", "y"));
  }
  route("site.test", site);
  route("other.test", other);
  install();
  s.Textbox_delay = "2000";
  web_run_begins(s);

  auto began = clock;
  ophalen(s, "http://site.test/a");
  ophalen(s, "http://other.test/a");  // another host: no wait
  EXPECT_EQ(count_status("Waiting "), 0);
  ophalen(s, "http://site.test/b");
  EXPECT_EQ(count_status("Waiting "), 1);
  RequestEngine& engine = requests(s);
  SiteRecord& record = *engine.site("http://site.test/c");
  EXPECT_EQ(engine.free_at(record) - record.last_request, milliseconds(2000));
  EXPECT_GE(clock - began, milliseconds(2000));

  // The site's Crawl-delay, once its robots.txt is read (before a request robots.txt governs),
  // when it is the longer gap.
  const int page = engine.add("http://site.test/c", RequestFor::page);
  ASSERT_NE(engine.claim(page).transfer, nullptr);
  engine.drop(page);
  EXPECT_EQ(record.robots, RobotsState::rules);
  EXPECT_EQ(engine.gap(record), seconds(3));
  EXPECT_EQ(engine.gap(*engine.site("http://other.test/c")), milliseconds(2000));
  began = clock;
  ophalen(s, "http://site.test/c");
  EXPECT_GE(clock - began, seconds(3));

  // Without a delay, no gap.
  s.Textbox_delay = "0";
  web_run_begins(s);
  const int waits = count_status("Waiting ");
  ophalen(s, "http://other.test/b");
  ophalen(s, "http://other.test/c");
  EXPECT_EQ(count_status("Waiting "), waits);
  EXPECT_EQ(targets(other), (std::vector<std::string>{"/a", "/b", "/c"}));
}

TEST_F(Politeness, BreakEndsTheWaitForAHost) {
  HttpServer site;
  site.set_default(answer("200 OK", "x"));
  route("site.test", site);
  install();
  s.Textbox_delay = "100000000";
  ophalen(s, "http://site.test/a");
  s.steady_now = [this] { return clock; };  // a wait that never ends by itself
  yield.calls = 0;
  yield.at[20] = [this] { s.break_requested = true; };
  // No request, and the page buffer still holds the last page: fase 2 would not scan it again.
  EXPECT_FALSE(ophalen(s, "http://site.test/b"));
  EXPECT_EQ(targets(site), (std::vector<std::string>{"/a"}));
  EXPECT_LE(yield.calls, 21);
  EXPECT_EQ(display.statuses.back(), kPageLoaded);
}

// ---- The links of a page as a browser sees them, end to end.

TEST_F(Politeness, OpenAndFase2TakeThePagesLinksAsABrowserSeesThem) {
  HttpServer site;
  site.set_page("/robots.txt", answer("404 Not Found", ""));
  // Links the six-character window misses or cuts: capitals, a tab or a line break before the
  // attribute, no quotes, a stop word in the address, a character reference, a base.
  site.set_page("/", answer("200 OK",
                            "<html><head><title>Home page</title>"
                            "<script>document.write('<a href=\"/script.htm\">');</script>"
                            "<style>/* <a href=/style.htm> */</style></head><body>"
                            "<!-- <a href=/comment.htm> -->"
                            "<A\tHREF=homepage.htm>Home</A>\n<a\nhref='/pages/x'>not found</a>"
                            "<IMG SRC=\"logo.png\"><a href=\"q.htm?a=1&amp;b=2\">q</a>"
                            "</body></html>"));
  site.set_page("/homepage.htm", answer("200 OK", "<base href=\"/deep/\"><a href=inner.htm>"));
  site.set_page("/pages/x", answer("200 OK", "<frameset><frame src=\"/error/page.htm\">"));
  site.set_default(answer("200 OK", "<p>no links</p>"));
  route("site.test", site);
  install();
  s.Checkbox_follow = true;
  open_web_address(s, "http://site.test/");
  const std::vector<std::string> all = selected();
  std::vector<std::string> unmarked;
  for (const std::string& l : all) unmarked.push_back(web_status_key(l));
  std::sort(unmarked.begin(), unmarked.end());
  EXPECT_EQ(unmarked, (std::vector<std::string>{
                          "http://site.test/deep/inner.htm", "http://site.test/error/page.htm",
                          "http://site.test/homepage.htm", "http://site.test/logo.png",
                          "http://site.test/pages/x", "http://site.test/q.htm?a=1&b=2"}));
  // Every page was followed (the picture too: it is no .gif or .jpg).
  for (const std::string& l : all) EXPECT_TRUE(l[0] == 'H') << l;
  for (const char* never : {"/script.htm", "/style.htm", "/comment.htm"})
    EXPECT_EQ(count(targets(site), never), 0) << never;
}

}  // namespace
}  // namespace wd
