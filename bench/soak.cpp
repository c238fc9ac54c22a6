// A soak: wendrel-cli's "open" with Follow links crawls about 20,000 pages served on loopback by
// a server that mixes good pages with hostile answers: connections reset in the middle of a
// page, stalls of a few seconds (before the answer and in the middle of one), garbage bytes,
// bodies that never end, hosts that refuse the connection and host names that cannot be used.
// The crawl must end by itself, stay under 200 MB of memory, and lose no good page: every good
// page reachable from the start must be in the tables at the end. Prints the figures; exits 1
// when one of the three does not hold.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <mutex>
#include <random>
#include <set>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "bench/bench_util.h"
#include "cli/cli_process.h"
#include "support/temp_dir.h"

namespace {

using wd::bench::json_number;
using wd::bench::set_build_dir;

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr int kGoodPages = 16000;
constexpr int kGoodHosts = 8;  // spread so that no host reaches the highest host limit
constexpr int kResets = 600;
constexpr int kGarbage = 600;
constexpr int kEndless = 30;
constexpr int kStalls = 6;  // half before the answer, half in the middle of it
constexpr int kStallMs = 2500;
constexpr int kRefusedLinks = 700;  // to hosts that nothing listens for
constexpr int kUnusableHosts = 20;  // host names holding a NUL byte
constexpr long kRssLimitKb = 200L * 1024;
constexpr auto kCrawlLimit = std::chrono::seconds(900);

std::string good_host(int page) { return "g" + std::to_string(page % kGoodHosts) + ".test"; }
std::string good_path(int page) { return "/p" + std::to_string(page) + ".htm"; }
std::string good_url(int page) { return "http://" + good_host(page) + good_path(page); }

// What a path of the server answers.
enum class Kind { good, reset, garbage, endless, stall_before, stall_inside, unknown };

struct Answer {
  Kind kind = Kind::unknown;
  std::string bytes;
};

// The hostile links, each placed on one good page.
std::vector<std::string> hostile_links() {
  std::vector<std::string> links;
  for (int k = 0; k < kResets; ++k)
    links.push_back("http://h.test/h/reset" + std::to_string(k) + ".htm");
  for (int k = 0; k < kGarbage; ++k)
    links.push_back("http://h.test/h/garbage" + std::to_string(k) + ".htm");
  for (int k = 0; k < kEndless; ++k)
    links.push_back("http://h.test/h/endless" + std::to_string(k) + ".htm");
  for (int k = 0; k < kStalls; ++k)
    links.push_back("http://h.test/h/stall" + std::to_string(k) + ".htm");
  for (int k = 0; k < kRefusedLinks; ++k)
    links.push_back("http://refused" + std::to_string(k % 50) + ".test/x" + std::to_string(k) +
                    ".htm");
  for (int k = 0; k < kUnusableHosts; ++k)
    links.push_back(std::string("http://bad") + '\0' + std::to_string(k) + ".test/y.htm");
  return links;
}

// Good page i links to i+1 (so every good page is reached from page 0), to two pages further
// off, and now and then to one hostile link.
std::string good_page(int i, const std::vector<std::string>& hostile,
                      const std::vector<int>& hostile_on) {
  std::string body = "<html><head><title>Soak " + std::to_string(i) + "</title></head><body>\n";
  for (int to : {(i + 1) % kGoodPages, (i * 7 + 3) % kGoodPages, (i * 131 + 17) % kGoodPages}) {
    const std::string href = good_host(to) == good_host(i) ? good_path(to).substr(1) : good_url(to);
    body += "<p><a href=\"" + href + "\">page " + std::to_string(to) + "</a></p>\n";
  }
  if (const int k = hostile_on[static_cast<size_t>(i)]; k >= 0)
    body += "<p><a href=\"" + hostile[static_cast<size_t>(k)] + "\">elsewhere</a></p>\n";
  body += "</body></html>\n";
  return body;
}

// Bytes of every value, with pieces of markup and a few links into nowhere among them.
std::string garbage(int k) {
  std::mt19937 gen(static_cast<unsigned>(k) + 1);
  std::string out;
  const size_t size = 200 + gen() % 800;
  static const char* pieces[] = {"<a href=",  " href=\"", "g src=",  "<",    ">",
                                 "\r\n",      "\"",       "page",    "not ", "<li>",
                                 "</center>", "%00",      "\xff\xfe"};
  while (out.size() < size) {
    if (gen() % 16 == 0) {
      out += pieces[gen() % (sizeof pieces / sizeof *pieces)];
      if (gen() % 4 == 0) out += "junk" + std::to_string(gen() % 1000) + ".htm ";
    } else {
      out += static_cast<char>(gen() % 256);
    }
  }
  return out;
}

// The server: one thread per connection (the crawl opens one at a time), answering the
// one-line request by its path. Thread-safe counters of what it served.
class SoakServer {
 public:
  explicit SoakServer(std::map<std::string, Answer> pages) : pages_(std::move(pages)) {
    listen_fd_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    int one = 1;
    setsockopt(listen_fd_, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof a;
    if (bind(listen_fd_, reinterpret_cast<sockaddr*>(&a), len) != 0 || listen(listen_fd_, 64) != 0)
      throw std::runtime_error("soak server: no loopback socket");
    getsockname(listen_fd_, reinterpret_cast<sockaddr*>(&a), &len);
    port_ = ntohs(a.sin_port);
    acceptor_ = std::thread([this] { accept_loop(); });
  }
  ~SoakServer() {
    stop_ = true;
    acceptor_.join();
    while (active_ > 0) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    ::close(listen_fd_);
  }

  int port() const { return port_; }
  int served(Kind k) const {
    std::lock_guard<std::mutex> lock(mutex_);
    auto it = served_.find(k);
    return it == served_.end() ? 0 : it->second;
  }
  int requests() const { return requests_.load(); }
  // The distinct good pages asked for.
  size_t good_pages_served() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return good_served_.size();
  }

