// The POSIX socket against the loopback server: routing, chunks, the end of the stream, and the
// waits that must end (timeout, Break) without freezing the caller.
#include "net/posix_socket.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "support/fakes.h"
#include "support/http_server.h"
#include "support/sanitizer.h"

namespace wd {
namespace {

using std::chrono::milliseconds;
using std::chrono::steady_clock;

long long ms_since(steady_clock::time_point t) {
  return std::chrono::duration_cast<milliseconds>(steady_clock::now() - t).count();
}

class PosixSocketTest : public ::testing::Test {
 protected:
  void route(const std::string& host) {
    ASSERT_TRUE(map.add(server.rule(host)));
    ASSERT_TRUE(map.add(test::closed_rule()));
  }
  std::unique_ptr<Socket> make(int connect_ms = 3000, int receive_ms = 3000) {
    return make_posix_socket(s, map, SocketTimeouts{connect_ms, receive_ms});
  }
  // Sends one request and reads everything until at_end.
  std::string fetch(Socket& socket, const std::string& host, const std::string& line) {
    EXPECT_TRUE(socket.set_host(host));
    socket.set_ports("80", "80");
    socket.open_connection();
    EXPECT_TRUE(socket.is_connected());
    EXPECT_EQ(socket.send_text(line), static_cast<int>(line.size()));
    std::string all, chunk;
    for (int reads = 0; !socket.at_end() && reads < 100000; ++reads) {
      int n = socket.receive_chunk(chunk, 256);
      EXPECT_LE(n, 256);
      if (n > 0) all += chunk.substr(0, static_cast<size_t>(n));
    }
    return all;
  }

