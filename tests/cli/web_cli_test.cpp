// wendrel-cli with today's web: the switch on the command line and in the store, the hint when
// no engine answered, and one table of runs of `wendrel-cli --web open ...` against the sites of
// a real nginx on loopback (TLS, HTTP/2, names on one port, a redirecting port 80, gzip, a page
// over 1 MB, another authority's certificate), and Break while connecting or while the server
// is silent.
#include <gtest/gtest.h>
#include <signal.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "cli_process.h"
#include "support/filtered_port.h"
#include "support/http_server.h"
#include "support/test_ca.h"
#include "support/web_sites.h"

namespace wd::test {
namespace {

using std::chrono::seconds;

bool has(const std::string& text, const std::string& part) {
  return text.find(part) != std::string::npos;
}

TEST(WebCli, TheSwitchIsAppliedInOrderAndSaved) {
  TempDir home;
  CliProcess cli(home);
  ASSERT_EQ(cli.run({"--web", "save"}).exit_code, 0);
  EXPECT_TRUE(has(read_file(cli.store_file()), "web=True")) << read_file(cli.store_file());
  CliResult r = cli.run({"--no-web", "--web", "--no-web", "save"});
  ASSERT_EQ(r.exit_code, 0) << r.err;
  EXPECT_TRUE(has(read_file(cli.store_file()), "web=False"));
  EXPECT_FALSE(has(r.err, "web: on")) << r.err;
  // Read at start-up: the saved switch holds for the next run, which says so.
  ASSERT_EQ(cli.run({"--web", "save"}).exit_code, 0);
  r = cli.run({"--json", "-", "save"});
  EXPECT_TRUE(has(r.out, "\"web\": true,")) << r.out;
  EXPECT_TRUE(has(r.err, "  web: on\n")) << r.err;
}

TEST(WebCli, TheLimitsOfRequestsInFlightAreWholeNumbersAndSaved) {
  TempDir home;
  CliProcess cli(home);
  CliResult r = cli.run({"--per-host", "3", "--in-flight", "12", "--in-flight", "20", "save"});
  ASSERT_EQ(r.exit_code, 0) << r.err;
  const std::string store = read_file(cli.store_file());
  EXPECT_TRUE(has(store, "perhost=3")) << store;
  EXPECT_TRUE(has(store, "inflight=20")) << store;  // applied in order: the last one holds
  for (const char* bad : {"0", "1001", "x", ""}) {
    r = cli.run({"--per-host", bad, "save"});
    EXPECT_EQ(r.exit_code, 2) << bad;
    EXPECT_TRUE(has(r.err, "--per-host")) << r.err;
  }
}

TEST(WebCli, ACaFileThatCannotBeReadIsRefusedAtOnce) {
  TempDir home;
  CliProcess cli(home);
  CliResult r = cli.run({"--ca-file", home.file("missing.pem"), "--web", "save"});
  EXPECT_EQ(r.exit_code, 2);
  EXPECT_EQ(r.err, "wendrel-cli: cannot read the CA file " + home.file("missing.pem") + "\n");
}

TEST(WebCli, ASearchNoEngineAnsweredPointsAtTodaysWeb) {
  HttpServer engine;  // answers every query with nothing
  TempDir home;
  CliProcess cli(home, engine.rule("www.lycos.com"));
  write_store(cli.store_file(), {}, {});
  std::vector<std::string> args;
  for (int slot : {0, 1, 2, 3, 4, 5, 7}) {
    args.push_back("--engine-off");
    args.push_back(std::to_string(slot));
  }
  args.insert(args.end(), {"--no-export", "search", "x"});
  CliResult r = cli.run(args);
  ASSERT_EQ(r.exit_code, 0) << r.err;
  EXPECT_TRUE(has(r.err,
                  "  skipped: 0\nNo search engine answered: today's services are reached "
                  "with --web (HTTPS, redirects)\n"))
      << r.err;
  // With today's web on it is not said.
  args.insert(args.begin(), "--web");
  r = cli.run(args);
  EXPECT_FALSE(has(r.err, "No search engine answered")) << r.err;
  EXPECT_TRUE(has(r.err, "  web: on\n")) << r.err;
}

// The page of over 1 MB: formatting tags, then one link at its very end.
std::string big_page() {
  std::string page;
  while (page.size() < 1200 * 1024) page += "<td><b></b></td><tr><i></i></tr>";
  return page + "<a href=\"end.htm\">end</a>";
}

class WebCliSites : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    sites_ = new WebSites();
    if (!sites_->error().empty()) return;
    Nginx& web = sites_->nginx();
    web.write("a/index.html", "<a href=\"one.htm\">1</a><a href=\"//b.test/\">b</a>");
    web.write("a/one.htm", "<title>One</title>");
    web.write("b/index.html", "<a href=\"two.htm\">2</a>");
    web.write("a/dir/page.htm",
              "<head><base href=\"/base/\"></head><a href=\"x.htm?a=1&amp;b=2#top\">x</a>"
              "<a href=\"javascript:go()\">j</a><a href=\"file:///etc/passwd\">f</a>");
    web.write("a/big.htm", big_page());
  }
  static void TearDownTestSuite() {
    delete sites_;
    sites_ = nullptr;
  }
  void SetUp() override {
    if (!Nginx::available() || !TestCa::available()) GTEST_SKIP() << "nginx or openssl missing";
    ASSERT_TRUE(sites_->error().empty()) << sites_->error();
  }
  static inline WebSites* sites_ = nullptr;
};