 private:
  void accept_loop() {
    while (!stop_) {
      pollfd p{listen_fd_, POLLIN, 0};
      if (poll(&p, 1, 20) <= 0) continue;
      const int fd = accept4(listen_fd_, nullptr, nullptr, SOCK_CLOEXEC);
      if (fd < 0) continue;
      ++active_;
      std::thread([this, fd] {
        serve(fd);
        ::close(fd);
        --active_;
      }).detach();
    }
  }

  bool wait(int ms) {
    const auto end = Clock::now() + std::chrono::milliseconds(ms);
    while (!stop_ && Clock::now() < end) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    return !stop_;
  }

  bool send_all(int fd, const std::string& bytes, size_t from = 0, size_t to = std::string::npos) {
    to = std::min(to, bytes.size());
    while (from < to && !stop_) {
      const ssize_t n = ::send(fd, bytes.data() + from, to - from, MSG_NOSIGNAL);
      if (n <= 0) return false;  // the client went away
      from += static_cast<size_t>(n);
    }
    return from >= to;
  }

  void serve(int fd) {
    std::string request;
    timeval tv{3, 0};
    setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
    char c;
    while (request.size() < 4096 && ::recv(fd, &c, 1, 0) == 1) {
      request += c;
      if (c == '\n') break;
    }
    ++requests_;
    std::string path = request;
    if (path.rfind("GET ", 0) == 0) path = path.substr(4);
    while (!path.empty() && (path.back() == '\n' || path.back() == '\r')) path.pop_back();
    auto it = pages_.find(path);
    const Answer unknown{Kind::unknown, "<html><body>No such page</body></html>\n"};
    const Answer& a = it == pages_.end() ? unknown : it->second;
    {
      std::lock_guard<std::mutex> lock(mutex_);
      ++served_[a.kind];
      if (a.kind == Kind::good) good_served_.insert(path);
    }
    switch (a.kind) {
      case Kind::reset: {
        send_all(fd, a.bytes, 0, a.bytes.size() / 2);
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
        linger l{1, 0};  // closed with a reset instead of an orderly end
        setsockopt(fd, SOL_SOCKET, SO_LINGER, &l, sizeof l);
        return;
      }
      case Kind::endless: {
        std::string block;
        while (block.size() < 64 * 1024) block += "<p>more and more of it, <b>again</b> ";
        while (send_all(fd, block)) {
        }
        return;
      }
      case Kind::stall_before:
        if (wait(kStallMs)) send_all(fd, a.bytes);
        return;
      case Kind::stall_inside:
        if (send_all(fd, a.bytes, 0, a.bytes.size() / 2) && wait(kStallMs))
          send_all(fd, a.bytes, a.bytes.size() / 2);
        return;
      default:
        send_all(fd, a.bytes);
        return;
    }
  }

  const std::map<std::string, Answer> pages_;
  int listen_fd_ = -1;
  int port_ = 0;
  std::atomic<bool> stop_{false};
  std::atomic<int> active_{0};
  std::atomic<int> requests_{0};
  mutable std::mutex mutex_;
  std::map<Kind, int> served_;
  std::set<std::string> good_served_;
  std::thread acceptor_;
};

// The addresses of the JSON file's tables, with the scanned mark taken off.
std::set<std::string> table_addresses(const std::string& json) {
  std::set<std::string> out;
  const std::string key = "{\"url\": \"";
  for (size_t at = json.find(key); at != std::string::npos; at = json.find(key, at + 1)) {
    const size_t b = at + key.size(), e = json.find('"', b);
    if (e == std::string::npos) break;
    std::string url = json.substr(b, e - b);
    if (!url.empty() && url[0] >= 'A' && url[0] <= 'Z') url[0] = static_cast<char>(url[0] + 32);
    out.insert(url);
  }
  return out;
}

}  // namespace

