// A soak: wendrel-cli's "open" with Follow links crawls about 20,000 pages served on loopback by
// a server that mixes good pages with hostile answers: connections reset in the middle of a
// page, stalls of a few seconds (before the answer and in the middle of one), garbage bytes,
// bodies that never end, hosts that refuse the connection and host names that cannot be used.
// The crawl must end by itself, stay under 200 MB of memory, and lose no good page: every good
// page reachable from the start must be in the tables at the end. Prints the figures; exits 1
// when one of the three does not hold.
//
// Then the same in today's web (--web): 20,000 good pages from nginx over TLS and HTTP/2 (a test
// authority's certificate, trusted with --ca-file), and hostile answers from a loopback server
// of the soak's own over HTTP/1.1 on host names of their own, linked from the good pages: resets,
// garbage, endless bodies, stalls, refused hosts, unusable names, header lines that trickle in,
// an endless series of 103 Early Hints, trailers that trickle in and trailers without end, a
// huge head, JSON with 1e999, a page of 300,000 attributes on one element, 100,000 nested
// elements and as many unmatched end tags, 429s with Retry-After, redirects in a loop and a gzip
// bomb. The slow ones are few and all on the start page, so that they run at the same time
// within the requests in flight. The peak resident size is read from wait4 for wendrel-cli
// alone.
//
// `bench_soak` runs both; `bench_soak classic` or `bench_soak web` one of them.
#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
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
#include "support/nginx.h"
#include "support/temp_dir.h"
#include "support/test_ca.h"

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

bool classic_soak() {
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
  return ok;
}

// ---- Today's web.

constexpr int kWebGoodPages = 20000;
constexpr int kWebGoodHosts = 8;
constexpr auto kWebCrawlLimit = std::chrono::seconds(900);

std::string web_host(int page) { return "g" + std::to_string(page % kWebGoodHosts) + ".test"; }
std::string web_url(int page) { return "https://" + web_host(page) + good_path(page); }

// The hostile kinds of today's web, each on a host name of its own ("KIND.test", the links
// "http://KIND.test/KIND/N.htm"): how many links, and whether they are slow (on the start page).
struct HostileKind {
  const char* name;
  int links;
  bool slow;
};

const HostileKind kWebHostile[] = {
    {"reset", 300, false},       {"garbage", 300, false}, {"stall", 6, false},
    {"json", 5, false},          {"hugehead", 5, false},  {"busy", 20, false},
    {"loop", 20, false},         {"bomb", 3, false},      {"endless", 4, true},
    {"tricklehead", 2, true},    {"hints", 2, true},      {"trickletrailer", 2, true},
    {"endlesstrailer", 2, true}, {"attributes", 1, true}, {"nested", 1, true},
};
constexpr int kWebRefusedLinks = 300;
constexpr int kTrickleMs = 2000;

std::string hostile_url(const std::string& kind, int k) {
  return "http://" + kind + ".test/" + kind + "/" + std::to_string(k) + ".htm";
}

// The web mode's hostile links: the slow ones apart (they go on the start page).
struct WebLinks {
  std::vector<std::string> fast, slow;
};

WebLinks web_hostile_links() {
  WebLinks w;
  for (const HostileKind& h : kWebHostile)
    for (int k = 0; k < h.links; ++k) (h.slow ? w.slow : w.fast).push_back(hostile_url(h.name, k));
  for (int k = 0; k < kWebRefusedLinks; ++k)
    w.fast.push_back("http://refused" + std::to_string(k % 50) + ".test/x" + std::to_string(k) +
                     ".htm");
  for (int k = 0; k < kUnusableHosts; ++k)
    w.fast.push_back(std::string("http://bad") + '\0' + std::to_string(k) + ".test/y.htm");
  return w;
}

std::string web_good_page(int i, const std::vector<std::string>& extra) {
  std::string body = "<html><head><title>Soak " + std::to_string(i) + "</title></head><body>\n";
  for (int to :
       {(i + 1) % kWebGoodPages, (i * 7 + 3) % kWebGoodPages, (i * 131 + 17) % kWebGoodPages}) {
    const std::string href = web_host(to) == web_host(i) ? good_path(to).substr(1) : web_url(to);
    body += "<p><a href=\"" + href + "\">page " + std::to_string(to) + "</a></p>\n";
  }
  for (const std::string& link : extra) body += "<p><a href=\"" + link + "\">elsewhere</a></p>\n";
  body += "</body></html>\n";
  return body;
}

