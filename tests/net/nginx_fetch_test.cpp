// End to end: a page fetched from a real nginx on loopback with the one-line request.
#include <gtest/gtest.h>

#include <string>

#include "net/connect_map.h"
#include "net/fetch.h"
#include "net/link_checker.h"
#include "net/posix_socket.h"
#include "support/http_server.h"
#include "support/nginx.h"

namespace wd {
namespace {

TEST(NginxFetch, OneLineRequestBringsThePageBody) {
  if (!test::Nginx::available()) GTEST_SKIP() << "nginx is not installed";
  test::Nginx web;
  ASSERT_TRUE(web.running()) << web.error();
  std::string page = "<html><head><title>Start</title></head><body>";
  for (int i = 0; i < 400; ++i) page += "<li><a href=\"p" + std::to_string(i) + ".htm\">x</a>\n";
  page += "</body></html>";
  web.write("dir/a.htm", page);

  ConnectMap map;
  ASSERT_TRUE(map.add(web.route("www.site.test")));
  ASSERT_TRUE(map.add(test::closed_rule()));
  Session s;
  s.Socket1 = make_posix_socket(s, map, SocketTimeouts{5000, 5000});
  s.Socket2 = make_posix_socket(s, map, SocketTimeouts{5000, 5000});
  ophalen(s, "http://www.site.test/dir/a.htm");

  // The body only, reduced to its tags; every list item joined to its anchor.
  EXPECT_EQ(s.sourceview.substr(0, 27), "<html><head><title></title>");
  EXPECT_EQ(s.tag_table[6], "<li><a href=\"p0.htm\">");
  EXPECT_EQ(s.tag_table[405], "</a><li><a href=\"p399.htm\">");
  EXPECT_NE(web.access_log().find("\"GET /dir/a.htm\""), std::string::npos) << web.access_log();

  check_link(s, "http://www.site.test/dir/a.htm");
  EXPECT_TRUE(s.link_ok);
  EXPECT_EQ(s.sourceview2, page);
  check_link(s, "http://www.site.test/missing.htm");  // nginx's own "404 Not Found" page
  EXPECT_FALSE(s.link_ok);
}

}  // namespace
}  // namespace wd
