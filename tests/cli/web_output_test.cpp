// What wendrel-cli writes for a site checked in today's web: every limit that stopped taking
// links is told (the JSON's "complete" and "limits", a line on standard error), the counters
// equal the rows past 32,767 links, a page is read to its end whatever segments the network
// cut it into and cut only at 16 MB (the link the cut divides is not taken), Ctrl-C is no broken
// link but an interrupted check (exit 130), a start page that cannot be read is an error (exit
// 4), and the addresses are written as URIs with the CSV's columns of today's web.
#include <signal.h>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "cli_process.h"
#include "gtest/gtest.h"
#include "support/http_server.h"
#include "support/temp_dir.h"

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

// The JSON's member key up to the next member of the document.
std::string member(const std::string& json, const std::string& key) {
  const size_t from = json.find("\n  \"" + key + "\": ");
  if (from == std::string::npos) return "";
  const size_t to = json.find("\n  \"", from + 1);
  return json.substr(from, to == std::string::npos ? std::string::npos : to - from);
}

// A page of n links to site.test's /p/<i>.htm, each line padded to line bytes.
std::string link_page(int n, size_t line = 20) {
  std::string page = "<html><body>\n";
  for (int i = 0; i < n; ++i) {
    std::string a = "<a href=\"/p/" + std::to_string(i) + ".htm\">" + std::to_string(i) + "</a>";
    if (a.size() + 1 < line) a += std::string(line - a.size() - 1, ' ');
    page += a + "\n";
  }
  return page + "</body></html>\n";
}

class WebOutput : public ::testing::Test {
 protected:
  void SetUp() override { server.set_default(answer("404 Not Found", "")); }

  // open http://site.test/ in today's web with the options given before the command.
  CliResult open(const std::vector<std::string>& options, const std::string& address,
                 const std::vector<std::string>& outputs = {"--json", "out.json"}) {
    cli = std::make_unique<CliProcess>(home, server.rule("site.test"));
    write_store(cli->store_file(), {}, {});
    std::vector<std::string> args = {"--web", "--no-export"};
    args.insert(args.end(), options.begin(), options.end());
    args.insert(args.end(), outputs.begin(), outputs.end());
    args.insert(args.end(), {"open", address});
    return cli->run(args, seconds(300));
  }
  std::string json() const { return read_file(cli->work() + "/out.json"); }

  HttpServer server;
  TempDir home;
  std::unique_ptr<CliProcess> cli;
};

TEST_F(WebOutput, AHostLimitThatStoppedLinksMakesTheCheckIncomplete) {
  server.set_page("/", answer("200 OK", link_page(10)));
  struct Case {
    const char* maxhost;
    int selected;
    const char* limits;  // the limits member; "" when the check is complete
  };
  const std::vector<Case> cases = {
      // Every link counts for its host, and the one that reaches the limit is refused: the ten
      // seen, two taken. The opened page's links meet the priority limit.
      {"3", 2,
       "{\"cause\": \"priority host limit\", \"host\": \"site.test\", \"limit\": 3, "
       "\"seen\": 10}"},
      {"0", 10, ""},  // no limit
      {"2147483647", 10, ""},
  };
  for (const Case& c : cases) {
    CliResult r = open({"--no-follow", "--maxhost", c.maxhost, "--maxhost-prio", c.maxhost},
                       "http://site.test/");
    ASSERT_EQ(r.exit_code, 0) << c.maxhost << ": " << r.err;
    const std::string doc = json();
    EXPECT_EQ(occurrences(member(doc, "selected"), "{\"url\": "), c.selected) << doc;
    EXPECT_TRUE(has(doc, "\n  \"links_count\": " + std::to_string(c.selected) + ",\n")) << doc;
    if (*c.limits) {
      EXPECT_TRUE(has(doc, "\n  \"complete\": false,\n")) << doc;
      EXPECT_TRUE(has(member(doc, "limits"), c.limits)) << doc;
      // The line comes before the summary, and says why.
      const size_t line = r.err.find("The check is incomplete: priority host limit (site.test");
      EXPECT_NE(line, std::string::npos) << r.err;
      EXPECT_LT(line, r.err.find("report: none")) << r.err;
    } else {
      EXPECT_TRUE(has(doc, "\n  \"complete\": true,\n  \"limits\": [],\n")) << doc;
      EXPECT_FALSE(has(r.err, "incomplete")) << r.err;
      EXPECT_FALSE(has(doc, "\"Maximum links per host\" cannot use")) << doc;
    }
  }
}

