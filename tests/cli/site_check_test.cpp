// A site checked through wendrel-cli against a real nginx on loopback: "open" on the site's
// start page with Check links, Stay in host and the text search, and a dead link of each kind:
// a missing page (nginx's 404 page, whose title holds "Not Found"), a host whose port refuses
// (the closed loopback port every map ends in), a page without the searched text. One table of
// runs checks where each row was found, its reason, the broken list, the exit status of
// --fail-on-broken and the CSV, whose quoting meets an address holding a comma and a quote.
#include <string>
#include <vector>

#include "cli_process.h"
#include "gtest/gtest.h"
#include "support/nginx.h"
#include "support/temp_dir.h"

namespace wd::test {
namespace {

// The start page's address holds a comma and a double quote; the links found on it say so.
const std::string kStart = "http://site.test/s/start,\"q\".htm";
const std::string kStartJson = "http://site.test/s/start,\\\"q\\\".htm";
const std::string kOk = "http://site.test/s/ok.htm";
const std::string kMissing = "http://site.test/s/missing.htm";
const std::string kPlain = "http://site.test/s/it's,here.htm";  // a comma, no double quote
const std::string kGone = "http://gone.test/x.htm";             // routed to the closed port
const std::string kOther = "http://other.test/fine.htm";        // another host that answers

std::string json_text(const std::string& t) { return t.empty() ? "null" : "\"" + t + "\""; }

std::string row(const std::string& url, bool priority, const std::string& found_on,
                const std::string& reason) {
  return "{\"url\": \"" + url + "\", \"priority\": " + (priority ? "true" : "false") +
         ", \"found_on\": " + json_text(found_on) + ", \"reason\": " + json_text(reason) + "}";
}

std::string broken(const std::string& url, const std::string& found_on, const std::string& reason) {
  return "{\"url\": \"" + url + "\", \"found_on\": " + json_text(found_on) +
         ", \"reason\": " + json_text(reason) + "}";
}

std::string list(const char* key, const std::vector<std::string>& items) {
  std::string out = std::string("  \"") + key + "\": [";
  for (size_t i = 0; i < items.size(); ++i) out += (i ? ",\n    " : "\n    ") + items[i];
  return out + (items.empty() ? "],\n" : "\n  ],\n");
}

struct SiteRun {
  const char* name;
  std::vector<std::string> options;  // before the ones every run has
  int exit_code;
  std::vector<std::string> selected, skipped, broken;  // rows of the JSON
  std::string broken_lines;                            // standard error after the summary
  int pages;
  std::string csv;
};

class SiteCheck : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!Nginx::available()) GTEST_SKIP() << "nginx is not installed";
    ASSERT_TRUE(web.running()) << web.error();
    web.write("s/start,\"q\".htm",
              "<html><head><title>Start</title></head><body>wendrel\n"
              "<a href=\"ok.htm\">ok</a>\n"
              "<a href=\"missing.htm\">missing</a>\n"
              "<a href=it's,here.htm>plain</a>\n"
              "<a href=\"http://gone.test/x.htm\">gone</a>\n"
              "<a href=\"http://other.test/fine.htm\">other</a>\n"
              "</body></html>\n");
    web.write("s/ok.htm",
              "<html><head><title>OK</title></head><body>wendrel\n"
              "<a href=\"missing.htm\">again</a> <a href=\"http://gone.test/x.htm\">again</a>\n"
              "</body></html>\n");
    web.write("s/it's,here.htm",
              "<html><head><title>Plain</title></head><body>nothing here</body></html>\n");
    web.write("fine.htm", "<html><head><title>Fine</title></head><body>fine</body></html>\n");
  }

  std::string routes() const { return web.route("site.test") + "," + web.route("other.test"); }

  Nginx web;
};

