// Whole runs through wendrel-cli against a real nginx on loopback: a fake search engine on two
// host names (the Lycos and Excite rows, marker "<a href="), a small site of linked pages behind
// them on two more host names, every host routed to the one nginx by --connect-to. The expected
// tables are worked out by hand from the rules, step by step, in the comments.
#include <filesystem>
#include <string>
#include <vector>

#include "cli_process.h"
#include "gtest/gtest.h"
#include "support/nginx.h"
#include "support/temp_dir.h"

namespace wd::test {
namespace {

namespace fs = std::filesystem;

// A row of a table: found on the page named (null: none), refused for no reason the check found.
std::string entry(const std::string& url, bool priority, const std::string& found_on) {
  return "{\"url\": \"" + url + "\", \"priority\": " + (priority ? "true" : "false") +
         ", \"found_on\": " + (found_on.empty() ? "null" : "\"" + found_on + "\"") +
         ", \"reason\": null}";
}

std::string table(const char* key, const std::vector<std::string>& entries) {
  std::string out = std::string("  \"") + key + "\": [";
  for (size_t i = 0; i < entries.size(); ++i) out += (i ? ",\n    " : "\n    ") + entries[i];
  return out + (entries.empty() ? "],\n" : "\n  ],\n");
}

const char* const kA = "http://site-a.test/a/";
const char* const kB = "http://site-b.test/b/";
// The result pages of the search "wendrel": each engine's two templates.
const char* const kLycos1 = "http://www.lycos.com/cgi-bin/pursuit?adv=0&cat=lycos&query=wendrel";
const char* const kLycos2 =
    "http://www.lycos.com/cgi-bin/pursuit?cat=lycos&first=11&bq=2&br=0&query=wendrel&ad";
const char* const kExcite1 = "http://search.excite.com/search.gw?search=wendrel";
const char* const kExcite2 =
    "http://search.excite.com/search.gw?c=web&s=wendrel&showSummary=true&start=0&perPage=10";

using Entries = std::vector<std::string>;

Entries join(const std::vector<Entries>& parts) {
  Entries all;
  for (const Entries& p : parts) all.insert(all.end(), p.begin(), p.end());
  return all;
}

// What the search "wendrel" skips in phase 1 (worked out below), and where.
Entries phase1_skipped() {
  const std::string A = kA, B = kB;
  return {entry(A + "index.htm", false, kLycos2),
          entry(B + "gold.htm", true, kLycos2),
          entry(A + "index.htm", false, kExcite1),
          entry("http://skipme.test/x.htm", false, kExcite1),
          entry(A + "one.htm", false, kExcite2),
          entry(A + "index.htm", false, kExcite2),
          entry("http://skipme.test/x.htm", false, kExcite2)};
}

// A second search of the same engines: all ten result links are known by then. The text
// "second" asks for other result pages, which nginx answers with the same links.
Entries phase1_again_skipped() {
  const std::string A = kA, B = kB;
  const std::string L1 = "http://www.lycos.com/cgi-bin/pursuit?adv=0&cat=lycos&query=second";
  const std::string L2 =
      "http://www.lycos.com/cgi-bin/pursuit?cat=lycos&first=11&bq=2&br=0&query=second&ad";
  const std::string E1 = "http://search.excite.com/search.gw?search=second";
  const std::string E2 =
      "http://search.excite.com/search.gw?c=web&s=second&showSummary=true&start=0&perPage=10";
  return {entry(A + "index.htm", false, L1),
          entry(B + "gold.htm", true, L1),
          entry(A + "index.htm", false, L2),
          entry(B + "gold.htm", true, L2),
          entry(A + "one.htm", false, E1),
          entry(A + "index.htm", false, E1),
          entry("http://skipme.test/x.htm", false, E1),
          entry(A + "one.htm", false, E2),
          entry(A + "index.htm", false, E2),
          entry("http://skipme.test/x.htm", false, E2)};
}

Entries fase2_skipped() {
  const std::string A = kA, B = kB;
  return {entry(A + "one.htm", false, B + "gold.htm"), entry(B + "gold.htm", true, B + "more.htm"),
          entry(A + "index.htm", false, A + "one.htm"),
          entry(A + "logo.gif", false, A + "index.htm"),
          entry(B + "gold.htm", true, A + "two.htm")};
}

Entries final_selected() {
  const std::string A = kA, B = kB;
  return {entry("Http://site-b.test/b/gold.htm", true, kLycos1),
          entry("Http://site-b.test/b/more.htm", false, B + "gold.htm"),
          entry("Http://site-a.test/a/one.htm", false, kExcite1),
          entry("Http://site-a.test/a/index.htm", false, kLycos1),
          entry("Http://site-a.test/a/two.htm", false, A + "index.htm")};
}

std::string document(const Entries& selected, const Entries& skipped, int pages,
                     const std::string& host_rows) {
  return "{\n" + table("selected", selected) + table("skipped", skipped) + "  \"broken\": [],\n" +
         "  \"pages_count\": " + std::to_string(pages) + ",\n" +
         "  \"links_count\": " + std::to_string(selected.size()) + ",\n" +
         "  \"skipped_count\": " + std::to_string(skipped.size()) + ",\n" + "  \"hosts\": [\n" +
         host_rows + "  ],\n" +
         "  \"web\": false,\n"
         "  \"status\": \"Ready\",\n"
         "  \"report\": null\n"
         "}\n";
}

class EndToEnd : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!Nginx::available()) GTEST_SKIP() << "nginx is not installed";
    ASSERT_TRUE(web.running()) << web.error();
    // Result pages. nginx answers by path; the query of either template is no part of it, so
    // both templates of an engine get the same page.
    web.write("cgi-bin/pursuit",
              "<html><body>\n<a href=\"http://site-a.test/a/index.htm\">A</a>\n"
              "<a href=\"http://site-b.test/b/gold.htm\">B</a>\n</body></html>\n");
    web.write("search.gw",
              "<ul><li><a href=\"http://site-a.test/a/one.htm\">1</a></li>\n"
              "<li><a href=\"http://site-a.test/a/index.htm\">A</a></li>\n"
              "<li><a href=\"http://skipme.test/x.htm\">x</a></li></ul>\n");
    // The site.
    web.write("a/index.htm", "<a href=\"two.htm\">2</a> <img src=\"logo.gif\">\n");
    web.write("a/one.htm", "<a href=\"index.htm\">home</a>\n");
    web.write("a/two.htm", "<a href=\"http://site-b.test/b/gold.htm\">gold</a>\n");
    web.write("b/gold.htm",
              "<a href=\"more.htm\">more</a> <a href=\"http://site-a.test/a/one.htm\">1</a>\n");
    web.write("b/more.htm", "<a href=\"gold.htm\">back</a>\n");
  }

  std::string routes() const {
    return web.route("www.lycos.com") + "," + web.route("search.excite.com") + "," +
           web.route("site-a.test") + "," + web.route("site-b.test");
  }

  // A store of known texts: "gold" gives priority, "skipme" skips; no first-run readme.
  void seed_store(const CliProcess& cli) const {
    write_store(cli.store_file(), {"gold"}, {"skipme"});
  }

  // Lycos (slot 6) and Excite (slot 7) only.
  static std::vector<std::string> two_engines() {
    std::vector<std::string> a;
    for (int slot = 0; slot <= 5; ++slot) {
      a.push_back("--engine-off");
      a.push_back(std::to_string(slot));
    }
    return a;
  }

  Nginx web;
};

