// Today's web: a link whose site's certificate is refused is a broken link whose reason says so,
// "certificate not trusted: " and the transport's own words, never "no connection": in the
// table, in the row's tool tip, in broken_links, in a second check of the run, and in
// wendrel-cli's JSON, CSV and broken lines; the page the user opened says the same, and the
// status line names the host. The sites run on a real nginx on loopback: a.test with the
// certificate of the test authority the session trusts, other.test with another's.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "cli/cli_process.h"
#include "core/session.h"
#include "harvest/admission.h"
#include "net/connect_map.h"
#include "net/link_checker.h"
#include "net/web_fetch.h"
#include "run/open_commands.h"
#include "support/fakes.h"
#include "support/http_server.h"
#include "support/nginx.h"
#include "support/test_ca.h"
#include "support/web_sites.h"
#include "web/curl_transport.h"

namespace wd {
namespace {

using test::Nginx;

constexpr const char* kPage = "https://a.test/links.htm";
constexpr const char* kRefused = "https://other.test/index.html";
constexpr const char* kGood = "https://a.test/one.htm";

bool has(const std::string& text, const std::string& part) {
  return text.find(part) != std::string::npos;
}

class CertificateReason : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    sites_ = new test::WebSites();
    if (!sites_->error().empty()) return;
    Nginx& web = sites_->nginx();
    web.write("a/links.htm", std::string("<a href=\"") + kRefused + "\">other</a><a href=\"" +
                                 kGood + "\">one</a>");
    web.write("a/one.htm", "<title>One</title>");
    web.write("a/index.html", "<title>Index</title>");
  }
  static void TearDownTestSuite() {
    delete sites_;
    sites_ = nullptr;
  }
  void SetUp() override {
    if (!Nginx::available() || !test::TestCa::available())
      GTEST_SKIP() << "nginx or openssl missing";
    ASSERT_TRUE(sites_->error().empty()) << sites_->error();
    map_.add_list(sites_->rules());
    map_.add(test::closed_rule());
  }

  // A session of today's web that trusts the test authority (and so a.test, not other.test),
  // checking the links it takes, following none.
  std::unique_ptr<Session> session(bool robots) {
    auto s = std::make_unique<Session>();
    s->web_mode = true;
    s->web_robots = robots;
    s->web_wait_slice_ms = 10;
    s->Checkbox_check = true;
    s->Checkbox_follow = false;
    s->Checkbox_stayhost = false;
    s->textbox_maxhost = "30000";
    s->textbox_maxhost_prio = "30000";
    s->Textbox_lengte = "120";
    WebSettings settings;
    settings.ca_file = sites_->ca_file();
    s->web = make_curl_transport(map_, settings);
    return s;
  }

  // The words the engine's status line gave for the host's refused certificate
  // ("Certificate not trusted: HOST (WORDS)"); empty when no such line was shown.
  static std::string certificate_words(const test::RecordingDisplay& display,
                                       const std::string& host) {
    const std::string head = "Certificate not trusted: " + host + " (";
    for (const std::string& line : display.statuses)
      if (line.starts_with(head) && line.ends_with(")"))
        return line.substr(head.size(), line.size() - head.size() - 1);
    return {};
  }

  static const Entry* row_of(const ListBox& box, const std::string& url) {
    for (const Entry& e : box.entries)
      if (e.text == url) return &e;
    return nullptr;
  }

  static inline test::WebSites* sites_ = nullptr;
  ConnectMap map_;
};

TEST_F(CertificateReason, ACheckedLinkToARefusedCertificateSaysSoWhereverItsReasonIsShown) {
  // With robots.txt read first, its request is the one refused: the check's reason is the same.
  for (const bool robots : {false, true}) {
    SCOPED_TRACE(robots ? "robots.txt read" : "robots.txt not read");
    auto s = session(robots);
    test::RecordingDisplay display(*s);
    s->display = &display;
    open_web_address(*s, kPage);
    ASSERT_EQ(s->start_failure, "");

    // The status line named the host and the transport's words.
    const std::string words = certificate_words(display, "other.test");
    ASSERT_FALSE(words.empty()) << "no status line for other.test's certificate";
    const std::string reason = "certificate not trusted: " + words;

    // The row: refused by the check, with the reason and its words.
    const Entry* refused = row_of(s->listbox_skipped, kRefused);
    ASSERT_NE(refused, nullptr) << kRefused << " is not in the skipped table";
    EXPECT_EQ(row_of(s->listbox_links, kRefused), nullptr);
    EXPECT_EQ(refused->reason, Reason::certificate);
    EXPECT_TRUE(found_by_check(refused->reason));
    EXPECT_EQ(reason_text(*s, *refused), reason);
    EXPECT_EQ(row_tool_tip(*s, *refused),
              std::string("Found on: ") + kPage + "\nReason: " + reason);
    // Without the session the reason has no words, and still is no "no connection".
    EXPECT_EQ(reason_text(*refused), "certificate not trusted");

    // The trusted site's link is taken, checked good.
    const Entry* good = row_of(s->listbox_links, kGood);
    ASSERT_NE(good, nullptr) << kGood << " was not taken";
    EXPECT_EQ(good->reason, Reason::none);

    // One broken link, the refused one, with the same reason.
    ASSERT_EQ(s->broken_links.size(), 1u);
    const Session::Broken& b = s->broken_links[0];
    EXPECT_EQ(b.url, kRefused);
    EXPECT_EQ(b.reason, Reason::certificate);
    EXPECT_EQ(reason_text(*s, b.reason, b.status), reason);
    EXPECT_EQ(found_on(*s, b.found_on), kPage);

    // Checked again in the run: the verdict kept, words and all, no new request.
    const size_t texts = s->web_reason_texts.size();
    check_link(*s, kRefused);
    EXPECT_FALSE(s->link_ok);
    EXPECT_EQ(s->link_reason, Reason::certificate);
    EXPECT_EQ(reason_text(*s, s->link_reason, s->link_status), reason);
    EXPECT_EQ(s->web_reason_texts.size(), texts);
  }
}

