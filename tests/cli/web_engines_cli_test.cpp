// `wendrel-cli --web search` against fake engines on a real nginx on loopback: each service's
// host served over TLS with a certificate of the test's own authority, its pages written from
// the service's documented markup (tests/engines/fixtures). One run where every row answers,
// then one where services turn the program away or changed their pages.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "cli_process.h"
#include "support/nginx.h"
#include "support/test_ca.h"

namespace wd::test {
namespace {

namespace fs = std::filesystem;
using std::chrono::seconds;

// The same value is written into the store by prepare_store, demanded by the nginx block of the
// API on port 0, and then searched for in the program's output. It has to stay a text that turns
// up nowhere by accident, or the checks that it did not leak would fail for no reason.
constexpr const char* kKey = "k3y-for-tests-only";

// A plain substring search that knows nothing of lines. An expectation that must match a whole
// line therefore carries the line break before and after it, and one that must match a whole JSON
// string carries the closing quote.
bool has(const std::string& text, const std::string& part) {
  return text.find(part) != std::string::npos;
}

// The environment variable wins when it is set. Otherwise the path is built from where this source
// was compiled, which works only while the source tree is still there and, if __FILE__ is
// relative, resolves from the current directory.
std::string fixture(const std::string& name) {
  const char* src = std::getenv("WENDREL_SOURCE_DIR");
  const std::string dir = src ? std::string(src) + "/tests/engines/fixtures"
                              : (fs::path(__FILE__).parent_path() / "../engines/fixtures").string();
  return read_file(dir + "/" + name);
}

// This one list names the hosts on the certificate and the hosts that rules() redirects to
// loopback. A new server block needs its name here too: without it the TLS name check has nothing
// to match and no rule leads to the block.
const char* const kHosts[] = {"www.mojeek.com",       "html.duckduckgo.com", "wiby.me",
                              "api.search.brave.com", "searx.home.test",     "elsewhere.test"};

// Port 0: the engines as their documentation describes them. Port 1: the same names, turned
// away (429), changed (other markup), broken (a JSON answer cut off), and an API whose second
// page redirects to another host.
class FakeEngines {
 public:
  // A constructor cannot return a failure, so each early return leaves its reason in error_ and
  // web_ still null or not running. Callers have to look at error() first, because rules() and
  // keys_log() use web_ without a check.
  FakeEngines() {
    if (!Nginx::available() || !TestCa::available()) {
      error_ = "nginx or openssl is not installed";
      return;
    }
    // The authority object ends with the constructor, but ca_file_ is handed to the program much
    // later. Its files are therefore put in certs_, a member that lives as long as the servers do.
    TestCa ca(certs_.path(), "ca");
    // One certificate covers every name in kHosts, so the same pair of files serves all the blocks
    // on both ports.
    if (!ca.ok() || !ca.issue("engines", {std::begin(kHosts), std::end(kHosts)})) {
      error_ = ca.error();
      return;
    }
    ca_file_ = ca.ca_file();
    const std::string tls =
        "    ssl_certificate @DIR@/engines.pem;\n"
        "    ssl_certificate_key @DIR@/engines.key;\n";
    // The port here is an index, not a port number. It picks the @PORT0@ or @PORT1@ placeholder
    // and is also added to the name of the root folder: server(1, "wiby.me", ...) serves from
    // @ROOT@/wiby.me1. That keeps the healthy and the troubled pages of one name apart.
    auto server = [&](int port, const std::string& name, const std::string& body) {
      return "  server {\n    listen 127.0.0.1:@PORT" + std::to_string(port) + "@ ssl http2;\n" +
             "    server_name " + name + ";\n" + tls + "    root @ROOT@/" + name +
             std::to_string(port) + ";\n" + body + "  }\n";
    };
    NginxServers servers;
    servers.ports = 2;
    // Pages are picked by the paging argument alone, so the query text does not matter. nginx
    // expands a missing argument to nothing: a first request without s gets search-.html, s=10
    // gets search-10.html, and a page with no file gets 404. The keys format records the host, the
    // address, the key header and the Accept header, and the blocks that use it share one
    // keys.log.
    servers.blocks =
        "  log_format keys '$host $request_uri \"$http_x_subscription_token\" "
        "\"$http_accept\"';\n" +
        server(0, "www.mojeek.com",
               "    location = /search { default_type text/html;"
               " try_files /search-$arg_s.html =404; }\n") +
        server(0, "html.duckduckgo.com",
               "    location = /html/ { default_type text/html; try_files /html.html =404; }\n") +
        server(0, "wiby.me",
               "    location = /json/ { default_type application/json;"
               " try_files /json-$arg_p.json =404; }\n") +
        server(0, "api.search.brave.com",
               "    access_log @DIR@/keys.log keys;\n"
               "    location = /res/v1/web/search {\n"
               "      if ($http_x_subscription_token != \"" +
                   std::string(kKey) +
                   "\") { return 401; }\n"
                   "      default_type application/json; try_files /search-$arg_offset.json =404;\n"
                   "    }\n") +
        server(0, "searx.home.test",
               "    location = /search {\n"
               "      if ($arg_format != \"json\") { return 403; }\n"
               "      default_type application/json; try_files /search-$arg_pageno.json =404;\n"
               "    }\n") +
        server(1, "www.mojeek.com", "    location / { return 429; }\n") +
        server(1, "html.duckduckgo.com",
               "    location = /html/ { default_type text/html; try_files /html.html =404; }\n") +
        server(1, "wiby.me",
               "    location = /json/ { default_type application/json;"
               " try_files /json-$arg_p.json =404; }\n") +
        server(1, "api.search.brave.com",
               "    access_log @DIR@/keys.log keys;\n"
               "    location = /res/v1/web/search {\n"
               "      if ($arg_offset = \"1\") { return 302 https://elsewhere.test/collect; }\n"
               "      default_type application/json; try_files /search-$arg_offset.json =404;\n"
               "    }\n") +
        server(1, "elsewhere.test",
               "    access_log @DIR@/keys.log keys;\n"
               "    location / { default_type application/json; return 200 '[]'; }\n");
    // The blocks name the certificate and its key as @DIR@/engines.pem and @DIR@/engines.key, so
    // both are handed over under these very names. They match the "engines" passed to issue()
    // above.
    for (const char* f : {"engines.pem", "engines.key"})
      servers.files.emplace_back(f, read_file(certs_.file(f)));
    web_ = std::make_unique<Nginx>(servers);
    if (!web_->running()) {
      error_ = web_->error();
      return;
    }
    // The folder of each page must be the host plus the port index, as the server lambda builds
    // it, or the request ends in 404. On port 1 the API gets only a first page, since offset=1 is
    // redirected before any file is looked up, and searx.home.test has neither a block nor pages
    // there.
    Nginx& w = *web_;
    w.write("www.mojeek.com0/search-.html", fixture("mojeek_page1.html"));
    w.write("www.mojeek.com0/search-10.html", fixture("mojeek_page2.html"));
    w.write("www.mojeek.com0/search-20.html", fixture("mojeek_page3.html"));
    w.write("html.duckduckgo.com0/html.html", fixture("duckduckgo.html"));
    w.write("wiby.me0/json-.json", fixture("wiby.json"));
    w.write("wiby.me0/json-2.json", fixture("wiby_page2.json"));
    w.write("api.search.brave.com0/search-.json", fixture("brave.json"));
    w.write("api.search.brave.com0/search-1.json", fixture("brave_page2.json"));
    w.write("searx.home.test0/search-.json", fixture("searxng.json"));
    w.write("searx.home.test0/search-2.json", fixture("searxng_page2.json"));
    w.write("html.duckduckgo.com1/html.html", fixture("mojeek_changed.html"));
    w.write("wiby.me1/json-.json", fixture("wiby_malformed.json"));
    w.write("wiby.me1/json-2.json", fixture("wiby_malformed.json"));
    w.write("api.search.brave.com1/search-.json", fixture("brave.json"));
  }
  const std::string& error() const { return error_; }
  const std::string& ca_file() const { return ca_file_; }
  // Every engine's name on port 0, or the ones named in trouble on port 1.
  std::string rules(const std::vector<std::string>& in_trouble = {}) const {
    std::string out;
    for (const char* host : kHosts) {
      bool bad = false;
      // A name in in_trouble that is not in kHosts matches nothing and is passed over silently, so
      // a misspelt host stays on the healthy port.
      for (const std::string& t : in_trouble) bad = bad || t == host;
      out += std::string(out.empty() ? "" : ",") + host +
             ":443:127.0.0.1:" + std::to_string(web_->port(bad ? 1 : 0));
    }
    return out;
  }
  // The log belongs to the shared nginx, not to one test. Requests of tests that ran earlier in
  // the suite are still in it, so a check that something is absent covers those runs as well.
  std::string keys_log() const { return read_file(web_->dir() + "/keys.log"); }