TEST_F(EndToEnd, SearchGoesThroughPhaseOneAndFase2ToReady) {
  TempDir home;
  CliProcess cli(home, routes());
  seed_store(cli);
  std::vector<std::string> args = two_engines();
  for (const char* a :
       {"--maxhost", "20", "--maxhost-prio", "20", "--compare-length", "120", "--no-export",
        "--no-auto-export", "--log", "log.txt", "--json", "out.json", "search", "wendrel"})
    args.push_back(a);
  CliResult r = cli.run(args);
  ASSERT_EQ(r.exit_code, 0) << r.err;

  // Phase 1, host limit 20 (priority_mode is false after start-up):
  //  Lycos url1: a/index admitted; b/gold admitted with priority ("gold").
  //  Lycos url2 (same page): both duplicates -> skipped; no new link, no repeat.
  //  Excite url1: a/one admitted; a/index duplicate -> skipped; skipme.test -> skipped.
  //  Excite url2 (counter used, but no new link): all three skipped.
  // Fase 2, the generator's draws 0.7055, 0.5334, 0.5795, 0.2896, 0.3020, 0.7747, 0.0140,
  // 0.7607 (start = n * r + 0.5 rounded down):
  //  1. n=2: the priority row b/gold first. more.htm admitted; a/one duplicate -> skipped.
  //     Table: a/index, a/one, b/more, B/gold.
  //  2. n=3, start 2: b/more. Its gold.htm is a priority duplicate -> skipped with priority.
  //  3. start 2: scanned (B/gold). 4. start 1: a/one; its index.htm -> skipped.
  //  5. start 1 and 6. start 2: scanned. 7. start 0: a/index; two.htm admitted, logo.gif
  //     skipped. 8. n=4, start 3: a/two; its gold.htm -> skipped with priority. 9. all scanned.
  const std::string expected =
      document(final_selected(), join({phase1_skipped(), fase2_skipped()}), 9,
               "    {\"host\": \"site-a.test\", \"hits\": 10},\n"
               "    {\"host\": \"site-b.test\", \"hits\": 5},\n"
               "    {\"host\": \"skipme.test\", \"hits\": 2}\n");
  EXPECT_EQ(read_file(cli.work() + "/out.json"), expected);
  EXPECT_EQ(r.err, "report: none  pages: 9  links: 5  skipped: 12\n");
  // Nine fetches, each one request to nginx: four result pages and the five pages of the site.
  EXPECT_EQ(web.request_count(), 9) << web.access_log();
  const std::string log = read_file(cli.work() + "/log.txt");
  EXPECT_NE(log.find("Sending GET /cgi-bin/pursuit?adv=0&cat=lycos&query=wendrel\\r\\n\n"),
            std::string::npos)
      << log;
  EXPECT_NE(log.find("Sending GET /b/gold.htm\\r\\n\n"), std::string::npos);
}

