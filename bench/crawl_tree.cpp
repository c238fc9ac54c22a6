// The cost of a crawled page as the selected table grows: wendrel-cli's "open" with Follow
// links and Stay in host on tree sites served by nginx on loopback, where every page is linked
// from exactly one other page (page i links to pages 4i+1 .. 4i+4), so every link is new and
// is admitted until the host limit. A small site of 1,000 pages ends with about 1,000 rows; a
// site of 40,000 pages stops at the host limit of 32,767 links of the host.
//
// A reader follows nginx's access log while a crawl runs and notes when each request line
// appears. From the order of the pages served it knows how many rows the selected table holds
// at each request (every link of a fetched page is one row, up to the host limit). The cost per
// page at about 1,000 rows is the time per page over the whole crawl of the small site (its
// table never holds more); the cost at about 32,000 rows is the time per page over the requests
// of the big site's crawl made while its table held at least 95 % of its final rows. Printed:
// both, and their ratio.
#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "bench/bench_util.h"
#include "cli/cli_process.h"
#include "support/nginx.h"
#include "support/temp_dir.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
using wd::bench::json_number;
using wd::bench::set_build_dir;
using wd::test::CliProcess;
using wd::test::Nginx;
using wd::test::TempDir;

constexpr int kBranch = 4;
constexpr int kHostLimit = 32767;
constexpr const char* kHost = "tree.test";

std::string page_name(const std::string& site, int i) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "/%s/t%05d.htm", site.c_str(), i);
  return buf;
}

void write_site(const Nginx& web, const std::string& site, int pages) {
  for (int i = 0; i < pages; ++i) {
    std::string body = "<html><head><title>Tree " + std::to_string(i) + "</title></head><body>\n";
    for (int k = 1; k <= kBranch; ++k) {
      const int to = kBranch * i + k;
      if (to >= pages) break;
      char name[16];
      std::snprintf(name, sizeof name, "t%05d.htm", to);
      body += "<p><a href=\"" + std::string(name) + "\">to " + std::to_string(to) + "</a></p>\n";
    }
    body += "</body></html>\n";
    web.write(site + page_name("", i).substr(1), body);
  }
}

// The moments at which the access log's lines appeared, and the lines.
struct Trace {
  std::vector<std::string> lines;
  std::vector<Clock::time_point> seen;
};

// Follows the access log from its present end until stop is set (and once more after).
void follow_log(const std::string& path, const std::atomic<bool>& stop, Trace& out) {
  int fd = open(path.c_str(), O_RDONLY);
  if (fd < 0) return;
  off_t at = lseek(fd, 0, SEEK_END);
  std::string partial;
  char buf[65536];
  for (bool last = false;;) {
    ssize_t n;
    bool got = false;
    while ((n = pread(fd, buf, sizeof buf, at)) > 0) {
      got = true;
      at += n;
      const auto now = Clock::now();
      for (ssize_t i = 0; i < n; ++i) {
        if (buf[i] != '\n') {
          partial += buf[i];
          continue;
        }
        out.lines.push_back(partial);
        out.seen.push_back(now);
        partial.clear();
      }
    }
    if (last) break;
    if (stop.load()) last = true;
    if (!got) std::this_thread::sleep_for(std::chrono::microseconds(200));
  }
  close(fd);
}

struct Crawl {
  int exit_code = -1;
  double wall = 0;         // the whole run of the program, seconds
  int requests = 0;        // pages of the site served
  int final_rows = 0;      // rows the table held at the end (from the log)
  int window = 0;          // requests made at `share` % of the final rows or more
  double us_per_page = 0;  // over that window
  std::string json;
};