 private:
  // Members are destroyed in reverse order, so the server goes before the folder its certificates
  // came from.
  TempDir certs_;
  std::unique_ptr<Nginx> web_;
  std::string ca_file_;
  std::string error_;
};

// The store after a first use of the today's-web rows, with the user's instance and key set.
void prepare_store(CliProcess& cli) {
  write_store(cli.store_file(), {}, {});
  // This run is what puts the [web1] to [web5] sections into the file; the edits below only change
  // lines that exist. It also saves the switch, so later runs on this store use today's web
  // without --web. A failed ASSERT leaves only this function, and the calling test goes on.
  ASSERT_EQ(cli.run({"--web", "save"}).exit_code, 0);
  std::string ini = read_file(cli.store_file());
  // Replaces the value on an existing line. The search starts at the section header and takes the
  // first line with that key, so the key must be present in that section, or a later section's
  // line would be the one found. Sections count from 1 and slots from 0: web4 is slot 3, web5 is
  // slot 4.
  auto set = [&](const std::string& section, const std::string& key, const std::string& value) {
    const size_t at = ini.find("[" + section + "]\n");
    ASSERT_NE(at, std::string::npos) << section;
    const size_t line = ini.find("\n" + key + "=", at);
    ASSERT_NE(line, std::string::npos) << section << " " << key;
    const size_t end = ini.find('\n', line + 1);
    ini.replace(line + 1, end - line - 1, key + "=" + value);
  };
  set("web4", "urlh", "https://searx.home.test");
  set("web4", "acti", "True");
  set("web5", "key", kKey);
  set("web5", "acti", "True");
  // The stream is a temporary, so it is flushed and closed at the end of this statement, before
  // the next run of the program reads the file.
  std::ofstream(cli.store_file(), std::ios::trunc) << ini;
}

// The servers are started once and shared by the tests of the suite, while each run gets its own
// home folder and store. A test may change its store freely but must leave the served pages alone.
class WebEnginesCli : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { engines_ = new FakeEngines(); }
  static void TearDownTestSuite() {
    delete engines_;
    engines_ = nullptr;
  }
  void SetUp() override {
    // This has to come before the check of error(): a missing tool sets an error as well, and the
    // test would then fail instead of being skipped.
    if (!Nginx::available() || !TestCa::available()) GTEST_SKIP() << "nginx or openssl missing";
    // Stops the test before it calls rules(), which would use a server that was never created.
    ASSERT_TRUE(engines_->error().empty()) << engines_->error();
  }
  // The servers' certificates come from the test's own authority, so the run needs --ca-file to
  // accept them. The log goes to log.txt in the work folder and the JSON to standard output, where
  // the callers look for them.
  CliResult search(CliProcess& cli) {
    return cli.run({"--web", "--ca-file", engines_->ca_file(), "--no-follow", "--log", "log.txt",
                    "--json", "-", "search", "ancient egypt"},
                   seconds(120));
  }
  static inline FakeEngines* engines_ = nullptr;
};

TEST_F(WebEnginesCli, EveryRowGivesItsResultsUnwrappedWithTheHealthOfEachEngine) {
  TempDir home;
  CliProcess cli(home, engines_->rules());
  prepare_store(cli);
  const CliResult r = search(cli);
  ASSERT_EQ(r.exit_code, 0) << r.err;
  // The prefix opens the url value and the check adds the closing quote, so an address has to
  // match in full; a longer address that merely starts the same does not count.
  const std::string sel = "{\"url\": \"";
  for (const char* address :
       {"http://www.egypt1.test/history/", "http://museum5.test/collections/egypt.html",
        "http://www.egypt-history.test/dynasties.html?lang=en&sort=age",  // unwrapped
        "http://oldweb4.test/egypt.html", "http://searx-result3.test/",
        "http://brave-result3.test/egypt/"})
    EXPECT_TRUE(has(r.out, sel + address + "\"")) << address << "\n" << r.out;
  // A result still wrapped in the engine's own redirect address would contain this path.
  EXPECT_FALSE(has(r.out, "duckduckgo.com/l/")) << r.out;
  // 28 is the sum of the hits listed below: 15 + 3 + 4 + 3 + 3. A change to a fixture that adds or
  // drops a result has to change both places.
  EXPECT_TRUE(has(r.out, "\"links_count\": 28,")) << r.out;
  // The page counts equal the number of page files written for each host on port 0: three for
  // Mojeek, one for DuckDuckGo and two for each of the others. The text is compared as one block,
  // so the order of the engines counts too.
  EXPECT_TRUE(has(r.out,
                  "  \"engines\": [\n"
                  "    {\"name\": \"Mojeek\", \"pages\": 3, \"hits\": 15, \"status\": 200, "
                  "\"health\": \"ok\"},\n"
                  "    {\"name\": \"DuckDuckGo\", \"pages\": 1, \"hits\": 3, \"status\": 200, "
                  "\"health\": \"ok\"},\n"
                  "    {\"name\": \"Wiby\", \"pages\": 2, \"hits\": 4, \"status\": 200, "
                  "\"health\": \"ok\"},\n"
                  "    {\"name\": \"SearXNG\", \"pages\": 2, \"hits\": 3, \"status\": 200, "
                  "\"health\": \"ok\"},\n"
                  "    {\"name\": \"Brave\", \"pages\": 2, \"hits\": 3, \"status\": 200, "
                  "\"health\": \"ok\"}\n"
                  "  ],\n"))
      << r.out;
  EXPECT_TRUE(
      has(r.err,
          "\nengine: Mojeek  pages: 3  hits: 15  status: 200  health: ok (looked for marker "
          "<a class=\"ob\" href=)\n"))
      << r.err;
  EXPECT_TRUE(has(r.err,
                  "\nengine: Brave  pages: 2  hits: 3  status: 200  health: ok (looked for JSON "
                  "path web.results[].url)\n"))
      << r.err;
  // The key went to its API in its header, beside the JSON the row asks for, and nowhere else:
  // not into the log, the status line, the JSON, the summary or the report.
  EXPECT_TRUE(has(engines_->keys_log(),
                  "api.search.brave.com /res/v1/web/search?q=ancient+egypt&count=20 \"" +
                      std::string(kKey) + "\" \"application/json\""))
      << engines_->keys_log();
  const std::string log = read_file(cli.work() + "/log.txt");
  // An empty text would pass the search for the key below without proving anything, so the log,
  // and then the reports, must first be shown to have content.
  EXPECT_FALSE(log.empty());
  std::string reports;
  // This run is made without --no-export, so the reports are in the output folder. They are joined
  // into one text because the key must be in none of them.
  for (const auto& f : fs::directory_iterator(cli.work() + "/output"))
    reports += read_file(f.path().string());
  EXPECT_FALSE(reports.empty());
  for (const std::string& text : {r.out, r.err, log, reports})
    EXPECT_FALSE(has(text, kKey)) << text;
}

// searx.home.test is left out of the list and stays on port 0, which shows that one engine's
// trouble does not spoil another's results. elsewhere.test must be in it, because only port 1 has
// the block that records what the redirected request carried.
TEST_F(WebEnginesCli, TroubleIsToldEngineByEngineAndTheKeyNeverFollowsARedirect) {
  TempDir home;
  CliProcess cli(home, engines_->rules({"www.mojeek.com", "html.duckduckgo.com", "wiby.me",
                                        "api.search.brave.com", "elsewhere.test"}));
  prepare_store(cli);
  const CliResult r = search(cli);
  // Engines in trouble do not make the search fail; they are reported on their own lines.
  ASSERT_EQ(r.exit_code, 0) << r.err;
  // Three kinds of trouble are told apart: a 429 is blocked, a 200 whose page lacks the marker
  // matched nothing, and a 200 with cut-off JSON is unreadable. Brave still has three hits, all
  // from its first page, since the redirected second page answers with an empty array.
  for (const char* line : {
           "engine: Mojeek  pages: 2  hits: 0  status: 429  health: blocked (looked for marker "
           "<a class=\"ob\" href=)",
           "engine: DuckDuckGo  pages: 1  hits: 0  status: 200  health: markers matched nothing "
           "(looked for marker class=\"result__a\" href=)",
           "engine: Wiby  pages: 2  hits: 0  status: 200  health: answer unreadable (looked for "
           "JSON path [].URL)",
           "engine: SearXNG  pages: 2  hits: 3  status: 200  health: ok (looked for JSON path "
           "results[].url)",
           "engine: Brave  pages: 2  hits: 3  status: 200  health: ok (looked for JSON path "
           "web.results[].url)",
       })
    EXPECT_TRUE(has(r.err, std::string("\n") + line + "\n")) << line << "\n" << r.err;
  const std::string log = read_file(cli.work() + "/log.txt");
  // The offset belongs to the content of wiby_malformed.json; editing that fixture moves it.
  EXPECT_TRUE(has(log, "No results from Wiby: malformed JSON at byte 151")) << log;
  // The second page of the API redirected to another host: that host got no key.
  const std::string keys = engines_->keys_log();
  // Shows that the redirect was really followed. Without this line the next check would also pass
  // if the other host had never been asked.
  EXPECT_TRUE(has(keys, "elsewhere.test /collect \"-\"")) << keys;  // nginx's "-": none
  EXPECT_FALSE(has(keys, "elsewhere.test /collect \"" + std::string(kKey))) << keys;
  for (const std::string& text : {r.out, r.err, log}) EXPECT_FALSE(has(text, kKey)) << text;
}

// The store's text with one key of one section given another value, or with a line for the key
// after the line of the key after.
std::string with_key(std::string ini, const std::string& section, const std::string& key,
                     const std::string& value, const std::string& after = "") {
  // The line to look for is the key's own when its value is replaced, or that of the key named in
  // after when a new line goes in below it.
  const std::string& found = after.empty() ? key : after;
  const size_t at = ini.find("[" + section + "]\n");
  const size_t line = at == std::string::npos ? at : ini.find("\n" + found + "=", at);
  // A missing section or key gives a text such as "(no web1/link)" in place of the store. It
  // equals no real store, so a comparison with it fails, and the test below also looks for it
  // before running the program.
  if (line == std::string::npos) return "(no " + section + "/" + found + ")";
  const size_t end = ini.find('\n', line + 1);
  // With key link and no after, everything from "link=" up to the line break is swapped and the
  // break stays. With key cafile and after delay, the new line goes in just behind the break that
  // ends the delay line, so that line must have one.
  if (after.empty())
    ini.replace(line + 1, end - line - 1, key + "=" + value);
  else
    ini.insert(end + 1, key + "=" + value + "\n");
  return ini;
}

TEST_F(WebEnginesCli, EnginesListsTriesAndChangesRows) {
  struct Edit {
    std::string section, key, value;  // saved into the store; empty: the store stays as it was
    std::string after = "";           // a new key: the key whose line it follows
  };
  // The cases below fill these fields by position, so a new field belongs at the end with a
  // default. An empty saved means that the run must leave the store untouched.
  struct Case {
    const char* name;
    std::vector<std::string> args;  // "CA" stands for the test authority's file
    std::vector<std::string> in_trouble;
    int exit_code;
    std::vector<std::string> out_has, err_has;
    Edit saved;
    std::string stored_ca = "";  // option/cafile in the store before the run
  };
  // Holds the rows that the listing cases share. Slots 3 and 4 are added by each case, because
  // prepare_store and --engine-set change them.
  const std::string listing_head =
      "today's web rows (--web), in use\n"
      "slot  name        on   address\n"
      "0     Mojeek      on   https://www.mojeek.com\n"
      "1     DuckDuckGo  on   https://html.duckduckgo.com\n"
      "2     Wiby        on   https://wiby.me\n";
  // The text "wendrel test" is what the program searches for when none is given. The fixtures are
  // the same for any text, so the 15 hits match those of the full search, though only the first
  // five results are spelled out.
  const std::string mojeek_tried =
      "engine: Mojeek  slot: 0  text: wendrel test\n"
      "pages: 3  hits: 15  status: 200  health: ok (looked for marker <a class=\"ob\" href=)\n"
      "result: http://www.egypt1.test/history/\nresult: http://www.egypt2.test/history/\n"
      "result: http://www.egypt3.test/history/\nresult: http://www.egypt4.test/history/\n"
      "result: http://www.egypt5.test/history/\n";
  // The runs carry no --web, since prepare_store has saved the switch. In these cases the exit
  // code is 2 for an argument that is refused, 1 for an engines --test that brings no hits or
  // cannot be tried, and 0 otherwise; a plain search without hits still ends with 0.
  const Case cases[] = {
      {"engines lists both tables, the one in use marked",
       {"engines"},
       {},
       0,
       {"built-in rows (the classic mode)\nslot  name        on   address\n"
        "0     Yahoo       on   http://search.yahoo.com\n",
        listing_head + "3     SearXNG     on   https://searx.home.test\n"
                       "4     Brave       on   https://api.search.brave.com\n"},
       {},
       {}},
      {"--engine-set changes rows for the run only",
       {"--engine-set", "3", "urlh=https://other.test", "--engine-set", "4", "acti=False",
        "engines"},
       {},
       0,
       {listing_head + "3     SearXNG     on   https://other.test\n"
                       "4     Brave       off  https://api.search.brave.com\n"},
       {},
       {}},
      {"a search asks the row as changed and says what it looked for",
       {"--ca-file", "CA", "--no-follow", "--no-export", "--engine-set", "0",
        "link=<a class=\"none\" href=", "--engine-off", "1", "--engine-off", "2", "--engine-off",
        "3", "--engine-off", "4", "search", "ancient egypt"},
       {},
       0,
       {},
       {"\nengine: Mojeek  pages: 2  hits: 0  status: 200  health: markers matched nothing "
        "(looked for marker <a class=\"none\" href=)\n"},
       {}},
      {"save keeps a changed row",
       {"--engine-set", "0", "link=<a class=\"title\" href=", "save"},
       {},
       0,
       {},
       {},
       {"web1", "link", "<a class=\"title\" href="}},
      {"engines --test: an html row",
       {"--ca-file", "CA", "engines", "--test", "0"},
       {},
       0,
       {mojeek_tried},
       {},
       {}},
      {"engines --test: a json row, with a text of its own",
       {"--ca-file", "CA", "engines", "--test", "3", "ancient egypt"},
       {},
       0,
       {"engine: SearXNG  slot: 3  text: ancient egypt\n"
        "pages: 2  hits: 3  status: 200  health: ok (looked for JSON path results[].url)\n"
        "result: http://searx-result1.test/\nresult: http://searx-result2.test/\n"
        "result: http://searx-result3.test/\n"},
       {},
       {}},
      {"engines --test: a row turned away gives no hits",
       {"--ca-file", "CA", "engines", "--test", "0"},
       {"www.mojeek.com"},
       1,
       {"engine: Mojeek  slot: 0  text: wendrel test\n"
        "pages: 2  hits: 0  status: 429  health: blocked (looked for marker <a class=\"ob\" "
        "href=)\n"},
       {},
       {}},
      {"engines --test: a row that cannot be searched is not tried",
       {"--engine-set", "3", "urlh=", "engines", "--test", "3"},
       {},
       1,
       {},
       {"slot 3 cannot be tried: off, no address (urlh)"},
       {}},
      {"a slot past the table",
       {"--engine-set", "5", "urlh=x", "engines"},
       {},
       2,
       {},
       {"slot 5 holds no row of today's web (its rows are slots 0..4)"},
       {}},
      {"a key rows do not have",
       {"--engine-set", "0", "colour=red", "engines"},
       {},
       2,
       {},
       {"unknown key 'colour'"},
       {}},
      {"a flag that is no flag",
       {"--engine-set", "0", "acti=yes", "save"},
       {},
       2,
       {},
       {"acti takes True or False, not 'yes'"},
       {}},
      {"a slot outside the slots",
       {"engines", "--test", "11"},
       {},
       2,
       {},
       {"slot '11' is outside 0..10"},
       {}},
      {"the stored CA file is trusted without --ca-file",
       {"engines", "--test", "0"},
       {},
       0,
       {mojeek_tried},
       {},
       {},
       "CA"},
      {"a stored CA file that cannot be read is told and not trusted",
       {"engines", "--test", "0"},
       {},
       1,
       {"health: no answer"},
       {"wendrel-cli: cannot read the CA file /nowhere/ca.pem (option/cafile in ", "), not used\n"},
       {},
       "/nowhere/ca.pem"},
      {"--ca-file with save is stored",
       {"--ca-file", "CA", "save"},
       {},
       0,
       {},
       {},
       {"option", "cafile", "CA", "delay"}},
      {"save without --ca-file keeps the stored one", {"save"}, {}, 0, {}, {}, {}, "CA"},
  };
  // Each case starts from a new home and a newly prepared store, so a row saved by one case cannot
  // reach the next.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir home;
    CliProcess cli(home, engines_->rules(c.in_trouble));
    prepare_store(cli);
    // Only a text that is exactly "CA" is replaced, so other arguments pass through unchanged,
    // even those that contain these letters.
    const auto ca = [&](const std::string& text) {
      return text == "CA" ? engines_->ca_file() : text;
    };
    if (!c.stored_ca.empty()) {
      // The store has to be read before the next statement, because opening the file with trunc
      // empties it.
      const std::string ini = read_file(cli.store_file());
      std::ofstream(cli.store_file(), std::ios::trunc)
          << with_key(ini, "option", "cafile", ca(c.stored_ca), "delay");
    }
    // Taken after the CA line was added, so the comparison at the end shows only what the run
    // itself changed.
    const std::string before = read_file(cli.store_file());
    // If with_key did not find its place, its "(no ...)" answer is now the whole store; stop here
    // rather than run the program on it.
    ASSERT_EQ(before.find("(no "), std::string::npos) << before;
    std::vector<std::string> args = c.args;
    for (std::string& a : args) a = ca(a);
    const CliResult r = cli.run(args, seconds(60));
    EXPECT_EQ(r.exit_code, c.exit_code) << r.err;
    for (const std::string& part : c.out_has) EXPECT_TRUE(has(r.out, part)) << part << r.out;
    for (const std::string& part : c.err_has) EXPECT_TRUE(has(r.err, part)) << part << r.err;
    // The engines command writes no report and no summary line.
    if (std::find(c.args.begin(), c.args.end(), "engines") != c.args.end()) {
      EXPECT_FALSE(has(r.err, "report: ")) << r.err;
    }
    const std::string after = read_file(cli.store_file());
    // Without an expected edit the store must be the same byte for byte, which is how a change
    // meant for one run is shown not to be saved.
    if (c.saved.section.empty()) {
      EXPECT_EQ(after, before);
    } else {
      // The expected store is the earlier one with a single line changed or added, so this also
      // fails if the save touches anything else.
      EXPECT_EQ(after,
                with_key(before, c.saved.section, c.saved.key, ca(c.saved.value), c.saved.after));
    }
  }
}