// Multi: each text's run stops before fase 2 (no draw of the generator is used up), and the
// final run without search text follows the links from the buffer branch: the same fase 2 as
// the search above, after a second phase 1 that finds only known links.
TEST_F(EndToEnd, MultiRunsEachTextThenFollowsTheLinksOnce) {
  TempDir home;
  CliProcess cli(home, routes());
  seed_store(cli);
  std::vector<std::string> args = two_engines();
  for (const char* a : {"--maxhost", "20", "--maxhost-prio", "20", "--compare-length", "120",
                        "--no-export", "--json", "-", "multi", "wendrel", "second"})
    args.push_back(a);
  CliResult r = cli.run(args);
  ASSERT_EQ(r.exit_code, 0) << r.err;
  EXPECT_EQ(r.out, document(final_selected(),
                            join({phase1_skipped(), phase1_again_skipped(), fase2_skipped()}), 13,
                            "    {\"host\": \"site-a.test\", \"hits\": 16},\n"
                            "    {\"host\": \"site-b.test\", \"hits\": 7},\n"
                            "    {\"host\": \"skipme.test\", \"hits\": 4}\n"));
}

TEST_F(EndToEnd, ReadLoadsAWorkFileOfLinksFromItsFolder) {
  TempDir home;
  CliProcess cli(home, routes());
  seed_store(cli);
  // Items end at commas and line ends; a quoted item keeps its comma.
  home.write("work/lists/links.txt",
             "<a href=\"http://site-a.test/a/one.htm\">, \"kept, whole\"\n"
             "<a href=\"http://site-b.test/b/gold.htm\">\n"
             "  <a href=\"http://skipme.test/y.htm\">\n");
  CliResult r = cli.run({"--no-follow", "--no-export", "--json", "-", "read", "lists/links.txt"});
  ASSERT_EQ(r.exit_code, 0) << r.err;
  // The buffer branch: priority_mode set, host limit 10; nothing is fetched. Every row was
  // found on the work file.
  const std::string file = cli.work() + "/lists/links.txt";
  const std::string expected =
      "{\n" +
      table("selected", {entry(std::string(kA) + "one.htm", false, file),
                         entry(std::string(kB) + "gold.htm", true, file)}) +
      table("skipped", {entry("http://skipme.test/y.htm", false, file)}) +
      "  \"broken\": [],\n"
      "  \"pages_count\": 0,\n"
      "  \"links_count\": 2,\n"
      "  \"skipped_count\": 1,\n"
      "  \"hosts\": [\n"
      "    {\"host\": \"site-a.test\", \"hits\": 1},\n"
      "    {\"host\": \"site-b.test\", \"hits\": 1},\n"
      "    {\"host\": \"skipme.test\", \"hits\": 1}\n"
      "  ],\n"
      "  \"web\": false,\n"
      "  \"status\": \"Ready\",\n"
      "  \"report\": null\n"
      "}\n";
  EXPECT_EQ(r.out, expected);
  EXPECT_EQ(web.request_count(), 0);
}

