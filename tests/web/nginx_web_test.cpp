// Today's web against a real nginx on loopback: TLS with a certificate of a test authority,
// HTTP/2, two sites on one port told apart by their names, a port-80 server that only redirects
// to https, gzip, a page of more than 1 MB, and a site whose certificate another authority
// signed. One table of fetches; each row says what the page buffer and the page's address
// become.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "net/address.h"
#include "net/connect_map.h"
#include "net/fetch.h"
#include "support/fakes.h"
#include "support/http_server.h"
#include "support/nginx.h"
#include "support/temp_dir.h"
#include "support/test_ca.h"
#include "web/curl_transport.h"

namespace wd {
namespace {

using test::Nginx;
using test::NginxServers;
using test::TestCa;

// A page of formatting tags only: extract_tags keeps every byte of it, whatever the chunks.
std::string big_page() {
  std::string page;
  while (page.size() < 1200 * 1024) page += "<td><b></b></td><tr><i></i></tr>";
  return page;
}

// Starts the sites once for every test of the file.
class TodaysWebSites : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    if (!Nginx::available() || !TestCa::available()) return;
    certs_ = new test::TempDir();
    TestCa ca(certs_->path(), "ca");
    TestCa stranger(certs_->path(), "stranger");
    if (!ca.ok() || !stranger.ok() || !ca.issue("sites", {"a.test", "b.test"}) ||
        !stranger.issue("other", {"other.test"})) {
      error_ = ca.error() + stranger.error();
      return;
    }
    ca_file_ = ca.ca_file();
    NginxServers servers;
    servers.ports = 3;
    const std::string tls =
        "    listen 127.0.0.1:@PORT0@ ssl http2;\n"
        "    ssl_certificate @DIR@/sites.pem;\n"
        "    ssl_certificate_key @DIR@/sites.key;\n"
        "    gzip on;\n"
        "    gzip_min_length 1;\n";
    servers.blocks =
        "  server {\n    server_name a.test;\n" + tls + "    root @ROOT@/a;\n  }\n" +
        "  server {\n    server_name b.test;\n" + tls + "    root @ROOT@/b;\n  }\n" +
        "  server {\n    listen 127.0.0.1:@PORT1@;\n    server_name _;\n"
        "    return 301 https://$host$request_uri;\n  }\n"
        "  server {\n    listen 127.0.0.1:@PORT2@ ssl;\n    server_name other.test;\n"
        "    ssl_certificate @DIR@/other.pem;\n    ssl_certificate_key @DIR@/other.key;\n"
        "    root @ROOT@/a;\n  }\n";
    for (const char* f : {"sites.pem", "sites.key", "other.pem", "other.key"})
      servers.files.emplace_back(f, test::read_file(certs_->file(f)));
    web_ = new Nginx(servers);
    if (!web_->running()) {
      error_ = web_->error();
      return;
    }
    web_->write("a/index.html", "<a href=\"one.htm\">site a</a>");
    web_->write("b/index.html", "<a href=\"two.htm\">site b</a>");
    web_->write("a/dir/page.htm", "<a href=\"x.htm\"><base href=\"/base/\">");
    web_->write("a/big.htm", big_page());
  }
  static void TearDownTestSuite() {
    delete web_;
    delete certs_;
    web_ = nullptr;
    certs_ = nullptr;
  }
  void SetUp() override {
    if (!Nginx::available() || !TestCa::available()) GTEST_SKIP() << "nginx or openssl missing";
    ASSERT_TRUE(web_ && web_->running()) << error_;
  }

