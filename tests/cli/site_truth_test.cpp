// A site checked the way a user checks one in today's web, on a real nginx over TLS and HTTP/2
// with a test authority's certificate, and the store a new user gets (its default skip and
// priority texts):
//   wendrel-cli --web --check --stay-in-host --check-external --fail-on-broken --maxhost 0
//               --maxhost-prio 0 --no-export --json out.json --csv out.csv open https://site.test/
// One site holds one case of each kind, and the rows the JSON gives for it are written out
// literally: a page titled "Errors and Exceptions" is a good page, followed, whose own dead link
// is found; a dead link under a path holding a default skip text is refused for that text; a
// script and srcset candidates are links, checked and never followed; a dead link on fifty pages
// under fifty fragments is one address, asked once (nginx's access log says so); a file on disk
// is no web address; a redirect to a missing page is broken; an address with a space and a
// non-ASCII letter is written percent-encoded. Then: a host limit that stops links makes the
// check incomplete, Ctrl-C in the middle is no broken link, a start page on a closed port is an
// error, and a 3 MB page read through a proxy that cuts it into segments of random sizes gives
// every link whole and the tables it gives read directly.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <memory>
#include <random>
// GCC 12 warns of an uninitialised member inside <regex> when it inlines it at a light
// optimisation (the sanitizer build): a false alarm in the library's code, not this test's.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif
#include <regex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "cli_process.h"
#include "gtest/gtest.h"
#include "support/http_server.h"
#include "support/nginx.h"
#include "support/temp_dir.h"
#include "support/test_ca.h"