TEST_F(EndToEnd, SearchEndsWithTheReportWrittenAndNamed) {
  TempDir home;
  CliProcess cli(home, routes());
  seed_store(cli);
  std::vector<std::string> args = two_engines();
  for (const char* a : {"--no-follow", "--log", "log.txt", "--json", "-", "search", "wendrel"})
    args.push_back(a);
  CliResult r = cli.run(args);
  ASSERT_EQ(r.exit_code, 0) << r.err;
  EXPECT_NE(r.out.find("\"report\": \"output/wendrel.htm\"\n"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("\"links_count\": 3,"), std::string::npos) << r.out;
  EXPECT_TRUE(fs::is_regular_file(cli.work() + "/output/wendrel.htm"));
  EXPECT_NE(read_file(cli.work() + "/output/wendrel.htm").find("site-b.test/b/gold.htm"),
            std::string::npos);
  // The window would open the report; here the command is only told.
  EXPECT_EQ(r.err,
            "start output/wendrel.htm\n"
            "report: output/wendrel.htm  pages: 4  links: 3  skipped: 7\n");
  EXPECT_NE(read_file(cli.work() + "/log.txt").find("\nstart output/wendrel.htm\n"),
            std::string::npos);
  // The export's last status line: one priority entry, two others, seven skipped.
  EXPECT_NE(r.out.find("\"status\": \"10 links written\""), std::string::npos) << r.out;
}

// --export-all: every selected entry in the first section too, so the two without priority
// count twice.
TEST_F(EndToEnd, ExportAllWritesEverySelectedEntryInThePrioritySection) {
  TempDir home;
  CliProcess cli(home, routes());
  seed_store(cli);
  std::vector<std::string> args = two_engines();
  for (const char* a : {"--no-follow", "--export-all", "--json", "-", "search", "wendrel"})
    args.push_back(a);
  CliResult r = cli.run(args);
  ASSERT_EQ(r.exit_code, 0) << r.err;
  EXPECT_NE(r.out.find("\"status\": \"12 links written\""), std::string::npos) << r.out;
  const std::string report = read_file(cli.work() + "/output/wendrel.htm");
  const std::string one = "<a href=http://site-a.test/a/one.htm>";
  EXPECT_NE(report.find(one), report.rfind(one)) << report;
}

TEST_F(EndToEnd, OpenEndsWithTheReportWrittenAndNamed) {
  TempDir home;
  CliProcess cli(home, routes());
  seed_store(cli);
  CliResult r =
      cli.run({"--stay-in-host", "--json", "out.json", "open", "http://site-b.test/b/gold.htm"});
  ASSERT_EQ(r.exit_code, 0) << r.err;
  const std::string json = read_file(cli.work() + "/out.json");
  const std::string key = "\"report\": \"";
  const size_t at = json.find(key);
  ASSERT_NE(at, std::string::npos) << json;
  const std::string report =
      json.substr(at + key.size(), json.find('"', at + key.size()) - at - key.size());
  EXPECT_EQ(report.rfind("output/", 0), 0u) << report;
  EXPECT_TRUE(fs::is_regular_file(cli.work() + "/" + report)) << report;
  EXPECT_NE(r.err.find("report: " + report + "  pages: "), std::string::npos) << r.err;
  // Stay in host: the page's link to site-a is skipped, more.htm is followed.
  const std::string gold = std::string(kB) + "gold.htm";
  EXPECT_NE(json.find(entry("Http://site-b.test/b/more.htm", false, gold)), std::string::npos)
      << json;
  EXPECT_NE(json.find(entry(std::string(kA) + "one.htm", false, gold)), std::string::npos);
}

// On a terminal the status line is one line rewritten in place; only the summary ends a line.
TEST_F(EndToEnd, OnATerminalTheStatusLineIsRewrittenInPlace) {
  TempDir home;
  CliProcess cli(home, routes());
  seed_store(cli);
  cli.stderr_on_terminal = true;
  std::vector<std::string> args = two_engines();
  for (const char* a : {"--maxhost", "20", "--maxhost-prio", "20", "--compare-length", "120",
                        "--no-export", "search", "wendrel"})
    args.push_back(a);
  CliResult r = cli.run(args);
  ASSERT_EQ(r.exit_code, 0) << r.err;
  // The terminal turns each LF into CR LF.
  const std::string summary = "report: none  pages: 9  links: 5  skipped: 12\r\n";
  ASSERT_GE(r.err.size(), summary.size()) << r.err;
  EXPECT_EQ(r.err.substr(r.err.size() - summary.size()), summary) << r.err;
  EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
  EXPECT_NE(r.err.find("\rLoading\x1b[K"), std::string::npos) << r.err;
  // Each request's CR LF is shown escaped, never sent to the terminal raw.
  EXPECT_EQ(r.err.find("\r\n"), r.err.size() - 2);
}

}  // namespace
}  // namespace wd::test