struct OpenCase {
  const char* url;
  std::vector<std::string> options;   // before the defaults
  std::vector<std::string> json_has;  // parts of the JSON
  std::vector<std::string> json_lacks;
  const char* log_has;  // a status line of the run; "" for none
  int exit_code = 0;
};

TEST_F(WebCliSites, OpenReadsTodaysSites) {
  const std::string sel = "{\"url\": \"";
  const std::vector<OpenCase> cases = {
      // The right site per name; its relative links resolve against it.
      {"https://a.test/",
       {},
       {sel +
            "https://a.test/one.htm\", \"followed\": false, \"priority\": false, \"status\": null, "
            "\"found_on\": \"https://a.test/\", \"reason\": null, \"seen\": 1}",
        sel + "https://b.test/\"", "\"web\": true,"},
       {},
       "Reading (0Kb) https://a.test/"},
      {"https://b.test/", {}, {sel + "https://b.test/two.htm\""}, {"a.test/"}, ""},
      // Port 80 redirects: the links resolve against the page at https, under its base; the
      // links that are no web address (another scheme, a file on disk) are skipped as such.
      {"http://a.test/dir/page.htm",
       {},
       {sel + "https://a.test/base/x.htm?a=1&b=2\"",
        sel + "javascript:go()\", \"followed\": false, \"priority\": false, \"status\": null, "
              "\"found_on\": \"https://a.test/dir/page.htm\", \"reason\": \"not a web address\"",
        sel + "file:///etc/passwd\", \"followed\": false, \"priority\": false, \"status\": "
              "null, \"found_on\": \"https://a.test/dir/page.htm\", \"reason\": \"not a web "
              "address\""},
       {"http://a.test/base"},
       ""},
      // Over 1 MB, gzipped: read to its last link.
      {"https://a.test/big.htm", {}, {sel + "https://a.test/end.htm\""}, {}, ""},
      // Checked links carry their status: one.htm is there, b.test's page too.
      {"https://a.test/",
       {"--check"},
       {sel +
        "https://a.test/one.htm\", \"followed\": false, \"priority\": false, \"status\": 200, "
        "\"found_on\": \"https://a.test/\", \"reason\": null, \"seen\": 1}"},
       {},
       "Checking link https://a.test/one.htm"},
      // Followed pages say so beside the address, which the JSON writes without the mark.
      {"https://a.test/",
       {"--follow", "--stay-in-host"},
       {sel + "https://a.test/one.htm\", \"followed\": true, \"priority\": false, \"status\": 200, "
              "\"found_on\": \"https://a.test/\", \"reason\": null, \"seen\": 1}"},
       {},
       "Reading (0Kb) https://a.test/one.htm"},
      // Another authority's certificate: refused, and the line says why; nothing was read.
      {"https://other.test/",
       {},
       {"\"selected\": [],", "\"found_on\": \"(start)\""},
       {},
       "Certificate not trusted: other.test (",
       4},
  };
  for (const OpenCase& c : cases) {
    TempDir home;
    CliProcess cli(home, sites_->rules());
    write_store(cli.store_file(), {}, {});
    std::vector<std::string> args = {"--web", "--ca-file", sites_->ca_file(), "--no-follow"};
    args.insert(args.end(), c.options.begin(), c.options.end());
    args.insert(args.end(), {"--no-export", "--log", "log.txt", "--json", "-", "open", c.url});
    CliResult r = cli.run(args, seconds(60));
    ASSERT_EQ(r.exit_code, c.exit_code) << c.url << ": " << r.err;
    for (const std::string& part : c.json_has)
      EXPECT_TRUE(has(r.out, part)) << c.url << ": " << part << "\n" << r.out;
    for (const std::string& part : c.json_lacks)
      EXPECT_FALSE(has(r.out, part)) << c.url << ": " << part << "\n" << r.out;
    const std::string log = read_file(cli.work() + "/log.txt");
    EXPECT_TRUE(has(log, c.log_has)) << c.url << ": " << c.log_has << "\n" << log;
  }
}

