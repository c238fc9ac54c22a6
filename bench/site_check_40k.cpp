// A whole site of 40,000 pages checked in today's web with no host limit: wendrel-cli's "open"
// with Check links, Check links to other hosts, Stay in host and Follow links, "Maximum links per
// host" 0, on nginx on loopback (plain HTTP). The site repeats its links as the crawl
// benchmarks' site does: page i links to i+1, i+2001, i+4001, ... (mod 40,000), 20 links a page,
// so every page is reached and most links lead to pages seen before. Prints the wall time and
// wendrel-cli's own peak resident size (wait4), and checks that the check was complete: every
// page asked of nginx exactly once (its access log), and one skipped row per address. Exit 1
// when a check fails.
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "bench/bench_util.h"
#include "cli/cli_process.h"
#include "support/nginx.h"
#include "support/temp_dir.h"

namespace {

namespace fs = std::filesystem;
using wd::bench::seconds_since;

constexpr int kPages = 40000;
constexpr int kLinksPerPage = 20;
constexpr int kStep = kPages / kLinksPerPage;  // 2,000: the links spread over the whole site
constexpr const char* kHost = "check.test";
constexpr auto kLimit = std::chrono::minutes(30);

std::string page_name(int i) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "p%05d.htm", i);
  return buf;
}

void write_site(const wd::test::Nginx& web) {
  for (int i = 0; i < kPages; ++i) {
    std::string body = "<html><head><title>Page " + std::to_string(i) + "</title></head><body>\n";
    for (int k = 0; k < kLinksPerPage; ++k) {
      const int to = (i + 1 + k * kStep) % kPages;
      body += "<p><a href=\"" + page_name(to) + "\">to " + std::to_string(to) + "</a></p>\n";
    }
    web.write("s/" + page_name(i), body + "</body></html>\n");
  }
}

struct Run {
  int exit_code = -1;  // -1: killed at the limit
  long peak_kb = 0;    // wendrel-cli's own, from wait4
  double seconds = 0;
};

Run run_cli(const wd::test::CliProcess& cli, const std::string& map,
            const std::vector<std::string>& args) {
  Run r;
  std::vector<std::string> argv = {wd::test::cli_binary()};
  argv.insert(argv.end(), args.begin(), args.end());
  const std::string home = fs::path(cli.work()).parent_path().string();
  std::vector<std::string> env = {"XDG_CONFIG_HOME=" + cli.config(), "HOME=" + home,
                                  "WENDREL_CONNECT_TO=" + map + ",*:127.0.0.1:9",
                                  "PATH=/usr/bin:/bin"};
  std::vector<char*> cargv, cenv;
  for (auto& a : argv) cargv.push_back(a.data());
  cargv.push_back(nullptr);
  for (auto& e : env) cenv.push_back(e.data());
  cenv.push_back(nullptr);
  const std::string work = cli.work(), err = home + "/stderr";
  const auto t0 = std::chrono::steady_clock::now();
  const pid_t pid = fork();
  if (pid == 0) {
    if (chdir(work.c_str()) != 0) _exit(126);
    const int n = open("/dev/null", O_RDWR);
    const int e = open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (n < 0 || e < 0) _exit(126);
    dup2(n, 0);
    dup2(n, 1);
    dup2(e, 2);
    execve(cargv[0], cargv.data(), cenv.data());
    _exit(127);
  }
  if (pid < 0) return r;
  for (;;) {
    int st = 0;
    rusage ru{};
    const pid_t got = wait4(pid, &st, WNOHANG, &ru);
    if (got == pid) {
      r.exit_code = WIFEXITED(st) ? WEXITSTATUS(st) : 128 + WTERMSIG(st);
      r.peak_kb = ru.ru_maxrss;
      break;
    }
    if (std::chrono::steady_clock::now() - t0 >= kLimit) {
      kill(pid, SIGKILL);
      wait4(pid, &st, 0, &ru);
      r.peak_kb = ru.ru_maxrss;
      break;
    }
    usleep(20000);
  }
  r.seconds = seconds_since(t0);
  return r;
}

// The rows of a table of the JSON: their addresses, in order.
std::vector<std::string> row_urls(const std::string& json, const std::string& key) {
  std::vector<std::string> out;
  const size_t from = json.find("\n  \"" + key + "\": [");
  if (from == std::string::npos) return out;
  const size_t to = json.find("\n  \"", from + 1);
  const std::string row = "\n    {\"url\": \"";
  for (size_t at = json.find(row, from); at != std::string::npos && at < to;
       at = json.find(row, at + 1)) {
    const size_t begin = at + row.size();
    out.push_back(json.substr(begin, json.find('"', begin) - begin));
  }
  return out;
}

}  // namespace

