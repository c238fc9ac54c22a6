// wendrel-cli check over a small site of its own on a real nginx over TLS and HTTP/2 (a test
// authority's certificate): the site's broken links, its redirects and its missing anchors, each
// with the pages that link it, in the summary, the broken list, the JSON, the site-check report
// and the Markdown; a start from a sitemap and from a gzip sitemap index; the exit statuses 0,
// 3, 4 and 130, and the progress lines off a terminal.
#include <signal.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <memory>
// GCC 12 warns of an uninitialised member inside <regex> when it inlines it at a light
// optimisation (the sanitizer build): a false alarm in the library's code, not this test's.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif
#include <regex>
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

int occurrences(const std::string& text, const std::string& part) {
  int n = 0;
  for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
  return n;
}

// The lines of nginx's access log whose request names path exactly ("GET /path HTTP/2.0").
int requests_for(const std::string& log, const std::string& path) {
  return occurrences(log, "\"GET " + path + " HTTP/");
}

const std::string kSite = "https://check.test";

// The site. The start page links a good page, an anchor on it and one it lacks, a missing page,
// a permanent and a temporary redirect to the good page, a permanent redirect to a missing page,
// an anchor into a page no check reads (its address holds --skip's text), and a page whose
// address holds "<script>"; the good page has the anchors "here" (an id) and "also" (a name) and
// links the missing page again. deep.html is linked by no page: only the sitemap names it.
void write_site(const Nginx& web) {
  web.write("index.html",
            "<html><head><title>Home</title></head><body>\n"
            "<a href=\"/ok.html\">ok</a>\n"
            "<a href=\"/ok.html#here\">here</a>\n"
            "<a href=\"/ok.html#no-such-anchor\">nowhere</a>\n"
            "<a href=\"/missing.html\">missing</a>\n"
            "<a href=\"/old.html\">old</a>\n"
            "<a href=\"/temp.html\">temp</a>\n"
            "<a href=\"/lost.html\">lost</a>\n"
            "<a href=\"/private/p.html#x\">private</a>\n"
            "<a href=\"/odd/<script>alert(1)</script>.html\">odd</a>\n"
            "<a href=\"/long.html\">long</a>\n"
            "</body></html>\n");
  // A page longer than a check reads to judge it: fase 2 follows it from the check's reading.
  web.write("long.html", "<html><head><title>Long</title></head><body>\n" +
                             std::string(600000, ' ') + "<a href=\"/ok.html#also\">also</a>\n" +
                             "</body></html>\n");
  web.write("ok.html",
            "<html><head><title>OK</title></head><body>\n"
            "<h2 id=\"here\">Here</h2><a name=\"also\"></a>\n"
            "<a href=\"/ok.html#also\">also</a>\n"
            "<a href=\"/missing.html\">missing again</a>\n"
            "</body></html>\n");
  web.write("deep.html",
            "<html><head><title>Deep</title></head><body>\n"
            "<a href=\"/deep-missing.html\">deep missing</a>\n"
            "</body></html>\n");
  web.write("clean/index.html", "<html><body><a href=\"/clean/a.html\">a</a></body></html>\n");
  web.write("clean/a.html", "<html><body>a</body></html>\n");
  web.write("slow/index.html",
            "<html><body><a href=\"/slow/page.html\">slow</a>"
            "<a href=\"/missing.html\">missing</a></body></html>\n");
  web.write("slow/page.html", std::string(100000, 'x'));
  web.write("sitemap.xml",
            "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
            "<urlset xmlns=\"http://www.sitemaps.org/schemas/sitemap/0.9\">\n"
            "  <url><loc>https://check.test/ok.html</loc></url>\n"
            "  <url><loc> https://check.test/deep.html </loc></url>\n"
            "</urlset>\n");
  const std::string index =
      web.write("sitemap-index.xml",
                "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                "<sitemapindex xmlns=\"http://www.sitemaps.org/schemas/sitemap/0.9\">\n"
                "  <sitemap><loc>https://check.test/sitemap.xml</loc></sitemap>\n"
                "</sitemapindex>\n");
  // The index gzipped beside itself, readable by the workers.
  const std::string gzip = "gzip -kf '" + index + "' && chmod a+r '" + index + ".gz'";
  if (std::system(gzip.c_str()) != 0) ADD_FAILURE() << gzip;
}