TEST_F(SiteCheck, BrokenLinksAreFoundWithThePageTheyAreOnAndTheirReason) {
  const std::string start_csv = "\"http://site.test/s/start,\"\"q\"\".htm\"";
  const std::vector<std::string> check = {"--check", "--stay-in-host", "--text-search", "wendrel"};
  auto with = [](std::vector<std::string> a, const std::vector<std::string>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
  };
  // The rows of a full check. The start page: ok.htm is good and holds the text (priority);
  // missing.htm is nginx's 404 page; it's,here.htm is good but lacks the text, so it is taken
  // without priority and counts as broken; gone.test refuses; other.test answers and stays
  // skipped. Fase 2 then reads ok.htm, whose missing.htm is checked and refused again and
  // whose gone.test link is not checked a second time, and it's,here.htm, which has no links.
  const std::vector<std::string> selected = {
      row("Http://site.test/s/ok.htm", true, kStartJson, ""),
      row("Http://site.test/s/it's,here.htm", false, kStartJson, "text not found")};
  const std::string csv_head = "table,url,priority,found_on,reason\r\n";
  const std::string csv_selected =
      "selected,Http://site.test/s/ok.htm,true," + start_csv + ",\r\n" +
      "selected,\"Http://site.test/s/it's,here.htm\",false," + start_csv + ",text not found\r\n";
  const std::string lines_all = kStart + " -> " + kMissing + " (error page)\n" + kStart + " -> " +
                                kPlain + " (text not found)\n" + kStart + " -> " + kGone +
                                " (no connection)\n";
  const std::vector<SiteRun> runs = {
      {"full check, failing on broken links",
       with(check, {"--check-external", "--fail-on-broken"}),
       3,
       selected,
       {row(kMissing, false, kStartJson, "error page"),
        row(kGone, false, kStartJson, "no connection"), row(kOther, false, kStartJson, ""),
        row(kMissing, false, kOk, "error page"), row(kGone, false, kOk, "no connection")},
       {broken(kMissing, kStartJson, "error page"), broken(kPlain, kStartJson, "text not found"),
        broken(kGone, kStartJson, "no connection")},
       lines_all,
       3,
       csv_head + csv_selected + "skipped," + kMissing + ",false," + start_csv + ",error page\r\n" +
           "skipped," + kGone + ",false," + start_csv + ",no connection\r\n" + "skipped," + kOther +
           ",false," + start_csv + ",\r\n" + "skipped," + kMissing + ",false," + kOk +
           ",error page\r\n" + "skipped," + kGone + ",false," + kOk + ",no connection\r\n"},
      {"full check, exit status as before",
       with(check, {"--check-external"}),
       0,
       selected,
       {row(kMissing, false, kStartJson, "error page"),
        row(kGone, false, kStartJson, "no connection"), row(kOther, false, kStartJson, ""),
        row(kMissing, false, kOk, "error page"), row(kGone, false, kOk, "no connection")},
       {broken(kMissing, kStartJson, "error page"), broken(kPlain, kStartJson, "text not found"),
        broken(kGone, kStartJson, "no connection")},
       "",
       3,
       ""},
      // Without Check links to other hosts, the links that leave the host are refused unchecked.
      {"other hosts left unchecked",
       with(check, {"--fail-on-broken"}),
       3,
       selected,
       {row(kMissing, false, kStartJson, "error page"), row(kGone, false, kStartJson, ""),
        row(kOther, false, kStartJson, ""), row(kMissing, false, kOk, "error page"),
        row(kGone, false, kOk, "")},
       {broken(kMissing, kStartJson, "error page"), broken(kPlain, kStartJson, "text not found")},
       kStart + " -> " + kMissing + " (error page)\n" + kStart + " -> " + kPlain +
           " (text not found)\n",
       3,
       ""},
      // Without Check links nothing is checked, also not with the box for other hosts: the dead
      // links are followed like the others, and nothing counts as broken.
      {"no check",
       {"--stay-in-host", "--check-external", "--fail-on-broken"},
       0,
       // Marked scanned in the order fase 2 read them (its start draws).
       {row("Http://site.test/s/missing.htm", false, kStartJson, ""),
        row("Http://site.test/s/it's,here.htm", false, kStartJson, ""),
        row("Http://site.test/s/ok.htm", false, kStartJson, "")},
       {row(kGone, false, kStartJson, ""), row(kOther, false, kStartJson, ""),
        row(kMissing, false, kOk, ""), row(kGone, false, kOk, "")},
       {},
       "",
       4,
       ""},
  };

  for (const SiteRun& run : runs) {
    SCOPED_TRACE(run.name);
    TempDir home;
    CliProcess cli(home, routes());
    write_store(cli.store_file(), {}, {});
    std::vector<std::string> args = run.options;
    for (const char* a : {"--maxhost", "20", "--maxhost-prio", "20", "--no-export", "--json",
                          "out.json", "--csv", "out.csv", "open"})
      args.push_back(a);
    args.push_back(kStart);
    CliResult r = cli.run(args);
    EXPECT_EQ(r.exit_code, run.exit_code) << r.err;
    const std::string json = read_file(cli.work() + "/out.json");
    const std::string tables = "{\n" + list("selected", run.selected) +
                               list("skipped", run.skipped) + list("broken", run.broken) +
                               "  \"pages_count\": " + std::to_string(run.pages) + ",\n";
    EXPECT_EQ(json.substr(0, tables.size()), tables) << json;
    const std::string summary = "report: none  pages: " + std::to_string(run.pages) +
                                "  links: " + std::to_string(run.selected.size()) +
                                "  skipped: " + std::to_string(run.skipped.size()) + "\n";
    EXPECT_EQ(r.err, summary + run.broken_lines);
    if (!run.csv.empty()) {
      EXPECT_EQ(read_file(cli.work() + "/out.csv"), run.csv);
    }
  }
}

// Today's web: the missing page is refused for its status, which is its reason. (Links resolve
// as browsers do there, so only the rows named are compared.)
TEST_F(SiteCheck, TodaysWebRefusesAPageForItsStatus) {
  TempDir home;
  CliProcess cli(home, routes());
  write_store(cli.store_file(), {}, {});
  CliResult r =
      cli.run({"--web", "--check", "--stay-in-host", "--check-external", "--fail-on-broken",
               "--no-follow", "--no-export", "--json", "out.json", "open", kStart});
  EXPECT_EQ(r.exit_code, 3) << r.err;
  const std::string json = read_file(cli.work() + "/out.json");
  for (const std::string& part :
       {"{\"url\": \"" + kMissing +
            "\", \"followed\": false, \"priority\": false, \"status\": 404, \"found_on\": \"" +
            kStartJson + "\", \"reason\": \"status 404\", \"seen\": 1}",
        "{\"url\": \"" + kOk +
            "\", \"followed\": false, \"priority\": false, \"status\": 200, \"found_on\": \"" +
            kStartJson + "\", \"reason\": null, \"seen\": 1}",
        broken(kMissing, kStartJson, "status 404"),
        // The host does not answer: its robots.txt is what went unanswered first.
        broken(kGone, kStartJson, "no connection (robots.txt)")})
    EXPECT_NE(json.find(part), std::string::npos) << part << "\n" << json;
  EXPECT_NE(r.err.find(kStart + " -> " + kMissing + " (status 404)\n"), std::string::npos) << r.err;
}

}  // namespace
}  // namespace wd::test
