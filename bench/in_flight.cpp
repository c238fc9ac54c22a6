// Requests in flight: the 1,000-page site of the crawl benchmark (20 relative links a page) on
// nginx, behind a small proxy on loopback that adds a 20 ms round trip to each exchange and to
// each new connection, as a real network does. wendrel-cli --web open with its default limits,
// the same run one request at a time (--in-flight 1 --per-host 1), and wget -r, against the
// round-trip limit (pages x round trip / requests per host); the same with --check. Then on
// loopback without the proxy: --web against the classic mode. Prints the wall times and the
// ratios.
#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <string>
#include <thread>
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

constexpr int kRoundTripMs = 20;
constexpr int kDefaultPerHost = 6;
constexpr const char* kWget = "/usr/bin/wget";

// A TCP proxy on 127.0.0.1 to one loopback port. A new connection reaches the server a round
// trip after it was accepted; each burst of bytes the client sends is held one round trip
// before it goes on (the answer then comes back at once), so every exchange costs a round trip.
class DelayProxy {
 public:
  DelayProxy(int target_port, int delay_ms) : target_(target_port), delay_ms_(delay_ms) {
    listen_fd_ = socket(AF_INET, SOCK_STREAM, 0);
    int one = 1;
    setsockopt(listen_fd_, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bind(listen_fd_, reinterpret_cast<sockaddr*>(&a), sizeof a);
    socklen_t len = sizeof a;
    getsockname(listen_fd_, reinterpret_cast<sockaddr*>(&a), &len);
    port_ = ntohs(a.sin_port);
    listen(listen_fd_, 256);
    acceptor_ = std::thread([this] { accept_loop(); });
  }
  ~DelayProxy() {
    stop_ = true;
    shutdown(listen_fd_, SHUT_RDWR);
    ::close(listen_fd_);
    acceptor_.join();
    std::lock_guard<std::mutex> lock(mutex_);
    for (std::thread& t : workers_) t.join();
  }
  int port() const { return port_; }
  int connections() const { return connections_.load(); }

 private:
  void accept_loop() {
    while (!stop_) {
      pollfd p{listen_fd_, POLLIN, 0};
      if (poll(&p, 1, 100) <= 0) continue;
      const int c = accept(listen_fd_, nullptr, nullptr);
      if (c < 0) continue;
      ++connections_;
      std::lock_guard<std::mutex> lock(mutex_);
      workers_.emplace_back([this, c] { serve(c); });
    }
  }
  void serve(int client) {
    std::this_thread::sleep_for(std::chrono::milliseconds(delay_ms_));  // the new connection
    const int server = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    a.sin_port = htons(static_cast<uint16_t>(target_));
    int one = 1;
    setsockopt(server, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    setsockopt(client, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    if (connect(server, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
      ::close(server);
      ::close(client);
      return;
    }
    char buf[65536];
    pollfd fds[2] = {{client, POLLIN, 0}, {server, POLLIN, 0}};
    while (!stop_) {
      if (poll(fds, 2, 200) < 0) break;
      if (fds[0].revents & (POLLIN | POLLHUP | POLLERR)) {
        const ssize_t n = recv(client, buf, sizeof buf, 0);
        if (n <= 0) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(delay_ms_));  // the exchange
        if (!send_all(server, buf, static_cast<size_t>(n))) break;
      }
      if (fds[1].revents & (POLLIN | POLLHUP | POLLERR)) {
        const ssize_t n = recv(server, buf, sizeof buf, 0);
        if (n <= 0) break;
        if (!send_all(client, buf, static_cast<size_t>(n))) break;
      }
    }
    ::close(server);
    ::close(client);
  }
  static bool send_all(int fd, const char* data, size_t size) {
    while (size > 0) {
      const ssize_t n = send(fd, data, size, MSG_NOSIGNAL);
      if (n <= 0) return false;
      data += n;
      size -= static_cast<size_t>(n);
    }
    return true;
  }

  int target_;
  int delay_ms_;
  int listen_fd_ = -1;
  int port_ = 0;
  std::atomic<bool> stop_{false};
  std::atomic<int> connections_{0};
  std::mutex mutex_;
  std::vector<std::thread> workers_;
  std::thread acceptor_;
};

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
