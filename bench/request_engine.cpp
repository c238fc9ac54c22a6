// The request engine of today's web, side by side in one run:
//  1. the CPU time of one page's link check per link checked, for a page of 2,000 and one of
//     16,000 distinct links to small pages of the same site on nginx (loopback, no proxy): the
//     cost of a link must not grow with the links of the page;
//  2. the check of a 200-page site whose pages link each other, a few pages that are not there
//     (404) and a few hosts whose port is closed, behind a proxy adding a 20 ms round trip,
//     against the round-trip limit (requests x round trip / requests per host);
//  3. the same site with links to 100 refused hosts, checked with --check-external, against the
//     site without them and one pause of a refused attempt;
//  4. the poll calls of wendrel-cli while it waits out a hold (429 with Retry-After: 6), counted
//     by strace, against the same page answered at once.
// Prints each figure and its aim; exits non-zero only when a run fails outright.
#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "bench/bench_util.h"
#include "bench/delay_proxy.h"
#include "cli/cli_process.h"
#include "support/http_server.h"
#include "support/nginx.h"
#include "support/temp_dir.h"

namespace {

namespace fs = std::filesystem;
using wd::bench::DelayProxy;
using wd::bench::json_number;
using wd::bench::seconds_since;
using wd::bench::set_build_dir;
using wd::test::Nginx;
using wd::test::TempDir;

constexpr int kRoundTripMs = 20;
constexpr int kPerHost = 6;          // wendrel-cli's default requests in flight to one host
constexpr double kPauseSeconds = 1;  // the pause after a refused attempt
constexpr int kHoldSeconds = 6;
constexpr double kLongRun = 10;  // seconds; a site check that long is run once
constexpr const char* kStrace = "/usr/bin/strace";

bool failed = false;  // a run that failed outright

struct Run {
  int exit = -1;  // -1: killed after the timeout
  double seconds = 0;
  double cpu = 0;  // user + system of the child
  std::string json;
  std::string err;
};

// One run of wendrel-cli (after the prefix, e.g. strace and its options) in a home of its own, as
// CliProcess runs it (settings store and working folder in the home, the connect map ending in a
// closed port), waited for with wait4 so that its CPU time is known.
Run run_cli(const std::vector<std::string>& args, const std::string& connect_to,
            const std::vector<std::string>& prefix = {}, int timeout_s = 120) {
  TempDir home;
  const std::string work = home.path() + "/work";
  fs::create_directories(work);
  std::vector<std::string> argv = prefix;
  argv.push_back(wd::test::cli_binary());
  for (const char* a : {"--no-export", "--no-auto-export", "--quiet", "--json", "out.json"})
    argv.push_back(a);
  argv.insert(argv.end(), args.begin(), args.end());
  std::vector<std::string> env = {
      "XDG_CONFIG_HOME=" + home.path() + "/config", "HOME=" + home.path(),
      "WENDREL_CONNECT_TO=" + connect_to + ",*:127.0.0.1:9", "PATH=/usr/bin:/bin"};
  std::vector<char*> cargv, cenv;
  for (auto& a : argv) cargv.push_back(a.data());
  cargv.push_back(nullptr);
  for (auto& e : env) cenv.push_back(e.data());
  cenv.push_back(nullptr);
  const std::string err = home.path() + "/stderr";
  Run r;
  const auto t0 = std::chrono::steady_clock::now();
  const pid_t pid = fork();
  if (pid == 0) {
    if (chdir(work.c_str()) != 0) _exit(126);
    const int o = open("/dev/null", O_RDWR);
    const int e = open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (o < 0 || e < 0) _exit(126);
    dup2(o, 0);
    dup2(o, 1);
    dup2(e, 2);
    execve(cargv[0], cargv.data(), cenv.data());
    _exit(127);
  }
  if (pid < 0) return r;
  const auto until = t0 + std::chrono::seconds(timeout_s);
  int st = 0;
  rusage ru{};
  for (;;) {
    if (wait4(pid, &st, WNOHANG, &ru) == pid) {
      r.exit = WIFEXITED(st) ? WEXITSTATUS(st) : 128 + WTERMSIG(st);
      break;
    }
    if (std::chrono::steady_clock::now() >= until) {
      kill(pid, SIGKILL);
      wait4(pid, &st, 0, &ru);
      break;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  r.seconds = seconds_since(t0);
  r.cpu = static_cast<double>(ru.ru_utime.tv_sec + ru.ru_stime.tv_sec) +
          static_cast<double>(ru.ru_utime.tv_usec + ru.ru_stime.tv_usec) / 1e6;
  r.json = wd::test::read_file(work + "/out.json");
  r.err = wd::test::read_file(err);
  return r;
}

// A run that ended with an error or without its JSON fails the benchmark.
bool ok(const char* what, const Run& r) {
  if (r.exit == 0 && json_number(r.json, "links_count") >= 0) return true;
  std::printf("FAILED: %s: exit %d, %zu bytes of JSON, stderr: %.300s\n", what, r.exit,
              r.json.size(), r.err.c_str());
  failed = true;
  return false;
}

int broken_count(const std::string& json) {
  const size_t at = json.find("\"broken\": [");
  const size_t end = at == std::string::npos ? at : json.find(']', at);
  if (end == std::string::npos) return -1;
  int n = 0;
  for (size_t p = json.find("{\"url\"", at); p != std::string::npos && p < end;
       p = json.find("{\"url\"", p + 1))
    ++n;
  return n;
}

// ---- 1. CPU per link of one page's link check

constexpr const char* kLinksHost = "links.test";
constexpr int kFewLinks = 2000;
constexpr int kManyLinks = 16000;

std::string target_name(int i) {
  char buf[24];
  std::snprintf(buf, sizeof buf, "l/t%05d.htm", i);
  return buf;
}

void write_link_pages(const Nginx& web) {
  for (int i = 0; i < kManyLinks; ++i)
    web.write(target_name(i), "<html><body>page " + std::to_string(i) + "</body></html>\n");
  for (const int n : {0, kFewLinks, kManyLinks}) {
    std::string body = "<html><head><title>Links</title></head><body>\n";
    for (int i = 0; i < n; ++i)
      body += "<p><a href=\"/" + target_name(i) + "\">page " + std::to_string(i) + "</a></p>\n";
    web.write("l/links" + std::to_string(n) + ".htm", body + "</body></html>\n");
  }
}

// The least CPU time of rounds checks of the page of n links.
Run check_page(const Nginx& web, int n, int rounds) {
  Run best;
  for (int k = 0; k < rounds; ++k) {
    // Both host limits at their highest (the box holds 16 bits): every link of the page counts
    // for the one host and is admitted.
    Run r = run_cli({"--web", "--check", "--no-follow", "--no-robots", "--maxhost", "32767",
                     "--maxhost-prio", "32767", "--compare-length", "120", "open",
                     std::string("http://") + kLinksHost + "/l/links" + std::to_string(n) + ".htm"},
                    web.route(kLinksHost));
    if (!ok("link check of one page", r)) return r;
    if (k == 0 || r.cpu < best.cpu) best = r;
  }
  return best;
}

void cpu_per_link(const Nginx& web) {
  std::printf("\n1. CPU per link of one page's link check (nginx on loopback, no proxy)\n");
  write_link_pages(web);
  const Run none = check_page(web, 0, 3);
  const Run few = check_page(web, kFewLinks, 3);
  const int before = web.request_count();
  const Run many = check_page(web, kManyLinks, 2);
  const int many_requests = (web.request_count() - before) / 2;
  if (failed) return;
  struct Row {
    int n;
    const Run* r;
  };
  double per[2] = {0, 0}, net[2] = {0, 0};
  int i = 0;
  for (const Row row : {Row{kFewLinks, &few}, Row{kManyLinks, &many}}) {
    const int links = json_number(row.r->json, "links_count");
    const int broken = broken_count(row.r->json);
    const int checked = std::max(links, 1);
    per[i] = row.r->cpu / checked;
    net[i] = (row.r->cpu - none.cpu) / checked;
    std::printf(
        "page of %5d links: links_count %d, broken %d, wall %.3f s, CPU %.3f s: %.1f us a link "
        "(%.1f us less the page without links)\n",
        row.n, links, broken, row.r->seconds, row.r->cpu, per[i] * 1e6, net[i] * 1e6);
    if (links < row.n) std::printf("  (not every link was admitted: links_count < %d)\n", row.n);
    ++i;
  }
  std::printf("page without links: CPU %.3f s (start-up, the page, the end)\n", none.cpu);
  std::printf("requests to nginx in a check of the %d-link page: %d\n", kManyLinks, many_requests);
  std::printf("CPU per link %d/%d = %.2f (target <= 1.5)\n", kManyLinks, kFewLinks,
              per[0] > 0 ? per[1] / per[0] : 0.0);
  std::printf("  less the page without links: %.2f\n", net[0] > 0 ? net[1] / net[0] : 0.0);
}

// ---- 2. and 3. The 200-page site behind the proxy

constexpr const char* kSiteHost = "site.test";
constexpr int kSitePages = 200;
constexpr int kLinksPerPage = 8;

std::string site_page(const std::string& folder, int i) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "/s%03d.htm", i);
  return folder + buf;
}

// Page i links 8 pages of the site (i+1, i+7, i+19, ...), every tenth page one that is not there,
// and the first refused pages one page each of a refused host (refusedNN.test: every other host
// goes to the closed port); with 100 of them over 200 pages each host is linked twice.
void write_site(const Nginx& web, const std::string& folder, int refused_pages, int refused_hosts) {
  static const int steps[kLinksPerPage] = {1, 7, 19, 37, 61, 89, 113, 151};
  for (int i = 0; i < kSitePages; ++i) {
    std::string body = "<html><head><title>Site " + std::to_string(i) + "</title></head><body>\n";
    for (const int step : steps) {
      const int to = (i + step) % kSitePages;
      body += "<p><a href=\"" + site_page("", to).substr(1) + "\">to " + std::to_string(to) +
              "</a></p>\n";
    }
    if (i % 10 == 0)
      body += "<p><a href=\"missing" + std::to_string(i) + ".htm\">not there</a></p>\n";
    if (i < refused_pages) {
      char host[32];
      std::snprintf(host, sizeof host, "refused%02d.test", i % refused_hosts);
      body += "<p><a href=\"http://" + std::string(host) + "/p" + std::to_string(i) +
              ".htm\">refused</a></p>\n";
    }
    web.write(folder + site_page("", i), body + "</body></html>\n");
  }
}

struct SiteRun {
  Run run;
  int requests = 0, connections = 0, links = 0, skipped = 0, broken = 0, pages = 0;
};

SiteRun check_site(const Nginx& web, const DelayProxy& proxy, const std::string& folder,
                   bool external, bool check = true) {
  std::vector<std::string> args = {"--web", "--stay-in-host"};
  if (check) args.push_back("--check");
  if (external) args.push_back("--check-external");
  for (const char* a :
       {"--follow", "--maxhost", "30000", "--maxhost-prio", "30000", "--compare-length", "120"})
    args.push_back(a);
  args.push_back("open");
  args.push_back(std::string("http://") + kSiteHost + site_page("/" + folder, 0));
  SiteRun s;
  const int before = web.request_count();
  const int connections_before = proxy.connections();
  s.run = run_cli(args, std::string(kSiteHost) + ":127.0.0.1:" + std::to_string(proxy.port()));
  s.requests = web.request_count() - before;
  s.connections = proxy.connections() - connections_before;
  if (!ok("site check", s.run)) return s;
  s.links = json_number(s.run.json, "links_count");
  s.skipped = json_number(s.run.json, "skipped_count");
  s.pages = json_number(s.run.json, "pages_count");
  s.broken = broken_count(s.run.json);
  return s;
}

SiteRun best_site(const Nginx& web, const DelayProxy& proxy, const std::string& folder,
                  bool external, int rounds) {
  SiteRun best;
  for (int k = 0; k < rounds && !failed; ++k) {
    SiteRun s = check_site(web, proxy, folder, external);
    if (k == 0 || s.run.seconds < best.run.seconds) best = s;
    if (best.run.seconds > kLongRun) break;  // one round of a long run says enough
  }
  return best;
}

void print_site(const char* name, const SiteRun& s) {
  std::printf(
      "%s: %.3f s (CPU %.3f s), %d requests to nginx over %d connections, pages_count %d, "
      "links_count %d, skipped_count %d, broken %d\n",
      name, s.run.seconds, s.run.cpu, s.requests, s.connections, s.pages, s.links, s.skipped,
      s.broken);
}

void site_checks(const Nginx& web) {
  write_site(web, "a", 5, 5);
  write_site(web, "b", kSitePages, 100);
  write_site(web, "c", 0, 1);
  DelayProxy proxy(web.port(), kRoundTripMs);

  std::printf(
      "\n2. The check of a %d-page site (%d links a page, 20 pages not there, links to 5 refused "
      "hosts) behind a proxy adding %d ms to each exchange and each new connection\n",
      kSitePages, kLinksPerPage, kRoundTripMs);
  const SiteRun site = best_site(web, proxy, "a", false, 2);
  if (failed) return;
  print_site("wendrel-cli --web --check --stay-in-host open", site);
  const double limit = site.requests * (kRoundTripMs / 1000.0) / kPerHost;
  std::printf("round-trip limit (%d requests x %d ms / %d per host): %.3f s\n", site.requests,
              kRoundTripMs, kPerHost, limit);
  std::printf("ratio site check / round-trip limit = %.2f (target <= 1.3)\n",
              limit > 0 ? site.run.seconds / limit : 0.0);
  // The same crawl without the check: what following the pages costs by itself.
  const SiteRun crawl = check_site(web, proxy, "a", false, false);
  if (failed) return;
  const double crawl_limit = crawl.requests * (kRoundTripMs / 1000.0) / kPerHost;
  print_site("the same without --check (a crawl)", crawl);
  std::printf("ratio crawl without --check / its round-trip limit (%d requests) = %.2f\n",
              crawl.requests, crawl_limit > 0 ? crawl.run.seconds / crawl_limit : 0.0);
  std::printf(
      "the 1,000-page crawl behind the same proxy: bench_in_flight prints it (\"ratio --web "
      "--check / round-trip limit\")\n");

  std::printf(
      "\n3. The same site checked with --check-external, with links to 100 refused hosts (each "
      "linked from two pages) and without them\n");
  const SiteRun without = best_site(web, proxy, "c", true, 2);
  const SiteRun with = best_site(web, proxy, "b", true, 2);
  if (failed) return;
  print_site("without the refused hosts", without);
  print_site("with 100 refused hosts   ", with);
  std::printf("ratio = with / (without + %.0f s pause) = %.2f (target <= 1.3)\n", kPauseSeconds,
              with.run.seconds / (without.run.seconds + kPauseSeconds));
}

// ---- 4. Polls while waiting out a hold

constexpr const char* kHoldHost = "hold.test";

// The poll and ppoll calls in strace -c's summary, and all the calls it counted.
int strace_calls(const std::string& summary, bool polls_only) {
  std::istringstream in(summary);
  std::string line;
  int calls = 0;
  while (std::getline(in, line)) {
    std::istringstream words(line);
    std::vector<std::string> w;
    for (std::string x; words >> x;) w.push_back(x);
    if (w.size() < 5 || w.back() == "total" || w[0][0] == '%' || w[0][0] == '-') continue;
    if (polls_only && w.back() != "poll" && w.back() != "ppoll") continue;
    calls += std::atoi(w[3].c_str());
  }
  return calls;
}

std::string strace_table(const std::string& summary) {
  std::istringstream in(summary);
  std::string line, out;
  while (std::getline(in, line)) {
    std::istringstream words(line);
    std::vector<std::string> w;
    for (std::string x; words >> x;) w.push_back(x);
    if (w.size() < 5 || w[0][0] == '%' || w[0][0] == '-' || w.back() == "total") continue;
    out += (out.empty() ? "" : ", ") + w.back() + " " + w[3];
  }
  return out;
}

void hold_polls() {
  std::printf("\n4. Polls while waiting out a hold (429 with Retry-After: %d, then 200)\n",
              kHoldSeconds);
  if (access(kStrace, X_OK) != 0) {
    std::printf("strace is not installed (tools/deps.sh installs it); skipped\n");
    return;
  }
  {
    TempDir probe;
    const std::string out = probe.path() + "/probe";
    const std::string cmd = std::string(kStrace) + " -f -c -o " + out + " /bin/true 2>/dev/null";
    if (std::system(cmd.c_str()) != 0) {
      std::printf("strace cannot trace here (ptrace refused); skipped\n");
      return;
    }
  }
  const std::string page = "<html><body><a href=\"x.htm\">x</a></body></html>\n";
  for (const bool held : {false, true}) {
    wd::test::HttpServer server;
    if (held)
      server.set_page("/hold.htm",
                      wd::test::answer("429 Too Many Requests", "busy\n",
                                       "Retry-After: " + std::to_string(kHoldSeconds) + "\r\n"));
    else
      server.set_page("/hold.htm", wd::test::answer("200 OK", page));
    // The answer turns to 200 a second after the first request, well inside the hold.
    std::thread turn([&] {
      if (held && server.wait_for_requests(1, 20000)) {
        std::this_thread::sleep_for(std::chrono::seconds(1));
        server.set_page("/hold.htm", wd::test::answer("200 OK", page));
      }
    });
    TempDir trace;
    const std::string summary = trace.path() + "/summary";
    const Run r = run_cli({"--web", "--no-follow", "--no-robots", "open",
                           std::string("http://") + kHoldHost + "/hold.htm"},
                          server.rule(kHoldHost),
                          {kStrace, "-f", "-c", "-o", summary, "-e",
                           "trace=poll,ppoll,select,pselect6,epoll_wait,epoll_pwait,nanosleep,"
                           "clock_nanosleep"},
                          60);
    turn.join();
    if (!ok("open under strace", r)) return;
    const std::string table = wd::test::read_file(summary);
    const int requests = static_cast<int>(server.requests().size());
    const int links = json_number(r.json, "links_count");
    if (held) {
      std::printf("held page: %.3f s, %d requests, links_count %d; waits counted: %s\n", r.seconds,
                  requests, links, strace_table(table).c_str());
      if (requests < 2 || r.seconds < kHoldSeconds)
        std::printf("  (the hold was not waited out: %d requests in %.3f s)\n", requests,
                    r.seconds);
      std::printf("poll calls while waiting out a %d s hold = %d (target: a few dozen)\n",
                  kHoldSeconds, strace_calls(table, true));
    } else {
      std::printf("page answered at once: %.3f s, %d request, links_count %d; waits counted: %s\n",
                  r.seconds, requests, links, strace_table(table).c_str());
    }
  }
}

}  // namespace

int main(int, char** argv) {
  set_build_dir(argv[0]);
  std::printf("request_engine: wendrel-cli %s\n", wd::test::cli_binary().c_str());
  if (!Nginx::available()) {
    std::printf("request_engine: nginx is not installed; nothing measured\n");
    return 0;
  }
  const auto t0 = std::chrono::steady_clock::now();
  {
    Nginx web;
    if (!web.running()) {
      std::printf("request_engine: nginx did not start: %s\n", web.error().c_str());
      return 1;
    }
    cpu_per_link(web);
    if (!failed) site_checks(web);
  }
  if (!failed) hold_polls();
  std::printf("\nrequest_engine: %.1f s in all\n", seconds_since(t0));
  return failed ? 1 : 0;
}
