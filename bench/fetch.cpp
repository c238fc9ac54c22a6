// Figures of the page fetch: the speed of tag extraction against a plain memchr scan of the same
// bytes, and what the throttled event-loop yield costs a fetch of a 2.5 MB page from loopback.
#include "net/fetch.h"

#include <QCoreApplication>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "core/session.h"
#include "net/connect_map.h"
#include "net/posix_socket.h"
#include "platform/event_yield.h"
#include "support/http_server.h"

namespace {

using Clock = std::chrono::steady_clock;

double seconds_since(Clock::time_point t) {
  return std::chrono::duration<double>(Clock::now() - t).count();
}

// A page of the kind the fetch meets: list items with anchors, text, tables, now and then a
// stop word.
std::string make_page(size_t size) {
  std::string page = "<html><head><title>Results page</title></head><body><table>";
  for (int i = 0; page.size() < size; ++i) {
    page += "<tr><td><li><a href=\"http://www.host" + std::to_string(i % 97) + ".org/dir/file" +
            std::to_string(i) + ".htm\">Result number " + std::to_string(i) +
            "</a> some words of text about it, not many</td></tr>\n";
    if (i % 10 == 0) page += "<img src=\"pic.gif\" name=\"p\"><p>Next page</p>\n";
  }
  page.resize(size);
  return page;
}

double extract_pass(const std::string& page) {
  wd::Session s;
  size_t captured = 0;
  auto start = Clock::now();
  for (size_t at = 0; at < page.size(); at += 256) {
    captured += wd::extract_tags(s, page.substr(at, 256)).size();
    // Keep the table from filling up, so that every chunk is scanned whole.
    if (s.tag_count > wd::kTagTableLast - 100) {
      for (int i = 0; i <= s.tag_count; ++i) s.tag_table[static_cast<size_t>(i)].clear();
      s.tag_count = 0;
    }
  }
  double t = seconds_since(start);
  if (captured == 0) std::printf("(nothing captured)\n");
  return t;
}

double memchr_pass(const std::string& page) {
  size_t found = 0;
  auto start = Clock::now();
  for (size_t at = 0; at < page.size(); at += 256) {
    std::string chunk = page.substr(at, 256);
    const char* p = chunk.data();
    const char* end = p + chunk.size();
    while ((p = static_cast<const char*>(std::memchr(p, '>', static_cast<size_t>(end - p))))) {
      ++found;
      ++p;
    }
  }
  double t = seconds_since(start);
  if (found == 0) std::printf("(no tags)\n");
  return t;
}

double fetch_once(wd::Session& s, const std::string& url) {
  auto start = Clock::now();
  wd::ophalen(s, url);
  return seconds_since(start);
}

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  const size_t kPageSize = 2500u * 1024u;
  const std::string page = make_page(kPageSize);
  const double mb = static_cast<double>(page.size()) / (1024.0 * 1024.0);

  // ---- Tag extraction against memchr
  const int kPasses = 10;
  std::vector<double> ex, mc;
  for (int i = 0; i < kPasses; ++i) {
    ex.push_back(extract_pass(page));
    mc.push_back(memchr_pass(page));
  }
  double ex_best = *std::min_element(ex.begin(), ex.end());
  double mc_best = *std::min_element(mc.begin(), mc.end());
  std::printf("extract_tags, 2.5 MB in 256-byte chunks: %.1f MB/s\n", mb / ex_best);
  std::printf("memchr scan of the same chunks:          %.1f MB/s\n", mb / mc_best);
  std::printf("extract_tags / memchr speed ratio: %.3f (aim >= 0.25)\n", mc_best / ex_best);

  // ---- The yield's cost over a fetch of a 2.5 MB page from loopback
  wd::test::HttpServer server;
  server.set_default({page});
  wd::ConnectMap map;
  map.add(server.rule("bench.host"));
  map.add(wd::test::closed_rule());
  wd::Session s;
  s.Socket1 = wd::make_posix_socket(s, map);
  const std::string url = "http://bench.host/page.htm";
  const int kFetches = 7;
  std::vector<double> plain, throttled;
  auto real_yield = wd::make_throttled_yield();
  for (int i = 0; i < kFetches; ++i) {
    s.yield = [] {};
    plain.push_back(fetch_once(s, url));
    s.yield = real_yield;
    throttled.push_back(fetch_once(s, url));
  }
  std::sort(plain.begin(), plain.end());
  std::sort(throttled.begin(), throttled.end());
  double p_med = plain[kFetches / 2];
  double t_med = throttled[kFetches / 2];
  std::printf("fetch of a 2.5 MB page, no-op yield:    %.1f ms (median of %d)\n", p_med * 1000,
              kFetches);
  std::printf("fetch of a 2.5 MB page, throttled yield: %.1f ms (median of %d)\n", t_med * 1000,
              kFetches);
  std::printf("throttled / no-op fetch time ratio: %.3f (aim < 1.2)\n", t_med / p_med);
  std::printf("page buffer after the fetch: %zu bytes, %d tags\n", s.sourceview.size(),
              static_cast<int>(s.tag_count));
  return 0;
}