// Not part of the fixture above: these commands only read and write the store, so the test runs
// where nginx or openssl is missing.
TEST(EnginesCommand, TheTodaysWebRowsReachTheStoreOnlyWhenSaveKeepsAChangedRow) {
  TempDir home;
  CliProcess cli(home);
  write_store(cli.store_file(), {}, {});
  // A classic save, and a listing, leave the today's-web rows out of the store.
  ASSERT_EQ(cli.run({"save"}).exit_code, 0);
  const std::string classic = read_file(cli.store_file());
  EXPECT_FALSE(has(classic, "[web1]")) << classic;
  const CliResult listed = cli.run({"engines"});
  EXPECT_EQ(listed.exit_code, 0) << listed.err;
  // The row is listed although the store has no section for it: it is off and without an address
  // until a user gives it one.
  EXPECT_TRUE(has(listed.out, "\n3     SearXNG     off  (none)\n")) << listed.out;
  // Listing the rows must not write them, so the file is compared with its text after the classic
  // save.
  EXPECT_EQ(read_file(cli.store_file()), classic);
  // A row changed with save: the rows at their first use, the change in its row.
  ASSERT_EQ(cli.run({"--engine-set", "3", "urlh=https://searx.example.test", "save"}).exit_code, 0);
  const std::string saved = read_file(cli.store_file());
  // Only slot 3 was changed, yet the row of slot 0 is in the store now: saving one changed row
  // writes the others with it.
  EXPECT_TRUE(has(saved, "[web1]\nname=Mojeek\n")) << saved;
  // Slot 3 lands in [web4], as sections count from 1. The match runs over three lines, so the
  // address must directly follow the name.
  EXPECT_TRUE(has(saved, "[web4]\nname=SearXNG\nurlh=https://searx.example.test\n")) << saved;
  EXPECT_FALSE(has(saved, "[option]\nweb=True")) << saved;  // still the classic mode
}

}  // namespace
}  // namespace wd::test