// A gzip stream of many megabytes of nothing, made by the gzip program; empty when it is not
// there.
std::string gzip_bomb() {
  std::string out;
  if (FILE* p = popen("head -c 200000000 /dev/zero | gzip -9 -c", "r")) {
    char buf[65536];
    for (size_t n; (n = fread(buf, 1, sizeof buf, p)) > 0;) out.append(buf, n);
    pclose(p);
  }
  return out;
}

// The hostile server of today's web: HTTP/1.1, one thread per connection, every answer closing
// its connection. robots.txt is a plain 404 on every host, so that the hostile pages are asked.
class WebHostileServer {
 public:
  WebHostileServer() : bomb_(gzip_bomb()) {
    listen_fd_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    int one = 1;
    setsockopt(listen_fd_, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof a;
    if (bind(listen_fd_, reinterpret_cast<sockaddr*>(&a), len) != 0 || listen(listen_fd_, 128) != 0)
      throw std::runtime_error("soak server: no loopback socket");
    getsockname(listen_fd_, reinterpret_cast<sockaddr*>(&a), &len);
    port_ = ntohs(a.sin_port);
    acceptor_ = std::thread([this] { accept_loop(); });
  }
  ~WebHostileServer() {
    stop_ = true;
    acceptor_.join();
    while (active_ > 0) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    ::close(listen_fd_);
  }

  int port() const { return port_; }
  bool has_bomb() const { return !bomb_.empty(); }
  int requests() const { return requests_.load(); }
  std::string served() const {
    std::lock_guard<std::mutex> lock(mutex_);
    std::string out;
    for (const auto& [kind, n] : served_)
      out += (out.empty() ? "" : ", ") + kind + " " + std::to_string(n);
    return out;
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
      if (n <= 0) return false;
      from += static_cast<size_t>(n);
    }
    return from >= to;
  }

  static std::string head(const std::string& status, const std::string& fields,
                          const std::string& body) {
    return "HTTP/1.1 " + status + "\r\n" + fields +
           "Content-Length: " + std::to_string(body.size()) + "\r\nConnection: close\r\n\r\n";
  }

