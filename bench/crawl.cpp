// A whole-site crawl: wendrel-cli's "open" with Follow links and Stay in host on a generated
// site of 1,000 pages in one folder, 20 relative links each, served by nginx on loopback, in the
// classic mode and with --web (HTTP/1.1, connections kept alive); against wget's recursive
// spider of the same site in the same run. Prints the wall times, the pages each fetched and the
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
#include "cli/cli_process.h"
#include "support/nginx.h"
#include "support/temp_dir.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;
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

constexpr int kRounds = 3;  // each tool this often, alternating; the best time counts
constexpr const char* kWget = "/usr/bin/wget";

// The distinct pages of the site that a stretch of the access log shows served with a body
// (a GET answered 200; wget's HEAD requests are not counted).
int distinct_pages(const std::string& log) {
  std::vector<bool> served(kPages, false);
  for (size_t at = 0; at < log.size();) {
    size_t end = log.find('\n', at);
    if (end == std::string::npos) end = log.size();
    const std::string line = log.substr(at, end - at);
    at = end + 1;
    const std::string get = "\"GET /site/p";
    const size_t p = line.find(get);
    if (line.rfind("200 ", 0) != 0 || p == std::string::npos) continue;
    const int i = std::atoi(line.c_str() + p + get.size());
    if (i >= 0 && i < kPages) served[static_cast<size_t>(i)] = true;
  }
  return static_cast<int>(std::count(served.begin(), served.end(), true));
}

// One wget spider run; gives its exit status.
int run_wget(int port, const std::string& dir) {
  const std::string url = "http://127.0.0.1:" + std::to_string(port) + "/site/" + page_name(0);
  std::vector<std::string> args = {kWget,        "--spider", "-r", "-l", "inf",        "-e",
                                   "robots=off", "-q",       "-P", dir,  "--no-proxy", url};
  std::vector<char*> argv;
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  posix_spawn_file_actions_t fa;
  posix_spawn_file_actions_init(&fa);
  posix_spawn_file_actions_addopen(&fa, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&fa, 2, "/dev/null", O_WRONLY, 0);
  pid_t pid = -1;
  int rc = posix_spawn(&pid, kWget, &fa, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&fa);
  if (rc != 0) return -1;
  int st = 0;
  waitpid(pid, &st, 0);
  return WIFEXITED(st) ? WEXITSTATUS(st) : 128 + WTERMSIG(st);
}

}  // namespace