class SiteCheckEndToEnd : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    if (!Nginx::available() || !TestCa::available()) return;
    certs_ = new TempDir();
    TestCa ca(certs_->path());
    if (!ca.ok() || !ca.issue("check", {"check.test"})) {
      error_ = ca.error();
      return;
    }
    ca_file_ = ca.ca_file();
    NginxServers servers;
    servers.ports = 1;
    servers.blocks =
        "  server {\n"
        "    listen 127.0.0.1:@PORT0@ ssl http2;\n"
        "    server_name check.test;\n"
        "    ssl_certificate @DIR@/check.pem;\n"
        "    ssl_certificate_key @DIR@/check.key;\n"
        "    root @ROOT@;\n"
        "    index index.html;\n"
        "    absolute_redirect off;\n"
        "    location = /old.html { return 301 /ok.html; }\n"
        "    location = /temp.html { return 302 /ok.html; }\n"
        "    location = /lost.html { return 301 /nowhere.html; }\n"
        "    location /slow/page.html { limit_rate 1; }\n"
        "  }\n";
    for (const char* f : {"check.pem", "check.key"})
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
    cli = std::make_unique<CliProcess>(home,
                                       "check.test:443:127.0.0.1:" + std::to_string(web_->port(0)));
  }

  // check with the test authority, the JSON, the report and the Markdown in the work folder.
  std::vector<std::string> line(const std::vector<std::string>& options) const {
    std::vector<std::string> a = {"--ca-file", ca_file_, "--json",     "out.json",
                                  "--report",  "r.htm",  "--markdown", "r.md"};
    a.insert(a.end(), options.begin(), options.end());
    return a;
  }
  CliResult check(const std::vector<std::string>& options) {
    return cli->run(line(options), seconds(180));
  }
  std::string work(const std::string& name) const { return read_file(cli->work() + "/" + name); }

  static inline TempDir* certs_ = nullptr;
  static inline Nginx* web_ = nullptr;
  static inline std::string ca_file_;
  static inline std::string error_;
  TempDir home;
  std::unique_ptr<CliProcess> cli;
};

const std::regex kSummary(
    "checked ([0-9]+) links on ([0-9]+) pages in [0-9]+\\.[0-9] s: ([0-9]+) broken, ([0-9]+) "
    "redirected, ([0-9]+) not checked \\(skip text, robots.txt, not a web address, interrupted\\)");

TEST_F(SiteCheckEndToEnd, TheSitesBrokenLinksRedirectsAndAnchorsEachWithTheirPages) {
  const size_t before = web_->access_log().size();
  CliResult r = check({"--skip", "private", "--check-anchors", "check", kSite + "/"});
  const std::string log = web_->access_log().substr(before);
  ASSERT_EQ(r.exit_code, 3) << r.err;
  std::smatch m;
  ASSERT_TRUE(std::regex_search(r.err, m, kSummary)) << r.err;
  // Broken: missing.html (on two pages), lost.html (a 404 after its redirect), the odd page and
  // the anchor ok.html lacks; redirected: old, temp and lost; not checked: the private page.
  EXPECT_EQ(m[3], "4") << r.err;
  EXPECT_EQ(m[4], "3") << r.err;
  EXPECT_EQ(m[5], "1") << r.err;
  for (const std::string& broken : {
           "\nbroken: " + kSite + "/missing.html (status 404), 2 pages, first " + kSite + "/",
           "\nbroken: " + kSite + "/lost.html (status 404), 1 page, first " + kSite + "/",
           "\nbroken: " + kSite + "/ok.html#no-such-anchor (anchor not found), 1 page, first " +
               kSite + "/",
       })
    EXPECT_EQ(occurrences(r.err, broken), 1) << broken << "\n" << r.err;
  // The anchors found are no finding, nor is the one into a page never read.
  for (const char* found : {"#here", "#also", "/private/p.html#x"})
    EXPECT_FALSE(has(r.err, found)) << found << "\n" << r.err;
  // One request per address, the anchors' page too.
  for (const char* path :
       {"/", "/ok.html", "/missing.html", "/old.html", "/lost.html", "/long.html"})
    EXPECT_EQ(requests_for(log, path), 1) << path << "\n" << log;
  EXPECT_EQ(requests_for(log, "/private/p.html"), 0) << log;

  // The JSON says where each redirect led.
  const std::string json = work("out.json");
  for (const std::string& redirect : {
           "\"url\": \"" + kSite +
               "/old.html\"[^\n]*\"redirect\": \\{\"to\": \"https://check\\.test/ok\\.html\", "
               "\"hops\": 1, \"permanent\": true\\}",
           "\"url\": \"" + kSite +
               "/temp.html\"[^\n]*\"redirect\": \\{\"to\": \"https://check\\.test/ok\\.html\", "
               "\"hops\": 1, \"permanent\": false\\}",
           "\"url\": \"" + kSite +
               "/lost.html\"[^\n]*\"redirect\": \\{\"to\": "
               "\"https://check\\.test/nowhere\\.html\", "
               "\"hops\": 1, \"permanent\": true\\}",
       })
    EXPECT_TRUE(std::regex_search(json, std::regex(redirect))) << redirect << "\n" << json;

  // The report: every finding, no script, the odd address as text.
  const std::string report = work("r.htm");
  for (const char* part :
       {"missing.html", "no-such-anchor", "Anchors not found (1)", "old.html", "nowhere.html",
        "private", "skip text", "/odd/&lt;script&gt;alert(1)&lt;/script&gt;.html"})
    EXPECT_TRUE(has(report, part)) << part << "\n" << report;
  EXPECT_FALSE(std::regex_search(report, std::regex("<script", std::regex::icase))) << report;
  // The Markdown: the same findings, each address in a code span, where nothing is markup.
  const std::string markdown = work("r.md");
  for (const char* part : {"missing.html", "no-such-anchor", "nowhere.html",
                           "`https://check.test/odd/<script>alert(1)</script>.html`"})
    EXPECT_TRUE(has(markdown, part)) << part << "\n" << markdown;
  EXPECT_EQ(occurrences(markdown, "<script>"),
            occurrences(markdown, "`https://check.test/odd/<script>alert(1)</script>.html`"))
      << markdown;
}

