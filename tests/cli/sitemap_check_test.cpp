// wendrel-cli check and open of an address that answers a sitemap, on a loopback site: its locs
// are the start rows (checked and followed as a work file's links are), a gzip index is followed
// to its sitemaps (not to an index it lists), a refused sitemap says why and exits 4, and
// --sitemaps adds the sitemaps of the robots.txt Sitemap lines; over TLS and HTTP/2 on nginx
// too.
#include <string>
#include <vector>

#include "cli_process.h"
#include "gtest/gtest.h"
#include "net/sitemap.h"
#include "support/gzip.h"
#include "support/http_server.h"
#include "support/temp_dir.h"
#include "support/test_ca.h"
#include "support/web_sites.h"

namespace wd::test {
namespace {

using std::chrono::seconds;

bool has(const std::string& text, const std::string& part) {
  return text.find(part) != std::string::npos;
}

std::string urlset(const std::vector<std::string>& locs) {
  std::string out =
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
      "<urlset xmlns=\"http://www.sitemaps.org/schemas/sitemap/0.9\">\n";
  for (const std::string& loc : locs) out += "  <url>\n    <loc>" + loc + "</loc>\n  </url>\n";
  return out + "</urlset>\n";
}

std::string sitemapindex(const std::vector<std::string>& locs) {
  std::string out =
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
      "<sitemapindex xmlns=\"http://www.sitemaps.org/schemas/sitemap/0.9\">\n";
  for (const std::string& loc : locs) out += "<sitemap><loc>" + loc + "</loc></sitemap>\n";
  return out + "</sitemapindex>\n";
}

// The JSON object of the row of url in doc; empty when it has none.
std::string row_of(const std::string& doc, const std::string& url) {
  const size_t at = doc.find("{\"url\": \"" + url + "\",");
  if (at == std::string::npos) return {};
  return doc.substr(at, doc.find('}', at) - at);
}

Response xml(const std::string& body, const char* type = "application/xml") {
  return answer("200 OK", body, std::string("Content-Type: ") + type + "\r\n");
}

Response page(const std::string& body) {
  return answer("200 OK", "<html><body>" + body + "</body></html>\n",
                "Content-Type: text/html\r\n");
}

// The site: pages that only a sitemap names (the start page links none of them), one missing,
// one that links a page of its own; sitemaps plain and gzip, an index of them, and broken ones.
class SitemapCheck : public ::testing::Test {
 protected:
  void SetUp() override {
    server.set_default(answer("404 Not Found", "<html><title>Not Found</title></html>"));
    server.set_page("/", page("<a href=\"/home.htm\">home</a>"));
    server.set_page("/home.htm", page("home"));
    server.set_page("/listed.htm", page("<a href=\"/linked.htm\">linked</a>"));
    server.set_page("/linked.htm", page("linked"));
    server.set_page("/other.htm", page("other"));
    server.set_page("/deep.htm", page("deep"));
    server.set_page("/sitemap.xml",
                    xml(urlset({"http://site.test/listed.htm", "  http://site.test/other.htm\n",
                                "http://site.test/missing.htm", "/relative.htm?a=1&amp;b=2"})));
    server.set_page("/maps/one.xml", xml(urlset({"http://site.test/other.htm"}), "text/xml"));
    server.set_page("/maps/two.xml.gz",
                    xml(gzip(urlset({"http://site.test/deep.htm"})), "application/octet-stream"));
    server.set_page("/maps/inner-index.xml",
                    xml(sitemapindex({"http://site.test/maps/never.xml"})));
    server.set_page("/maps/never.xml", xml(urlset({"http://site.test/never.htm"})));
    server.set_page("/index.xml.gz",
                    xml(gzip(sitemapindex({"http://site.test/maps/one.xml", "/maps/two.xml.gz",
                                           "http://site.test/maps/inner-index.xml",
                                           "http://site.test/maps/gone.xml"})),
                        "application/gzip"));
    server.set_page("/bomb.xml.gz", xml(gzip(urlset({"http://site.test/listed.htm"}) +
                                             std::string(kSitemapMostBytes, ' ')),
                                        "application/x-gzip"));
    server.set_page("/not-xml.xml", xml("this is no XML at all\n", "text/xml"));
    server.set_page("/broken.xml", xml(urlset({"http://site.test/listed.htm"}).substr(0, 150)));
    cli = std::make_unique<CliProcess>(home, server.rule("site.test"));
    write_store(cli->store_file(), {}, {});
  }

