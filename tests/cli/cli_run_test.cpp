// wendrel-cli as scripts see it: exit status, messages, the settings store it writes, the log
// and the summary. Every run is a child process with a store and a working folder of its own.
#include <sys/stat.h>

#include <filesystem>
#include <string>
#include <vector>

#include "cli_process.h"
#include "gtest/gtest.h"
#include "platform/qt_settings_store.h"
#include "support/http_server.h"
#include "support/temp_dir.h"

namespace wd::test {
namespace {

namespace fs = std::filesystem;

// Every engine off: a run that needs no server.
std::vector<std::string> all_engines_off() {
  std::vector<std::string> a;
  for (int slot = 0; slot <= 7; ++slot) {
    a.push_back("--engine-off");
    a.push_back(std::to_string(slot));
  }
  return a;
}

std::vector<std::string> with(std::vector<std::string> a, const std::vector<std::string>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

TEST(CliRun, VersionAndHelp) {
  TempDir home;
  CliProcess cli(home);
  CliResult v = cli.run({"--version"});
  EXPECT_EQ(v.exit_code, 0);
  EXPECT_EQ(v.out, "Wendrel v1.24\n");
  CliResult h = cli.run({"--help"});
  EXPECT_EQ(h.exit_code, 0);
  EXPECT_NE(h.out.find("wendrel-cli [OPTIONS] search TEXT"), std::string::npos);
  EXPECT_FALSE(fs::exists(cli.store_file())) << "no start-up for --help";
}

TEST(CliRun, UsageErrorsExitWithTwoAndOneLineBeforeAnythingIsTouched) {
  struct Case {
    std::vector<std::string> args;
    std::string connect_to;
    std::string message;
  };
  const std::vector<Case> cases = {
      {{"--bogus", "save"}, "", "unknown option --bogus"},
      {{}, "", "no command given"},
      {{"multi", "1", "2", "3", "4", "5", "6", "7", "8", "9", "10", "11"}, "", "at most ten"},
      {{"--text-search", "1", "--text-search", "2", "--text-search", "3", "--text-search", "4",
        "--text-search", "5", "--text-search", "6", "save"},
       "",
       "more than five"},
      {{"--engine-on", "11", "save"}, "", "slot '11' is outside 0..10"},
      {{"--maxhost"}, "", "option --maxhost needs an argument"},
      {{"--connect-to", "nohost", "save"}, "", "malformed --connect-to rule 'nohost'"},
      {{"save"}, "broken rule", "malformed rule in WENDREL_CONNECT_TO"},
  };
  for (const Case& c : cases) {
    TempDir home;
    CliProcess cli(home, c.connect_to);
    CliResult r = cli.run(c.args);
    SCOPED_TRACE(::testing::PrintToString(c.args));
    EXPECT_EQ(r.exit_code, 2);
    EXPECT_EQ(r.err.rfind("wendrel-cli: ", 0), 0u) << r.err;
    EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
    EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
    EXPECT_EQ(r.out, "");
    EXPECT_FALSE(fs::exists(cli.store_file()));
    EXPECT_FALSE(fs::exists(cli.work() + "/output"));
  }
}

TEST(CliRun, SaveWritesTheOptionsAndEngineFlagsToTheStore) {
  TempDir home;
  CliProcess cli(home);
  CliResult first = cli.run(
      {"--log", "log.txt", "--maxhits", "7", "--proxy", "proxy.test", "--engine-off", "2", "save"});
  ASSERT_EQ(first.exit_code, 0) << first.err;
  // The first run's readme command is told, never started.
  EXPECT_EQ(first.err,
            "start wordpad readme.doc\n"
            "report: none  pages: 0  links: 0  skipped: 0\n");
  EXPECT_EQ(read_file(cli.work() + "/log.txt"), "start wordpad readme.doc\nLoading\nReady\n");
  {
    QtSettingsStore store(cli.store_file());
    EXPECT_EQ(store.read("option", "maxhits"), "7");
    EXPECT_EQ(store.read("option", "maxhost"), "5");
    EXPECT_EQ(store.read("option", "proxy"), "proxy.test");
    EXPECT_EQ(store.read("3", "acti"), "False");
    EXPECT_EQ(store.read("2", "acti"), "True");
    EXPECT_EQ(store.read("prio", "0"), "65");
  }
  EXPECT_TRUE(fs::is_empty(cli.work() + "/output")) << "save writes no report";

  // The next start loads what was saved: no readme, and the option stays without being given.
  CliResult second = cli.run({"--quiet", "--engine-on", "2", "save"});
  ASSERT_EQ(second.exit_code, 0);
  EXPECT_EQ(second.err, "");
  QtSettingsStore store(cli.store_file());
  EXPECT_EQ(store.read("option", "maxhits"), "7");
  EXPECT_EQ(store.read("3", "acti"), "True");
}

TEST(CliRun, AStoreOrOutputFolderThatCannotBeUsedExitsWithOneNamingThePath) {
  {
    TempDir home;
    CliProcess cli(home);
    home.write("not-a-folder", "x");  // the store's folder would have to be made inside a file
    cli.config_home = home.file("not-a-folder");
    CliResult r = cli.run({"save"});
    EXPECT_EQ(r.exit_code, 1);
    EXPECT_EQ(r.err, "wendrel-cli: cannot use the settings store " + home.file("not-a-folder") +
                         "/wd/wd.conf\n");
  }
  {
    TempDir home;
    CliProcess cli(home);
    home.write("work/output", "a file where the folder should be");
    CliResult r = cli.run(with(all_engines_off(), {"search", "x"}));
    EXPECT_EQ(r.exit_code, 1);
    EXPECT_EQ(r.err, "wendrel-cli: cannot use the output folder " + cli.work() + "/output/\n");
    // Without any report to write the folder is not needed.
    CliResult quiet = cli.run(
        with(all_engines_off(), {"--no-export", "--no-auto-export", "--quiet", "search", "x"}));
    EXPECT_EQ(quiet.exit_code, 0) << quiet.err;
  }
  {
    TempDir home;
    CliProcess cli(home);
    CliResult r = cli.run({"--log", home.file("no/such/folder/log.txt"), "save"});
    EXPECT_EQ(r.exit_code, 1);
    EXPECT_NE(r.err.find(home.file("no/such/folder/log.txt")), std::string::npos);
  }
}

// A work file that is not there, a folder or a FIFO reads as nothing: the run goes on over an
// empty buffer as before, and standard error says that the file could not be read.
TEST(CliRun, ReadOfAFileThatCannotBeReadSaysSoAndTheRunGoesOn) {
  TempDir home;
  CliProcess cli(home);
  ASSERT_EQ(cli.run({"--quiet", "save"}).exit_code, 0);  // past the first run
  fs::create_directories(cli.work() + "/a-folder");
  ASSERT_EQ(::mkfifo((cli.work() + "/a-fifo").c_str(), 0600), 0);
  home.write("work/links.txt", "<a href=\"http://site.test/x.htm\">\n");
  for (const char* name : {"missing.htm", "a-folder", "a-fifo"}) {
    SCOPED_TRACE(name);
    CliResult r = cli.run({"--no-export", "--no-follow", "--quiet", "read", name});
    EXPECT_EQ(r.exit_code, 0);
    EXPECT_EQ(r.err, std::string("wendrel-cli: cannot read the file ") + name + "\n");
  }
  // A file that reads says nothing.
  CliResult ok = cli.run({"--no-export", "--no-follow", "--quiet", "read", "links.txt"});
  EXPECT_EQ(ok.exit_code, 0);
  EXPECT_EQ(ok.err, "");
}

// The store's folder refuses the new file that a save is written to, while the file itself
// is writable: the changes cannot be made durable, and the exit status and a message say so.
TEST(CliRun, AStoreThatCannotBeSavedExitsWithOneNamingTheFile) {
  TempDir home;
  CliProcess cli(home);
  ASSERT_EQ(cli.run({"--quiet", "save"}).exit_code, 0);  // the first run's defaults
  const std::string before = read_file(cli.store_file());
  UnwritableFolder folder(cli.config() + "/wd");
  if (!folder.ok()) GTEST_SKIP() << "no folder here can be made to refuse new files";
  CliResult r = cli.run({"--quiet", "--maxhits", "7", "save"});
  EXPECT_EQ(r.exit_code, 1);
  EXPECT_NE(r.err.find("wendrel-cli: cannot write the settings store " + cli.store_file() + "\n"),
            std::string::npos)
      << r.err;
  EXPECT_EQ(read_file(cli.store_file()), before);
}

TEST(CliRun, OffATerminalStandardErrorHoldsOnlyTheSummary) {
  TempDir home;
  CliProcess cli(home);
  ASSERT_EQ(cli.run({"--quiet", "save"}).exit_code, 0);  // past the first run
  CliResult r = cli.run(with(all_engines_off(), {"--no-export", "--json", "-", "search", "x"}));
  EXPECT_EQ(r.exit_code, 0);
  EXPECT_EQ(r.err, "report: none  pages: 0  links: 0  skipped: 0\n");
  EXPECT_NE(r.out.find("\"status\": \"Ready\""), std::string::npos) << r.out;
  EXPECT_EQ(cli.run(with(all_engines_off(), {"--no-export", "--quiet", "search", "x"})).err, "");
}

// The request line ends in CR LF and the search text holds a backslash: in the log each status
// line stays one line.
TEST(CliRun, TheLogEscapesCrLfAndBackslash) {
  HttpServer engine;
  engine.set_default({"<a href=\"http://other.test/x.htm\">x</a>"});
  TempDir home;
  CliProcess cli(home, engine.rule("search.excite.com"));
  ASSERT_EQ(cli.run({"--quiet", "save"}).exit_code, 0);
  std::vector<std::string> args;
  for (int slot = 0; slot <= 6; ++slot) args = with(args, {"--engine-off", std::to_string(slot)});
  CliResult r = cli.run(with(args, {"--no-follow", "--no-export", "--log", "log.txt", "--json",
                                    "out.json", "search", "a\\b"}));
  ASSERT_EQ(r.exit_code, 0) << r.err;
  const std::string log = read_file(cli.work() + "/log.txt");
  EXPECT_EQ(log.find('\r'), std::string::npos);
  EXPECT_NE(log.find("\nSending GET /search.gw?search=a\\\\b\\r\\n\n"), std::string::npos) << log;
  EXPECT_NE(log.find("\nSearching Excite\n"), std::string::npos);
  EXPECT_EQ(log.substr(log.size() - 7), "\nReady\n");
  const std::string json = read_file(cli.work() + "/out.json");
  EXPECT_NE(json.find("{\"url\": \"http://other.test/x.htm\", \"priority\": false, "
                      "\"found_on\": \"http://search.excite.com/search.gw?search=a\\\\b\", "
                      "\"reason\": null}"),
            std::string::npos)
      << json;
}

// The proxy options reach the request: the proxy form of the line, to the proxy's port 80.
TEST(CliRun, ProxyOptionsGiveTheProxyRequestLine) {
  HttpServer proxy;
  TempDir home;
  CliProcess cli(home, proxy.rule("proxy.test"));
  ASSERT_EQ(cli.run({"--quiet", "save"}).exit_code, 0);
  std::vector<std::string> args;
  for (int slot = 0; slot <= 6; ++slot) args = with(args, {"--engine-off", std::to_string(slot)});
  CliResult r = cli.run(with(args, {"--proxy", "proxy.test", "--proxy-port", "81", "--no-export",
                                    "--quiet", "search", "x"}));
  ASSERT_EQ(r.exit_code, 0) << r.err;
  const std::vector<std::string> requests = proxy.requests();
  ASSERT_FALSE(requests.empty());
  EXPECT_EQ(requests[0], "GET http://search.excite.com:81/search.gw?search=x\r\n");
}

}  // namespace
}  // namespace wd::test
