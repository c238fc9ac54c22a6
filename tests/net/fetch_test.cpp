// The page fetch over the real socket and the loopback server: the request line, the attempts,
// the status lines, the read limit, Break, a stalled server and a full page buffer.
#include "net/fetch.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "core/text.h"
#include "net/posix_socket.h"
#include "support/fakes.h"
#include "support/http_server.h"
#include "support/scripted_socket.h"
#include "support/temp_dir.h"

namespace wd {
namespace {

using std::chrono::steady_clock;

class FetchTest : public ::testing::Test {
 protected:
  FetchTest() { s.display = &display; }
  void route(const std::string& host, int receive_ms = 5000) {
    ASSERT_TRUE(map.add(server.rule(host)));
    ASSERT_TRUE(map.add(test::closed_rule()));
    s.Socket1 = make_posix_socket(s, map, SocketTimeouts{5000, receive_ms});
  }
  int count_starting(const std::string& prefix) const {
    return static_cast<int>(
        std::count_if(display.statuses.begin(), display.statuses.end(),
                      [&](const std::string& l) { return starts_with(l, prefix); }));
  }

  Session s;
  test::RecordingDisplay display{s};
  ConnectMap map;
  test::HttpServer server;
};

TEST_F(FetchTest, RequestLineWithAndWithoutProxy) {
  struct Case {
    const char* proxy;
    const char* port;
    const char* line;
  } cases[] = {{"", "81", "GET /dir/a.htm\r\n"},
               {"proxy", "81", "GET http://host:81/dir/a.htm\r\n"},
               {"proxy", "", "GET http://host:/dir/a.htm\r\n"}};
  for (const Case& c : cases) {
    Session t;
    t.Textbox_proxyserver = c.proxy;
    t.Textbox_proxyport = c.port;
    EXPECT_EQ(request_line(t, "host", "/dir/a.htm"), c.line);
  }
}

TEST_F(FetchTest, ProxyGetsTheWholeAddressOnPortEighty) {
  // Only the proxy is routed: a connection to the page's own host would be refused.
  route("proxy.lan");
  s.Textbox_proxyserver = "proxy.lan";
  s.Textbox_proxyport = "81";
  server.set_default({"<a href=x>"});
  ophalen(s, "http://host/dir/a.htm");
  EXPECT_EQ(server.requests(), std::vector<std::string>{"GET http://host:81/dir/a.htm\r\n"});
  EXPECT_EQ(s.sourceview, "<a href=x>");
  EXPECT_EQ(count_starting("Connecting proxy.lan"), 1);
  // The page's host, also when a proxy served it.
  EXPECT_EQ(display.statuses[display.statuses.size() - 2], "Disconnecting host");
}

TEST_F(FetchTest, ControlBytesInTheAddressCannotSplitTheRequest) {
  route("host");
  const std::string url = "http://host/a\r\nHost: other\r\n\tb.htm";
  ophalen(s, url);
  ASSERT_TRUE(server.wait_for_requests(1));
  EXPECT_EQ(server.requests(),
            std::vector<std::string>{"GET /a%0D%0AHost: other%0D%0A%09b.htm\r\n"});
  EXPECT_EQ(s.current_url, url);  // the address itself stays as it was
  Session t;
  t.Textbox_proxyserver = "p";
  t.Textbox_proxyport = "8\n1";
  EXPECT_EQ(request_line(t, std::string("h\0st", 4), "/\x1f\x7f"),
            "GET http://h%00st:8%0A1/%1F\x7f\r\n");
}

TEST_F(FetchTest, StatusLinesOfOneFetch) {
  route("host");
  server.set_page("/a.htm", {"<html><a href=\"b.htm\">b</a></html>"});
  ophalen(s, "http://host/a.htm");
  const auto& st = display.statuses;
  ASSERT_GE(st.size(), 6u);
  EXPECT_EQ(st[0], "Connecting host");
  EXPECT_EQ(st[1], "Sending GET /a.htm\r\n");
  EXPECT_EQ(st[2], "Request http://host/a.htm");
  EXPECT_EQ(st[3], "Reading (0Kb) http://host/a.htm");
  for (size_t i = 3; i + 2 < st.size(); ++i) EXPECT_EQ(st[i], "Reading (0Kb) http://host/a.htm");
  EXPECT_EQ(st[st.size() - 2], "Disconnecting host");
  EXPECT_EQ(st.back(), kPageLoaded);
  EXPECT_STREQ(kPageLoaded, "HTML page loaded, now you may continue with SEARCH");
  EXPECT_EQ(s.sourceview, "<html><a href=\"b.htm\"></a></html>");
  EXPECT_EQ(s.tag_count, 3);
  EXPECT_EQ(s.tag_table[1], "<a href=\"b.htm\">");
  EXPECT_EQ(s.tag_table[2], "</a></html>");
  EXPECT_EQ(s.pages_count, 1);
  EXPECT_EQ(s.textbox_pages, "1");
  EXPECT_EQ(s.Picture2, 17);
  EXPECT_EQ(s.current_host, "host");
  EXPECT_EQ(s.current_protocol, "http://");
  EXPECT_EQ(s.current_url, "http://host/a.htm");
}

TEST_F(FetchTest, TenAttemptsAgainstARefusedConnection) {
  route("host");
  s.sourceview = "previous page";
  // Routed to the closed port: the buffer was emptied for this page, which brought nothing.
  EXPECT_TRUE(ophalen(s, "http://nowhere/x.htm"));
  EXPECT_EQ(count_starting("Connecting nowhere"), 10);
  EXPECT_EQ(count_starting("Sending"), 0);
  EXPECT_EQ(count_starting("Reading"), 0);
  EXPECT_EQ(display.statuses.back(), kPageLoaded);
  EXPECT_EQ(display.statuses[display.statuses.size() - 2], "Disconnecting nowhere");
  EXPECT_TRUE(s.sourceview.empty());  // emptied before each connection
  EXPECT_EQ(server.connections(), 0);
}

TEST_F(FetchTest, TenAttemptsAgainstARefusedHostKeepThePreviousPage) {
  route("host");
  s.sourceview = "previous page";
  s.tag_table[0] = "<old>";
  // No host at all: set_host refuses it, and the buffer is not this page's.
  EXPECT_FALSE(ophalen(s, "http://"));
  EXPECT_EQ(count_starting("Connecting"), 0);
  EXPECT_EQ(display.statuses.back(), kPageLoaded);
  EXPECT_EQ(s.sourceview, "previous page");
  EXPECT_EQ(s.tag_table[0], "<old>");
  EXPECT_EQ(s.Picture2, 17);
}

// A server that sends one byte every ten seconds would hold a fetch for a day before the read
// limit: the whole fetch is bounded in time and ends as the read limit ends it.
TEST_F(FetchTest, ASlowServerIsLeftWhenTheFetchTimeIsUp) {
  auto now = steady_clock::time_point{} + std::chrono::hours(1);
  s.steady_now = [&] { return now; };
  auto owned = std::make_unique<test::DripSocket>(now, std::chrono::seconds(10));
  test::DripSocket& drip = *owned;
  s.Socket1 = std::move(owned);
  const auto start = now;
  EXPECT_TRUE(ophalen(s, "http://slow.test/a.htm"));
  EXPECT_EQ(drip.receives, kPageFetchTime / std::chrono::seconds(10));
  EXPECT_EQ(now - start, kPageFetchTime);
  EXPECT_EQ(s.sourceview, std::string(static_cast<size_t>(drip.receives), 'x'));
  EXPECT_EQ(display.statuses[display.statuses.size() - 2], "Disconnecting slow.test");
  EXPECT_EQ(display.statuses.back(), kPageLoaded);
  EXPECT_FALSE(drip.is_connected());
}

TEST_F(FetchTest, AThreeMegabytePageIsReadToTheLimit) {
  route("host");
  server.set_default({std::string(3u << 20, 'x')});
  ophalen(s, "http://host/big");
  // 10001 reads of at most 256 bytes each, everything captured (no ">" closes the entry).
  EXPECT_EQ(count_starting("Reading ("), 10001);
  EXPECT_EQ(display.statuses[display.statuses.size() - 3], "Reading (2500Kb) http://host/big");
  EXPECT_LE(s.sourceview.size(), 10001u * 256u);
  EXPECT_GT(s.sourceview.size(), 2u << 20);
  EXPECT_EQ(s.tag_table[0], s.sourceview);
  EXPECT_EQ(display.statuses.back(), kPageLoaded);
}

TEST_F(FetchTest, BreakEndsTheReadLoop) {
  route("host");
  server.set_default({std::string(1u << 20, 'x'), 256, 1});
  test::ScriptedYield y;
  y.at[3] = [this] { s.break_requested = true; };
  s.yield = y.fn();
  ophalen(s, "http://host/big");
  EXPECT_GE(count_starting("Reading ("), 1);
  EXPECT_LE(count_starting("Reading ("), 3);
  EXPECT_EQ(display.statuses[display.statuses.size() - 2], "Disconnecting host");
  EXPECT_EQ(display.statuses.back(), kPageLoaded);
  EXPECT_LT(s.sourceview.size(), 1u << 20);
}

TEST_F(FetchTest, HangingServerEndsAfterOneReceiveTimeout) {
  route("host", 300);
  server.set_default(test::Response::hang());
  auto start = steady_clock::now();
  ophalen(s, "http://host/");
  auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(steady_clock::now() - start);
  EXPECT_EQ(count_starting("Reading ("), 1);
  EXPECT_LT(ms.count(), 20000);
  EXPECT_EQ(display.statuses.back(), kPageLoaded);
}

TEST_F(FetchTest, BreakEndsAHangingServerSooner) {
  route("host", 60000);
  server.set_default({"<b>part", 0, 0, std::string::npos, true});
  test::ScriptedYield y;
  y.at[30] = [this] { s.break_requested = true; };
  s.yield = y.fn();
  auto start = steady_clock::now();
  ophalen(s, "http://host/");
  auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(steady_clock::now() - start);
  EXPECT_LT(ms.count(), 30000);    // far from the 60 s the receive would wait
  EXPECT_EQ(s.sourceview, "<b>");  // the text after it is not captured
  EXPECT_EQ(display.statuses.back(), kPageLoaded);
}

TEST_F(FetchTest, FullPageBufferEndsTheFetchAtOnce) {
  route("host");
  s.page_buffer_capacity = 1000;
  server.set_default({std::string(20000, 'x'), 256, 2});
  ophalen(s, "http://host/");
  EXPECT_LE(s.sourceview.size(), 1000u);
  EXPECT_GT(s.sourceview.size(), 700u);
  // The refused chunk's tags were taken all the same.
  EXPECT_GT(s.tag_table[0].size(), s.sourceview.size());
  EXPECT_LT(count_starting("Reading ("), 20);
  EXPECT_EQ(display.statuses[display.statuses.size() - 2], "Disconnecting host");
  EXPECT_EQ(display.statuses.back(), kPageLoaded);
}

TEST(BufferAppend, RefusesPastTheCapacity) {
  Session s;
  s.page_buffer_capacity = 10;
  std::string buffer = "12345";
  EXPECT_TRUE(buffer_append(s, buffer, "67890"));
  EXPECT_FALSE(buffer_append(s, buffer, "x"));
  EXPECT_EQ(buffer, "1234567890");
  EXPECT_TRUE(buffer_append(s, buffer, ""));
  // The real capacity holds a page read to the 10001-read limit.
  EXPECT_GE(kPageBufferCapacity, 10001u * 256u);
}

TEST_F(FetchTest, LocalFileIsLoadedWithoutTheNetwork) {
  route("host");
  test::TempDir dir;
  std::string path = dir.write("links.txt", "http://a/,http://b/\n");
  ophalen(s, "file://" + path);
  EXPECT_EQ(count_starting("Connecting"), 0);
  EXPECT_EQ(count_starting("Disconnecting"), 0);
  EXPECT_EQ(display.statuses.back(), kPageLoaded);
  EXPECT_NE(s.sourceview.find("http://b/"), std::string::npos);
  EXPECT_EQ(s.pages_count, 1);
  EXPECT_EQ(server.connections(), 0);
}

}  // namespace
}  // namespace wd
