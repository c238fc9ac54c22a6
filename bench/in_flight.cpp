// Requests in flight: the 1,000-page site of the crawl benchmark (20 relative links a page) on
// nginx, behind a small proxy on loopback that adds a 20 ms round trip to each exchange and to
// each new connection, as a real network does. wendrel-cli --web open with its default limits,
// the same run one request at a time (--in-flight 1 --per-host 1), and wget -r, against the
// round-trip limit (pages x round trip / requests per host); the same with --check. Then on
// loopback without the proxy: --web against the classic mode. Prints the wall times and the
// ratios.
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "bench/bench_util.h"
#include "bench/delay_proxy.h"
#include "cli/cli_process.h"
#include "support/nginx.h"
#include "support/temp_dir.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;
using wd::bench::DelayProxy;
using wd::bench::json_number;
using wd::bench::kHost;
using wd::bench::kLinksPerPage;
using wd::bench::kPages;
using wd::bench::page_name;
using wd::bench::seconds_since;
using wd::bench::set_build_dir;
using wd::bench::write_site;
using wd::test::CliProcess;
using wd::test::Nginx;
using wd::test::TempDir;

constexpr int kRoundTripMs = 20;
constexpr int kDefaultPerHost = 6;
constexpr const char* kWget = "/usr/bin/wget";

// One wget recursive run over the site; gives its exit status.
int run_wget(int port, const std::string& dir) {
  const std::string url = "http://127.0.0.1:" + std::to_string(port) + "/site/" + page_name(0);
  std::vector<std::string> args = {kWget, "-r", "-l",  "inf", "-e",         "robots=off", "-q",
                                   "-P",  dir,  "-nd", "-np", "--no-proxy", url};
  std::vector<char*> argv;
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  posix_spawn_file_actions_t fa;
  posix_spawn_file_actions_init(&fa);
  posix_spawn_file_actions_addopen(&fa, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&fa, 2, "/dev/null", O_WRONLY, 0);
  pid_t pid = -1;
  const int rc = posix_spawn(&pid, kWget, &fa, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&fa);
  if (rc != 0) return -1;
  int st = 0;
  waitpid(pid, &st, 0);
  return WIFEXITED(st) ? WEXITSTATUS(st) : 128 + WTERMSIG(st);
}

struct Run {
  double seconds = 0;
  int exit = 0, pages = 0, links = 0, requests = 0, connections = 0;
};

// One crawl of the site by wendrel-cli "open", with the host routed to port.
Run crawl(const Nginx& web, int port, const DelayProxy* proxy, std::vector<std::string> options) {
  TempDir home;
  CliProcess cli(home, std::string(kHost) + ":127.0.0.1:" + std::to_string(port));
  for (const char* a : {"--follow", "--stay-in-host", "--maxhost", "30000", "--maxhost-prio",
                        "30000", "--compare-length", "120", "--no-export", "--no-auto-export",
                        "--quiet", "--json", "out.json", "open"})
    options.push_back(a);
  options.push_back(std::string("http://") + kHost + "/site/" + page_name(0));
  Run r;
  const int before = web.request_count();
  const int connections_before = proxy ? proxy->connections() : 0;
  const auto t0 = std::chrono::steady_clock::now();
  wd::test::CliResult res = cli.run(options, std::chrono::seconds(600));
  r.seconds = seconds_since(t0);
  r.exit = res.exit_code;
  r.requests = web.request_count() - before;
  r.connections = proxy ? proxy->connections() - connections_before : 0;
  const std::string json = wd::test::read_file(cli.work() + "/out.json");
  r.pages = json_number(json, "pages_count");
  r.links = json_number(json, "links_count");
  return r;
}

void print(const char* name, const Run& r) {
  std::printf(
      "%s: %.3f s (exit %d), %d requests to nginx over %d connections, pages_count %d, "
      "links_count %d\n",
      name, r.seconds, r.exit, r.requests, r.connections, r.pages, r.links);
}

}  // namespace

int main(int, char** argv) {
  set_build_dir(argv[0]);
  if (!Nginx::available()) {
    std::printf("in_flight: nginx is not installed; nothing measured\n");
    return 0;
  }
  Nginx web;
  if (!web.running()) {
    std::printf("in_flight: nginx did not start: %s\n", web.error().c_str());
    return 0;
  }
  write_site(web);
  std::printf("in_flight: %d pages, %d links each, nginx on 127.0.0.1:%d\n", kPages, kLinksPerPage,
              web.port());

  {
    DelayProxy proxy(web.port(), kRoundTripMs);
    std::printf("behind a proxy adding %d ms to each exchange and each new connection (port %d)\n",
                kRoundTripMs, proxy.port());
    const double limit = kPages * (kRoundTripMs / 1000.0) / kDefaultPerHost;
    const Run many = crawl(web, proxy.port(), &proxy, {"--web"});
    print("wendrel-cli --web open", many);
    const Run one =
        crawl(web, proxy.port(), &proxy, {"--web", "--in-flight", "1", "--per-host", "1"});
    print("wendrel-cli --web --in-flight 1 --per-host 1 open", one);
    const Run checked = crawl(web, proxy.port(), &proxy, {"--web", "--check"});
    print("wendrel-cli --web --check open", checked);
    std::printf("round-trip limit (pages x %d ms / %d per host): %.3f s\n", kRoundTripMs,
                kDefaultPerHost, limit);
    std::printf("ratio --web / round-trip limit: %.2f (aim: at most 1.3)\n", many.seconds / limit);
    std::printf("ratio --web --check / round-trip limit: %.2f\n", checked.seconds / limit);
    std::printf("ratio --web / one at a time: %.2f\n", many.seconds / one.seconds);
    if (access(kWget, X_OK) == 0) {
      TempDir dir;
      const int before = proxy.connections();
      const auto t0 = std::chrono::steady_clock::now();
      const int rc = run_wget(proxy.port(), dir.path());
      const double wget = seconds_since(t0);
      std::printf("wget -r -l inf: %.3f s (exit %d) over %d connections\n", wget, rc,
                  proxy.connections() - before);
      std::printf("ratio --web / wget: %.2f (aim: at most 0.5)\n", many.seconds / wget);
      std::printf("ratio --web --check / wget: %.2f\n", checked.seconds / wget);
    } else {
      std::printf("wget: not installed; no ratio\n");
    }
  }

  // Loopback without the proxy: the best of three each, alternating.
  double best_web = 1e9, best_plain = 1e9;
  Run last_web, last_plain;
  for (int round = 0; round < 3; ++round) {
    last_plain = crawl(web, web.port(), nullptr, {});
    best_plain = std::min(best_plain, last_plain.seconds);
    last_web = crawl(web, web.port(), nullptr, {"--web"});
    best_web = std::min(best_web, last_web.seconds);
  }
  std::printf(
      "loopback: wendrel-cli open best %.3f s (pages_count %d), --web best %.3f s "
      "(pages_count %d)\n",
      best_plain, last_plain.pages, best_web, last_web.pages);
  std::printf("ratio loopback --web / classic mode: %.2f (aim: at most 1.2)\n",
              best_plain > 0 ? best_web / best_plain : 0.0);
  return 0;
}