// The time per page is taken over the requests made while the table held at least share %
// of its final rows (0: all requests after the first).
Crawl crawl(const Nginx& web, const std::string& site, int pages, int share) {
  Crawl c;
  TempDir home;
  CliProcess cli(home, web.route(kHost));
  std::atomic<bool> stop{false};
  Trace trace;
  std::thread reader(follow_log, web.access_log_path(), std::cref(stop), std::ref(trace));
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  const auto t0 = Clock::now();
  cli.start({"--follow", "--stay-in-host", "--maxhost", std::to_string(kHostLimit),
             "--maxhost-prio", std::to_string(kHostLimit), "--compare-length", "120", "--no-export",
             "--no-auto-export", "--quiet", "--json", "out.json", "open",
             std::string("http://") + kHost + page_name(site, 0)});
  wd::test::CliResult r = cli.wait(std::chrono::seconds(1800));
  c.wall = std::chrono::duration<double>(Clock::now() - t0).count();
  stop = true;
  reader.join();
  c.exit_code = r.exit_code;
  c.json = wd::test::read_file(cli.work() + "/out.json");

  // The rows after each request: the start page's links and those of every page fetched since,
  // up to the host limit.
  const std::string get = "\"GET /" + site + "/t";
  std::vector<int> rows_at;
  std::vector<Clock::time_point> at;
  std::vector<bool> fetched(static_cast<size_t>(pages), false);
  long long links = 0;
  for (size_t k = 0; k < trace.lines.size(); ++k) {
    const std::string& line = trace.lines[k];
    const size_t p = line.find(get);
    if (line.rfind("200 ", 0) != 0 || p == std::string::npos) continue;
    const int i = std::atoi(line.c_str() + p + get.size());
    if (i < 0 || i >= pages || fetched[static_cast<size_t>(i)]) continue;
    fetched[static_cast<size_t>(i)] = true;
    for (int j = 1; j <= kBranch; ++j) links += kBranch * i + j < pages;
    rows_at.push_back(static_cast<int>(std::min<long long>(links, kHostLimit)));
    at.push_back(trace.seen[k]);
  }
  c.requests = static_cast<int>(rows_at.size());
  if (c.requests < 2) return c;
  c.final_rows = rows_at.back();
  const int from =
      static_cast<int>(std::find_if(rows_at.begin(), rows_at.end(),
                                    [&](int rows) { return rows * 100 >= c.final_rows * share; }) -
                       rows_at.begin());
  c.window = c.requests - 1 - from;
  if (c.window > 0)
    c.us_per_page =
        std::chrono::duration<double, std::micro>(at.back() - at[static_cast<size_t>(from)])
            .count() /
        c.window;
  return c;
}

// The best of several crawls (the least time per page).
Crawl best_of(const Nginx& web, const std::string& site, int pages, int share, int rounds) {
  Crawl best;
  for (int k = 0; k < rounds; ++k) {
    Crawl c = crawl(web, site, pages, share);
    if (k == 0 || (c.us_per_page > 0 && c.us_per_page < best.us_per_page)) best = c;
  }
  return best;
}

void print(const char* what, int pages, int share, const Crawl& c) {
  std::printf(
      "%s: %d pages, exit %d, %.3f s, %d pages fetched, pages_count %d, links_count %d, "
      "skipped_count %d; %d rows at the end, %.1f us per page over the last %d pages fetched "
      "(at %d %% of the rows or more)\n",
      what, pages, c.exit_code, c.wall, c.requests, json_number(c.json, "pages_count"),
      json_number(c.json, "links_count"), json_number(c.json, "skipped_count"), c.final_rows,
      c.us_per_page, c.window, share);
}

}  // namespace

int main(int, char** argv) {
  set_build_dir(argv[0]);
  if (!Nginx::available()) {
    std::printf("crawl_tree: nginx is not installed; nothing measured\n");
    return 0;
  }
  Nginx web;
  if (!web.running()) {
    std::printf("crawl_tree: nginx did not start: %s\n", web.error().c_str());
    return 0;
  }
  const int small_pages = 1000, big_pages = 40000;
  write_site(web, "small", small_pages);
  write_site(web, "big", big_pages);
  std::printf(
      "crawl_tree: tree sites (%d links a page, each page linked once), nginx on "
      "127.0.0.1:%d, --stay-in-host --maxhost %d\n",
      kBranch, web.port(), kHostLimit);

  const Crawl small = best_of(web, "small", small_pages, 0, 5);
  print("small site", small_pages, 0, small);
  const Crawl big = best_of(web, "big", big_pages, 95, 2);
  print("big site", big_pages, 95, big);
  rusage ru{};
  getrusage(RUSAGE_CHILDREN, &ru);
  std::printf("largest resident size of a crawl: %.1f MB\n", ru.ru_maxrss / 1024.0);
  if (small.us_per_page > 0 && big.us_per_page > 0)
    std::printf(
        "ratio of the cost per page at %d rows to that at %d rows: %.2f (aim: 1.2 or less)\n",
        big.final_rows, small.final_rows, big.us_per_page / small.us_per_page);
  return 0;
}