namespace wd::test {
namespace {

using std::chrono::seconds;

bool has(const std::string& text, const std::string& part) {
  return text.find(part) != std::string::npos;
}

// The JSON's member key up to the next member of the document.
std::string member(const std::string& json, const std::string& key) {
  const size_t from = json.find("\n  \"" + key + "\": ");
  if (from == std::string::npos) return "";
  const size_t to = json.find("\n  \"", from + 1);
  return json.substr(from, to == std::string::npos ? std::string::npos : to - from);
}

// The rows of a table of the JSON, one per line as the program writes them ("{...}").
std::vector<std::string> rows(const std::string& json, const std::string& key) {
  std::vector<std::string> out;
  const std::string table = member(json, key);
  for (size_t at = table.find("\n    {"); at != std::string::npos;
       at = table.find("\n    {", at + 1)) {
    const size_t begin = at + 5;
    size_t end = table.find('\n', begin);
    if (end == std::string::npos) end = table.size();
    std::string line = table.substr(begin, end - begin);
    if (!line.empty() && line.back() == ',') line.pop_back();
    out.push_back(line);
  }
  return out;
}

std::vector<std::string> sorted(std::vector<std::string> v) {
  std::sort(v.begin(), v.end());
  return v;
}

// The lines of nginx's access log whose request names path exactly ("GET /path HTTP/2.0").
int requests_for(const std::string& log, const std::string& path) {
  int n = 0;
  for (size_t at = 0; at < log.size();) {
    size_t end = log.find('\n', at);
    if (end == std::string::npos) end = log.size();
    const std::string line = log.substr(at, end - at);
    at = end + 1;
    const size_t q = line.find('"');
    if (q == std::string::npos) continue;
    const size_t sp = line.find(' ', q);
    if (sp != std::string::npos && line.compare(sp + 1, path.size() + 1, path + " ") == 0) ++n;
  }
  return n;
}

// A relay on loopback in front of a TLS port that hands what the server sends on to the client
// in segments of random sizes (from a seed, one stream per connection), a few bytes to 16 KB,
// with short pauses between them so that the reader meets them apart.
class SegmentProxy {
 public:
  SegmentProxy(int upstream, uint32_t seed) : upstream_(upstream), seed_(seed) {
    listener_ = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof a;
    if (listener_ < 0 || bind(listener_, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 ||
        listen(listener_, 16) != 0 ||
        getsockname(listener_, reinterpret_cast<sockaddr*>(&a), &len) != 0)
      return;
    port_ = ntohs(a.sin_port);
    acceptor_ = std::thread([this] { accept_loop(); });
  }
  ~SegmentProxy() {
    stop_ = true;
    if (acceptor_.joinable()) acceptor_.join();
    for (std::thread& t : relays_) t.join();
    if (listener_ >= 0) close(listener_);
  }
  SegmentProxy(const SegmentProxy&) = delete;
  SegmentProxy& operator=(const SegmentProxy&) = delete;

  int port() const { return port_; }
  // Segments handed on so far (every connection).
  long segments() const { return segments_; }

 private:
  void accept_loop() {
    uint32_t n = 0;
    while (!stop_) {
      pollfd p{listener_, POLLIN, 0};
      if (poll(&p, 1, 50) <= 0) continue;
      const int client = accept(listener_, nullptr, nullptr);
      if (client < 0) continue;
      relays_.emplace_back([this, client, seed = seed_ + n++] { relay(client, seed); });
    }
  }

  static bool write_all(int fd, const char* data, size_t size) {
    while (size > 0) {
      const ssize_t n = write(fd, data, size);
      if (n <= 0) return false;
      data += n;
      size -= static_cast<size_t>(n);
    }
    return true;
  }

  void relay(int client, uint32_t seed) {
    const int server = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    a.sin_port = htons(static_cast<uint16_t>(upstream_));
    const int one = 1;
    setsockopt(client, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    if (server >= 0 && connect(server, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0) {
      std::mt19937 rng(seed);
      std::uniform_int_distribution<size_t> small(1, 16), large(1, 16384);
      std::vector<char> buf(65536);
      while (!stop_) {
        pollfd p[2] = {{client, POLLIN, 0}, {server, POLLIN, 0}};
        if (poll(p, 2, 50) <= 0) continue;
        if (p[0].revents) {
          const ssize_t n = read(client, buf.data(), buf.size());
          if (n <= 0 || !write_all(server, buf.data(), static_cast<size_t>(n))) break;
        }
        if (p[1].revents) {
          const ssize_t n = read(server, buf.data(), buf.size());
          if (n <= 0) break;
          bool ok = true;
          for (size_t at = 0; ok && at < static_cast<size_t>(n);) {
            const size_t want = rng() % 3 == 0 ? small(rng) : large(rng);
            const size_t k = std::min(want, static_cast<size_t>(n) - at);
            ok = write_all(client, buf.data() + at, k);
            at += k;
            ++segments_;
            if (rng() % 2 == 0) std::this_thread::sleep_for(std::chrono::microseconds(100));
          }
          if (!ok) break;
        }
      }
    }
    if (server >= 0) close(server);
    close(client);
  }

  int upstream_;
  uint32_t seed_;
  int listener_ = -1;
  int port_ = 0;
  std::atomic<bool> stop_{false};
  std::atomic<long> segments_{0};
  std::thread acceptor_;
  std::vector<std::thread> relays_;  // touched by the acceptor only, joined after it
};

const std::string kSite = "https://site.test";

// The site. Its names hold none of the new store's skip texts and priority texts but where a
// case means them to.
void write_site(const Nginx& web) {
  std::string start =
      "<html><head><title>Home</title></head><body>\n"
      "<a href=\"/errors/\">Errors and Exceptions</a>\n"
      "<a href=\"/stats/old.htm\">numbers</a>\n"
      "<a href=\"/faq/old.htm\">questions</a>\n"
      "<script src=\"/js/absent.js\"></script>\n"
      "<img srcset=\"/img/small.png 1x, /img/large.png 2x\" alt=\"\">\n"
      "<a href=\"file:///etc/hosts\">hosts</a>\n"
      "<a href=\"/moved.htm\">moved</a>\n"
      "<a href=\"/a b/caf\xC3\xA9.htm\">cafe</a>\n";
  for (int i = 1; i <= 50; ++i) {
    char name[32];
    std::snprintf(name, sizeof name, "/many/p%02d.htm", i);
    start += std::string("<a href=\"") + name + "\">" + std::to_string(i) + "</a>\n";
    char frag[64];
    std::snprintf(frag, sizeof frag, "/gone.htm#f%02d", i);
    web.write(name + 1, std::string("<html><head><title>Page ") + std::to_string(i) +
                            "</title></head><body><a href=\"" + frag +
                            "\">gone</a></body></html>\n");
  }
  web.write("index.html", start + "</body></html>\n");
  web.write("errors/index.html",
            "<html><head><title>Errors and Exceptions</title></head><body>\n"
            "<h1>8. Errors and Exceptions</h1><p>Until now error messages have not been more "
            "than mentioned.</p>\n<a href=\"child-gone.htm\">gone</a>\n</body></html>\n");
  web.write("img/small.png", "\x89PNG\r\n\x1a\n");
  web.write("a b/caf\xC3\xA9.htm",
            "<html><head><title>Cafe</title></head><body>ok</body></html>\n");
  web.write("texts/index.html",
            "<a href=\"/stats/old.htm\">numbers</a><a href=\"/faq/old.htm\">questions</a>\n");
  std::string limit;
  for (int i = 1; i <= 12; ++i) {
    char name[32];
    std::snprintf(name, sizeof name, "limit/n%02d.htm", i);
    limit += std::string("<a href=\"/") + name + "\">" + std::to_string(i) + "</a>\n";
    web.write(name, "<html><body>no links</body></html>\n");
  }
  web.write("limit/index.html", limit);
  web.write("back/index.html", "<a href=\"a.htm\">a</a>\n");
  web.write("back/a.htm", "<a href=\"/back/\">back to the start</a>\n");
  web.write("limit-start/index.html", "<a href=\"/limit/\">the limit's page</a>\n");
  web.write("interrupt/index.html",
            "<a href=\"gone-before.htm\">1</a>\n<a href=\"/slow/page.htm\">2</a>\n"
            "<a href=\"gone-after.htm\">3</a>\n");
  web.write("slow/page.htm", std::string(100000, 'x'));
  // 40,000 links, each line padded to 78 bytes: over 3 MB, the last link in its last bytes.
  std::string big = "<html><body>\n";
  for (int i = 0; i < 40000; ++i) {
    std::string a =
        "<a href=\"/big/p/" + std::to_string(i) + ".htm\">" + std::to_string(i) + "</a>";
    big += a + std::string(77 - a.size(), ' ') + "\n";
  }
  web.write("big/index.html", big + "</body></html>");
}

class SiteTruth : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    if (!Nginx::available() || !TestCa::available()) return;
    certs_ = new TempDir();
    TestCa ca(certs_->path());
    if (!ca.ok() || !ca.issue("site", {"site.test"})) {
      error_ = ca.error();
      return;
    }
    ca_file_ = ca.ca_file();
    NginxServers servers;
    servers.ports = 1;
    servers.blocks =
        "  server {\n"
        "    listen 127.0.0.1:@PORT0@ ssl http2;\n"
        "    server_name site.test;\n"
        "    ssl_certificate @DIR@/site.pem;\n"
        "    ssl_certificate_key @DIR@/site.key;\n"
        "    root @ROOT@;\n"
        "    index index.html;\n"
        // Redirects name the address as the program asked it, not nginx's own port.
        "    absolute_redirect off;\n"
        "    location = /moved.htm { return 301 /moved-away.htm; }\n"
        // A page that comes a byte a second: the check waits in the middle of the run.
        "    location /slow/ { limit_rate 1; }\n"
        "  }\n";
    for (const char* f : {"site.pem", "site.key"})
      servers.files.emplace_back(f, read_file(certs_->file(f)));
    web_ = new Nginx(servers);
    if (!web_->running()) {
      error_ = web_->error();
      return;
    }
    write_site(*web_);
  }
  static void TearDownTestSuite() {
    delete web_;
    delete certs_;
    web_ = nullptr;
    certs_ = nullptr;
  }
  void SetUp() override {
    if (!Nginx::available() || !TestCa::available()) GTEST_SKIP() << "nginx or openssl missing";
    ASSERT_TRUE(error_.empty()) << error_;
  }

  static std::string route(int port) { return "site.test:443:127.0.0.1:" + std::to_string(port); }

  // A run in a home of its own whose store is the one a new user gets (made by a first run).
  struct Run {
    TempDir home;
    std::unique_ptr<CliProcess> cli;
    CliResult result;
    std::string json, csv, log;
  };
  static std::unique_ptr<Run> prepare(int port = 0) {
    auto run = std::make_unique<Run>();
    run->cli = std::make_unique<CliProcess>(run->home, route(port ? port : web_->port(0)));
    run->cli->run({"--quiet", "save"});
    return run;
  }
  static std::vector<std::string> args(const std::vector<std::string>& options,
                                       const std::string& address) {
    std::vector<std::string> a = {"--web",           "--ca-file",      ca_file_,
                                  "--check",         "--stay-in-host", "--check-external",
                                  "--fail-on-broken"};
    a.insert(a.end(), options.begin(), options.end());
    a.insert(a.end(), {"--no-export", "--log", "log.txt", "--json", "out.json", "--csv", "out.csv",
                       "open", address});
    return a;
  }
  static void finish(Run& run) {
    run.json = read_file(run.cli->work() + "/out.json");
    run.csv = read_file(run.cli->work() + "/out.csv");
    run.log = read_file(run.cli->work() + "/log.txt");
  }
  static std::unique_ptr<Run> check(const std::vector<std::string>& options,
                                    const std::string& address, int port = 0) {
    auto run = prepare(port);
    run->result = run->cli->run(args(options, address), seconds(300));
    finish(*run);
    return run;
  }

  static inline TempDir* certs_ = nullptr;
  static inline Nginx* web_ = nullptr;
  static inline std::string ca_file_;
  static inline std::string error_;
};

// The links a script and an image name: checked, never followed (fase 2 reads none of them).
const std::set<std::string> kResources = {kSite + "/img/small.png", kSite + "/js/absent.js",
                                          kSite + "/img/large.png"};

std::string url_of(const std::string& row) {
  const std::string key = "{\"url\": \"";
  if (row.rfind(key, 0) != 0) return "";
  return row.substr(key.size(), row.find('"', key.size()) - key.size());
}

// The rows of a table without (or with only) the resources' rows.
std::vector<std::string> rows_of(const std::vector<std::string>& all, bool resources) {
  std::vector<std::string> out;
  for (const std::string& r : all)
    if ((kResources.count(url_of(r)) > 0) == resources) out.push_back(r);
  return out;
}

// The page a link on all fifty pages is first found on is whichever of them fase 2 read first:
// written as many/pNN.htm.
std::string any_many_page(std::string row) {
  static const std::regex page(
      "\"found_on\": \"https://site\\.test/many/p(0[1-9]|[1-4][0-9]|50)"
      "\\.htm\"");
  return std::regex_replace(row, page, "\"found_on\": \"https://site.test/many/pNN.htm\"");
}

// The check of the whole site, once for the tests that read it.
class SiteTruthCheck : public SiteTruth {
 protected:
  static void SetUpTestSuite() {
    SiteTruth::SetUpTestSuite();
    if (!web_ || !web_->running()) return;
    const size_t before = web_->access_log().size();
    run_ = check({"--maxhost", "0", "--maxhost-prio", "0"}, kSite + "/").release();
    log_ = web_->access_log().substr(before);
  }
  static void TearDownTestSuite() {
    delete run_;
    run_ = nullptr;
    SiteTruth::TearDownTestSuite();
  }
  static inline Run* run_ = nullptr;
  static inline std::string log_;  // nginx's access log of the check
};

TEST_F(SiteTruthCheck, EachCaseHasItsTrueRow) {
  const Run& run = *run_;
  EXPECT_EQ(run.result.exit_code, 3) << "broken links with --fail-on-broken\n" << run.result.err;

  // The selected rows, in any order (fase 2 draws the next page to read). The page titled
  // "Errors and Exceptions" answered 200: a good page, followed. The address with a blank and a
  // non-ASCII letter is written as a URI.
  std::vector<std::string> selected = {
      R"j({"url": "https://site.test/errors/", "followed": true, "priority": false, "status": 200, "found_on": "https://site.test/", "reason": null, "seen": 1})j",
      R"j({"url": "https://site.test/a%20b/caf%C3%A9.htm", "followed": true, "priority": false, "status": 200, "found_on": "https://site.test/", "reason": null, "seen": 1})j",
  };
  for (int i = 1; i <= 50; ++i) {
    char row[200];
    std::snprintf(
        row, sizeof row,
        R"j({"url": "https://site.test/many/p%02d.htm", "followed": true, "priority": false, "status": 200, "found_on": "https://site.test/", "reason": null, "seen": 1})j",
        i);
    selected.push_back(row);
  }
  EXPECT_EQ(sorted(rows_of(rows(run.json, "selected"), false)), sorted(selected)) << run.json;

  // The skipped rows: refused by the new store's skip texts (unchecked, so not broken), no web
  // address (listed, not broken), the redirect to a missing page (its status is the one at the
  // end), the missing page of the fifty pages (seen fifty times, one row), the followed page's
  // own missing page.
  const std::vector<std::string> skipped = {
      R"j({"url": "https://site.test/stats/old.htm", "followed": false, "priority": false, "status": null, "found_on": "https://site.test/", "reason": "skip text: stat", "seen": 1})j",
      R"j({"url": "https://site.test/faq/old.htm", "followed": false, "priority": false, "status": null, "found_on": "https://site.test/", "reason": "skip text: faq", "seen": 1})j",
      R"j({"url": "file:///etc/hosts", "followed": false, "priority": false, "status": null, "found_on": "https://site.test/", "reason": "not a web address", "seen": 1})j",
      R"j({"url": "https://site.test/moved.htm", "followed": false, "priority": false, "status": 404, "found_on": "https://site.test/", "reason": "status 404", "seen": 1, "redirect": {"to": "https://site.test/moved-away.htm", "hops": 1, "permanent": true}})j",
      R"j({"url": "https://site.test/gone.htm", "followed": false, "priority": false, "status": 404, "found_on": "https://site.test/many/pNN.htm", "reason": "status 404", "seen": 50})j",
      R"j({"url": "https://site.test/errors/child-gone.htm", "followed": false, "priority": false, "status": 404, "found_on": "https://site.test/errors/", "reason": "status 404", "seen": 1})j",
  };
  std::vector<std::string> got_skipped;
  for (const std::string& r : rows_of(rows(run.json, "skipped"), false))
    got_skipped.push_back(any_many_page(r));
  EXPECT_EQ(got_skipped, skipped) << run.json;

  // Each broken address once, where it was first found.
  const std::vector<std::string> broken = {
      R"j({"url": "https://site.test/js/absent.js", "found_on": "https://site.test/", "reason": "status 404"})j",
      R"j({"url": "https://site.test/img/large.png", "found_on": "https://site.test/", "reason": "status 404"})j",
      R"j({"url": "https://site.test/moved.htm", "found_on": "https://site.test/", "reason": "status 404", "redirect": {"to": "https://site.test/moved-away.htm", "hops": 1, "permanent": true}})j",
      R"j({"url": "https://site.test/gone.htm", "found_on": "https://site.test/many/pNN.htm", "reason": "status 404"})j",
      R"j({"url": "https://site.test/errors/child-gone.htm", "found_on": "https://site.test/errors/", "reason": "status 404"})j",
  };
  std::vector<std::string> got_broken;
  for (const std::string& r : rows(run.json, "broken")) got_broken.push_back(any_many_page(r));
  EXPECT_EQ(got_broken, broken) << run.json;

  // The counters are the rows; nothing stopped the check.
  EXPECT_TRUE(has(run.json, "\n  \"links_count\": 53,\n  \"skipped_count\": 8,\n")) << run.json;
  EXPECT_TRUE(
      has(run.json, "\n  \"complete\": true,\n  \"limits\": [],\n  \"interrupted\": false,\n"))
      << run.json;
  EXPECT_TRUE(has(run.result.err,
                  "https://site.test/ -> https://site.test/moved.htm (status 404)\n"
                  "https://site.test/many/p"))
      << run.result.err;
  EXPECT_TRUE(has(run.result.err,
                  "https://site.test/errors/ -> https://site.test/errors/child-gone.htm (status "
                  "404)\n"))
      << run.result.err;

  // The CSV: the address as a URI, the redirect's final address, hops and kind.
  for (const char* line : {
           "\r\nselected,https://site.test/a%20b/caf%C3%A9.htm,false,https://site.test/,,200,true,"
           "1,,,,\r\n",
           "\r\nskipped,https://site.test/moved.htm,false,https://site.test/,status 404,404,false,"
           "1,https://site.test/moved-away.htm,https://site.test/moved-away.htm,1,true\r\n",
           "\r\nskipped,https://site.test/stats/old.htm,false,https://site.test/,skip text: stat,,"
           "false,1,,,,\r\n",
           "\r\nskipped,file:///etc/hosts,false,https://site.test/,not a web address,,false,1,,,,"
           "\r\n",
       })
    EXPECT_TRUE(has(run.csv, line)) << line << "\n" << run.csv;
  EXPECT_TRUE(std::regex_search(run.csv, std::regex("\r\nskipped,https://site\\.test/gone\\.htm,"
                                                    "false,https://site\\.test/many/p[0-9]{2}\\."
                                                    "htm,status 404,404,false,50,,,,\r\n")))
      << run.csv;
}

// One request per address: every path of the check is asked once, whatever fragments its links
// carry; the fragments never reach the server.
TEST_F(SiteTruthCheck, EveryAddressIsAskedOnce) {
  EXPECT_EQ(requests_for(log_, "/gone.htm"), 1) << log_;
  EXPECT_FALSE(has(log_, "#")) << log_;
  std::set<std::string> seen;
  for (size_t at = 0; at < log_.size();) {
    size_t end = log_.find('\n', at);
    if (end == std::string::npos) end = log_.size();
    const std::string line = log_.substr(at, end - at);
    at = end + 1;
    const size_t q = line.find('"');
    if (q == std::string::npos) continue;
    EXPECT_TRUE(seen.insert(line.substr(q)).second) << "asked twice: " << line << "\n" << log_;
  }
  // The start page, robots.txt, the 56 links checked and the redirect's end.
  EXPECT_EQ(seen.size(), 61u) << log_;
  EXPECT_EQ(requests_for(log_, "/moved-away.htm"), 1) << log_;
  EXPECT_EQ(requests_for(log_, "/a%20b/caf%c3%a9.htm") + requests_for(log_, "/a%20b/caf%C3%A9.htm"),
            1)
      << log_;
}

// A script and the candidates of a srcset are links, checked like any other (a missing one is
// broken) and never followed: their rows say "followed": false, and the terminal's broken lines
// name them as the JSON does.
//
// Disabled: harvest/admission.cpp:286 takes a resource's address with the mark of a followed row
// (taken_marked), so that fase 2 never reads it; cli/json.cpp:118 writes "followed" from that
// mark, so the JSON and the CSV say "followed": true for a script or an image that was only
// checked (also for a skipped one, which nothing ever follows); and core/session.cpp:312 keeps
// the marked address in the broken list, which cli/json.cpp:260 prints as it is:
// "https://site.test/ -> Https://site.test/js/absent.js (status 404)".
TEST_F(SiteTruthCheck, AResourceIsCheckedAndNeverFollowed) {
  const Run& run = *run_;
  EXPECT_EQ(
      rows_of(rows(run.json, "selected"), true),
      std::vector<std::string>{
          R"j({"url": "https://site.test/img/small.png", "followed": false, "priority": false, "status": 200, "found_on": "https://site.test/", "reason": null, "seen": 1})j"})
      << run.json;
  EXPECT_EQ(
      rows_of(rows(run.json, "skipped"), true),
      (std::vector<std::string>{
          R"j({"url": "https://site.test/js/absent.js", "followed": false, "priority": false, "status": 404, "found_on": "https://site.test/", "reason": "status 404", "seen": 1})j",
          R"j({"url": "https://site.test/img/large.png", "followed": false, "priority": false, "status": 404, "found_on": "https://site.test/", "reason": "status 404", "seen": 1})j"}))
      << run.json;
  EXPECT_TRUE(has(run.result.err,
                  "https://site.test/ -> https://site.test/js/absent.js (status 404)\n"
                  "https://site.test/ -> https://site.test/img/large.png (status 404)\n"))
      << run.result.err;
  EXPECT_TRUE(has(run.csv,
                  "\r\nselected,https://site.test/img/small.png,false,https://site.test/,"
                  ",200,false,1,,,,\r\n"))
      << run.csv;
  EXPECT_EQ(requests_for(log_, "/img/small.png"), 1) << log_;
}

// A page that links back to the start page: the start page was read at the start, and the link
// to it is the same address, not asked again: its check takes the start page's answer, and fase 2
// reads it from the page kept (a page read again, as the classic mode counts it).
TEST_F(SiteTruth, AStartPageLinkedBackIsAskedOnce) {
  const size_t before = web_->access_log().size();
  auto run = check({"--maxhost", "0", "--maxhost-prio", "0"}, kSite + "/back/");
  const std::string log = web_->access_log().substr(before);
  EXPECT_EQ(run->result.exit_code, 0) << run->result.err;
  EXPECT_EQ(requests_for(log, "/back/"), 1) << log;
  EXPECT_EQ(requests_for(log, "/back/a.htm"), 1) << log;
  EXPECT_TRUE(has(run->json, "\n  \"pages_count\": 3,\n")) << run->json;
}

// The same dead links without the new store's skip texts: checked, and broken for their status.
TEST_F(SiteTruth, WithoutTheSkipTextsTheirDeadLinksAreFound) {
  auto run = prepare();
  write_store(run->cli->store_file(), {}, {});
  run->result = run->cli->run(args({"--maxhost", "0", "--maxhost-prio", "0"}, kSite + "/texts/"),
                              seconds(120));
  finish(*run);
  EXPECT_EQ(run->result.exit_code, 3) << run->result.err;
  EXPECT_EQ(
      rows(run->json, "skipped"),
      (std::vector<std::string>{
          R"j({"url": "https://site.test/stats/old.htm", "followed": false, "priority": false, "status": 404, "found_on": "https://site.test/texts/", "reason": "status 404", "seen": 1})j",
          R"j({"url": "https://site.test/faq/old.htm", "followed": false, "priority": false, "status": 404, "found_on": "https://site.test/texts/", "reason": "status 404", "seen": 1})j"}))
      << run->json;
  EXPECT_EQ(
      rows(run->json, "broken"),
      (std::vector<std::string>{
          R"j({"url": "https://site.test/stats/old.htm", "found_on": "https://site.test/texts/", "reason": "status 404"})j",
          R"j({"url": "https://site.test/faq/old.htm", "found_on": "https://site.test/texts/", "reason": "status 404"})j"}))
      << run->json;
}

// The host limit counts every link of the host, and the one that reaches it is refused. A page
// followed in fase 2 (no priority row waiting) meets "Maximum links per host": its twelve links
// after the start page's one, a limit of five, four taken in all. The check is incomplete, and
// the limit names the host, the limit and the links seen.
TEST_F(SiteTruth, AHostLimitThatStopsLinksMakesTheCheckIncomplete) {
  auto run = check({"--maxhost", "5", "--maxhost-prio", "100"}, kSite + "/limit-start/");
  EXPECT_EQ(run->result.exit_code, 0) << run->result.err;
  EXPECT_EQ(rows(run->json, "selected").size(), 4u) << run->json;
  const std::vector<std::string> skipped = rows(run->json, "skipped");
  ASSERT_EQ(skipped.size(), 9u) << run->json;
  EXPECT_EQ(
      skipped.back(),
      R"j({"url": "https://site.test/limit/n12.htm", "followed": false, "priority": false, "status": null, "found_on": "https://site.test/limit/", "reason": "host limit", "seen": 1})j")
      << run->json;
  EXPECT_TRUE(has(run->json,
                  "\n  \"complete\": false,\n  \"limits\": [\n    "
                  R"j({"cause": "host limit", "host": "site.test", "limit": 5, "seen": 13})j"
                  "\n  ],\n"))
      << run->json;
  EXPECT_TRUE(has(run->result.err, "The check is incomplete: host limit (site.test"))
      << run->result.err;
}

// The start page is read while priority rows may wait: its links meet "Maximum links per host
// (priority)", and the rows say "priority host limit". The limit the check reports must name the
// same limit, or the user raises the other one to no effect.
//
// Disabled: harvest/admission.cpp:274 notes the limit (core/limits.cpp:41, kLimitHost) before
// line 277 turns the reason into host_limit_prio, so "limits" says {"cause": "host limit",
// "limit": 5} (the value of --maxhost-prio) and the line on standard error "The check is
// incomplete: host limit (site.test ..." while every refused row says "priority host limit".
TEST_F(SiteTruth, APriorityHostLimitIsReportedAsThatLimit) {
  auto run = check({"--maxhost", "100", "--maxhost-prio", "5"}, kSite + "/limit/");
  EXPECT_EQ(run->result.exit_code, 0) << run->result.err;
  const std::vector<std::string> skipped = rows(run->json, "skipped");
  ASSERT_EQ(skipped.size(), 8u) << run->json;
  EXPECT_EQ(
      skipped.back(),
      R"j({"url": "https://site.test/limit/n12.htm", "followed": false, "priority": false, "status": null, "found_on": "https://site.test/limit/", "reason": "priority host limit", "seen": 1})j")
      << run->json;
  EXPECT_TRUE(
      has(run->json,
          "\n  \"complete\": false,\n  \"limits\": [\n    "
          R"j({"cause": "priority host limit", "host": "site.test", "limit": 5, "seen": 12})j"
          "\n  ],\n"))
      << run->json;
  EXPECT_TRUE(has(run->result.err, "The check is incomplete: priority host limit (site.test"))
      << run->result.err;
}

// Ctrl-C while a page comes a byte a second: the check ends there, the page it waited for is
// no broken link but a row not checked, the outputs follow, and the exit status is 130.
TEST_F(SiteTruth, CtrlCInTheMiddleIsNoBrokenLink) {
  auto run = prepare();
  run->cli->start(args({"--maxhost", "0", "--maxhost-prio", "0"}, kSite + "/interrupt/"));
  ASSERT_TRUE(run->cli->wait_for_text("log.txt", "Checking link https://site.test/slow/page.htm"));
  // Well inside the wait for the page's bytes.
  std::this_thread::sleep_for(std::chrono::milliseconds(500));
  run->cli->signal(SIGINT);
  run->result = run->cli->wait(seconds(60));
  finish(*run);
  EXPECT_EQ(run->result.exit_code, 130) << run->result.err;
  EXPECT_TRUE(has(run->json, "\n  \"interrupted\": true,\n")) << run->json;
  // The page before it was checked and is broken; the slow one is not.
  EXPECT_TRUE(has(
      member(run->json, "broken"),
      R"j({"url": "https://site.test/interrupt/gone-before.htm", "found_on": "https://site.test/interrupt/", "reason": "status 404"})j"))
      << run->json;
  EXPECT_FALSE(has(member(run->json, "broken"), "/slow/")) << run->json;
  // Its head came (200), its body did not: taken unread, and said so.
  EXPECT_TRUE(has(
      member(run->json, "selected"),
      R"j({"url": "https://site.test/slow/page.htm", "followed": false, "priority": false, "status": 200, "found_on": "https://site.test/interrupt/", "reason": "not checked (interrupted)", "seen": 1})j"))
      << run->json;
  EXPECT_FALSE(has(run->result.err, "/slow/page.htm (")) << run->result.err;
}

// A start page on a closed port: an error that names the address and why, exit status 4, and
// the start page is the one broken link.
TEST_F(SiteTruth, AStartPageOnAClosedPortIsAnError) {
  TempDir home;
  CliProcess cli(home, "site.test:443:127.0.0.1:" + std::to_string(closed_port()));
  cli.run({"--quiet", "save"});
  CliResult r = cli.run(args({}, kSite + "/"), seconds(120));
  EXPECT_EQ(r.exit_code, 4) << r.err;
  // The reason after the address is the transport's own words.
  EXPECT_TRUE(std::regex_search(
      r.err, std::regex("^wendrel-cli: cannot read https://site\\.test/: [^\n]*connect[^\n]*\n")))
      << r.err;
  const std::string json = read_file(cli.work() + "/out.json");
  EXPECT_EQ(
      rows(json, "broken"),
      std::vector<std::string>{
          R"j({"url": "https://site.test/", "found_on": "(start)", "reason": "no connection"})j"})
      << json;
  EXPECT_TRUE(has(json, "\n  \"selected\": [],\n")) << json;
}

// A page of 3 MB whose 40,000 links run to its last bytes, read directly and through a relay that
// hands it on in segments of random sizes: every link whole, the same tables.
TEST_F(SiteTruth, A3MbPageInRandomSegmentsGivesEveryLinkWhole) {
  const int kLinks = 40000;
  std::set<std::string> expected;
  for (int i = 0; i < kLinks; ++i) expected.insert(kSite + "/big/p/" + std::to_string(i) + ".htm");
  auto read_big = [&](int port) {
    TempDir home;
    CliProcess cli(home, route(port));
    cli.run({"--quiet", "save"});
    CliResult r =
        cli.run({"--web", "--ca-file", ca_file_, "--no-follow", "--maxhost", "0", "--maxhost-prio",
                 "0", "--no-export", "--json", "out.json", "open", kSite + "/big/"},
                seconds(300));
    EXPECT_EQ(r.exit_code, 0) << r.err;
    return read_file(cli.work() + "/out.json");
  };
  const std::string direct = read_big(web_->port(0));
  std::set<std::string> got;
  for (const std::string& r : rows(direct, "selected")) got.insert(url_of(r));
  EXPECT_EQ(got, expected);
  EXPECT_TRUE(has(direct, "\n  \"complete\": true,\n")) << member(direct, "limits");
  const std::string tables = member(direct, "selected") + member(direct, "skipped");
  for (uint32_t seed : {1u, 2024u}) {
    SegmentProxy proxy(web_->port(0), seed);
    ASSERT_GT(proxy.port(), 0);
    const std::string relayed = read_big(proxy.port());
    EXPECT_GT(proxy.segments(), 200) << "the page came in segments";
    EXPECT_TRUE(member(relayed, "selected") + member(relayed, "skipped") == tables)
        << "seed " << seed << ": the tables differ from the page read directly";
  }
}

}  // namespace
}  // namespace wd::test
