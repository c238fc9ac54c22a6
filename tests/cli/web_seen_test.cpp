// What wendrel-cli writes of the skipped table in today's web: one row per address, which says
// how often it was seen ("seen" in the JSON, the CSV's seen column) and why it was refused,
// whatever refused it (a rule or the check); skipped_count equals the rows.
#include <string>
#include <vector>

#include "cli_process.h"
#include "gtest/gtest.h"
#include "support/http_server.h"
#include "support/temp_dir.h"

namespace wd::test {
namespace {

using std::chrono::seconds;

// The search resumes one character after a hit, so overlapping matches count too. The CSV rows
// below need that: two equal neighbours share the line break that ends one and begins the other.
int occurrences(const std::string& text, const std::string& part) {
  int n = 0;
  for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
  return n;
}

// The JSON's member key up to the next member of the document.
std::string member(const std::string& json, const std::string& key) {
  // The line break and exactly two spaces keep the match to the document's own members. A missing
  // key gives an empty string, in which a count of rows is 0.
  const size_t from = json.find("\n  \"" + key + "\": ");
  if (from == std::string::npos) return "";
  const size_t to = json.find("\n  \"", from + 1);
  return json.substr(from, to == std::string::npos ? std::string::npos : to - from);
}

std::string links(const std::string& href, int times) {
  std::string out;
  for (int i = 0; i < times; ++i)
    out += "<p><a href=\"" + href + "\">" + std::to_string(i) + "</a>\n";
  return out;
}

// One expected row of the skipped table, from which both the JSON text and the CSV line are built.
struct SkippedRow {
  std::string url;
  int status;  // 0: null
  std::string reason;
  int seen;
};

TEST(WebSeen, ASkippedAddressHasOneRowThatCountsItsSightingsAndSaysWhy) {
  HttpServer server;
  // /missing.htm has no page of its own, so this default gives it its 404.
  server.set_default(answer("404 Not Found", "<html><head><title>gone</title></head></html>"));
  server.set_page("/robots.txt", answer("200 OK", "User-agent: *\nDisallow: /private/\n"));
  server.set_page("/ok.htm", answer("200 OK", "<html><body>fine</body></html>"));
  server.set_page("/fine.htm", answer("200 OK", "<html><body>fine</body></html>"));
  // The order of these links is the order the rows are expected in.
  server.set_page(
      "/", answer("200 OK", "<html><body>\n" + links("/missing.htm", 50) +
                                links("mailto:me@site.test", 3) + links("/private/x.htm", 2) +
                                links("/ok.htm", 4) + links("/skipme/a.htm", 2) +
                                links("logo.gif", 1) + links("http://other.test/fine.htm", 2) +
                                links("http://gone.test/x.htm", 2) + "</body></html>\n"));
  TempDir home;
  // gone.test gets no rule here, unlike the two hosts served, and is expected to fail to connect.
  CliProcess cli(home, server.rule("site.test") + "," + server.rule("other.test"));
  write_store(cli.store_file(), {}, {"skipme"});
  // A maxhost of 0 means no limit; otherwise the many links to site.test could be refused for the
  // host limit instead of the reasons expected. With --check-external the link to other.test is
  // still requested, so its row has status 200 although the host refuses it.
  const CliResult r =
      cli.run({"--web", "--check", "--stay-in-host", "--check-external", "--no-follow", "--maxhost",
               "0", "--maxhost-prio", "0", "--no-export", "--json", "out.json", "--csv", "out.csv",
               "open", "http://site.test/"},
              seconds(120));
  // Broken links alone leave the exit code at 0, as --fail-on-broken is not given.
  ASSERT_EQ(r.exit_code, 0) << r.err;
  const std::string json = read_file(cli.work() + "/out.json");
  const std::string csv = read_file(cli.work() + "/out.csv");

  // Of the four links to ok.htm the first is selected and the other three make the duplicate row,
  // hence seen 3. The 50 links to missing.htm share one row.
  const std::vector<SkippedRow> rows = {
      {"http://site.test/missing.htm", 404, "status 404", 50},
      {"mailto:me@site.test", 0, "not a web address", 3},
      {"http://site.test/private/x.htm", 0, "robots.txt", 2},
      {"http://site.test/ok.htm", 200, "duplicate", 3},
      {"http://site.test/skipme/a.htm", 0, "skip text: skipme", 2},
      {"http://site.test/logo.gif", 0, "picture", 1},
      {"http://other.test/fine.htm", 200, "other host", 2},
      {"http://gone.test/x.htm", 0, "no connection (robots.txt)", 2},
  };
  const std::string skipped = member(json, "skipped");
  EXPECT_EQ(occurrences(skipped, "{\"url\": "), static_cast<int>(rows.size())) << json;
  EXPECT_NE(json.find("\n  \"skipped_count\": " + std::to_string(rows.size()) + ",\n"),
            std::string::npos)
      << json;
  size_t last = 0;
  for (const SkippedRow& row : rows) {
    SCOPED_TRACE(row.url);
    const std::string status = row.status ? std::to_string(row.status) : "null";
    const std::string in_json =
        "{\"url\": \"" + row.url +
        "\", \"followed\": false, \"priority\": false, \"status\": " + status +
        ", \"found_on\": \"http://site.test/\", \"reason\": \"" + row.reason +
        "\", \"seen\": " + std::to_string(row.seen) + "}";
    const size_t at = skipped.find(in_json);
    EXPECT_NE(at, std::string::npos) << in_json << "\n" << json;
    // In the order first seen.
    if (at != std::string::npos) {
      EXPECT_GE(at, last) << json;
    }
    // Only a row that was found moves the mark; storing npos would make the later rows fail the
    // order check as well.
    if (at != std::string::npos) last = at;
    // A status of 0 is an empty field here, where the JSON has null. The four commas at the end
    // leave the final and redirect columns empty.
    const std::string in_csv = "\r\nskipped," + row.url + ",false,http://site.test/," + row.reason +
                               "," + (row.status ? status : "") + ",false," +
                               std::to_string(row.seen) + ",,,,\r\n";
    EXPECT_EQ(occurrences(csv, in_csv), 1) << in_csv << "\n" << csv;
    // The shorter text also finds a second row for the address with another reason or count, which
    // the full line above would miss.
    EXPECT_EQ(occurrences(csv, "\r\nskipped," + row.url + ","), 1) << csv;
  }
  // The one page taken is seen once; the broken list names each broken address once.
  EXPECT_NE(member(json, "selected")
                .find("{\"url\": \"http://site.test/ok.htm\", \"followed\": "
                      "false, \"priority\": false, \"status\": 200, "
                      "\"found_on\": \"http://site.test/\", \"reason\": null, "
                      "\"seen\": 1}"),
            std::string::npos)
      << json;
  // The two are missing.htm with its 404 and gone.test without a connection, however many links
  // lead to them.
  EXPECT_EQ(occurrences(member(json, "broken"), "{\"url\": "), 2) << json;
  EXPECT_NE(r.err.find("  skipped: " + std::to_string(rows.size()) + "  web: on"),
            std::string::npos)
      << r.err;
}

}  // namespace
}  // namespace wd::test
