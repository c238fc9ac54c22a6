// Ctrl-C is the Break command: the run ends as Break ends it and the JSON still follows; a
// second Ctrl-C ends the program at once.
#include <signal.h>

#include <chrono>
#include <string>
#include <vector>

#include "cli_process.h"
#include "gtest/gtest.h"
#include "support/http_server.h"
#include "support/temp_dir.h"

namespace wd::test {
namespace {

using std::chrono::seconds;

// Only Lycos (slot 6), whose server accepts and never answers.
std::vector<std::string> lycos_only(std::vector<std::string> rest) {
  std::vector<std::string> a;
  for (int slot : {0, 1, 2, 3, 4, 5, 7}) {
    a.push_back("--engine-off");
    a.push_back(std::to_string(slot));
  }
  a.insert(a.end(), rest.begin(), rest.end());
  return a;
}

class Interrupt : public ::testing::Test {
 protected:
  void SetUp() override { server.set_default(Response::hang()); }
  HttpServer server;
  TempDir home;
};

TEST_F(Interrupt, CtrlCEndsTheRunAndTheJsonFollows) {
  CliProcess cli(home, server.rule("www.lycos.com"));
  write_store(cli.store_file(), {}, {});
  cli.start(lycos_only({"--no-export", "--log", "log.txt", "--json", "out.json", "search", "x"}));
  ASSERT_TRUE(cli.wait_for_text("log.txt", "Reading (0Kb) ")) << "the fetch never started";
  const auto sent = std::chrono::steady_clock::now();
  cli.signal(SIGINT);
  // Far below the socket's 30-second receive timeout: Break cuts the wait short.
  CliResult r = cli.wait(seconds(60));
  EXPECT_LT(std::chrono::steady_clock::now() - sent, seconds(20));
  ASSERT_EQ(r.exit_code, 0) << r.err;
  const std::string log = read_file(cli.work() + "/log.txt");
  EXPECT_NE(log.find("\nBreak requested .........\n"), std::string::npos) << log;
  const std::string json = read_file(cli.work() + "/out.json");
  EXPECT_NE(json.find("\"status\": \"Ready\""), std::string::npos) << json;
  EXPECT_NE(json.find("\"report\": null"), std::string::npos);
  // The remaining template is still requested once, as Break in phase 1 leaves it.
  EXPECT_TRUE(server.wait_for_requests(2, 5000));
  EXPECT_EQ(r.err, "report: none  pages: 2  links: 0  skipped: 0\n");
}

TEST_F(Interrupt, CtrlCDuringTheFetchOfOpenEndsTheRunThatFollows) {
  // The page's first bytes come, then the server stalls: the buffer holds a link when Break
  // comes, which the Search after the fetch would otherwise follow.
  Response stall;
  stall.bytes = "<a href=\"b.htm\">b</a>";
  stall.keep_open = true;
  server.set_page("/a.htm", stall);
  CliProcess cli(home, server.rule("site.test"));
  write_store(cli.store_file(), {}, {});
  cli.start(
      {"--no-export", "--log", "log.txt", "--json", "out.json", "open", "http://site.test/a.htm"});
  // The second read waits for the rest of the page.
  ASSERT_TRUE(cli.wait_for_text("log.txt", "Reading (0Kb) http://site.test/a.htm", 2));
  cli.signal(SIGINT);
  CliResult r = cli.wait(seconds(60));
  ASSERT_EQ(r.exit_code, 0) << r.err;
  EXPECT_NE(read_file(cli.work() + "/out.json").find("\"status\": \"Ready\""), std::string::npos);
  EXPECT_EQ(server.connections(), 1) << "the run after the fetch asked for nothing more";
  const std::string log = read_file(cli.work() + "/log.txt");
  EXPECT_EQ(log.find("Break requested"), log.rfind("Break requested")) << "one Ctrl-C, one Break";
  EXPECT_NE(log.find("Break requested"), std::string::npos);
}

// The first Ctrl-C breaks the run; the export that follows clears the Break and waits on a page
// for its information; the second Ctrl-C ends the program there, before the JSON.
TEST_F(Interrupt, ASecondCtrlCEndsTheProgramAtOnce) {
  HttpServer engine;
  engine.set_page("/cgi-bin/pursuit?adv=0&cat=lycos&query=x",
                  {"<a href=\"http://slow.test/x.htm\">x</a>"});
  engine.set_default(Response::hang());
  CliProcess cli(home, engine.rule("www.lycos.com") + "," + server.rule("slow.test"));
  write_store(cli.store_file(), {"slow"}, {});
  cli.start(lycos_only(
      {"--no-follow", "--export-title", "--log", "log.txt", "--json", "out.json", "search", "x"}));
  ASSERT_TRUE(cli.wait_for_text("log.txt",
                                "Reading (0Kb) http://www.lycos.com/cgi-bin/"
                                "pursuit?cat=lycos&first=11"));
  cli.signal(SIGINT);
  ASSERT_TRUE(cli.wait_for_text("log.txt", "Reading export data http://slow.test/x.htm"))
      << read_file(cli.work() + "/log.txt");
  ASSERT_TRUE(server.wait_for_requests(1, 10000));
  cli.signal(SIGINT);
  CliResult r = cli.wait(seconds(20));
  EXPECT_EQ(r.exit_code, 130);
  EXPECT_EQ(read_file(cli.work() + "/out.json"), "") << "no JSON after the second Ctrl-C";
}

}  // namespace
}  // namespace wd::test
