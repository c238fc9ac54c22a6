// wendrel-cli over a small site on loopback whose pages link to #anchors: with the anchor check
// on (--check-anchors, or option/anchors in the store) a link into a page read whose ids lack
// its fragment is broken, "anchor not found", in check's grouped list, the JSON and the broken
// lines, and check exits 3; a link into a page not read is not judged; off, nothing is. The
// same over TLS and HTTP/2 from nginx, gzipped, with a start page and a link reached through a
// redirect.
#include <string>
#include <vector>

#include "cli_process.h"
#include "gtest/gtest.h"
#include "support/http_server.h"
#include "support/nginx.h"
#include "support/temp_dir.h"
#include "support/test_ca.h"
#include "support/web_sites.h"

namespace wd::test {
namespace {

using std::chrono::seconds;

bool has(const std::string& text, const std::string& part) {
  return text.find(part) != std::string::npos;
}

// The start page links an anchor of ok.html that is there, one that is not, one written with an
// escape, the top of the page and an anchor of other.html; ok.html links its missing anchor
// again.
class AnchorsCheck : public ::testing::Test {
 protected:
  void SetUp() override {
    server.set_default(answer("404 Not Found", "<html><title>Not Found</title></html>"));
    server.set_page("/", answer("200 OK",
                                "<!doctype html><html><body>\n"
                                "<a href=\"ok.html#here\">here</a>\n"
                                "<a href=\"ok.html#no-such-anchor\">missing</a>\n"
                                "<a href=\"ok.html#two%20words\">escaped</a>\n"
                                "<a href=\"#top\">top</a>\n"
                                "<a href=\"other.html#x\">other</a>\n"
                                "</body></html>\n"));
    server.set_page("/ok.html", answer("200 OK",
                                       "<!doctype html><html><body>\n"
                                       "<h2 id=\"here\">Here</h2><p id=\"two words\">\n"
                                       "<a href=\"/ok.html#no-such-anchor\">again</a>\n"
                                       "</body></html>\n"));
    server.set_page("/other.html", answer("200 OK", "<html><body>no ids</body></html>\n"));
    cli = std::make_unique<CliProcess>(home, server.rule("site.test"));
  }

  CliResult run(const std::vector<std::string>& args) {
    std::vector<std::string> line = {"--no-robots"};
    line.insert(line.end(), args.begin(), args.end());
    return cli->run(line, seconds(120));
  }
  std::string json() const { return read_file(cli->work() + "/out.json"); }