TEST_F(SiteCheckEndToEnd, WithoutTheAnchorCheckAMissingAnchorIsNoFinding) {
  CliResult r = check({"check", kSite + "/"});
  ASSERT_EQ(r.exit_code, 3) << r.err;  // the missing pages still are
  EXPECT_FALSE(has(r.err, "anchor not found")) << r.err;
  EXPECT_FALSE(has(work("out.json"), "anchor not found"));
  std::smatch m;
  ASSERT_TRUE(std::regex_search(r.err, m, kSummary)) << r.err;
  EXPECT_EQ(m[3], "4") << r.err;  // missing, lost, the odd page and the private page's 404
}

TEST_F(SiteCheckEndToEnd, ASitemapOrAGzipSitemapIndexGivesTheStartRows) {
  for (const std::string& start : {kSite + "/sitemap.xml", kSite + "/sitemap-index.xml.gz"}) {
    const size_t before = web_->access_log().size();
    CliResult r = check({"check", start});
    const std::string log = web_->access_log().substr(before);
    EXPECT_EQ(r.exit_code, 3) << start << ": " << r.err;
    // The page only the sitemap names is read, and its dead link found.
    EXPECT_EQ(requests_for(log, "/deep.html"), 1) << start << ": " << log;
    EXPECT_TRUE(has(r.err, "\nbroken: " + kSite +
                               "/deep-missing.html (status 404), 1 page, first " + kSite +
                               "/deep.html"))
        << start << ": " << r.err;
  }
}

TEST_F(SiteCheckEndToEnd, TheExitStatuses) {
  struct Case {
    std::string address;
    int exit_code;
  };
  const std::vector<Case> cases = {
      {kSite + "/clean/", 0},
      {kSite + "/", 3},
      {"https://closed.test/", 4},
  };
  for (const Case& c : cases) {
    CliResult r = check({"check", c.address});
    EXPECT_EQ(r.exit_code, c.exit_code) << c.address << ": " << r.err;
    EXPECT_TRUE(std::regex_search(r.err, kSummary)) << c.address << ": " << r.err;
  }
  // Ctrl-C in the middle of a slow page: 130 after the summary, the progress lines said before.
  cli->start(line({"--progress", "1", "check", kSite + "/slow/"}));
  // Standard error is written beside the work folder.
  ASSERT_TRUE(cli->wait_for_text("../stderr", "links checked")) << "no progress line";
  cli->signal(SIGINT);
  CliResult r = cli->wait(seconds(60));
  EXPECT_EQ(r.exit_code, 130) << r.err;
  EXPECT_TRUE(std::regex_search(r.err, kSummary)) << r.err;
  EXPECT_TRUE(std::regex_search(r.err, std::regex("[0-9]+ pages, [0-9]+ links checked, [0-9]+ "
                                                  "broken, [0-9]+ in flight, ")))
      << r.err;
}

}  // namespace
}  // namespace wd::test
