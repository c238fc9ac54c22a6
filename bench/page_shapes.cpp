// What the shape of a page costs its link reader: one element of 300,000 attributes against the
// same attributes one per element (the same bytes but for the tags around them); 100,000 and
// 300,000 nested elements and as many end tags of an element never opened; and Break while that
// page is read, through the tokenizer and through the page fetch of a kept body. Prints the
// times, the ratio of the one element to the many (at most 2: a page costs its bytes, not its
// shape) and the time from Break to the end of the reading (within one second).
#include <chrono>
#include <cstdio>
#include <string>

#include "bench/bench_util.h"
#include "core/session.h"
#include "net/html_links.h"
#include "net/web_fetch.h"

namespace {

using Clock = std::chrono::steady_clock;
using wd::bench::seconds_since;

constexpr size_t kChunk = 256;  // as the read loop hands the body on

std::string attribute(size_t i) { return "a" + std::to_string(i) + "=1"; }

std::string one_element(size_t n) {
  std::string page = "<html><body><p";
  for (size_t i = 0; i < n; ++i) (page += ' ') += attribute(i);
  return page + "><a href=\"after.htm\">a</a></body></html>";
}

std::string one_per_element(size_t n) {
  std::string page = "<html><body>";
  for (size_t i = 0; i < n; ++i) ((page += "<p ") += attribute(i)) += '>';
  return page + "<a href=\"after.htm\">a</a></body></html>";
}

std::string nested(size_t n) {
  std::string page = "<html><body>";
  for (size_t i = 0; i < n; ++i) page += "<div>";
  for (size_t i = 0; i < n; ++i) page += "</span>";
  return page + "<a href=\"after.htm\">a</a></body></html>";
}

struct Read {
  double seconds = 0;
  size_t links = 0;
};

Read read(const std::string& page) {
  const auto t0 = Clock::now();
  wd::HtmlLinks t;
  for (size_t at = 0; at < page.size(); at += kChunk) t.feed(page.substr(at, kChunk));
  t.finish();
  return {seconds_since(t0), t.result().size()};
}

// Break asked after `after` of feeding the whole page at once: the time from then to the end.
double break_in_tokenizer(const std::string& page, double after) {
  const auto t0 = Clock::now();
  Clock::time_point asked{};
  wd::HtmlLinks t;
  t.feed(page, [&] {
    if (asked == Clock::time_point{} && seconds_since(t0) >= after) asked = Clock::now();
    return asked != Clock::time_point{};
  });
  t.finish();
  if (asked == Clock::time_point{}) return -1;  // read through before the Break
  return seconds_since(asked);
}

// The same through the page fetch: a kept body read in today's web, Break set from a yield.
double break_in_fetch(const std::string& page, double after) {
  wd::Session s;
  s.web_mode = true;
  const auto t0 = Clock::now();
  Clock::time_point asked{};
  s.yield = [&] {
    if (asked == Clock::time_point{} && seconds_since(t0) >= after) {
      asked = Clock::now();
      s.break_requested = true;
    }
  };
  const std::string url = "http://shapes.test/";
  wd::keep_checked_page(s, url, url, 200, page);
  wd::ophalen_kept(s, url);
  if (asked == Clock::time_point{}) return -1;
  return seconds_since(asked);
}

}  // namespace

int main() {
  constexpr size_t kAttributes = 300000;
  const Read one = read(one_element(kAttributes));
  const Read many = read(one_per_element(kAttributes));
  std::printf("%zu attributes on one element: %.3f s (%zu links)\n", kAttributes, one.seconds,
              one.links);
  std::printf("%zu attributes one per element: %.3f s (%zu links)\n", kAttributes, many.seconds,
              many.links);
  std::printf("ratio one element / one per element: %.2f (target <= 2)\n",
              one.seconds / many.seconds);

  double per_element[2] = {0, 0};
  int k = 0;
  for (size_t n : {size_t{100000}, size_t{300000}}) {
    const std::string page = nested(n);
    const Read r = read(page);
    per_element[k++] = r.seconds / static_cast<double>(n);
    std::printf("%zu nested elements, %zu unmatched end tags (%.1f MB): %.3f s (%zu links)\n", n, n,
                static_cast<double>(page.size()) / 1e6, r.seconds, r.links);
  }
  std::printf("ratio of the time an element, 300,000 to 100,000: %.2f (linear: 1)\n",
              per_element[1] / per_element[0]);

  const std::string page = nested(300000);
  const double tokenizer = break_in_tokenizer(page, 0.005);
  const double fetch = break_in_fetch(page, 0.2);
  std::printf("Break to the end, the tokenizer fed the whole page: %.4f s (target < 1)\n",
              tokenizer);
  std::printf("Break to the end, the page fetch: %.4f s (target < 1)\n", fetch);
  return 0;
}