  Session s;
  ConnectMap map;
  test::HttpServer server;
};

TEST_F(PosixSocketTest, RoutesByTheMapAndReadsToTheEnd) {
  std::string page;
  for (int i = 0; i < 3000; ++i) page += static_cast<char>(i % 251 + 1);
  server.set_page("/x.htm", {page, 700, 1});
  route("Www.Host.org");
  auto socket = make();
  EXPECT_EQ(fetch(*socket, "www.host.org", "GET /x.htm\r\n"), page);
  EXPECT_TRUE(socket->at_end());
  ASSERT_TRUE(server.wait_for_requests(1));
  EXPECT_EQ(server.requests()[0], "GET /x.htm\r\n");
  // Used again for the next request.
  EXPECT_EQ(fetch(*socket, "www.host.org", "GET /x.htm\r\n"), page);
  EXPECT_EQ(server.connections(), 2);
}

TEST_F(PosixSocketTest, NumericHostWithoutRuleIsLookedUpLocally) {
  server.set_default({"hello"});
  auto socket = make();
  ASSERT_TRUE(socket->set_host("127.0.0.1"));
  socket->set_ports("80", std::to_string(server.port()));
  socket->open_connection();
  ASSERT_TRUE(socket->is_connected());
  ASSERT_EQ(socket->send_text("GET /\r\n"), 7);
  std::string chunk, all;
  while (!socket->at_end())
    if (socket->receive_chunk(chunk, 256) > 0) all += chunk;
  EXPECT_EQ(all, "hello");
}

TEST_F(PosixSocketTest, UnusableHostAndRefusedConnection) {
  route("host");
  auto socket = make();
  EXPECT_FALSE(socket->set_host(""));
  // Any other host goes to the closed port: the name is accepted, the connection refused.
  ASSERT_TRUE(socket->set_host("elsewhere"));
  socket->set_ports("80", "80");
  socket->open_connection();
  EXPECT_FALSE(socket->is_connected());
  EXPECT_EQ(socket->send_text("GET /\r\n"), -1);
  EXPECT_TRUE(socket->at_end());
  std::string chunk = "old";
  EXPECT_EQ(socket->receive_chunk(chunk, 256), 0);
  EXPECT_TRUE(chunk.empty());
  socket->close_connection();
  socket->close_connection();
  EXPECT_EQ(server.connections(), 0);
}

TEST_F(PosixSocketTest, HostWithANulByteIsRefused) {
  using namespace std::string_literals;
  route("host");
  auto socket = make();
  // The resolver reads a name up to its NUL: this one would reach 127.0.0.1, not the host that
  // the page named.
  EXPECT_FALSE(socket->set_host("127.0.0.1\0.example.org"s));
  EXPECT_FALSE(socket->set_host("host\0"s));
  EXPECT_TRUE(socket->set_host("host"));
}

// A lookup thread that cannot be started (here: no address space left for its stack) leaves
// the name unusable; the program goes on.
TEST_F(PosixSocketTest, LookupWithoutRoomForItsThreadRefusesTheHost) {
  if (test::kAddressSanitizer)
    GTEST_SKIP() << "the address sanitizer needs more address space than the limit leaves";
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  auto refuse_without_room = [this] {
    auto socket = make();
    long pages = 0;
    if (std::FILE* f = std::fopen("/proc/self/statm", "r")) {
      if (std::fscanf(f, "%ld", &pages) != 1) pages = 0;
      std::fclose(f);
    }
    if (pages <= 0) std::_Exit(2);
    // Room for small allocations, none for a thread's stack of megabytes.
    const rlim_t room =
        static_cast<rlim_t>(pages) * static_cast<rlim_t>(sysconf(_SC_PAGESIZE)) + (rlim_t{1} << 20);
    const rlimit limit{room, room};
    if (::setrlimit(RLIMIT_AS, &limit) != 0) std::_Exit(3);
    std::_Exit(socket->set_host("127.0.0.1") ? 1 : 0);
  };
  EXPECT_EXIT(refuse_without_room(), ::testing::ExitedWithCode(0), "");
}

TEST_F(PosixSocketTest, StalledServerEndsTheStreamAfterOneTimeout) {
  server.set_default({"abc", 0, 0, std::string::npos, true});
  route("host");
  auto socket = make(3000, 200);
  auto start = steady_clock::now();
  EXPECT_EQ(fetch(*socket, "host", "GET /\r\n"), "abc");
  EXPECT_LT(ms_since(start), 10000);
  EXPECT_TRUE(socket->at_end());
}

TEST_F(PosixSocketTest, BreakEndsAReceiveWaitAndKeepsTheConnection) {
  server.set_default(test::Response::hang());
  route("host");
  test::ScriptedYield y;
  y.at[5] = [this] { s.break_requested = true; };
  s.yield = y.fn();
  auto socket = make(3000, 60000);
  ASSERT_TRUE(socket->set_host("host"));
  socket->set_ports("80", "80");
  socket->open_connection();
  ASSERT_TRUE(socket->is_connected());
  ASSERT_GT(socket->send_text("GET /\r\n"), 0);
  auto start = steady_clock::now();
  std::string chunk;
  EXPECT_EQ(socket->receive_chunk(chunk, 256), 0);
  EXPECT_LT(ms_since(start), 30000);  // far below the receive timeout
  EXPECT_GE(y.calls, 5);              // the wait served the event loop meanwhile
  EXPECT_FALSE(socket->at_end());
  EXPECT_TRUE(socket->is_connected());
}

TEST_F(PosixSocketTest, EarlyCloseGivesWhatWasSent) {
  server.set_default({"0123456789", 3, 0, 7});
  route("host");
  auto socket = make();
  EXPECT_EQ(fetch(*socket, "host", "GET /\r\n"), "0123456");
}

TEST_F(PosixSocketTest, SendToAClosedPeerFailsWithoutSignal) {
  server.read_timeout_ms = 0;  // close without reading anything
  route("host");
  auto socket = make();
  ASSERT_TRUE(socket->set_host("host"));
  socket->set_ports("80", "80");
  socket->open_connection();
  ASSERT_TRUE(socket->is_connected());
  ASSERT_TRUE(server.wait_for_requests(1));
  std::string big(1 << 20, 'x');
  bool failed = false;
  for (int i = 0; i < 50 && !failed; ++i) {
    failed = socket->send_text(big) == -1;
    if (!failed) usleep(20000);
  }
  EXPECT_TRUE(failed);  // and the program is still alive: no SIGPIPE
}

// A listener whose queue is full drops the handshake, so a connect can only wait.
TEST_F(PosixSocketTest, ConnectGivesUpAfterItsTimeout) {
  int fd = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ASSERT_EQ(bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof(a)), 0);
  socklen_t len = sizeof(a);
  getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len);
  ASSERT_EQ(listen(fd, 0), 0);
  std::string port = std::to_string(ntohs(a.sin_port));
  ASSERT_TRUE(map.add("busy:127.0.0.1:" + port));
  ASSERT_TRUE(map.add(test::closed_rule()));
  std::vector<std::unique_ptr<Socket>> fillers;
  bool waited = false;
  for (int i = 0; i < 4 && !waited; ++i) {
    auto socket = make(300, 300);
    ASSERT_TRUE(socket->set_host("busy"));
    socket->set_ports("80", "80");
    auto start = steady_clock::now();
    socket->open_connection();
    if (!socket->is_connected()) {
      waited = ms_since(start) >= 250;
      EXPECT_LT(ms_since(start), 10000);
    }
    fillers.push_back(std::move(socket));
  }
  ::close(fd);
  if (!waited) GTEST_SKIP() << "this kernel does not drop handshakes on a full queue";
}

}  // namespace
}  // namespace wd