// 40,000 links on one page of 3 MB: the counters are the rows, and the tables are the same
// whatever segments the page came in.
TEST_F(WebOutput, APageOfFortyThousandLinksIsReadWholeInAnySegments) {
  const int kLinks = 40000;
  const std::string page = link_page(kLinks, 78);
  ASSERT_GT(page.size(), 3u * 1000u * 1000u);
  std::string whole_tables;
  for (size_t segment : {size_t{0}, size_t{61}, size_t{997}, size_t{4093}}) {
    Response r = answer("200 OK", page);
    r.chunk_size = segment;
    server.set_page("/", r);
    CliResult run =
        open({"--no-follow", "--maxhost", "0", "--maxhost-prio", "0"}, "http://site.test/");
    ASSERT_EQ(run.exit_code, 0) << segment << ": " << run.err;
    const std::string doc = json();
    const std::string tables = member(doc, "selected") + member(doc, "skipped");
    EXPECT_EQ(occurrences(member(doc, "selected"), "{\"url\": "), kLinks) << segment;
    EXPECT_TRUE(has(doc, "\n  \"links_count\": 40000,\n")) << segment;
    EXPECT_TRUE(has(doc, "\n  \"skipped_count\": 0,\n")) << segment;
    EXPECT_TRUE(has(doc, "{\"url\": \"http://site.test/p/39999.htm\"")) << segment;
    EXPECT_TRUE(has(doc, "\n  \"complete\": true,\n")) << segment;
    EXPECT_TRUE(has(run.err, "links: 40000")) << run.err;
    if (whole_tables.empty())
      whole_tables = tables;
    else
      EXPECT_EQ(tables, whole_tables) << "segments of " << segment;
  }
}

// Past 16 MB a page is cut: the link before the cut is taken, the one the cut divides and those
// after it are not, wherever the network cut the body; the cut is a limit of the run.
TEST_F(WebOutput, APageOver16MbIsCutAtItsBytesAndTheDividedLinkIsNotTaken) {
  const size_t kCapacity = 16u * 1024u * 1024u;
  std::string page = "<html><body><a href=\"/before.htm\">b</a><p>";
  const std::string divided = "<a href=\"/divided-by-the-cut.htm\">d</a>";
  page += std::string(kCapacity - page.size() - divided.size() / 2, 'x');
  page += divided + "<a href=\"/after.htm\">a</a></p></body></html>";
  std::string first_tables;
  for (size_t segment : {size_t{0}, size_t{3001}}) {
    Response r = answer("200 OK", page);
    r.chunk_size = segment;
    server.set_page("/", r);
    CliResult run = open({"--no-follow"}, "http://site.test/");
    ASSERT_EQ(run.exit_code, 0) << run.err;
    const std::string doc = json();
    EXPECT_TRUE(has(doc, "{\"url\": \"http://site.test/before.htm\"")) << segment;
    EXPECT_FALSE(has(doc, "divided")) << segment;
    EXPECT_FALSE(has(doc, "after.htm")) << segment;
    EXPECT_TRUE(has(doc, "\n  \"complete\": false,\n")) << doc.substr(0, 2000);
    EXPECT_TRUE(has(member(doc, "limits"),
                    "{\"cause\": \"page over 16 MB\", \"host\": \"site.test\", \"limit\": " +
                        std::to_string(kCapacity) + ", \"seen\": "))
        << member(doc, "limits");
    EXPECT_TRUE(has(run.err, "The check is incomplete: page over 16 MB")) << run.err;
    const std::string tables = member(doc, "selected") + member(doc, "skipped");
    if (first_tables.empty())
      first_tables = tables;
    else
      EXPECT_EQ(tables, first_tables);
  }
}

TEST_F(WebOutput, CtrlCEndsTheCheckAsInterruptedAndTheOutputsFollow) {
  server.set_page("/", answer("200 OK", "<a href=\"/slow.htm\">s</a>"));
  server.set_page("/slow.htm", Response::hang());
  cli = std::make_unique<CliProcess>(home, server.rule("site.test"));
  write_store(cli->store_file(), {}, {});
  cli->start({"--web", "--no-robots", "--check", "--no-follow", "--no-export", "--log", "log.txt",
              "--json", "out.json", "--csv", "out.csv", "open", "http://site.test/"});
  ASSERT_TRUE(cli->wait_for_text("log.txt", "Checking link http://site.test/slow.htm"));
  ASSERT_TRUE(server.wait_for_requests(2, 10000));
  cli->signal(SIGINT);
  CliResult r = cli->wait(seconds(60));
  EXPECT_EQ(r.exit_code, 130) << r.err;
  const std::string doc = json();
  EXPECT_TRUE(has(doc, "\n  \"interrupted\": true,\n")) << doc;
  EXPECT_TRUE(has(doc, "\"status\": \"Ready\"")) << doc;
  EXPECT_TRUE(has(read_file(cli->work() + "/out.csv"), "table,url,priority")) << "the CSV too";
  EXPECT_TRUE(has(r.err, "report: none")) << "the summary too: " << r.err;

  // Not interrupted: false.
  CliResult quiet = open({"--no-follow"}, "http://site.test/");
  ASSERT_EQ(quiet.exit_code, 0) << quiet.err;
  EXPECT_TRUE(has(json(), "\n  \"interrupted\": false,\n")) << json();
}