  HttpServer server;
  TempDir home;
  std::unique_ptr<CliProcess> cli;
};

constexpr const char* kMissing =
    "\nbroken: http://site.test/ok.html#no-such-anchor (anchor not found), 2 pages, first "
    "http://site.test/";
constexpr const char* kOtherMissing = "\nbroken: http://site.test/other.html#x (anchor not found)";

TEST_F(AnchorsCheck, CheckFindsTheMissingAnchorsOfThePagesItReadOnlyWhenAsked) {
  struct Case {
    const char* name;
    std::vector<std::string> args;
    int exit_code;
    std::vector<std::string> in_err;
    std::vector<std::string> not_in_err;
  };
  const std::string site = "http://site.test/";
  const std::vector<Case> cases = {
      {"off", {"check", site, "--skip", "other"}, 0, {": 0 broken, "}, {"anchor not found"}},
      {"on: other.html is not read",
       {"--check-anchors", "check", site, "--skip", "other"},
       3,
       {": 1 broken, ", kMissing},
       {"other.html#x", "#here", "#two", "#top"}},
      {"on after the address, other.html read",
       {"check", site, "--check-anchors"},
       3,
       {": 2 broken, ", kMissing, kOtherMissing},
       {"#here", "#two", "#top"}},
      {"on, then off again",
       {"--check-anchors", "check", site, "--no-check-anchors"},
       0,
       {": 0 broken, "},
       {"anchor not found"}},
  };
  for (const Case& c : cases) {
    const CliResult r = run(c.args);
    EXPECT_EQ(r.exit_code, c.exit_code) << c.name << ": " << r.err;
    for (const std::string& part : c.in_err)
      EXPECT_TRUE(has(r.err, part)) << c.name << ": " << r.err;
    for (const std::string& part : c.not_in_err)
      EXPECT_FALSE(has(r.err, part)) << c.name << ": " << r.err;
  }
  // The site's own findings come before a broken link of another host, as the other broken do.
  server.set_page("/", answer("200 OK",
                              "<html><a href=\"http://gone.test/\">gone</a>"
                              "<a href=\"ok.html#no-such-anchor\">missing</a></html>\n"));
  const CliResult r = run({"check", site, "--check-anchors"});
  EXPECT_EQ(r.exit_code, 3) << r.err;
  EXPECT_LT(r.err.find(kMissing), r.err.find("\nbroken: http://gone.test/")) << r.err;
}

TEST_F(AnchorsCheck, TheFindingIsInTheJsonTheBrokenLinesAndTheReport) {
  const CliResult r = run({"--web", "--check", "--stay-in-host", "--no-export", "--fail-on-broken",
                           "--check-anchors", "--skip", "other", "--json", "out.json", "open",
                           "http://site.test/"});
  EXPECT_EQ(r.exit_code, 3) << r.err;
  EXPECT_TRUE(has(r.err,
                  "http://site.test/ -> http://site.test/ok.html#no-such-anchor "
                  "(anchor not found)"))
      << r.err;
  const std::string doc = json();
  EXPECT_TRUE(has(doc,
                  "{\"url\": \"http://site.test/ok.html#no-such-anchor\", \"found_on\": "
                  "\"http://site.test/\", \"reason\": \"anchor not found\"}"))
      << doc;
  // The links table keeps the address without its fragment, once.
  EXPECT_TRUE(has(doc, "{\"url\": \"http://site.test/ok.html\", \"followed\": true")) << doc;
  EXPECT_FALSE(has(doc, "\"url\": \"http://site.test/ok.html#here\"")) << doc;
  // check's report lists it among the anchors not found.
  const CliResult c = run(
      {"--check-anchors", "--markdown", "out.md", "check", "http://site.test/", "--skip", "other"});
  EXPECT_EQ(c.exit_code, 3) << c.err;
  const std::string md = read_file(cli->work() + "/out.md");
  const size_t anchors = md.find("## Anchors not found (1)\n");
  EXPECT_NE(anchors, std::string::npos) << md;
  EXPECT_NE(md.find("ok.html#no-such-anchor", anchors), std::string::npos) << md;
}

// A page whose connection broke before its end has ids not known: no anchor into it is judged,
// the one it has not either.
TEST_F(AnchorsCheck, APageReadInPartIsNotJudged) {
  const std::string body =
      "<!doctype html><html><body><a href=\"/ok.html#no-such-anchor\">again</a>\n"
      "<h2 id=\"here\">Here</h2></body></html>\n";
  Response cut = answer("200 OK", body);
  cut.close_after = cut.bytes.size() - body.size() + body.find("<h2");
  server.set_page("/ok.html", cut);
  const CliResult r = run({"check", "http://site.test/", "--skip", "other", "--check-anchors"});
  EXPECT_FALSE(has(r.err, "anchor not found")) << r.err;
}

// Saved, the check is on in the next run until saved off.
TEST_F(AnchorsCheck, TheStoreKeepsTheCheckOnUntilItIsSavedOff) {
  ASSERT_EQ(run({"--check-anchors", "save"}).exit_code, 0);
  EXPECT_TRUE(has(read_file(cli->store_file()), "\nanchors=True\n"));
  CliResult r = run({"check", "http://site.test/", "--skip", "other"});
  EXPECT_EQ(r.exit_code, 3) << r.err;
  EXPECT_TRUE(has(r.err, kMissing)) << r.err;
  ASSERT_EQ(run({"--no-check-anchors", "save"}).exit_code, 0);
  EXPECT_TRUE(has(read_file(cli->store_file()), "\nanchors=False\n"));
  r = run({"check", "http://site.test/", "--skip", "other"});
  EXPECT_EQ(r.exit_code, 0) << r.err;
}

// The site on nginx: the start page is asked at port 80, which redirects to https; its links
// reach page.html's anchors directly, percent-encoded and through port 80's redirect.
TEST(AnchorsCheckTls, TheAnchorsOfPagesReadOverTlsAndHttp2AreJudged) {
  if (!Nginx::available() || !TestCa::available()) GTEST_SKIP() << "nginx or openssl missing";
  WebSites sites;
  ASSERT_TRUE(sites.error().empty()) << sites.error();
  sites.nginx().write("a/anchors/index.html",
                      "<!doctype html><html><body><h1 id=\"intro\">Intro</h1>\n"
                      "<a href=\"page.html#here\">here</a>\n"
                      "<a href=\"page.html#gone\">gone</a>\n"
                      "<a href=\"page.html#d%C3%A9j%C3%A0\">escaped</a>\n"
                      "<a href=\"http://a.test/anchors/page.html#here\">redirected</a>\n"
                      "<a href=\"http://a.test/anchors/page.html#missing-too\">redirected</a>\n"
                      "<a href=\"#intro\">intro</a>\n"
                      "</body></html>\n");
  sites.nginx().write("a/anchors/page.html",
                      "<!doctype html><h2 id=\"here\">Here</h2><p id=\"d\xC3\xA9j\xC3\xA0\">\n");
  TempDir home;
  CliProcess cli(home, sites.rules());
  const std::vector<std::string> check = {"--ca-file", sites.ca_file(), "--no-robots", "check",
                                          "http://a.test/anchors/"};
  CliResult r = cli.run(check, seconds(60));
  EXPECT_EQ(r.exit_code, 0) << r.err;
  EXPECT_TRUE(has(r.err, ": 0 broken, ")) << r.err;

  std::vector<std::string> on = check;
  on.push_back("--check-anchors");
  r = cli.run(on, seconds(60));
  EXPECT_EQ(r.exit_code, 3) << r.err;
  EXPECT_TRUE(has(r.err, ": 2 broken, ")) << r.err;
  for (const char* line :
       {"\nbroken: https://a.test/anchors/page.html#gone (anchor not found), 1 page, first "
        "https://a.test/anchors/",
        "\nbroken: http://a.test/anchors/page.html#missing-too (anchor not found), 1 page, first "
        "https://a.test/anchors/"})
    EXPECT_TRUE(has(r.err, line)) << line << "\n" << r.err;
}

}  // namespace
}  // namespace wd::test
