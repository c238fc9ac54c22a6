// wendrel-cli check against a small site on loopback: the broken links with exit 3 and the
// summary, grouped by address with the pages that link them (the site's own first); a clean
// site exits 0, a start page on a closed port 4; the store's skip and priority texts stay out
// and those of --skip and --prio count; the progress lines off a terminal; the store untouched.
#include <signal.h>

#include <filesystem>
// GCC 12 warns of an uninitialised member inside <regex> when it inlines it at a light
// optimisation (the sanitizer build): a false alarm in the library's code, not this test's.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif
#include <regex>
#include <string>
#include <vector>

#include "cli/args.h"
#include "cli/options.h"
#include "cli/output.h"
#include "cli_process.h"
#include "core/services.h"
#include "gtest/gtest.h"
#include "support/http_server.h"
#include "support/temp_dir.h"

namespace wd::test {
namespace {

using std::chrono::seconds;

bool has(const std::string& text, const std::string& part) {
  return text.find(part) != std::string::npos;
}

// The site: the start page links a good page, a missing one, a page with a skip text of the
// store, one that answers after a redirect, a host whose port refuses and a mail address; the
// good page links the missing one again.
class CheckCommand : public ::testing::Test {
 protected:
  void SetUp() override {
    server.set_default(answer("404 Not Found", "<html><title>Not Found</title></html>"));
    server.set_page("/", answer("200 OK",
                                "<html><body>\n"
                                "<a href=\"/good.htm\">good</a>\n"
                                "<a href=\"/missing.htm\">missing</a>\n"
                                "<a href=\"/stored-skip.htm\">stored skip</a>\n"
                                "<a href=\"/moved.htm\">moved</a>\n"
                                "<a href=\"http://gone.test/x.htm\">gone</a>\n"
                                "<a href=\"mailto:someone@site.test\">mail</a>\n"
                                "</body></html>\n"));
    server.set_page("/good.htm", answer("200 OK",
                                        "<html><body><a href=\"/missing.htm\">again</a>"
                                        "</body></html>\n"));
    server.set_page("/stored-skip.htm", answer("200 OK", "<html><body>fine</body></html>\n"));
    server.set_page("/moved.htm",
                    answer("301 Moved Permanently", "", "Location: http://site.test/good.htm\r\n"));
    server.set_page("/clean/", answer("200 OK",
                                      "<html><body><a href=\"/clean/a.htm\">a</a>"
                                      "</body></html>\n"));
    server.set_page("/clean/a.htm", answer("200 OK", "<html><body>a</body></html>\n"));
    cli = std::make_unique<CliProcess>(home, server.rule("site.test"));
    // The store skips stored-skip and holds good as a priority text, both active.
    write_store(cli->store_file(), {"good"}, {"stored-skip"});
  }

  CliResult check(const std::vector<std::string>& args) {
    std::vector<std::string> line = {"--no-robots"};
    line.insert(line.end(), args.begin(), args.end());
    return cli->run(line, seconds(120));
  }
  std::string json() const { return read_file(cli->work() + "/out.json"); }