TEST_F(WebOutput, AStartPageThatCannotBeReadIsAnError) {
  server.set_page("/gone.htm", answer("404 Not Found", "<a href=\"/x.htm\">x</a>"));
  struct Case {
    const char* address;
    const char* reason;  // after "cannot read ADDRESS: "
    const char* broken;  // its entry in broken
  };
  const std::vector<Case> cases = {
      // closed.test goes to the closed loopback port every map ends in.
      {"http://closed.test/", "", "{\"url\": \"http://closed.test/\", \"found_on\": \"(start)\""},
      {"http://site.test/gone.htm", "status 404",
       "{\"url\": \"http://site.test/gone.htm\", \"found_on\": \"(start)\", \"reason\": \"status "
       "404\"}"},
  };
  for (const Case& c : cases) {
    CliResult r = open({"--check", "--fail-on-broken"}, c.address);
    EXPECT_EQ(r.exit_code, 4) << c.address << ": " << r.err;
    EXPECT_TRUE(has(r.err, std::string("wendrel-cli: cannot read ") + c.address + ": " + c.reason))
        << r.err;
    const std::string doc = json();
    EXPECT_TRUE(has(member(doc, "broken"), c.broken)) << doc;
    EXPECT_TRUE(has(doc, "\n  \"pages_count\": 0,\n")) << doc;
    EXPECT_TRUE(has(doc, "\n  \"selected\": [],\n")) << "the error page's links are not taken";
  }
}

TEST_F(WebOutput, AddressesAreWrittenAsUrisAndTheCsvHasTheColumnsOfTodaysWeb) {
  server.set_page("/", answer("200 OK",
                              "<a href=\"/a b/caf\xC3\xA9.htm\">c</a><a href=\"/100%25.htm\">p</a>"
                              "<a href=\"/moved.htm\">m</a>"));
  // The request may write the escapes in small letters.
  server.set_page("/a%20b/caf%C3%A9.htm", answer("200 OK", "fine"));
  server.set_page("/a%20b/caf%c3%a9.htm", answer("200 OK", "fine"));
  server.set_page("/100%25.htm", answer("200 OK", "fine"));
  server.set_page("/moved.htm", answer("301 Moved", "", "Location: /there.htm\r\n"));
  server.set_page("/there.htm", answer("200 OK", "there"));
  CliResult r = open({"--no-robots", "--check", "--follow", "--stay-in-host"}, "http://site.test/",
                     {"--json", "out.json", "--csv", "out.csv"});
  ASSERT_EQ(r.exit_code, 0) << r.err;
  const std::string doc = json();
  EXPECT_TRUE(has(doc,
                  "{\"url\": \"http://site.test/a%20b/caf%C3%A9.htm\", \"followed\": true, "
                  "\"priority\": false, \"status\": 200, \"found_on\": \"http://site.test/\""))
      << doc;
  EXPECT_TRUE(has(doc, "{\"url\": \"http://site.test/100%25.htm\", \"followed\": true")) << doc;
  EXPECT_FALSE(has(doc, "Http")) << "no followed mark in the machine output";
  const std::string csv = read_file(cli->work() + "/out.csv");
  EXPECT_EQ(
      csv.substr(0, csv.find('\n') + 1),
      "table,url,priority,found_on,reason,status,followed,seen,final,redirect_to,redirect_hops,"
      "redirect_permanent\r\n");
  EXPECT_TRUE(has(csv,
                  "\nselected,http://site.test/a%20b/caf%C3%A9.htm,false,http://site.test/,,200,"
                  "true,1,,,,\r\n"))
      << csv;
  EXPECT_TRUE(has(csv,
                  "\nselected,http://site.test/moved.htm,false,http://site.test/,,200,true,1,"
                  "http://site.test/there.htm,http://site.test/there.htm,1,true\r\n"))
      << csv;
  EXPECT_FALSE(has(csv, "Http")) << csv;
}

}  // namespace
}  // namespace wd::test