int main(int, char** argv) {
  set_build_dir(argv[0]);
  if (!Nginx::available()) {
    std::printf("crawl: nginx is not installed; nothing measured\n");
    return 0;
  }
  const bool have_wget = access(kWget, X_OK) == 0;
  // The same site once more on a port whose log names the connection of each request, so that
  // the connections --web keeps alive can be counted.
  wd::test::NginxServers counted;
  counted.ports = 1;
  counted.blocks =
      "  log_format connections '$connection';\n"
      "  server {\n    listen 127.0.0.1:@PORT0@;\n    root @ROOT@;\n"
      "    access_log @DIR@/connections.log connections;\n  }\n";
  Nginx web(counted);
  if (!web.running()) {
    std::printf("crawl: nginx did not start: %s\n", web.error().c_str());
    return 0;
  }
  write_site(web);
  std::printf("crawl: %d pages, %d relative links each, nginx on 127.0.0.1:%d\n", kPages,
              kLinksPerPage, web.port());

  struct Mode {
    const char* name = "";
    std::vector<std::string> options;
    std::vector<double> times;
    int requests = 0, pages = 0, links = 0, exit = 0;
    std::string log;  // nginx's access log of its last run
  };
  Mode modes[2];
  modes[0].name = "wendrel-cli open";
  modes[1].name = "wendrel-cli --web open";
  modes[1].options = {"--web"};
  std::vector<double> wget_times;
  int wget_requests = 0, wget_exit = 0;
  std::string wget_log;
  for (int round = 0; round < kRounds; ++round) {
    for (Mode& m : modes) {
      TempDir home;
      CliProcess cli(home, web.route(kHost));
      const int before = web.request_count();
      const size_t log_before = web.access_log().size();
      std::vector<std::string> args = m.options;
      for (const char* a : {"--follow", "--stay-in-host", "--maxhost", "30000", "--maxhost-prio",
                            "30000", "--compare-length", "120", "--no-export", "--no-auto-export",
                            "--quiet", "--json", "out.json", "open"})
        args.push_back(a);
      args.push_back(std::string("http://") + kHost + "/site/" + page_name(0));
      const auto t0 = std::chrono::steady_clock::now();
      wd::test::CliResult r = cli.run(args, std::chrono::seconds(900));
      m.times.push_back(seconds_since(t0));
      m.exit = r.exit_code;
      m.requests = web.request_count() - before;
      m.log = web.access_log().substr(log_before);
      const std::string json = wd::test::read_file(cli.work() + "/out.json");
      m.pages = json_number(json, "pages_count");
      m.links = json_number(json, "links_count");
    }
    if (have_wget) {
      TempDir dir;
      const int before = web.request_count();
      const size_t log_before = web.access_log().size();
      const auto t0 = std::chrono::steady_clock::now();
      wget_exit = run_wget(web.port(), dir.path());
      wget_times.push_back(seconds_since(t0));
      wget_requests = web.request_count() - before;
      wget_log = web.access_log().substr(log_before);
    }
  }

  double best[2];
  for (int i = 0; i < 2; ++i) {
    const Mode& m = modes[i];
    best[i] = *std::min_element(m.times.begin(), m.times.end());
    std::printf(
        "%s: best %.3f s of %d (exit %d), %d requests to nginx, pages_count %d, links_count %d\n",
        m.name, best[i], kRounds, m.exit, m.requests, m.pages, m.links);
    // Every page of the site reached: the distinct site pages nginx served to Wendrel.
    std::printf("site pages %s fetched (last run): %d of %d\n", m.name, distinct_pages(m.log),
                kPages);
  }
  std::printf("ratio web/classic wall time: %.2f (aim: at most 1.5)\n",
              best[0] > 0 ? best[1] / best[0] : 0.0);
  {
    TempDir home;
    CliProcess cli(home, std::string(kHost) + ":127.0.0.1:" + std::to_string(web.port(0)));
    cli.run({"--web", "--follow", "--stay-in-host", "--maxhost", "30000", "--maxhost-prio", "30000",
             "--compare-length", "120", "--no-export", "--no-auto-export", "--quiet", "open",
             std::string("http://") + kHost + "/site/" + page_name(0)},
            std::chrono::seconds(900));
    const std::string log = wd::test::read_file(web.dir() + "/connections.log");
    std::vector<std::string> seen;
    int requests = 0;
    for (size_t at = 0; at < log.size();) {
      size_t end = log.find('\n', at);
      if (end == std::string::npos) end = log.size();
      const std::string c = log.substr(at, end - at);
      at = end + 1;
      ++requests;
      if (std::find(seen.begin(), seen.end(), c) == seen.end()) seen.push_back(c);
    }
    std::printf("wendrel-cli --web open: %d requests over %zu connections (kept alive)\n", requests,
                seen.size());
  }
  if (!have_wget) {
    std::printf("wget: not installed; no ratio\n");
    return 0;
  }
  const double wget_best = *std::min_element(wget_times.begin(), wget_times.end());
  std::printf(
      "wget --spider -r -l inf: best %.3f s of %d (exit %d), %d requests to nginx, "
      "site pages fetched (last run): %d of %d\n",
      wget_best, kRounds, wget_exit, wget_requests, distinct_pages(wget_log), kPages);
  std::printf("ratio wendrel/wget wall time: %.2f (below 1: Wendrel faster)\n",
              wget_best > 0 ? best[0] / wget_best : 0.0);
  std::printf("ratio wendrel --web/wget wall time: %.2f (below 1: Wendrel faster)\n",
              wget_best > 0 ? best[1] / wget_best : 0.0);
  return 0;
}
