// The JSON document: the escaping that lets any table text round-trip, and the document's
// shape with the keys in their fixed order.
#include "cli/json.h"

#include <string>
#include <vector>

#include "core/session.h"
#include "gtest/gtest.h"

namespace wd::cli {
namespace {

TEST(JsonString, EscapesWhatJsonNeedsAndBytesThatAreNoUtf8) {
  struct Case {
    std::string bytes;
    std::string json;
  };
  // The control-byte case passes a length because its literal begins with NUL: built from the
  // pointer alone, the string would end there and be empty. DEL and the slash need no escape in
  // JSON and come out as they went in.
  const std::vector<Case> cases = {
      {"", R"("")"},
      {"a\"b\\c", R"("a\"b\\c")"},
      {"\r\n\t", R"("\r\n\t")"},
      {std::string("\x00\x01\x1f", 3), R"("\u0000\u0001\u001F")"},
      {"\x7f/", "\"\x7f/\""},
      {"caf\xc3\xa9", "\"caf\xc3\xa9\""},  // valid: passes unchanged
      {"\xe2\x82\xac \xf0\x9f\x98\x80", "\"\xe2\x82\xac \xf0\x9f\x98\x80\""},
      {"caf\xe9", R"("caf\u00E9")"},                          // Latin-1 e-acute
      {"\xc3", R"("\u00C3")"},                                // cut short at the end
      {"\xc3(", R"("\u00C3(")"},                              // no continuation byte
      {"\xc0\x80", R"("\u00C0\u0080")"},                      // overlong NUL
      {"\xe0\x80\xaf", R"("\u00E0\u0080\u00AF")"},            // overlong slash
      {"\xed\xa0\x80", R"("\u00ED\u00A0\u0080")"},            // a surrogate
      {"\xf4\x90\x80\x80", R"("\u00F4\u0090\u0080\u0080")"},  // past U+10FFFF
      {"\xff\xfe", R"("\u00FF\u00FE")"},
      {"\x80x", R"("\u0080x")"},  // a lone continuation byte
  };
  // PrintToString writes the raw bytes in readable form, so a failure names its case even when the
  // bytes cannot be printed.
  for (const Case& c : cases)
    EXPECT_EQ(json_string(c.bytes), c.json) << ::testing::PrintToString(c.bytes);
}

TEST(TablesJson, WritesTheTablesCountersHostsStatusAndReportInOrder) {
  Session s;
  // The capital in Http stays in the row here; with web_mode set, such a mark is taken off the
  // address and shown by the followed key instead.
  table_append(s, Table::links, "Http://h/a.htm", true, true);
  table_append(s, Table::links, "http://h/\"q\".htm", false, true);
  table_append(s, Table::skipped, "http://x/\xe9.gif", false, true);
  s.pages_count = 3;
  s.links_count = 2;
  s.skipped_count = 1;
  // Host slots count from 1: with host_count at 2, slots 1 and 2 are listed and the unset slot 0
  // is not. The hits are held as text but printed as bare JSON numbers.
  s.host_count = 2;
  s.host_table[1] = "h";
  s.host_hits[1] = "7";
  s.host_table[2] = "X";
  s.host_hits[2] = "40000";  // past a 16-bit count: the host table keeps text
  s.textbox_status = "Ready";
  // The whole text is compared, so key order, indentation and the final newline are all fixed by
  // this test. found_on is null because the session was given no origin page before the rows were
  // added.
  EXPECT_EQ(tables_json(s, "output/a.htm"),
            "{\n"
            "  \"selected\": [\n"
            "    {\"url\": \"Http://h/a.htm\", \"priority\": true, \"found_on\": null, "
            "\"reason\": null},\n"
            "    {\"url\": \"http://h/\\\"q\\\".htm\", \"priority\": false, \"found_on\": null, "
            "\"reason\": null}\n"
            "  ],\n"
            "  \"skipped\": [\n"
            "    {\"url\": \"http://x/\\u00E9.gif\", \"priority\": false, \"found_on\": null, "
            "\"reason\": null}\n"
            "  ],\n"
            "  \"broken\": [],\n"
            "  \"pages_count\": 3,\n"
            "  \"links_count\": 2,\n"
            "  \"skipped_count\": 1,\n"
            "  \"hosts\": [\n"
            "    {\"host\": \"h\", \"hits\": 7},\n"
            "    {\"host\": \"X\", \"hits\": 40000}\n"
            "  ],\n"
            "  \"web\": false,\n"
            "  \"status\": \"Ready\",\n"
            "  \"report\": \"output/a.htm\"\n"
            "}\n");
}

// An empty list closes on the line of its key, and an empty report path becomes null, not an empty
// string.
TEST(TablesJson, EmptyTablesAndNoReport) {
  Session s;
  s.textbox_status = "Break requested .........";
  EXPECT_EQ(tables_json(s, ""),
            "{\n"
            "  \"selected\": [],\n"
            "  \"skipped\": [],\n"
            "  \"broken\": [],\n"
            "  \"pages_count\": 0,\n"
            "  \"links_count\": 0,\n"
            "  \"skipped_count\": 0,\n"
            "  \"hosts\": [],\n"
            "  \"web\": false,\n"
            "  \"status\": \"Break requested .........\",\n"
            "  \"report\": null\n"
            "}\n");
}

TEST(TablesJson, EachRowSaysWhereItWasFoundAndTheBrokenLinksFollowTheTables) {
  Session s;
  s.sourceview_origin = "http://h/index.htm";
  {
    // The origin is set before this object is built, and the rows and notes are added while it
    // lives. The output is read after its scope has ended, so found_on must still be known by
    // then.
    const ScanningPage page(s);
    table_append(s, Table::links, Entry{"http://h/a.htm", false, Reason::text_not_found, 0, 1},
                 true);
    table_append(s, Table::skipped, Entry{"http://h/b.htm", false, Reason::status, 410, 1}, true);
    // The row keeps its place in the skipped table, but a host limit is no fault of the link: its
    // reason prints as null in the JSON and as an empty last field in the CSV.
    table_append(s, Table::skipped, Entry{"http://h/c.htm", true, Reason::host_limit, 0, 1}, true);
    note_broken(s, "http://h/b.htm", Reason::status, 410);
    // Host names compare without regard to case, so H and h give one link. The first note wins:
    // the list says status 410, not error page.
    note_broken(s, "http://H/b.htm", Reason::error_page, 0);  // the same link: listed once
    note_broken(s, "http://h/c.htm", Reason::host_limit, 0);  // a rule's: no broken link
  }
  const std::string json = tables_json(s, "");
  const std::string rows =
      "  \"selected\": [\n"
      "    {\"url\": \"http://h/a.htm\", \"priority\": false, \"found_on\": "
      "\"http://h/index.htm\", "
      "\"reason\": \"text not found\"}\n"
      "  ],\n"
      "  \"skipped\": [\n"
      "    {\"url\": \"http://h/b.htm\", \"priority\": false, \"found_on\": "
      "\"http://h/index.htm\", "
      "\"reason\": \"status 410\"},\n"
      "    {\"url\": \"http://h/c.htm\", \"priority\": true, \"found_on\": \"http://h/index.htm\", "
      "\"reason\": null}\n"
      "  ],\n"
      "  \"broken\": [\n"
      "    {\"url\": \"http://h/b.htm\", \"found_on\": \"http://h/index.htm\", \"reason\": "
      "\"status "
      "410\"}\n"
      "  ],\n";
  // Starts at 2 to step over the opening brace and its newline, and stops after the broken list,
  // so the counters and keys that follow are not compared here.
  EXPECT_EQ(json.substr(2, rows.size()), rows) << json;
  // The CSV holds the two tables and no broken list. Its lines end in CR LF, and a row without a
  // reason still ends in a comma, so the field count stays at five.
  EXPECT_EQ(tables_csv(s),
            "table,url,priority,found_on,reason\r\n"
            "selected,http://h/a.htm,false,http://h/index.htm,text not found\r\n"
            "skipped,http://h/b.htm,false,http://h/index.htm,status 410\r\n"
            "skipped,http://h/c.htm,true,http://h/index.htm,\r\n");
  // Three links were noted, but one line comes out: the second note is a duplicate and the third a
  // host limit.
  EXPECT_EQ(broken_lines(s), "http://h/index.htm -> http://h/b.htm (status 410)\n");
}

// A comma, a double quote, CR or LF forces quoting; an apostrophe, a semicolon, a tab or an empty
// field does not. Inner quotes are doubled, so a lone quote becomes four: the opening one, the
// doubled pair and the closing one.
TEST(CsvField, QuotesOnlyWhatRfc4180Needs) {
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"", ""},
      {"http://h/a.htm", "http://h/a.htm"},
      {"a,b", "\"a,b\""},
      {"say \"x\"", "\"say \"\"x\"\"\""},
      {"\"", "\"\"\"\""},
      {"line\r\nend", "\"line\r\nend\""},
      {"cr\r", "\"cr\r\""},
      {"lf\n", "\"lf\n\""},
      {"it's; fine\t", "it's; fine\t"},
  };
  for (const auto& [text, field] : cases) EXPECT_EQ(csv_field(text), field) << text;
}

TEST(TablesJson, TodaysWebGivesEachLinkItsLastStatus) {
  Session s;
  s.web_mode = true;
  table_append(s, Table::links, "Https://h/a.htm", false, true);  // scanned: the mark is no part
  table_append(s, Table::links, "https://h/never.htm", false, true);
  table_append(s, Table::skipped, "https://h/gone.htm", false, true);
  s.web_status["https://h/a.htm"] = 200;
  s.web_status["https://h/gone.htm"] = 404;
  const std::string json = tables_json(s, "");
  EXPECT_NE(json.find("{\"url\": \"https://h/a.htm\", \"followed\": true, \"priority\": false, "
                      "\"status\": 200, "
                      "\"found_on\": null, \"reason\": null, \"seen\": 1}"),
            std::string::npos)
      << json;
  EXPECT_NE(
      json.find("{\"url\": \"https://h/never.htm\", \"followed\": false, \"priority\": false, "
                "\"status\": null, "
                "\"found_on\": null, \"reason\": null, \"seen\": 1}"),
      std::string::npos)
      << json;
  // The 404 comes from web_status alone. The row was added without a reason, so reason stays null
  // beside it: the two are separate sources.
  EXPECT_NE(json.find("{\"url\": \"https://h/gone.htm\", \"followed\": false, \"priority\": false, "
                      "\"status\": 404, "
                      "\"found_on\": null, \"reason\": null, \"seen\": 1}"),
            std::string::npos)
      << json;
  EXPECT_NE(json.find("\n  \"web\": true,\n"), std::string::npos) << json;
}

TEST(TablesJson, WithTheTodaysWebRowsTellsHowEachEngineFaredAndNeverItsKey) {
  Session s;
  s.web_mode = true;
  // The engines list depends on this table being in use as well as on web_mode: switching it back
  // to builtin at the end of the test removes the key.
  s.engine_table = EngineTable::web;
  s.textbox_status = "Ready";
  s.engine_name[0] = "Mojeek";
  // The leading true marks an engine that had a turn; pages, hits and the last status follow. Slot
  // 1 keeps its default health and is left out, and a status of 0, as in slot 4, prints as null.
  s.engine_health[0] = {true, 3, 15, 200, true, false, "ok"};
  s.engine_name[1] = "DuckDuckGo";  // had no turn: not listed
  s.engine_name[4] = "Brave \"API\"";
  s.engine_key[4] = "k3y-secret";
  s.engine_head[4] = "X-Subscription-Token";
  s.engine_health[4] = {true, 1, 0, 0, false, false, "no answer"};
  const std::string doc = tables_json(s, "");
  EXPECT_EQ(doc,
            "{\n"
            "  \"selected\": [],\n"
            "  \"skipped\": [],\n"
            "  \"broken\": [],\n"
            "  \"pages_count\": 0,\n"
            "  \"links_count\": 0,\n"
            "  \"skipped_count\": 0,\n"
            "  \"hosts\": [],\n"
            "  \"web\": true,\n"
            "  \"complete\": true,\n"
            "  \"limits\": [],\n"
            "  \"interrupted\": false,\n"
            "  \"engines\": [\n"
            "    {\"name\": \"Mojeek\", \"pages\": 3, \"hits\": 15, \"status\": 200, "
            "\"health\": \"ok\"},\n"
            "    {\"name\": \"Brave \\\"API\\\"\", \"pages\": 1, \"hits\": 0, \"status\": null, "
            "\"health\": \"no answer\"}\n"
            "  ],\n"
            "  \"status\": \"Ready\",\n"
            "  \"report\": null\n"
            "}\n");
  // The full comparison above already excludes the key; this check states the rule by itself and
  // still holds if the expected text is later changed.
  EXPECT_EQ(doc.find("k3y"), std::string::npos);

  // No engine had a turn yet: an empty list.
  s.engine_health.fill(EngineHealth{});
  EXPECT_NE(tables_json(s, "").find("  \"engines\": [],\n"), std::string::npos);
  // The built-in rows: the document as it always was.
  s.engine_table = EngineTable::builtin;
  EXPECT_EQ(tables_json(s, "").find("engines"), std::string::npos);
}

}  // namespace
}  // namespace wd::cli