  CliResult check(const std::vector<std::string>& args) {
    std::vector<std::string> line = {"--no-robots", "--json", "out.json"};
    line.insert(line.end(), args.begin(), args.end());
    return cli->run(line, seconds(120));
  }
  std::string json() const { return read_file(cli->work() + "/out.json"); }
  // Whether the server was asked for target, in its requests from the from-th on.
  bool asked(const std::string& target, size_t from = 0) const {
    const std::vector<std::string> requests = server.requests();
    for (size_t i = from; i < requests.size(); ++i)
      if (has(requests[i], "GET " + target + " ")) return true;
    return false;
  }

  HttpServer server;
  TempDir home;
  std::unique_ptr<CliProcess> cli;
};

TEST_F(SitemapCheck, ASitemapsLocsAreTheStartRowsChecked) {
  CliResult r = check({"check", "http://site.test/sitemap.xml"});
  ASSERT_EQ(r.exit_code, 3) << r.err;
  // Its four locs (blanks dropped, a reference decoded, a relative one resolved against the
  // sitemap) are rows found on it; listed.htm is followed, and the page it links checked.
  const std::string doc = json();
  for (const char* row : {"http://site.test/listed.htm", "http://site.test/other.htm",
                          "http://site.test/missing.htm", "http://site.test/relative.htm?a=1&b=2"})
    EXPECT_TRUE(has(row_of(doc, row), "\"found_on\": \"http://site.test/sitemap.xml\""))
        << row << "\n"
        << doc;
  EXPECT_TRUE(has(row_of(doc, "http://site.test/listed.htm"), "\"followed\": true")) << doc;
  EXPECT_TRUE(has(r.err,
                  "\nbroken: http://site.test/missing.htm (status 404), 1 page, first "
                  "http://site.test/sitemap.xml\n"))
      << r.err;
  EXPECT_TRUE(has(r.err, "\nbroken: http://site.test/relative.htm?a=1&b=2 (status 404)")) << r.err;
  EXPECT_TRUE(asked("/linked.htm"));
  // The start page of the site is no row: only what the sitemap lists starts the check.
  EXPECT_FALSE(asked("/home.htm"));
  EXPECT_FALSE(has(r.err, "warning")) << r.err;
}

TEST_F(SitemapCheck, AGzipIndexIsFollowedToItsSitemapsButNotToAnIndexItLists) {
  CliResult r = check({"--log", "log.txt", "check", "http://site.test/index.xml.gz"});
  ASSERT_EQ(r.exit_code, 0) << r.err;
  EXPECT_TRUE(has(r.err, " 0 broken, ")) << r.err;
  const std::string doc = json();
  for (const char* row : {"http://site.test/other.htm", "http://site.test/deep.htm"})
    EXPECT_TRUE(has(doc, std::string("\"url\": \"") + row + "\", \"followed\": true, ")) << doc;
  EXPECT_TRUE(asked("/maps/inner-index.xml"));
  EXPECT_FALSE(asked("/maps/never.xml"));
  EXPECT_FALSE(asked("/never.htm"));
  // What was not read says so, on standard error and in the log.
  for (const std::string line :
       {"Sitemap refused: http://site.test/maps/inner-index.xml (an index listed by an index is "
        "not followed)",
        "Sitemap not read: http://site.test/maps/gone.xml (status 404)"}) {
    EXPECT_TRUE(has(r.err, "wendrel-cli: warning: " + line + "\n")) << r.err;
    EXPECT_TRUE(has(read_file(cli->work() + "/log.txt"), line + "\n")) << line;
  }
}

TEST_F(SitemapCheck, ARefusedSitemapSaysWhyAndCannotBeRead) {
  struct Case {
    const char* target;
    const char* why;
  };
  const std::vector<Case> cases = {
      {"/bomb.xml.gz", "gzip bomb: more than 50 MB inflated"},
      {"/not-xml.xml", "not XML"},
      {"/broken.xml", "broken XML (line "},
  };
  for (const Case& c : cases) {
    const std::string address = std::string("http://site.test") + c.target;
    CliResult r = check({"check", address});
    EXPECT_EQ(r.exit_code, 4) << c.target << ": " << r.err;
    EXPECT_TRUE(has(r.err, "wendrel-cli: warning: Sitemap refused: " + address + " (" + c.why))
        << r.err;
    EXPECT_TRUE(has(r.err, "cannot read " + address + ": sitemap refused: " + c.why)) << r.err;
    // No loc of it was asked, and it is no broken link.
    EXPECT_FALSE(asked("/listed.htm")) << c.target;
    EXPECT_FALSE(has(r.err, "\nbroken: " + address)) << r.err;
  }
  // open says the same, with exit 4.
  CliResult r = cli->run({"--web", "--no-export", "open", "http://site.test/not-xml.xml"});
  EXPECT_EQ(r.exit_code, 4) << r.err;
  EXPECT_TRUE(has(r.err, "sitemap refused: not XML")) << r.err;
}

// open of a sitemap in today's web takes its locs as the page's links too.
TEST_F(SitemapCheck, OpenTakesTheLocsAsThePagesLinks) {
  CliResult r = cli->run({"--web", "--no-follow", "--no-export", "--json", "out.json", "--maxhost",
                          "100", "open", "http://site.test/sitemap.xml"});
  ASSERT_EQ(r.exit_code, 0) << r.err;
  EXPECT_TRUE(has(json(), "\"url\": \"http://site.test/other.htm\"")) << json();
  EXPECT_FALSE(asked("/other.htm"));
}

// An index is followed to at most 1,000 sitemaps, each asked once however often it is listed;
// the rest is told.
TEST_F(SitemapCheck, AnIndexIsFollowedToAThousandSitemaps) {
  std::vector<std::string> maps;
  for (size_t i = 0; i <= kSitemapIndexMostSitemaps; ++i) {
    const std::string target = "/m/" + std::to_string(i) + ".xml";
    maps.push_back("http://site.test" + target);
    if (i % 100 == 0) maps.push_back(target);  // listed again, relative
    server.set_page(target, xml(urlset({"http://site.test/home.htm"})));
  }
  server.set_page("/big-index.xml", xml(sitemapindex(maps)));
  CliResult r = check({"check", "http://site.test/big-index.xml"});
  ASSERT_EQ(r.exit_code, 0) << r.err;
  EXPECT_TRUE(has(r.err,
                  "wendrel-cli: warning: Sitemap limit: http://site.test/big-index.xml: "
                  "only 1000 sitemaps are read\n"))
      << r.err;
  size_t asked_maps = 0;
  for (const std::string& request : server.requests()) asked_maps += has(request, "GET /m/");
  EXPECT_EQ(asked_maps, kSitemapIndexMostSitemaps);
  EXPECT_TRUE(asked("/m/999.xml"));
  EXPECT_FALSE(asked("/m/1000.xml"));
  // The one loc they all list is one row.
  EXPECT_TRUE(has(row_of(json(), "http://site.test/home.htm"), "\"seen\": 1")) << json();
}

// Only the address opened is read as a sitemap: one that a page links is a page the check
// follows, and its locs are no links of it.
TEST_F(SitemapCheck, ALinkedSitemapIsOnlyAPage) {
  server.set_page("/", page("<a href=\"/sitemap.xml\">map</a>"));
  CliResult r = check({"check", "http://site.test/"});
  ASSERT_EQ(r.exit_code, 0) << r.err;
  EXPECT_TRUE(asked("/sitemap.xml"));
  EXPECT_FALSE(asked("/listed.htm"));
  EXPECT_FALSE(has(json(), "listed.htm")) << json();
}

// --sitemaps: the robots.txt Sitemap lines add their locs to the start page's links, whether
// its rules are kept or not; without it robots.txt names no start row.
TEST_F(SitemapCheck, SitemapsReadsTheRobotsTxtSitemapLines) {
  server.set_page("/robots.txt", answer("200 OK",
                                        "User-agent: *\nDisallow: /private/\n"
                                        "Sitemap: http://site.test/robots-map.xml\n"
                                        "sitemap: /index.xml.gz\n",
                                        "Content-Type: text/plain\r\n"));
  server.set_page("/private/x.htm", page("private"));
  server.set_page("/robots-map.xml",
                  xml(urlset({"http://site.test/listed.htm", "http://site.test/private/x.htm"})));
  struct Case {
    std::vector<std::string> args;
    int exit_code;
    std::vector<const char*> rows;  // rows the check has besides the start page's
    bool private_asked;
  };
  const std::vector<Case> cases = {
      {{"check", "http://site.test/"}, 0, {}, false},
      {{"--sitemaps", "check", "http://site.test/"},
       0,
       {"http://site.test/listed.htm", "http://site.test/private/x.htm",
        "http://site.test/other.htm", "http://site.test/deep.htm"},
       true},
      {{"check", "http://site.test/", "--sitemaps", "--robots"},
       0,
       {"http://site.test/listed.htm", "http://site.test/other.htm"},
       false},
      {{"--sitemaps", "check", "http://site.test/", "--no-sitemaps"}, 0, {}, false},
  };
  for (const Case& c : cases) {
    const size_t before = server.requests().size();
    CliResult r = check(c.args);
    EXPECT_EQ(r.exit_code, c.exit_code) << r.err;
    const std::string doc = json();
    EXPECT_TRUE(has(doc, "\"url\": \"http://site.test/home.htm\"")) << doc;
    for (const char* row : c.rows)
      EXPECT_TRUE(has(doc, std::string("\"url\": \"") + row + "\"")) << row << "\n" << doc;
    if (c.rows.empty()) {
      EXPECT_FALSE(asked("/robots-map.xml", before));
      EXPECT_FALSE(has(doc, "listed.htm")) << doc;
    }
    EXPECT_EQ(asked("/private/x.htm", before), c.private_asked);
  }
}

// A robots.txt that answers with a server error names no sitemap; read for its Sitemap lines
// only (--no-robots), it skips nothing of the site.
TEST_F(SitemapCheck, ARobotsTxtReadOnlyForItsSitemapLinesSkipsNothing) {
  server.set_page("/robots.txt", answer("500 Internal Server Error", "down"));
  CliResult r = check({"--log", "log.txt", "--sitemaps", "check", "http://site.test/"});
  ASSERT_EQ(r.exit_code, 0) << r.err;
  EXPECT_TRUE(asked("/robots.txt"));
  EXPECT_TRUE(asked("/home.htm"));
  const std::string log = read_file(cli->work() + "/log.txt");
  EXPECT_TRUE(has(log, "http://site.test/robots.txt: 0 Sitemap lines\n")) << log;
  EXPECT_FALSE(has(log, "Skipped for this run")) << log;
}

// Over TLS and HTTP/2 on nginx: a sitemap served as a file (text/xml) and a gzip index beside it.
TEST(SitemapCheckSites, ASitemapOnATlsSite) {
  if (!Nginx::available() || !TestCa::available()) GTEST_SKIP() << "nginx or openssl missing";
  WebSites sites;
  ASSERT_TRUE(sites.error().empty()) << sites.error();
  Nginx& web = sites.nginx();
  web.write("a/sitemap.xml", urlset({"https://a.test/one.htm", "https://a.test/gone.htm"}));
  web.write("a/more.xml", urlset({"https://a.test/two.htm"}));
  web.write("a/index.xml.gz", gzip(sitemapindex({"https://a.test/more.xml"})));
  web.write("a/one.htm", "<a href=\"/three.htm\">three</a>");
  web.write("a/two.htm", "two");
  web.write("a/three.htm", "three");
  TempDir home;
  CliProcess cli(home, sites.rules());
  write_store(cli.store_file(), {}, {});
  const std::vector<std::string> head = {"--ca-file", sites.ca_file(), "--no-robots", "--json",
                                         "out.json"};
  std::vector<std::string> args = head;
  args.insert(args.end(), {"check", "https://a.test/sitemap.xml"});
  CliResult r = cli.run(args, seconds(120));
  ASSERT_EQ(r.exit_code, 3) << r.err;
  EXPECT_TRUE(has(r.err,
                  "\nbroken: https://a.test/gone.htm (status 404), 1 page, first "
                  "https://a.test/sitemap.xml\n"))
      << r.err;
  std::string doc = read_file(cli.work() + "/out.json");
  EXPECT_TRUE(has(doc, "\"url\": \"https://a.test/three.htm\"")) << doc;
  EXPECT_TRUE(has(web.access_log(), "\"GET /three.htm HTTP/2.0\"")) << web.access_log();
  args = head;
  args.insert(args.end(), {"check", "https://a.test/index.xml.gz"});
  r = cli.run(args, seconds(120));
  ASSERT_EQ(r.exit_code, 0) << r.err;
  doc = read_file(cli.work() + "/out.json");
  EXPECT_TRUE(has(doc, "\"url\": \"https://a.test/two.htm\", \"followed\": true")) << doc;
}

}  // namespace
}  // namespace wd::test