TEST_F(WebCliSites, TheEnvironmentNamesTheCaFileWhenTheLineDoesNot) {
  TempDir home;
  CliProcess cli(home, sites_->rules());
  write_store(cli.store_file(), {}, {});
  cli.extra_env.push_back("WENDREL_CA_FILE=" + sites_->ca_file());
  CliResult r =
      cli.run({"--web", "--no-follow", "--no-export", "--json", "-", "open", "https://b.test/"});
  ASSERT_EQ(r.exit_code, 0) << r.err;
  EXPECT_TRUE(has(r.out, "{\"url\": \"https://b.test/two.htm\"")) << r.out;
}

TEST(WebCli, BreakEndsTheWaitForAConnectionOrASilentServer) {
  FilteredPort filtered;
  HttpServer silent;
  silent.set_default(Response::hang());
  const std::string rules = "slow.test:443:127.0.0.1:" + std::to_string(filtered.port()) +
                            ",quiet.test:" + "127.0.0.1:" + std::to_string(silent.port());
  for (const char* url : {"https://slow.test/", "http://quiet.test/"}) {
    TempDir home;
    CliProcess cli(home, rules);
    write_store(cli.store_file(), {}, {});
    cli.start({"--web", "--no-export", "--log", "log.txt", "open", url});
    ASSERT_TRUE(cli.wait_for_text("log.txt", "Connecting ")) << url;
    std::this_thread::sleep_for(std::chrono::milliseconds(200));  // well inside the wait
    const auto sent = std::chrono::steady_clock::now();
    cli.signal(SIGINT);
    CliResult r = cli.wait(seconds(60));
    // Far below the timeouts of 15 s (connect) and 30 s (a silent server).
    EXPECT_LT(std::chrono::steady_clock::now() - sent, seconds(3)) << url;
    // A Break is no broken link: the run says it was interrupted.
    EXPECT_EQ(r.exit_code, 130) << url << ": " << r.err;
    EXPECT_TRUE(has(read_file(cli.work() + "/log.txt"), "\nBreak requested .........\n")) << url;
  }
}

}  // namespace
}  // namespace wd::test