  HttpServer server;
  TempDir home;
  std::unique_ptr<CliProcess> cli;
};

const std::regex kSummary(
    "checked ([0-9]+) links on ([0-9]+) pages in [0-9]+\\.[0-9] s: ([0-9]+) broken, ([0-9]+) "
    "redirected, ([0-9]+) not checked \\(skip text, robots.txt, not a web address, interrupted\\)");

TEST_F(CheckCommand, ASiteWithBrokenLinksExitsThreeWithTheSummaryAndTheBrokenByAddress) {
  // The store as start-up leaves it (its engine rows written): check adds nothing to it.
  ASSERT_EQ(cli->run({"save"}).exit_code, 0);
  const std::string before = read_file(cli->store_file());
  CliResult r = check({"check", "http://site.test/"});
  ASSERT_EQ(r.exit_code, 3) << r.err;
  std::smatch m;
  ASSERT_TRUE(std::regex_search(r.err, m, kSummary)) << r.err;
  // The start page and good, missing, stored-skip, moved, gone: each checked once; the mail
  // address is not; the pages: the start page, good, stored-skip and moved (read at good.htm).
  EXPECT_EQ(m[1], "6") << r.err;
  EXPECT_EQ(m[2], "4") << r.err;
  EXPECT_EQ(m[3], "2") << r.err;
  EXPECT_EQ(m[4], "1") << r.err;
  EXPECT_EQ(m[5], "1") << r.err;
  // The site's own broken link first, seen on the two pages that link it (good.htm is read
  // once, though moved.htm leads to it too), then the other host's.
  const size_t missing = r.err.find(
      "\nbroken: http://site.test/missing.htm (status 404), 2 pages, first "
      "http://site.test/\n");
  const size_t gone = r.err.find(
      "\nbroken: http://gone.test/x.htm (no connection), 1 page, first http://site.test/");
  EXPECT_NE(missing, std::string::npos) << r.err;
  EXPECT_NE(gone, std::string::npos) << r.err;
  EXPECT_LT(missing, gone) << r.err;
  // No export of the tables: the one file in output/ is the site-check report, said at the end;
  // and the store as it was.
  std::vector<std::string> written;
  for (const auto& file : std::filesystem::directory_iterator(cli->work() + "/output"))
    written.push_back("output/" + file.path().filename().string());
  ASSERT_EQ(written.size(), 1u);
  EXPECT_TRUE(
      std::regex_match(written[0], std::regex("output/check-site\\.test-[0-9]{8}-[0-9]{6}\\.htm")))
      << written[0];
  EXPECT_TRUE(has(r.err, "\nreport: " + written[0] + "\n")) << r.err;
  EXPECT_EQ(read_file(cli->store_file()), before);
}

TEST_F(CheckCommand, ACleanSiteExitsZeroAndAClosedPortFour) {
  struct Case {
    const char* address;
    int exit_code;
    const char* err;  // a part of standard error
  };
  const std::vector<Case> cases = {
      {"http://site.test/clean/", 0, " 0 broken, 0 redirected, 0 not checked"},
      {"http://closed.test/", 4, "cannot read http://closed.test/: "},
  };
  for (const Case& c : cases) {
    CliResult r = check({"check", c.address});
    EXPECT_EQ(r.exit_code, c.exit_code) << c.address << ": " << r.err;
    EXPECT_TRUE(has(r.err, c.err)) << c.address << ": " << r.err;
  }
  // Two sites, one unreadable: the other is still checked, and the answer is 4.
  CliResult r = check({"check", "http://closed.test/", "http://site.test/clean/"});
  EXPECT_EQ(r.exit_code, 4) << r.err;
  EXPECT_TRUE(has(r.err, "checked 2 links on 2 pages in ")) << r.err;  // the clean site's two
  EXPECT_TRUE(has(r.err, "\nbroken: http://closed.test/ (no connection), 1 page")) << r.err;
}

// The store's texts count for no check; --skip and --prio do, given before or after the
// command, as the store's lists would.
TEST_F(CheckCommand, OnlyTheSkipAndPriorityTextsOfTheLineCount) {
  struct Case {
    const char* name;
    std::vector<std::string> args;
    std::vector<std::string> in_json;      // parts the JSON holds
    std::vector<std::string> not_in_json;  // parts it does not
  };
  const std::string stored_skip =
      "{\"url\": \"http://site.test/stored-skip.htm\", \"followed\": true, \"priority\": ";
  const std::vector<Case> cases = {
      {"the store's texts are off",
       {"--json", "out.json", "check", "http://site.test/"},
       {stored_skip + "false"},
       {"skip text", "\"priority\": true"}},
      {"--skip after the command",
       {"--json", "out.json", "check", "http://site.test/", "--skip", "missing"},
       {"skip text: missing"},
       {"status 404"}},
      {"--prio before the command",
       {"--prio", "stored", "--json", "out.json", "check", "http://site.test/"},
       {stored_skip + "true"},
       {"skip text"}},
  };
  for (const Case& c : cases) {
    CliResult r = check(c.args);
    ASSERT_TRUE(r.exit_code == 0 || r.exit_code == 3) << c.name << ": " << r.err;
    const std::string doc = json();
    for (const std::string& part : c.in_json) EXPECT_TRUE(has(doc, part)) << c.name << ": " << doc;
    for (const std::string& part : c.not_in_json)
      EXPECT_FALSE(has(doc, part)) << c.name << ": " << doc;
  }
}

// save keeps --skip and --prio as the lists are kept: an entry each, active.
TEST_F(CheckCommand, SaveKeepsTheTextsOfTheLineInTheStoresLists) {
  CliResult r = cli->run({"--skip", "tracker", "--prio", "good", "save"});
  ASSERT_EQ(r.exit_code, 0) << r.err;
  const std::string store = read_file(cli->store_file());
  EXPECT_TRUE(has(store, "[not]\n0=2\n1=stored-skip\n2=tracker\n")) << store;
  EXPECT_TRUE(has(store, "[a_not]\n1=True\n2=True\n")) << store;
  // good was there already: it stays one entry.
  EXPECT_TRUE(has(store, "[prio]\n0=1\n1=good\n")) << store;
}

TEST_F(CheckCommand, ASlowCheckTellsItsProgressOffATerminal) {
  Response slow = answer("200 OK", "<html><body>slow</body></html>\n");
  slow.chunk_size = 8;
  slow.pause_ms = 250;  // about two seconds for the page
  server.set_page("/clean/a.htm", slow);
  CliResult r = check({"--progress", "1", "check", "http://site.test/clean/"});
  ASSERT_EQ(r.exit_code, 0) << r.err;
  const std::regex line(
      "\n?[0-9]+ pages, [0-9]+ links checked, 0 broken, [0-9]+ in flight, [0-9]+\\.[0-9] "
      "pages/s, [0-9]+ s elapsed\n");
  EXPECT_TRUE(std::regex_search(r.err, line)) << r.err;
  // No escape of a terminal off one.
  EXPECT_FALSE(has(r.err, "\x1b[")) << r.err;
  // --progress 0: none.
  r = check({"--progress", "0", "check", "http://site.test/clean/"});
  EXPECT_FALSE(std::regex_search(r.err, line)) << r.err;
}

// Options after the addresses apply after check's own: without Check links to other hosts the
// refusing host is never asked, and only the site's missing page is broken.
TEST_F(CheckCommand, OptionsAfterTheAddressesOverrideWhatCheckSets) {
  CliResult r = check(
      {"check", "http://site.test/", "--no-check-external", "--per-host", "1", "--delay", "10"});
  ASSERT_EQ(r.exit_code, 3) << r.err;
  EXPECT_TRUE(has(r.err, ": 1 broken, ")) << r.err;
  EXPECT_TRUE(has(r.err, "\nbroken: http://site.test/missing.htm (status 404)")) << r.err;
  EXPECT_FALSE(has(r.err, "gone.test")) << r.err;
}

// A first start runs the readme through the launcher: check writes it to the log only.
TEST_F(CheckCommand, TheLaunchersCommandsGoToTheLogOnly) {
  std::filesystem::remove(cli->store_file());
  CliResult r = check({"--log", "log.txt", "check", "http://site.test/clean/"});
  ASSERT_EQ(r.exit_code, 0) << r.err;
  EXPECT_FALSE(has(r.err, kReadmeCommand)) << r.err;
  EXPECT_TRUE(has(read_file(cli->work() + "/log.txt"), std::string(kReadmeCommand) + "\n"));
  // open still shows it.
  std::filesystem::remove(cli->store_file());
  r = check({"--web", "--no-export", "open", "http://site.test/clean/"});
  EXPECT_TRUE(has(r.err, kReadmeCommand)) << r.err;
}

// Ctrl-C in the middle: the summary still follows, and the answer is 130.
TEST_F(CheckCommand, CtrlCEndsTheCheckWith130AfterTheSummary) {
  server.set_page("/clean/a.htm", Response::hang());
  cli->start(
      {"--no-robots", "--log", "log.txt", "check", "http://site.test/clean/", "http://site.test/"});
  ASSERT_TRUE(cli->wait_for_text("log.txt", "http://site.test/clean/a.htm"));
  ASSERT_TRUE(server.wait_for_requests(2, 10000));
  cli->signal(SIGINT);
  CliResult r = cli->wait(seconds(60));
  EXPECT_EQ(r.exit_code, 130) << r.err;
  EXPECT_TRUE(std::regex_search(r.err, kSummary)) << r.err;
  // The second site was never begun.
  for (const std::string& request : server.requests())
    EXPECT_FALSE(has(request, "GET / ")) << request;
}

// On a terminal the progress takes the status line's place, rewritten in place.
TEST_F(CheckCommand, OnATerminalTheProgressIsOneLineRewrittenInPlace) {
  Response slow = answer("200 OK", "<html><body>slow</body></html>\n");
  slow.chunk_size = 8;
  slow.pause_ms = 100;
  server.set_page("/clean/a.htm", slow);
  cli->stderr_on_terminal = true;
  CliResult r = check({"check", "http://site.test/clean/"});
  ASSERT_EQ(r.exit_code, 0) << r.err;
  const std::regex rewritten(
      "\r[0-9]+ pages, [0-9]+ links checked, 0 broken, [0-9]+ in flight, "
      "[0-9]+\\.[0-9] pages/s, [0-9]+ s elapsed\x1b\\[K");
  EXPECT_TRUE(std::regex_search(r.err, rewritten)) << r.err;
  EXPECT_TRUE(std::regex_search(r.err, kSummary)) << r.err;
}

TEST(CheckUsage, HelpAndTheManualPageNameTheCheckAndItsOptions) {
  const std::string help = cli::usage_text();
  const std::string man = cli::manual_page();
  for (const char* part :
       {"] check ADDRESS...", "--skip TEXT", "--prio TEXT", "--progress SECONDS"})
    EXPECT_TRUE(has(help, part)) << part << "\n" << help;
  for (const char* part :
       {"\\fBcheck\\fR", "\\-\\-skip", "\\-\\-prio", "\\-\\-progress", ".SH CHECKING A WEBSITE\n",
        "130: a Ctrl\\-C ended the check",
        "wendrel\\-cli check https://staging.example/ \\-\\-markdown summary.md"})
    EXPECT_TRUE(has(man, part)) << part << "\n" << man;
}

TEST(CheckUsage, TheProgressLine) {
  struct Case {
    cli::ProgressFigures figures;
    int64_t ms;
    const char* line;
  };
  const std::vector<Case> cases = {
      {{0, 0, 0, 0},
       0,
       "0 pages, 0 links checked, 0 broken, 0 in flight, 0.0 pages/s, 0 s elapsed"},
      {{3, 40, 2, 6},
       2000,
       "3 pages, 40 links checked, 2 broken, 6 in flight, 1.5 pages/s, 2 s elapsed"},
      {{7, 9, 1, 0},
       65432,
       "7 pages, 9 links checked, 1 broken, 0 in flight, 0.1 pages/s, 65 s elapsed"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(cli::progress_line(c.figures, std::chrono::milliseconds(c.ms)), c.line);
}

// The addresses of check and the options among them, which apply after those before it.
TEST(CheckUsage, OptionsAmongTheAddressesAreReadInTheirOrder) {
  cli::ParseResult r =
      cli::parse_arguments({"wendrel-cli", "--skip", "a", "check", "http://one.test/", "--per-host",
                            "2", "http://two.test/", "--no-check-external"});
  ASSERT_EQ(r.error, "");
  EXPECT_EQ(r.args.command, cli::Command::check);
  EXPECT_EQ(r.args.texts, (std::vector<std::string>{"http://one.test/", "http://two.test/"}));
  std::vector<std::string> names;
  for (const cli::Setting& s : r.args.settings) names.push_back(s.name + "=" + s.text);
  EXPECT_EQ(names, (std::vector<std::string>{"--skip=a", "--per-host=2", "--no-check-external="}));
  EXPECT_TRUE(r.args.no_export && r.args.no_auto_export && r.args.fail_on_broken);
  // Another command's texts stay texts.
  r = cli::parse_arguments({"wendrel-cli", "search", "--per-host"});
  ASSERT_EQ(r.error, "");
  EXPECT_EQ(r.args.texts, (std::vector<std::string>{"--per-host"}));
  EXPECT_TRUE(r.args.settings.empty());
}

TEST(CheckUsage, TheCommandLineOfCheck) {
  TempDir home;
  CliProcess cli(home);
  struct Case {
    std::vector<std::string> args;
    const char* err;
  };
  const std::vector<Case> cases = {
      {{"check"}, "command check needs at least one address"},
      {{"check", "http://site.test/", "--bogus"}, "unknown option --bogus"},
      {{"check", "http://site.test/", "--help"}, "option --help goes before the command"},
      {{"--skip", "", "check", "http://site.test/"}, "option --skip needs a text"},
      {{"--progress", "x", "check", "http://site.test/"}, "option --progress: 'x'"},
  };
  for (const Case& c : cases) {
    CliResult r = cli.run(c.args);
    EXPECT_EQ(r.exit_code, 2) << c.err;
    EXPECT_TRUE(has(r.err, c.err)) << r.err;
  }
}

}  // namespace
}  // namespace wd::test