TEST_F(CertificateReason, TheOpenedPageSaysItsCertificateWasRefused) {
  auto s = session(/*robots=*/true);
  test::RecordingDisplay display(*s);
  s->display = &display;
  open_web_address(*s, "https://other.test/");
  const std::string words = certificate_words(display, "other.test");
  ASSERT_FALSE(words.empty()) << "no status line for other.test's certificate";
  EXPECT_EQ(s->start_failure, "certificate not trusted: " + words);
  EXPECT_EQ(s->sourceview, "");
  // A broken link found at the start, for the same reason.
  ASSERT_EQ(s->broken_links.size(), 1u);
  EXPECT_EQ(s->broken_links[0].reason, Reason::certificate);
  EXPECT_EQ(reason_text(*s, s->broken_links[0].reason, s->broken_links[0].status),
            "certificate not trusted: " + words);
  EXPECT_EQ(found_on(*s, s->broken_links[0].found_on), kStartPage);
}

// The words of the log's status line for other.test's refused certificate; empty: none.
std::string logged_words(const std::string& log) {
  const std::string head = "Certificate not trusted: other.test (";
  const size_t at = log.find(head);
  const size_t end = at == std::string::npos ? at : log.find(")\n", at);
  return end == std::string::npos ? std::string()
                                  : log.substr(at + head.size(), end - at - head.size());
}

// A CSV field as a spreadsheet reads it back: quoted when it holds a comma, a quote or a line end.
std::string csv(const std::string& text) {
  if (text.find_first_of(",\"\r\n") == std::string::npos) return text;
  std::string out = "\"";
  for (char c : text) out += c == '"' ? std::string("\"\"") : std::string(1, c);
  return out + "\"";
}

// wendrel-cli writes the reason with its words in the JSON (the row and the broken list), the
// CSV and the broken lines; the page it could not open says why.
TEST_F(CertificateReason, TheMachineOutputWritesTheReasonWithItsWords) {
  test::TempDir home;
  test::CliProcess cli(home, sites_->rules());
  test::write_store(cli.store_file(), {}, {});
  test::CliResult r = cli.run(
      {"--web", "--ca-file", sites_->ca_file(), "--check", "--no-follow", "--no-export", "--log",
       "log.txt", "--json", "out.json", "--csv", "out.csv", "--fail-on-broken", "open", kPage},
      std::chrono::seconds(60));
  ASSERT_EQ(r.exit_code, 3) << r.err;  // a broken link
  const std::string log = test::read_file(cli.work() + "/log.txt");
  const std::string words = logged_words(log);
  ASSERT_FALSE(words.empty()) << log;
  const std::string reason = "certificate not trusted: " + words;

  const std::string json = test::read_file(cli.work() + "/out.json");
  const std::string row = std::string("{\"url\": \"") + kRefused + "\", \"followed\": false";
  const size_t row_at = json.find(row);
  ASSERT_NE(row_at, std::string::npos) << json;
  const std::string row_line = json.substr(row_at, json.find('\n', row_at) - row_at);
  EXPECT_TRUE(has(row_line, "\"reason\": \"" + reason + "\"")) << row_line;
  EXPECT_TRUE(has(json, std::string("{\"url\": \"") + kRefused + "\", \"found_on\": \"" + kPage +
                            "\", \"reason\": \"" + reason + "\"}"))
      << json;
  EXPECT_FALSE(has(json, "no connection")) << json;

  const std::string table = test::read_file(cli.work() + "/out.csv");
  EXPECT_TRUE(
      has(table, std::string("skipped,") + kRefused + ",false," + kPage + "," + csv(reason)))
      << table;
  EXPECT_TRUE(has(r.err, std::string(kPage) + " -> " + kRefused + " (" + reason + ")")) << r.err;

  // The page it could not open.
  test::TempDir home2;
  test::CliProcess opened(home2, sites_->rules());
  test::write_store(opened.store_file(), {}, {});
  r = opened.run({"--web", "--ca-file", sites_->ca_file(), "--no-follow", "--no-export", "--log",
                  "log.txt", "open", "https://other.test/"},
                 std::chrono::seconds(60));
  const std::string opened_words = logged_words(test::read_file(opened.work() + "/log.txt"));
  ASSERT_FALSE(opened_words.empty());
  EXPECT_TRUE(
      has(r.err, "cannot read https://other.test/: certificate not trusted: " + opened_words))
      << r.err;
}

}  // namespace
}  // namespace wd