  void serve(int fd) {
    timeval tv{5, 0};
    setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
    std::string request;
    char buf[2048];
    while (request.size() < 16384 && request.find("\r\n\r\n") == std::string::npos) {
      const ssize_t n = ::recv(fd, buf, sizeof buf, 0);
      if (n <= 0) return;
      request.append(buf, static_cast<size_t>(n));
    }
    ++requests_;
    // "GET /KIND/N.htm HTTP/1.1": the kind and the number.
    const size_t b = request.find(' ') + 1, e = request.find(' ', b);
    const std::string path = request.substr(b, e == std::string::npos ? 0 : e - b);
    const size_t slash = path.find('/', 1);
    const std::string kind = path == "/robots.txt"        ? "robots.txt"
                             : slash == std::string::npos ? "unknown"
                                                          : path.substr(1, slash - 1);
    const int k = slash == std::string::npos ? 0 : std::atoi(path.c_str() + slash + 1);
    {
      std::lock_guard<std::mutex> lock(mutex_);
      ++served_[kind];
    }
    const std::string page = "<html><body><p><a href=\"https://g1.test/p1.htm\">a good page</a>" +
                             std::string(400, ' ') + "</p></body></html>\n";
    const std::string html = "Content-Type: text/html\r\n";
    if (kind == "reset") {
      const std::string all = head("200 OK", html, page) + page;
      send_all(fd, all, 0, all.size() - page.size() / 2);
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
      linger l{1, 0};
      setsockopt(fd, SOL_SOCKET, SO_LINGER, &l, sizeof l);
    } else if (kind == "garbage") {
      const std::string g = garbage(k);
      send_all(fd, k % 2 ? head("200 OK", html, g) + g : g);
    } else if (kind == "stall") {
      const std::string all = head("200 OK", html, page) + page;
      if (k % 2 == 0) {
        if (wait(kStallMs)) send_all(fd, all);
      } else if (send_all(fd, all, 0, all.size() / 2) && wait(kStallMs)) {
        send_all(fd, all, all.size() / 2);
      }
    } else if (kind == "json") {
      const std::string j =
          "{\"results\": [{\"url\": \"https://g1.test/p1.htm\", \"score\": 1e999}], \"total\": "
          "1e999, \"low\": -1e999, \"tiny\": 1e-999}\n";
      send_all(fd, head("200 OK", "Content-Type: application/json\r\n", j) + j);
    } else if (kind == "hugehead") {
      std::string h = "HTTP/1.1 200 OK\r\nContent-Type: text/html\r\n";
      for (int n = 0; h.size() < 2u * 1024 * 1024; ++n)
        h += "X-Filler-" + std::to_string(n) + ": " + std::string(200, 'f') + "\r\n";
      send_all(fd, h + "Content-Length: " + std::to_string(page.size()) +
                       "\r\nConnection: close\r\n\r\n" + page);
    } else if (kind == "busy") {
      const std::string body = "<html><body>Too many requests</body></html>\n";
      send_all(fd, head("429 Too Many Requests", html + "Retry-After: 2\r\n", body) + body);
    } else if (kind == "loop") {
      // /loop/N.htm and /loop/N.htm?again send to each other.
      const std::string to =
          path.find('?') == std::string::npos ? path + "?again" : path.substr(0, path.find('?'));
      send_all(fd, head("302 Found", "Location: " + to + "\r\n", ""));
    } else if (kind == "bomb") {
      send_all(fd, head("200 OK", html + "Content-Encoding: gzip\r\n", bomb_) + bomb_);
    } else if (kind == "endless") {
      send_all(fd, "HTTP/1.1 200 OK\r\nContent-Type: text/html\r\nConnection: close\r\n\r\n");
      std::string block;
      while (block.size() < 64 * 1024) block += "<p>more and more of it, <b>again</b> ";
      while (send_all(fd, block)) {
      }
    } else if (kind == "tricklehead") {
      if (send_all(fd, "HTTP/1.1 200 OK\r\nContent-Type: text/html\r\n"))
        for (int n = 0; wait(kTrickleMs); ++n)
          if (!send_all(fd, "X-Slow-" + std::to_string(n) + ": yes\r\n")) break;
    } else if (kind == "hints") {
      const std::string hint =
          "HTTP/1.1 103 Early Hints\r\nLink: </style.css>; rel=preload\r\n\r\n";
      std::string block;
      while (block.size() < 16 * 1024) block += hint;
      while (send_all(fd, block)) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    } else if (kind == "trickletrailer" || kind == "endlesstrailer") {
      char size[32];
      std::snprintf(size, sizeof size, "%zx\r\n", page.size());
      const bool slow = kind == "trickletrailer";
      if (send_all(fd,
                   "HTTP/1.1 200 OK\r\nContent-Type: text/html\r\nTransfer-Encoding: "
                   "chunked\r\nTrailer: X-Late\r\nConnection: close\r\n\r\n" +
                       std::string(size) + page + "\r\n0\r\n")) {
        std::string block;
        for (int n = 0; block.size() < 16 * 1024; ++n)
          block += "X-Late-" + std::to_string(n) + ": " + std::string(40, 't') + "\r\n";
        for (int n = 0; !stop_; ++n) {
          if (slow ? !wait(kTrickleMs) || !send_all(fd, "X-Late-" + std::to_string(n) + ": yes\r\n")
                   : !send_all(fd, block))
            break;
        }
      }
    } else if (kind == "attributes") {
      std::string p = "<html><body><div";
      for (int n = 0; n < 300000; ++n) p += " a" + std::to_string(n) + "=x";
      p += "><a href=\"https://g2.test/p2.htm\">in</a></div></body></html>\n";
      send_all(fd, head("200 OK", html, p) + p);
    } else if (kind == "nested") {
      std::string p = "<html><body>";
      for (int n = 0; n < 100000; ++n) p += "<div>";
      p += "<a href=\"https://g3.test/p3.htm\">deep</a>";
      for (int n = 0; n < 100000; ++n) p += "</span>";
      p += "</body></html>\n";
      send_all(fd, head("200 OK", html, p) + p);
    } else {
      const std::string body =
          kind == "robots.txt" ? "" : "<html><body>No such page</body></html>\n";
      send_all(fd, head("404 Not Found", html, body) + body);
    }
  }

  const std::string bomb_;
  int listen_fd_ = -1;
  int port_ = 0;
  std::atomic<bool> stop_{false};
  std::atomic<int> active_{0};
  std::atomic<int> requests_{0};
  mutable std::mutex mutex_;
  std::map<std::string, int> served_;
  std::thread acceptor_;
};

