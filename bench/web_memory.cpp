// Memory of one large page: the peak resident size of wendrel-cli "open" of a 3 MB page from
// nginx on loopback, in the classic mode and with --web, and of a small page in each mode, so
// that what the page itself costs (the difference) is seen apart from what a mode costs to load.
// Prints the figures and the ratio of what the page costs with --web to what it costs without.
#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "support/nginx.h"
#include "support/temp_dir.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;
using wd::test::Nginx;
using wd::test::TempDir;

constexpr const char* kHost = "memory.test";
constexpr int kRounds = 3;  // the smallest peak of each counts

// A page of 3 MB: links and text, as a long page of links would be.
std::string big_page() {
  std::string page = "<html><body>\n";
  for (int i = 0; page.size() < 3u * 1024 * 1024; ++i)
    page += "<p><a href=\"x" + std::to_string(i % 50) + ".htm\">some words of link " +
            std::to_string(i) + "</a></p>\n";
  return page + "</body></html>\n";
}

// One run of wendrel-cli; gives its peak resident size in KiB, or -1.
long peak_kib(const std::string& cli, const std::string& route, const std::string& url, bool web,
              bool skipped) {
  TempDir home;
  fs::create_directories(home.path() + "/work");
  std::vector<std::string> args = {cli};
  if (web) args.push_back("--web");
  if (!skipped) args.push_back("--no-show-skipped");
  for (const char* a : {"--no-follow", "--no-export", "--no-auto-export", "--quiet", "open"})
    args.push_back(a);
  args.push_back(url);
  std::vector<std::string> env = {
      "XDG_CONFIG_HOME=" + home.path() + "/config", "HOME=" + home.path(),
      "WENDREL_CONNECT_TO=" + route + ",*:127.0.0.1:9", "PATH=/usr/bin:/bin"};
  std::vector<char*> argv, envp;
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  for (auto& e : env) envp.push_back(e.data());
  envp.push_back(nullptr);
  const std::string dir = home.path() + "/work";
  const std::string cwd = fs::current_path().string();
  fs::current_path(dir);
  posix_spawn_file_actions_t fa;
  posix_spawn_file_actions_init(&fa);
  posix_spawn_file_actions_addopen(&fa, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&fa, 2, "/dev/null", O_WRONLY, 0);
  pid_t pid = -1;
  int rc = posix_spawn(&pid, cli.c_str(), &fa, nullptr, argv.data(), envp.data());
  posix_spawn_file_actions_destroy(&fa);
  fs::current_path(cwd);
  if (rc != 0) return -1;
  int st = 0;
  rusage ru{};
  if (wait4(pid, &st, 0, &ru) != pid || !WIFEXITED(st) || WEXITSTATUS(st) != 0) return -1;
  return ru.ru_maxrss;
}

long best_of(const std::string& cli, const std::string& route, const std::string& url, bool web,
             bool skipped) {
  long best = -1;
  for (int i = 0; i < kRounds; ++i) {
    const long k = peak_kib(cli, route, url, web, skipped);
    if (k > 0 && (best < 0 || k < best)) best = k;
  }
  return best;
}

}  // namespace

int main(int, char** argv) {
  std::string build = std::getenv("WENDREL_BUILD_DIR") ? std::getenv("WENDREL_BUILD_DIR") : "";
  if (build.empty()) {
    std::error_code ec;
    fs::path self = fs::canonical("/proc/self/exe", ec);
    if (ec) self = fs::absolute(argv[0]);
    build = self.parent_path().parent_path().string();
  }
  const std::string cli = build + "/wendrel-cli";
  if (!Nginx::available()) {
    std::printf("web_memory: nginx is not installed; nothing measured\n");
    return 0;
  }
  Nginx web;
  if (!web.running()) {
    std::printf("web_memory: nginx did not start: %s\n", web.error().c_str());
    return 0;
  }
  const std::string page = big_page();
  web.write("big.htm", page);
  web.write("small.htm", "<a href=\"x.htm\">x</a>");
  const std::string route = web.route(kHost);
  const std::string big = std::string("http://") + kHost + "/big.htm";
  const std::string small = std::string("http://") + kHost + "/small.htm";

  // With "Show skipped" on, as by default, and off: the classic mode takes the links of the
  // first 5,000 tags only, today's web every link of the page read, and the page's 58,000 links
  // to 50 pages put a row for each repeated one into the skipped table.
  for (const bool skipped : {true, false}) {
    long peak[2][2];  // [web][big]
    for (int w = 0; w < 2; ++w) {
      peak[w][0] = best_of(cli, route, small, w == 1, skipped);
      peak[w][1] = best_of(cli, route, big, w == 1, skipped);
    }
    std::printf(
        "web_memory: a page of %zu bytes (read to the fetch's 10001 reads), Show skipped %s\n",
        page.size(), skipped ? "on" : "off");
    const char* names[] = {"classic mode", "--web"};
    for (int w = 0; w < 2; ++w)
      std::printf("%-15s peak RSS: small page %ld KiB, 3 MB page %ld KiB, the page costs %ld KiB\n",
                  names[w], peak[w][0], peak[w][1], peak[w][1] - peak[w][0]);
    const long cost_plain = peak[0][1] - peak[0][0];
    const long cost_web = peak[1][1] - peak[1][0];
    std::printf(
        "ratio web/classic of what the page costs: %.2f (aim: at most 1)\n",
        cost_plain > 0 ? static_cast<double>(cost_web) / static_cast<double>(cost_plain) : 0.0);
    std::printf(
        "ratio web/classic peak RSS of the 3 MB page: %.2f\n",
        peak[0][1] > 0 ? static_cast<double>(peak[1][1]) / static_cast<double>(peak[0][1]) : 0.0);
  }
  return 0;
}
