// Today's web with many requests in flight: fase 2 fetching several rows at once and the checks of
// a page started together must give the tables one request after the other gives, run after run,
// whatever the answers' timing; a page the check read is not fetched again; the limits hold.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "core/session.h"
#include "net/connect_map.h"
#include "net/posix_socket.h"
#include "net/request_engine.h"
#include "net/web_fetch.h"
#include "report/collector.h"
#include "run/open_commands.h"
#include "support/fakes.h"
#include "support/http_server.h"
#include "web/curl_transport.h"

namespace wd {
namespace {

using test::HttpServer;
using test::Response;

constexpr int kPages = 36;
constexpr const char* kHost = "site.test";

std::string page_name(int i) {
  // Every ninth page is a priority page: fase 2 takes those first.
  return std::string(i % 9 == 4 ? "/s/prio" : "/s/p") + std::to_string(i) + ".htm";
}

// What a page of the site is: its links (the same whatever the run), and whether it is missing
// or says it is missing in its title.
struct Site {
  std::vector<std::vector<int>> links;
  Site() {
    std::mt19937 rng(7);
    links.resize(kPages);
    for (int i = 0; i < kPages; ++i)
      for (int k = 0; k < 6; ++k) links[static_cast<size_t>(i)].push_back(rng() % kPages);
  }
  static bool missing(int i) { return i % 7 == 3; }   // a 404
  static bool says_so(int i) { return i % 11 == 5; }  // 200, "Not found" in the title
  std::string body(int i) const {
    std::string b = "<html><head><title>" + std::string(says_so(i) ? "Not found" : "Page") +
                    "</title></head><body>\n";
    for (int to : links[static_cast<size_t>(i)])
      b += "<a href=\"" + page_name(to).substr(3) + "\">" + std::to_string(to) + "</a>\n";
    // A link twice on one page, the second after others: a check refused once is made again.
    b += "<a href=\"" + page_name(links[static_cast<size_t>(i)][0]).substr(3) + "\">again</a>\n";
    return b + "</body></html>\n";
  }
  // The answers with their timing: chunks of 40 bytes, a pause between them drawn per run.
  void serve(HttpServer& server, unsigned timing_seed) const {
    Response no_rules;  // robots.txt: none, every page may be read
    no_rules.bytes = "HTTP/1.1 404 Not Found\r\nContent-Length: 0\r\nConnection: close\r\n\r\n";
    server.set_page("/robots.txt", no_rules);
    std::mt19937 rng(timing_seed);
    for (int i = 0; i < kPages; ++i) {
      const std::string b = missing(i) ? "gone" : body(i);
      Response r;
      r.bytes = "HTTP/1.1 " + std::string(missing(i) ? "404 Not Found" : "200 OK") +
                "\r\nContent-Length: " + std::to_string(b.size()) +
                "\r\nConnection: close\r\n\r\n" + b;
      r.chunk_size = 40;
      r.pause_ms = static_cast<int>(rng() % 6);
      server.set_page(page_name(i), r);
    }
  }
};

// The tables as a run left them, with the statuses of today's web: what the JSON shows.
struct Outcome {
  std::vector<std::string> links, skipped;  // "text" with " +" for a priority check
  int pages = 0, links_count = 0, skipped_count = 0;
  std::map<std::string, int> statuses;
  std::vector<std::string> requests;  // the targets the server was asked for
  int most_by_host = 0, most_in_all = 0, running_after = 0;
  std::vector<std::string> exported;  // what the export in the burst collected
  bool operator==(const Outcome& o) const {
    return links == o.links && skipped == o.skipped && pages == o.pages &&
           links_count == o.links_count && skipped_count == o.skipped_count &&
           statuses == o.statuses;
  }
};

struct RunSettings {
  bool web = true;
  bool check = false;
  int in_flight = kDefaultInFlight;
  int per_host = kDefaultPerHost;
  unsigned timing_seed = 1;
  size_t kept_limit = 64u * 1024u * 1024u;
  bool export_in_burst = false;  // an export with page information from a yield of the burst
};

struct Lines : ReportWriter {
  std::vector<std::string> lines;
  void line(const std::string& text) override { lines.push_back(text); }
};

// Transfers running now, in all and the most to one site.
int running(const Session& s) { return s.web_requests ? s.web_requests->running() : 0; }
int most_to_one_site(const Session& s) {
  return s.web_requests ? s.web_requests->most_running_to_one_site() : 0;
}

std::string target_of(const std::string& request) {
  const size_t sp = request.find(' ');
  if (sp == std::string::npos) return request;
  const size_t end = request.find_first_of(" \r\n", sp + 1);
  return request.substr(sp + 1, end - sp - 1);
}

std::vector<std::string> rows(const ListBox& box) {
  std::vector<std::string> out;
  for (const Entry& e : box.entries) out.push_back(e.text + (e.checked ? " +" : ""));
  return out;
}

// The rows of a classic skipped table (a row per sighting) as today's web keeps them: the first
// row of each address, in the order of first sightings.
std::vector<std::string> first_of_each(const std::vector<std::string>& rows) {
  std::vector<std::string> out;
  for (const std::string& row : rows)
    if (std::find(out.begin(), out.end(), row) == out.end()) out.push_back(row);
  return out;
}

// The target of a row of the site's table.
std::string row_target(const std::string& row) {
  std::string target = row.substr(std::string("Http://site.test").size());
  return target.substr(0, target.find(' '));
}

Outcome crawl(const Site& site, const RunSettings& set) {
  HttpServer server;
  site.serve(server, set.timing_seed);
  ConnectMap map;
  map.add(server.rule(kHost));
  map.add(test::closed_rule());

  Session s;
  Outcome out;
  Lines exported;
  bool export_done = false;
  s.yield = [&] {
    if (set.export_in_burst && !export_done && running(s) >= 3) {
      export_done = true;
      s.Checkbox_export_title = true;
      collect_export_data(s, std::string("http://") + kHost + page_name(1), exported);
    }
    out.most_in_all = std::max(out.most_in_all, running(s));
    out.most_by_host = std::max(out.most_by_host, most_to_one_site(s));
  };
  s.web_mode = set.web;
  s.web_in_flight = set.in_flight;
  s.web_per_host = set.per_host;
  s.web_kept_limit = set.kept_limit;
  s.Checkbox_follow = true;
  s.Checkbox_stayhost = true;
  s.Checkbox_check = set.check;
  s.web_soft404 = true;  // a page that says "Not found" in its title is refused too
  s.Checkbox_clear = true;
  s.textbox_maxhost = "30000";
  s.textbox_maxhost_prio = "30000";
  s.Textbox_lengte = "120";
  s.List1.entries = {{"prio", true}};
  s.List2.entries = {};
  s.Socket1 = make_posix_socket(s, map, SocketTimeouts{5000, 5000});
  s.Socket2 = make_posix_socket(s, map, SocketTimeouts{5000, 5000});
  if (set.web) s.web = make_curl_transport(map);

  open_web_address(s, std::string("http://") + kHost + page_name(0));

  out.exported = exported.lines;
  out.links = rows(s.listbox_links);
  out.skipped = rows(s.listbox_skipped);
  out.pages = s.pages_count;
  out.links_count = s.links_count;
  out.skipped_count = s.skipped_count;
  out.statuses.insert(s.web_status.begin(), s.web_status.end());
  for (const std::string& r : server.requests()) out.requests.push_back(target_of(r));
  out.running_after = running(s) + most_to_one_site(s);
  s.Socket1.reset();
  s.Socket2.reset();
  s.web.reset();
  return out;
}

int times_asked(const Outcome& o, const std::string& target) {
  return static_cast<int>(std::count(o.requests.begin(), o.requests.end(), target));
}

TEST(InFlight, FasetwoGivesTheSameTablesWhateverTheTimingAndWithOneInFlightTheClassicOnes) {
  const Site site;
  RunSettings one;
  one.in_flight = 1;
  one.per_host = 1;
  const Outcome single = crawl(site, one);
  ASSERT_GT(single.links.size(), 10u);

  // One in flight follows the rows in the classic mode's order: the same tables, but for the
  // skipped table of today's web, which has one row for each address seen there again.
  RunSettings classic = one;
  classic.web = false;
  const Outcome plain = crawl(site, classic);
  EXPECT_EQ(single.links, plain.links);
  ASSERT_GT(plain.skipped.size(), first_of_each(plain.skipped).size());  // some seen again
  EXPECT_EQ(single.skipped, first_of_each(plain.skipped));
  EXPECT_EQ(single.skipped_count, static_cast<int>(single.skipped.size()));
  EXPECT_EQ(single.pages, plain.pages);

  // Many in flight: another order than one at a time, but the same one each run, whatever the
  // answers' timing.
  RunSettings many;
  many.in_flight = 8;
  many.per_host = 4;
  const Outcome first = crawl(site, many);
  for (unsigned seed : {2u, 3u}) {
    many.timing_seed = seed;
    const Outcome again = crawl(site, many);
    EXPECT_TRUE(again == first) << "timing seed " << seed;
  }
  // Every page of the site that fase 2 reached was asked for once: the first one by Open only,
  // fase 2 reading it again from the page kept.
  for (const std::string& row : first.links) {
    const std::string target = row_target(row);
    EXPECT_EQ(times_asked(first, target), 1) << target;
  }
  EXPECT_LE(first.most_by_host, 4);
  EXPECT_LE(first.most_in_all, 8);
  EXPECT_GT(first.most_by_host, 1);  // the waits did overlap
  EXPECT_EQ(first.running_after, 0);

  // An export from a yield of the burst reads its page beside the transfers in flight.
  many.export_in_burst = true;
  const Outcome exported = crawl(site, many);
  EXPECT_EQ(exported.exported, std::vector<std::string>{"<li>#title#Page#</li>"});
  EXPECT_EQ(exported.links, first.links);
}

// Fase 2 with many rows in flight has an order of its own; here it keeps one window of rows, and
// the checks of each page are made one at a time (one request to the host) or sixteen together.
TEST(InFlight, ChecksOfAPageTogetherGiveTheTablesOfOneCheckAfterTheOther) {
  const Site site;
  RunSettings one;
  one.check = true;
  one.in_flight = 16;
  one.per_host = 1;
  const Outcome single = crawl(site, one);
  // Some links were refused by their check (a 404, an error word in the title).
  ASSERT_FALSE(single.skipped.empty());
  ASSERT_GT(single.links.size(), 10u);

  RunSettings many = one;
  many.per_host = 16;
  for (unsigned seed : {4u, 5u}) {
    many.timing_seed = seed;
    const Outcome together = crawl(site, many);
    EXPECT_EQ(together.links, single.links) << "timing seed " << seed;
    EXPECT_EQ(together.skipped, single.skipped) << "timing seed " << seed;
    EXPECT_EQ(together.statuses, single.statuses) << "timing seed " << seed;
    EXPECT_EQ(together.pages, single.pages);
    EXPECT_EQ(together.links_count, single.links_count);
    EXPECT_EQ(together.skipped_count, single.skipped_count);
    EXPECT_GT(together.most_by_host, 1);
  }
  // And one row and one check at a time, whatever the timing.
  RunSettings sequential = one;
  sequential.in_flight = 1;
  const Outcome first = crawl(site, sequential);
  sequential.timing_seed = 6;
  EXPECT_TRUE(crawl(site, sequential) == first);
  EXPECT_LE(first.most_in_all, 2);  // the one waited for may pass the limit
}

TEST(InFlight, APageTheCheckReadIsNotFetchedAgainUnlessNoneIsKept) {
  const Site site;
  RunSettings kept;
  kept.check = true;
  const Outcome once = crawl(site, kept);
  // The first page was fetched by Open, never checked; every other page fase 2 followed was
  // read by its check only (pages checked as missing are refused and never followed).
  int twice = 0;
  for (const std::string& row : once.links) {
    const std::string target = row_target(row);
    if (target != page_name(0)) twice += times_asked(once, target) > 1;
  }
  EXPECT_EQ(twice, 0);

  RunSettings none = kept;
  none.kept_limit = 0;
  const Outcome read_again = crawl(site, none);
  EXPECT_TRUE(read_again == once);
  EXPECT_GT(read_again.requests.size(), once.requests.size());
}

TEST(KeptPages, TheOldestAreDroppedToStayWithinTheBound) {
  Session s;
  s.web_kept_limit = 10;
  keep_checked_page(s, "http://a.test/1", "http://a.test/1", 200, "aaaa");
  keep_checked_page(s, "http://a.test/2", "http://a.test/2", 200, "bbbb");
  EXPECT_TRUE(web_page_kept(s, "Http://a.test/1"));  // the scanned mark does not count
  keep_checked_page(s, "http://a.test/3", "http://a.test/3", 200, "cccc");
  EXPECT_FALSE(web_page_kept(s, "http://a.test/1"));
  EXPECT_TRUE(web_page_kept(s, "http://a.test/2"));
  EXPECT_TRUE(web_page_kept(s, "http://a.test/3"));
  EXPECT_LE(s.web_kept_bytes, 10u);
  keep_checked_page(s, "http://a.test/4", "http://a.test/4", 200, std::string(11, 'x'));
  EXPECT_FALSE(web_page_kept(s, "http://a.test/4"));  // larger than the bound: not kept at all
  // A kept page is read as a fetch reads it, and only once.
  EXPECT_TRUE(ophalen_kept(s, "http://a.test/3"));
  EXPECT_EQ(s.current_url, "http://a.test/3");
  EXPECT_FALSE(ophalen_kept(s, "http://a.test/3"));
  EXPECT_EQ(s.web_kept_bytes, 4u);
  // A new run reads every page afresh.
  web_run_begins(s);
  EXPECT_FALSE(web_page_kept(s, "http://a.test/2"));
  EXPECT_EQ(s.web_kept_bytes, 0u);
}

TEST(InFlight, BreakEndsEveryTransferWithinASlice) {
  HttpServer server;
  Response start;
  std::string body = "<html><body>";
  for (int i = 0; i < 12; ++i) body += "<a href=\"h" + std::to_string(i) + ".htm\">x</a>";
  body += "</body></html>";
  start.bytes = "HTTP/1.1 200 OK\r\nContent-Length: " + std::to_string(body.size()) +
                "\r\nConnection: close\r\n\r\n" + body;
  server.set_page("/s/start.htm", start);
  Response no_rules;  // robots.txt: none, every page may be read
  no_rules.bytes = "HTTP/1.1 404 Not Found\r\nContent-Length: 0\r\nConnection: close\r\n\r\n";
  server.set_page("/robots.txt", no_rules);
  server.set_default(Response::hang());  // every page fase 2 asks for: no answer
  ConnectMap map;
  map.add(server.rule(kHost));
  map.add(test::closed_rule());
  Session s;
  s.web_mode = true;
  s.Checkbox_follow = true;
  s.textbox_maxhost = "30000";
  s.web = make_curl_transport(map);
  test::ScriptedYield yield;
  auto pressed = std::chrono::steady_clock::time_point::max();
  s.yield = [&] {
    yield.fn()();
    // Break once the server holds fase 2's requests (six to the host, besides the first page's
    // and robots.txt's).
    if (!s.break_requested && running(s) >= 6 && server.requests().size() >= 8) {
      s.break_requested = true;
      pressed = std::chrono::steady_clock::now();
    }
  };
  open_web_address(s, std::string("http://") + kHost + "/s/start.htm");
  const auto took = std::chrono::steady_clock::now() - pressed;
  ASSERT_TRUE(s.break_requested);
  EXPECT_LT(took, std::chrono::milliseconds(1000));
  EXPECT_EQ(running(s), 0);
  EXPECT_EQ(most_to_one_site(s), 0);
}

}  // namespace
}  // namespace wd