int main(int, char** argv) {
  set_build_dir(argv[0]);

  const std::vector<std::string> hostile = hostile_links();
  // Hostile link k sits on good page k * 13 (mod the good pages); no page holds two.
  std::vector<int> hostile_on(kGoodPages, -1);
  for (size_t k = 0; k < hostile.size(); ++k)
    hostile_on[(k * 13) % kGoodPages] = static_cast<int>(k);

  std::map<std::string, Answer> pages;
  for (int i = 0; i < kGoodPages; ++i)
    pages[good_path(i)] = {Kind::good, good_page(i, hostile, hostile_on)};
  const std::string half_page = good_page(0, hostile, std::vector<int>(kGoodPages, -1));
  for (int k = 0; k < kResets; ++k)
    pages["/h/reset" + std::to_string(k) + ".htm"] = {Kind::reset, half_page};
  for (int k = 0; k < kGarbage; ++k)
    pages["/h/garbage" + std::to_string(k) + ".htm"] = {Kind::garbage, garbage(k)};
  for (int k = 0; k < kEndless; ++k)
    pages["/h/endless" + std::to_string(k) + ".htm"] = {Kind::endless, ""};
  for (int k = 0; k < kStalls; ++k)
    pages["/h/stall" + std::to_string(k) + ".htm"] = {
        k % 2 ? Kind::stall_inside : Kind::stall_before, half_page};

  SoakServer server(std::move(pages));
  std::string map;
  for (int h = 0; h < kGoodHosts; ++h)
    map += good_host(h) + ":127.0.0.1:" + std::to_string(server.port()) + ",";
  map += "h.test:127.0.0.1:" + std::to_string(server.port());
  std::printf("soak: %d good pages on %d hosts, %zu hostile links, server on 127.0.0.1:%d\n",
              kGoodPages, kGoodHosts, hostile.size(), server.port());

  wd::test::TempDir home;
  wd::test::CliProcess cli(home, map);
  const auto t0 = Clock::now();
  const wd::test::CliResult r = cli.run(
      {"--follow", "--maxhost", "32767", "--maxhost-prio", "32767", "--compare-length", "120",
       "--no-export", "--no-auto-export", "--quiet", "--json", "out.json", "open", good_url(0)},
      std::chrono::duration_cast<std::chrono::seconds>(kCrawlLimit));
  const double seconds = std::chrono::duration<double>(Clock::now() - t0).count();
  rusage usage{};
  getrusage(RUSAGE_CHILDREN, &usage);  // the one child: wendrel-cli
  const long peak_kb = usage.ru_maxrss;

  const std::string json = wd::test::read_file(cli.work() + "/out.json");
  const std::set<std::string> in_tables = table_addresses(json);
  int found = 0;
  for (int i = 0; i < kGoodPages; ++i) found += in_tables.count(good_url(i)) > 0;

  std::printf("pages fetched (pages_count): %d, requests served: %d, exit %d\n",
              json_number(json, "pages_count"), server.requests(), r.exit_code);
  std::printf("hostile answers served: %d resets, %d garbage, %d endless, %d stalls, %d unknown\n",
              server.served(Kind::reset), server.served(Kind::garbage),
              server.served(Kind::endless),
              server.served(Kind::stall_before) + server.served(Kind::stall_inside),
              server.served(Kind::unknown));
  std::printf("time %.1f s, peak RSS %.1f MB (limit %ld MB)\n", seconds, peak_kb / 1024.0,
              kRssLimitKb / 1024);
  std::printf("good pages in the tables: %d of %d; good pages fetched: %zu of %d\n", found,
              kGoodPages, server.good_pages_served(), kGoodPages);
  std::printf("tables: %zu addresses, links_count %d, skipped_count %d\n", in_tables.size(),
              json_number(json, "links_count"), json_number(json, "skipped_count"));

  bool ok = true;
  if (r.exit_code != 0) {
    std::printf("FAILED: the crawl did not end by itself (exit %d)\n", r.exit_code);
    ok = false;
  }
  if (peak_kb >= kRssLimitKb) {
    std::printf("FAILED: peak RSS above %ld MB\n", kRssLimitKb / 1024);
    ok = false;
  }
  if (found != kGoodPages) {
    std::printf("FAILED: %d good pages lost\n", kGoodPages - found);
    ok = false;
  }
  return ok ? 0 : 1;
}
