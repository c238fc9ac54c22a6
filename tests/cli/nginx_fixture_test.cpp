// The nginx fixture the end-to-end tests stand on: it must serve the one-line request with the
// body only, log each request, and be gone after its destructor.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <string>

#include "gtest/gtest.h"
#include "support/nginx.h"

namespace wd::test {
namespace {

// Sends one request line and reads until the server closes (bounded by poll timeouts).
std::string fetch(int port, const std::string& request) {
  int fd = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  a.sin_port = htons(static_cast<uint16_t>(port));
  std::string body;
  if (connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0 &&
      send(fd, request.data(), request.size(), 0) == static_cast<ssize_t>(request.size())) {
    char buf[4096];
    pollfd p{fd, POLLIN, 0};
    while (poll(&p, 1, 10000) > 0) {
      ssize_t n = recv(fd, buf, sizeof buf, 0);
      if (n <= 0) break;
      body.append(buf, static_cast<size_t>(n));
    }
  }
  close(fd);
  return body;
}

TEST(NginxFixture, AnswersTheOneLineRequestWithTheBodyOnly) {
  if (!Nginx::available()) GTEST_SKIP() << "nginx is not installed";
  Nginx web;
  ASSERT_TRUE(web.running()) << web.error();
  web.write("dir/page.htm", "<a href=x.htm>x</a>\n");
  EXPECT_EQ(fetch(web.port(), "GET /dir/page.htm\r\n"), "<a href=x.htm>x</a>\n");
  EXPECT_EQ(web.request_count(), 1);
  EXPECT_NE(web.access_log().find("200 20 \"GET /dir/page.htm\""), std::string::npos)
      << web.access_log();
  EXPECT_EQ(web.route("Example.COM"), "Example.COM:127.0.0.1:" + std::to_string(web.port()));
}

TEST(NginxFixture, ServesAFolderTheTestGivesAndStopsInItsDestructor) {
  if (!Nginx::available()) GTEST_SKIP() << "nginx is not installed";
  char tmpl[] = "/tmp/wendrel-site-XXXXXX";  // mode 0700, as a test's own TempDir is
  ASSERT_NE(mkdtemp(tmpl), nullptr);
  std::string root = tmpl;
  int port = 0;
  {
    Nginx web(root);
    ASSERT_TRUE(web.running()) << web.error();
    port = web.port();
    web.write("index.htm", "home");
    EXPECT_EQ(fetch(port, "GET /\r\n"), "home");
    EXPECT_NE(fetch(port, "GET /missing.htm\r\n").find("404"), std::string::npos);
  }
  EXPECT_EQ(fetch(port, "GET /\r\n"), "");
  std::string rm = "rm -rf " + root;
  EXPECT_EQ(system(rm.c_str()), 0);
}

}  // namespace
}  // namespace wd::test