// One run of wendrel-cli in home/work; its exit code (-1 when killed at the limit) and its own
// peak resident size in KiB (from wait4, nothing of the other children).
struct WebRun {
  int exit_code = -1;
  long peak_kb = 0;
};

WebRun run_cli(const std::string& home, const std::string& map,
               const std::vector<std::string>& args) {
  WebRun r;
  std::vector<std::string> argv = {wd::test::cli_binary()};
  argv.insert(argv.end(), args.begin(), args.end());
  std::vector<std::string> env = {"XDG_CONFIG_HOME=" + home + "/config", "HOME=" + home,
                                  "WENDREL_CONNECT_TO=" + map + ",*:127.0.0.1:9",
                                  "PATH=/usr/bin:/bin"};
  std::vector<char*> cargv, cenv;
  for (auto& a : argv) cargv.push_back(a.data());
  cargv.push_back(nullptr);
  for (auto& e : env) cenv.push_back(e.data());
  cenv.push_back(nullptr);
  const std::string work = home + "/work", out = home + "/stdout", err = home + "/stderr";
  fs::create_directories(work);
  const pid_t pid = fork();
  if (pid == 0) {
    if (chdir(work.c_str()) != 0) _exit(126);
    const int o = open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    const int e = open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    const int n = open("/dev/null", O_RDONLY);
    if (o < 0 || e < 0 || n < 0) _exit(126);
    dup2(n, 0);
    dup2(o, 1);
    dup2(e, 2);
    execve(cargv[0], cargv.data(), cenv.data());
    _exit(127);
  }
  if (pid < 0) return r;
  const auto until = Clock::now() + kWebCrawlLimit;
  for (;;) {
    int st = 0;
    rusage ru{};
    const pid_t got = wait4(pid, &st, WNOHANG, &ru);
    if (got == pid) {
      r.exit_code = WIFEXITED(st) ? WEXITSTATUS(st) : 128 + WTERMSIG(st);
      r.peak_kb = ru.ru_maxrss;
      return r;
    }
    if (Clock::now() >= until) {
      kill(pid, SIGKILL);
      wait4(pid, &st, 0, &ru);
      r.peak_kb = ru.ru_maxrss;
      return r;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
}

// The distinct good pages nginx answered with 200.
size_t web_good_served(const std::string& log) {
  std::set<std::string> seen;
  const std::string key = "\"GET /p";
  for (size_t at = log.find(key); at != std::string::npos; at = log.find(key, at + 1)) {
    const size_t line = log.rfind('\n', at);
    if (log.compare(line == std::string::npos ? 0 : line + 1, 4, "200 ") != 0) continue;
    seen.insert(log.substr(at + 5, log.find(' ', at + 5) - at - 5));
  }
  return seen.size();
}

bool web_soak() {
  if (!wd::test::Nginx::available() || !wd::test::TestCa::available()) {
    std::printf("soak --web: nginx or openssl is not installed; not run\n");
    return false;
  }
  wd::test::TempDir certs;
  wd::test::TestCa ca(certs.path(), "ca");
  std::vector<std::string> names;
  for (int h = 0; h < kWebGoodHosts; ++h) names.push_back(web_host(h));
  if (!ca.ok() || !ca.issue("sites", names)) {
    std::printf("soak --web: no test authority: %s\n", ca.error().c_str());
    return false;
  }
  wd::test::NginxServers servers;
  servers.ports = 1;
  std::string server_names;
  for (const std::string& n : names) server_names += " " + n;
  servers.blocks = "  server {\n    server_name" + server_names +
                   ";\n    listen 127.0.0.1:@PORT0@ ssl http2;\n"
                   "    ssl_certificate @DIR@/sites.pem;\n"
                   "    ssl_certificate_key @DIR@/sites.key;\n"
                   "    gzip on;\n    gzip_min_length 1;\n"
                   "    root @ROOT@/$host;\n  }\n";
  for (const char* f : {"sites.pem", "sites.key"})
    servers.files.emplace_back(f, wd::test::read_file(certs.file(f)));
  wd::test::Nginx web(servers);
  if (!web.running()) {
    std::printf("soak --web: nginx did not start: %s\n", web.error().c_str());
    return false;
  }

  const WebLinks links = web_hostile_links();
  // Fast hostile link k sits on good page k * 13 + 1 (mod the good pages), the slow ones all on
  // the start page.
  std::vector<std::vector<std::string>> extra(kWebGoodPages);
  for (size_t k = 0; k < links.fast.size(); ++k)
    extra[(k * 13 + 1) % kWebGoodPages].push_back(links.fast[k]);
  extra[0] = links.slow;
  for (int i = 0; i < kWebGoodPages; ++i)
    web.write(web_host(i) + good_path(i), web_good_page(i, extra[static_cast<size_t>(i)]));

  WebHostileServer hostile;
  std::string map;
  for (const std::string& n : names)
    map += n + ":443:127.0.0.1:" + std::to_string(web.port(0)) + ",";
  for (const HostileKind& h : kWebHostile)
    map += std::string(h.name) + ".test:127.0.0.1:" + std::to_string(hostile.port()) + ",";
  map.pop_back();
  std::printf(
      "soak --web: %d good pages on %d hosts (nginx, TLS, HTTP/2, 127.0.0.1:%d), %zu hostile "
      "links (%zu slow, on the start page), hostile server on 127.0.0.1:%d%s\n",
      kWebGoodPages, kWebGoodHosts, web.port(0), links.fast.size() + links.slow.size(),
      links.slow.size(), hostile.port(), hostile.has_bomb() ? "" : " (no gzip program: no bomb)");

  wd::test::TempDir home;
  const auto t0 = Clock::now();
  const WebRun r =
      run_cli(home.path(), map,
              {"--web", "--ca-file", ca.ca_file(), "--follow", "--maxhost", "32767",
               "--maxhost-prio", "32767", "--compare-length", "120", "--no-export",
               "--no-auto-export", "--quiet", "--json", "out.json", "open", web_url(0)});
  const double seconds = std::chrono::duration<double>(Clock::now() - t0).count();

  const std::string json = wd::test::read_file(home.path() + "/work/out.json");
  // The tables only: the broken list after them names addresses too.
  const std::set<std::string> in_tables =
      table_addresses(json.substr(0, json.find("\"broken\": [")));
  int found = 0;
  for (int i = 0; i < kWebGoodPages; ++i) found += in_tables.count(web_url(i)) > 0;

  std::printf("soak --web: pages fetched (pages_count): %d, hostile requests served: %d, exit %d\n",
              json_number(json, "pages_count"), hostile.requests(), r.exit_code);
  std::printf("soak --web: hostile answers served: %s\n", hostile.served().c_str());
  std::printf("soak --web: time %.1f s, peak RSS %.1f MB (limit %ld MB)\n", seconds,
              r.peak_kb / 1024.0, kRssLimitKb / 1024);
  std::printf(
      "soak --web: good pages in the tables: %d of %d (missing %d); good pages fetched: %zu of "
      "%d\n",
      found, kWebGoodPages, kWebGoodPages - found, web_good_served(web.access_log()),
      kWebGoodPages);
  std::printf("soak --web: tables: %zu addresses, links_count %d, skipped_count %d\n",
              in_tables.size(), json_number(json, "links_count"),
              json_number(json, "skipped_count"));

  bool ok = true;
  if (r.exit_code != 0) {
    std::printf("FAILED (--web): the crawl did not end by itself (exit %d)\n", r.exit_code);
    const std::string err = wd::test::read_file(home.path() + "/stderr");
    if (!err.empty())
      std::printf("  its last error output: %s\n",
                  err.substr(err.size() > 600 ? err.size() - 600 : 0).c_str());
    ok = false;
  }
  if (r.peak_kb >= kRssLimitKb) {
    std::printf("FAILED (--web): peak RSS above %ld MB\n", kRssLimitKb / 1024);
    ok = false;
  }
  if (found != kWebGoodPages) {
    std::printf("FAILED (--web): %d good pages lost\n", kWebGoodPages - found);
    int shown = 0;
    for (int i = 0; i < kWebGoodPages && shown < 5; ++i)
      if (!in_tables.count(web_url(i))) {
        std::printf("  missing: %s\n", web_url(i).c_str());
        ++shown;
      }
    ok = false;
  }
  return ok;
}

}  // namespace

int main(int argc, char** argv) {
  set_build_dir(argv[0]);
  std::setvbuf(stdout, nullptr, _IOLBF, 0);  // each figure as it comes, also into a file
  const std::string only = argc > 1 ? argv[1] : "";
  bool ok = true;
  if (only.empty() || only == "classic") ok = classic_soak() && ok;
  if (only.empty() || only == "web") ok = web_soak() && ok;
  return ok ? 0 : 1;
}
