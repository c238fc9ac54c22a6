// A transfer may outlive its transport: the transport's end cancels the transfers still running
// (done at once, failed as cancelled, the body dropped), a transfer that had its whole answer
// keeps it, and either is read and dropped afterwards without touching the transport. The request
// engine that outlives its transport likewise asks it nothing more.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <string>

#include "core/session.h"
#include "net/connect_map.h"
#include "net/request_engine.h"
#include "support/fakes.h"
#include "support/http_server.h"
#include "web/curl_transport.h"

namespace wd {
namespace {

using test::answer;
using test::HttpServer;
using test::Response;

// Drives transport until done says so; false after five seconds.
bool drive_until(WebTransport& transport, const std::function<bool()>& done) {
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  while (!done()) {
    if (std::chrono::steady_clock::now() >= until) return false;
    transport.wait(20);
  }
  return true;
}

// A head and the first bytes of a body of 100, then silence until the server goes.
Response head_then_silence() {
  Response r;
  r.bytes = "HTTP/1.1 200 OK\r\nContent-Length: 100\r\nConnection: close\r\n\r\nfirst bytes";
  r.keep_open = true;
  return r;
}

class TransportLifetime : public ::testing::Test {
 protected:
  TransportLifetime() {
    server.set_page("/held.htm", Response::hang());
    server.set_page("/half.htm", head_then_silence());
    server.set_page("/whole.htm", answer("200 OK", "<a href=x.htm>whole</a>"));
    EXPECT_TRUE(map.add(server.rule("site.test")));
    EXPECT_TRUE(map.add(test::closed_rule()));
    transport = make_curl_transport(map);
  }
  std::unique_ptr<WebTransfer> start(const std::string& target) {
    WebRequest r;
    r.url = "http://site.test" + target;
    return transport->start(r);
  }

  HttpServer server;
  ConnectMap map;
  std::unique_ptr<WebTransport> transport;
};

TEST_F(TransportLifetime, TheEndOfTheTransportCancelsWhatRunsAndKeepsWhatArrivedWhole) {
  auto held = start("/held.htm");    // asked, never answered
  auto half = start("/half.htm");    // its head and part of its body in, the rest never
  auto whole = start("/whole.htm");  // its whole answer in, not one byte taken
  auto gone = start("/whole.htm");   // dropped while the transport still stands
  ASSERT_TRUE(drive_until(*transport, [&] {
    return server.requests().size() >= 4 && half->head_done() && half->held() > 0 &&
           whole->received() && gone->received();
  }));
  ASSERT_FALSE(held->head_done());
  ASSERT_FALSE(half->received());
  gone.reset();

  transport.reset();

  struct Case {
    const char* name;
    WebTransfer* t;
    WebFailure failure;
    int status;
    std::string body;
  };
  const Case cases[] = {
      {"held", held.get(), WebFailure::cancelled, 0, ""},
      {"half", half.get(), WebFailure::cancelled, 200, ""},
      {"whole", whole.get(), WebFailure::none, 200, "<a href=x.htm>whole</a>"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_TRUE(c.t->head_done());
    EXPECT_TRUE(c.t->received());
    EXPECT_EQ(c.t->failure(), c.failure);
    EXPECT_EQ(c.t->status(), c.status);
    EXPECT_EQ(c.failure == WebFailure::none, c.t->failure_text().empty());
    std::string body, chunk;
    while (c.t->take(chunk, 7) > 0) body += chunk;
    EXPECT_EQ(body, c.body);
    EXPECT_TRUE(c.t->done());
    EXPECT_EQ(c.t->held(), 0u);
  }
  // Dropped after their transport, in another order than they were made.
  whole.reset();
  held.reset();
  half.reset();
}

// The request engine of a session whose transport went: the request it waits for fails as
// cancelled, nothing more is started (no transport is there to start it), and the engine is
// dropped after.
TEST_F(TransportLifetime, ARequestEngineThatOutlivesItsTransportAsksItNothingMore) {
  Session s;
  test::ScriptedYield yield;
  s.yield = yield.fn();
  s.web_mode = true;
  s.web_robots = false;
  s.web_wait_slice_ms = 20;
  s.web = std::move(transport);
  RequestEngine& engine = requests(s);
  const int held = engine.add("http://site.test/held.htm", RequestFor::check);
  ASSERT_TRUE(drive_until(*s.web, [&] {
    engine.drive();
    return server.requests().size() >= 1;
  }));
  std::shared_ptr<RequestEngine> keep = s.web_requests;  // the engine outlives the transport

  s.web.reset();

  const Claimed c = engine.claim(held);
  EXPECT_EQ(c.transfer, nullptr);
  EXPECT_TRUE(c.attempted);
  EXPECT_EQ(c.failure, WebFailure::cancelled);
  const int later = engine.add("http://site.test/whole.htm", RequestFor::check);
  const Claimed none = engine.claim(later);
  EXPECT_EQ(none.transfer, nullptr);
  EXPECT_EQ(none.failure, WebFailure::none);
  EXPECT_EQ(server.requests().size(), 1u);

  // A new transport is another engine's: the old one keeps away from it.
  s.web = make_curl_transport(map);
  const int again = engine.add("http://site.test/whole.htm", RequestFor::check);
  engine.drive();
  EXPECT_EQ(engine.claim(again).transfer, nullptr);
  EXPECT_NE(&requests(s), keep.get());
  engine.drop(held);
  engine.drop(later);
  engine.drop(again);
  keep.reset();
  EXPECT_EQ(server.requests().size(), 1u);
}

}  // namespace
}  // namespace wd
