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
#include "support/web_sites.h"
#include "web/curl_transport.h"

namespace wd {
namespace {

using test::Nginx;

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
    sites_ = new test::WebSites();
    if (!sites_->error().empty()) return;
    Nginx& web = sites_->nginx();
    web.write("a/index.html", "<a href=\"one.htm\">site a</a>");
    web.write("b/index.html", "<a href=\"two.htm\">site b</a>");
    web.write("a/dir/page.htm", "<a href=\"x.htm\"><base href=\"/base/\">");
    web.write("a/big.htm", big_page());
  }
  static void TearDownTestSuite() {
    delete sites_;
    sites_ = nullptr;
  }
  void SetUp() override {
    if (!Nginx::available() || !test::TestCa::available())
      GTEST_SKIP() << "nginx or openssl missing";
    ASSERT_TRUE(sites_->error().empty()) << sites_->error();
  }

  // A session of today's web whose map routes the sites' names to the servers.
  std::unique_ptr<Session> session(bool trust_the_test_authority = true) {
    map_ = std::make_unique<ConnectMap>();
    map_->add_list(sites_->rules());
    map_->add(test::closed_rule());
    auto s = std::make_unique<Session>();
    s->web_mode = true;
    WebSettings settings;
    if (trust_the_test_authority) settings.ca_file = sites_->ca_file();
    s->web = make_curl_transport(*map_, settings);
    return s;
  }

  static inline test::WebSites* sites_ = nullptr;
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
  EXPECT_NE(sites_->nginx().access_log().find("\"GET /big.htm HTTP/2.0\""), std::string::npos)
      << sites_->nginx().access_log();
  EXPECT_EQ(sites_->nginx().access_log().find("/big.htm HTTP/1.1"), std::string::npos);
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
