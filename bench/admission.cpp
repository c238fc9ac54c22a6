// Admission cost per link at two table sizes, and one large page through the page link scanner.
// The duplicate and host tests work through indexes, so the cost per link should not grow with
// the selected table (a plain scan of every row grows about tenfold from 3,000 to 30,000).
#include "harvest/admission.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>

#include "core/session.h"
#include "harvest/page_scanner.h"

namespace {

using Clock = std::chrono::steady_clock;

void prepare(wd::Session& s) {
  s.current_url = "http://bench.example/index.htm";
  s.current_host = "bench.example";
  s.textbox_maxhost = "32767";  // no link of the one host is limited
  s.textbox_maxhost_prio = "32767";
  s.Textbox_lengte = "35";
  s.Checkbox_check = false;
}

// Seconds per link for n distinct links of one host into an empty table; the best of a few runs.
double per_link(int n, int runs) {
  double best = 1e9;
  for (int r = 0; r < runs; ++r) {
    wd::Session s;
    prepare(s);
    s.List1.entries = {{"priority", true}, {"gold", true}};
    s.List2.entries = {{"banner", true}, {"cgi-bin", true}};
    const auto t0 = Clock::now();
    for (int i = 0; i < n; ++i)
      wd::admit_link(s, "\"http://bench.example/p" + std::to_string(i) + ".htm\" target=x");
    const double secs = std::chrono::duration<double>(Clock::now() - t0).count();
    if (s.listbox_links.count() != n) {
      std::printf("unexpected: %d of %d links admitted\n", s.listbox_links.count(), n);
    }
    best = std::min(best, secs / n);
  }
  return best;
}

}  // namespace

int main() {
  const double small = per_link(3000, 5);
  const double large = per_link(30000, 3);
  std::printf("admit_link, one host, distinct links into an empty table (check links off):\n");
  std::printf("  3,000 links:  %.2f us per link\n", small * 1e6);
  std::printf("  30,000 links: %.2f us per link\n", large * 1e6);
  std::printf("  ratio 30,000 / 3,000: %.2f (aim: under 2)\n", large / small);

  // One page of 20,000 links to 2,000 hosts, as the tag extraction leaves it.
  wd::Session s;
  prepare(s);
  const int links = 20000;
  std::string page;
  for (int i = 0; i < links; ++i)
    page += "<a href=\"http://h" + std::to_string(i % 2000) + ".example/p" + std::to_string(i) +
            ".htm\">";
  s.sourceview = page;
  const auto t0 = Clock::now();
  wd::scan_page_links(s);
  const double secs = std::chrono::duration<double>(Clock::now() - t0).count();
  std::printf("scan_page_links + admit_link, one page of %d links (%zu KB):\n", links,
              page.size() / 1024);
  std::printf("  %.3f s, %.0f links/s; %d selected, %d skipped\n", secs, links / secs,
              s.listbox_links.count(), s.listbox_skipped.count());
  return 0;
}