int main(int, char** argv) {
  wd::bench::set_build_dir(argv[0]);
  if (!wd::test::Nginx::available()) {
    std::printf("site_check_40k: nginx is not installed; nothing measured\n");
    return 0;
  }
  wd::test::Nginx web;
  if (!web.running()) {
    std::printf("site_check_40k: nginx did not start: %s\n", web.error().c_str());
    return 0;
  }
  write_site(web);
  std::printf("site_check_40k: %d pages, %d links each (%d in all), nginx on 127.0.0.1:%d\n",
              kPages, kLinksPerPage, kPages * kLinksPerPage, web.port());

  wd::test::TempDir home;
  wd::test::CliProcess cli(home);
  // No skip or priority texts: every page of the site is a page to check.
  wd::test::write_store(cli.store_file(), {}, {});
  const size_t log_before = web.access_log().size();
  const std::string start = std::string("http://") + kHost + "/s/" + page_name(0);
  const Run r =
      run_cli(cli, web.route(kHost),
              {"--web", "--check", "--stay-in-host", "--check-external", "--follow", "--maxhost",
               "0", "--maxhost-prio", "0", "--compare-length", "120", "--no-export",
               "--no-auto-export", "--quiet", "--json", "out.json", "open", start});
  const std::string log = web.access_log().substr(log_before);
  const std::string json = wd::test::read_file(cli.work() + "/out.json");

  // The requests per page, and any request that is none of the site's pages.
  std::vector<int> asked(kPages, 0);
  int others = 0, robots = 0;
  for (size_t at = 0; at < log.size();) {
    size_t end = log.find('\n', at);
    if (end == std::string::npos) end = log.size();
    const std::string line = log.substr(at, end - at);
    at = end + 1;
    const std::string page = " /s/p";
    const size_t p = line.find(page);
    if (p != std::string::npos && line.compare(p + page.size() + 5, 5, ".htm ") == 0) {
      const int i = std::atoi(line.c_str() + p + page.size());
      if (i >= 0 && i < kPages) {
        ++asked[static_cast<size_t>(i)];
        continue;
      }
    }
    if (line.find(" /robots.txt ") != std::string::npos)
      ++robots;
    else
      ++others;
  }
  int once = 0, never = 0, more = 0;
  std::string twice;  // the first pages asked more than once, with how often
  for (int i = 0; i < kPages; ++i) {
    const int n = asked[static_cast<size_t>(i)];
    once += n == 1;
    never += n == 0;
    more += n > 1;
    if (n > 1 && twice.size() < 200) twice += " " + page_name(i) + " x" + std::to_string(n);
  }
  const std::vector<std::string> selected = row_urls(json, "selected");
  const std::vector<std::string> skipped = row_urls(json, "skipped");
  const std::set<std::string> distinct(skipped.begin(), skipped.end());
  const int skipped_count = wd::bench::json_number(json, "skipped_count");
  const int pages_count = wd::bench::json_number(json, "pages_count");
  const bool complete = json.find("\n  \"complete\": true,\n") != std::string::npos;

  std::printf("wendrel-cli --web check of the whole site: %.2f s, peak RSS %.1f MB, exit %d\n",
              r.seconds, r.peak_kb / 1024.0, r.exit_code);
  std::printf("  %.0f pages/s; %.1f KB of peak RSS per page\n",
              r.seconds > 0 ? kPages / r.seconds : 0.0, static_cast<double>(r.peak_kb) / kPages);
  std::printf("  pages read %d, selected rows %zu, skipped rows %zu (distinct %zu, count %d)\n",
              pages_count, selected.size(), skipped.size(), distinct.size(), skipped_count);
  std::printf(
      "  nginx: pages asked once %d, never %d, more than once %d; robots.txt %d; other %d\n", once,
      never, more, robots, others);
  if (more) std::printf("  asked more than once:%s\n", twice.c_str());

  bool ok = true;
  auto check = [&](bool fact, const char* what) {
    std::printf("  check: %s: %s\n", what, fact ? "yes" : "NO");
    ok = ok && fact;
  };
  check(r.exit_code == 0, "wendrel-cli ended with 0");
  check(complete, "the JSON says complete");
  check(once == kPages && never == 0 && more == 0 && others == 0,
        "every page fetched exactly once, nothing else but robots.txt");
  check(!skipped.empty() && distinct.size() == skipped.size() &&
            skipped_count == static_cast<int>(skipped.size()),
        "the skipped rows are the distinct addresses (one row each)");
  if (!ok) std::fprintf(stderr, "%s", wd::test::read_file(home.file("stderr")).c_str());
  return ok ? 0 : 1;
}