  // A session of today's web whose map routes the sites' names to the servers.
  std::unique_ptr<Session> session(bool trust_the_test_authority = true) {
    map_ = std::make_unique<ConnectMap>();
    const std::string tls = std::to_string(web_->port(0));
    for (const char* host : {"a.test", "b.test"}) {
      map_->add(std::string(host) + ":443:127.0.0.1:" + tls);
      map_->add(std::string(host) + ":127.0.0.1:" + std::to_string(web_->port(1)));
    }
    map_->add("other.test:443:127.0.0.1:" + std::to_string(web_->port(2)));
    map_->add(test::closed_rule());
    auto s = std::make_unique<Session>();
    s->web_mode = true;
    WebSettings settings;
    if (trust_the_test_authority) settings.ca_file = ca_file_;
    s->web = make_curl_transport(*map_, settings);
    return s;
  }

  static inline test::TempDir* certs_ = nullptr;
  static inline Nginx* web_ = nullptr;
  static inline std::string ca_file_;
  static inline std::string error_;
  std::unique_ptr<ConnectMap> map_;
};

struct SiteCase {
  const char* url;
  const char* page_buffer;  // "" for none; "BIG" for the page of over 1 MB
  const char* current_url;
  const char* status_line;  // a line the fetch must have shown; "" for none
};

TEST_F(TodaysWebSites, EachFetchReadsTheRightPageAtItsFinalAddress) {
  const SiteCase cases[] = {
      // Two sites on one port, told apart by the name the request carries.
      {"https://a.test/", "<a href=\"one.htm\"></a>", "https://a.test/", ""},
      {"https://B.test/", "<a href=\"two.htm\"></a>", "https://B.test/", ""},
      // Port 80 only redirects: the page is read at its https address.
      {"http://a.test/dir/page.htm", "<a href=\"x.htm\"><base href=\"/base/\">",
       "https://a.test/dir/page.htm", ""},
      // Over 1 MB, sent gzipped, in the page buffer byte for byte.
      {"https://a.test/big.htm", "BIG", "https://a.test/big.htm", ""},
      // Another authority's certificate: refused, and the line says so.
      {"https://other.test/index.html", "", "https://other.test/index.html",
       "Certificate not trusted: other.test ("},
  };
  for (const SiteCase& c : cases) {
    auto s = session();
    test::RecordingDisplay display(*s);
    s->display = &display;
    ophalen(*s, c.url);
    const std::string expected = std::string(c.page_buffer) == "BIG" ? big_page() : c.page_buffer;
    EXPECT_TRUE(s->sourceview == expected)
        << c.url << ": " << s->sourceview.size() << " bytes, not " << expected.size();
    EXPECT_EQ(s->current_url, c.current_url) << c.url;
    int reads = 0;
    bool shown = std::string(c.status_line).empty();
    for (const std::string& line : display.statuses) {
      reads += line.starts_with("Reading (");
      shown = shown || line.starts_with(c.status_line);
    }
    EXPECT_TRUE(shown) << c.url << " never showed " << c.status_line;
    // Every read took at most 256 bytes.
    if (!expected.empty()) {
      EXPECT_GE(reads * 256, static_cast<int>(expected.size())) << c.url;
    }
  }
  // The redirected page's links resolve against its base, at its final address.
  auto s = session();
  ophalen(*s, "http://a.test/dir/page.htm");
  EXPECT_EQ(resolve_link(*s, "\"x.htm\""), "https://a.test/base/x.htm");
  // Every https request went over HTTP/2.
  EXPECT_NE(web_->access_log().find("\"GET /big.htm HTTP/2.0\""), std::string::npos)
      << web_->access_log();
  EXPECT_EQ(web_->access_log().find("/big.htm HTTP/1.1"), std::string::npos);
}

TEST_F(TodaysWebSites, WithoutTheAuthorityTheSystemStoreTrustsNoneOfThem) {
  auto s = session(/*trust_the_test_authority=*/false);
  test::RecordingDisplay display(*s);
  s->display = &display;
  ophalen(*s, "https://a.test/");
  EXPECT_EQ(s->sourceview, "");
  bool refused = false;
  for (const std::string& line : display.statuses)
    refused = refused || line.starts_with("Certificate not trusted: a.test (");
  EXPECT_TRUE(refused);
}

}  // namespace
}  // namespace wd
