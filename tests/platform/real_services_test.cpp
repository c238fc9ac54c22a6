// The real services as both front ends get them: the map that routes their sockets, the
// sockets themselves, the clock, and the order in which they leave the session.
#include "platform/real_services.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>

#include "net/request_engine.h"
#include "support/fakes.h"
#include "support/http_server.h"
#include "support/temp_dir.h"
#include "support/test_ca.h"

namespace wd {
namespace {

// WENDREL_CONNECT_TO for one test, restored afterwards.
class Environment {
 public:
  // Saves the variable's present value before overwriting it, so the destructor can put it back.
  // Build the object before the RealServices that is to see the value.
  explicit Environment(const char* value) {
    // The text is copied into old_ at once, because the pointer from getenv may no longer hold it
    // after setenv.
    if (const char* old = std::getenv(kName)) old_ = old;
    ::setenv(kName, value, 1);
  }
  // A variable that was unset before is removed again, not left as an empty string.
  ~Environment() {
    if (old_)
      ::setenv(kName, old_->c_str(), 1);
    else
      ::unsetenv(kName);
  }

 private:
  static constexpr const char* kName = "WENDREL_CONNECT_TO";
  std::optional<std::string> old_;
};

// Gives the port of the rule that matches the host, or -1 when none does, so a missing rule fails
// the comparison with a real port.
int port_for(const RealServices& services, const std::string& host) {
  auto rule = services.connect_map().match(host);
  return rule ? rule->port : -1;
}

TEST(RealServices, TheGivenRulesComeBeforeTheEnvironmentsAndAMalformedOneIsReported) {
  {
    // Both sources have a rule for a.test, with port 81 here and 82 in the given rules; the star
    // catches hosts that no other rule names.
    Environment env("a.test:127.0.0.1:81,*:127.0.0.1:9");
    RealServices services({{"a.test:127.0.0.1:82", "b.test:127.0.0.1:83"}});
    EXPECT_TRUE(services.environment_understood());
    // 82 rather than 81 shows that the given rule wins, and the capital A that letter case does
    // not matter.
    EXPECT_EQ(port_for(services, "A.test"), 82);
    EXPECT_EQ(port_for(services, "b.test"), 83);
    EXPECT_EQ(port_for(services, "c.test"), 9);
  }
  // The block above has ended, so its Environment has already restored the variable before this
  // one saves and replaces it.
  Environment env("c.test:127.0.0.1:84,c.test:nowhere:80");
  RealServices services({{"a.test:127.0.0.1:82"}});
  EXPECT_FALSE(services.environment_understood());
  EXPECT_EQ(port_for(services, "a.test"), 82) << "the command line's rules stay";
}

// One request through the socket; what came back.
std::string fetch(Socket& socket, const std::string& host, const std::string& line) {
  // Failures come back as bracketed texts, so one string comparison tells them apart from a page.
  if (!socket.set_host(host)) return "(unusable host)";
  socket.set_ports("80", "80");
  socket.open_connection();
  if (!socket.is_connected()) return "(not connected)";
  socket.send_text(line);
  std::string all, chunk;
  // The limit on reads ends the test even if the socket never reports its end.
  for (int reads = 0; !socket.at_end() && reads < 10000; ++reads) {
    int n = socket.receive_chunk(chunk, 256);
    // Only the first n characters of the chunk count, and a read that gives zero or less adds
    // nothing.
    if (n > 0) all += chunk.substr(0, static_cast<size_t>(n));
  }
  socket.close_connection();
  return all;
}

TEST(RealServices, TheThreeSocketsGoThroughTheMapAndLeaveTheSessionFirst) {
  test::HttpServer server;
  server.set_page("/a.htm", {"hello"});
  // Declared before the services, the session is destroyed after them, so it still exists when
  // they detach.
  Session s;
  RealServices services({{server.rule("site.test")}});
  services.attach(s);
  for (Socket* socket : {s.Socket1.get(), s.Socket2.get(), s.Socket3.get()}) {
    ASSERT_NE(socket, nullptr);
    EXPECT_EQ(fetch(*socket, "site.test", "GET /a.htm\r\n"), "hello");
    EXPECT_EQ(fetch(*socket, "other.test", "GET /a.htm\r\n"), "(not connected)")
        << "the environment's last rule sends every other host to a closed port";
  }
  EXPECT_NE(s.Socket1.get(), s.Socket2.get());
  EXPECT_NE(s.Socket2.get(), s.Socket3.get());
  ASSERT_NE(s.clock, nullptr);
  const std::string hhmm = s.clock->hhmm();
  // An assertion, because the substr and stoi calls below need all four digits: "2359" splits into
  // 23 and 59.
  ASSERT_EQ(hhmm.size(), 4u);
  EXPECT_LE(std::stoi(hhmm.substr(0, 2)), 23);
  EXPECT_LE(std::stoi(hhmm.substr(2)), 59);

  services.detach();
  EXPECT_FALSE(s.Socket1 || s.Socket2 || s.Socket3);
  EXPECT_EQ(s.clock, nullptr);
  services.detach();  // nothing attached: nothing to do
}

TEST(RealServices, AStandInClockIsAttachedAndTheOwnerDetachesWhenItGoes) {
  test::FixedClock clock;
  Session s;
  {
    // The inner block ends the services' life while the session lives on, so the checks after it
    // see what the destructor left behind.
    RealServices services({{}, &clock});
    services.attach(s);
    EXPECT_EQ(s.clock, &clock);
    EXPECT_TRUE(s.Socket1 && s.Socket2 && s.Socket3);
  }
  EXPECT_FALSE(s.Socket1 || s.Socket2 || s.Socket3);
  EXPECT_EQ(s.clock, nullptr);
}

TEST(RealServices, AStoredCaFileIsCheckedAndAChangeOfItGivesTheSessionANewTransport) {
  if (!test::TestCa::available()) GTEST_SKIP() << "openssl is not installed";
  test::TempDir dir;
  test::TestCa ca(dir.path());
  ASSERT_TRUE(ca.ok()) << ca.error();
  const std::string missing = dir.path() + "/missing.pem";
  const std::string notes = dir.write("notes.pem", "no certificate here\n");
  struct Case {
    const char* name;
    std::string file, problem;
    bool new_transport;
  };
  // The order matters, as one RealServices goes through all rows. The first three fail with no CA
  // loaded, so the transport stays; the valid file replaces it, and naming it again does not. The
  // missing file then drops that CA, which is a change, and the empty name finds nothing left to
  // drop.
  const Case cases[] = {
      {"a file that is not there", missing, "cannot read the CA file " + missing, false},
      {"a folder", dir.path(), "the CA file " + dir.path() + " is a folder", false},
      {"a file without a certificate", notes,
       "the CA file " + notes +
           " holds no PEM certificate (-----BEGIN CERTIFICATE----- in its first 1 MB)",
       false},
      {"the test authority's file", ca.ca_file(), "", true},
      {"the same file again", ca.ca_file(), "", false},
      {"then one that cannot be read: none is trusted", missing,
       "cannot read the CA file " + missing, true},
      {"none", "", "", false},
  };
  Session s;
  RealServices services;
  services.attach(s);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const WebTransport* before = s.web.get();
    // Makes sure an engine exists before the change, so a null web_requests afterwards means it
    // was dropped along with the old transport.
    requests(s);  // the engine of the transport before
    EXPECT_EQ(services.use_ca_file(c.file), c.problem);
    ASSERT_NE(s.web, nullptr);
    EXPECT_EQ(s.web.get() != before, c.new_transport);
    // A new transport's requests go through an engine of their own.
    EXPECT_EQ(s.web_requests == nullptr, c.new_transport);
  }
}

}  // namespace
}  // namespace wd
