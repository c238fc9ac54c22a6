// A Socket that serves canned answers by host and request target, without a network: fast and
// exact for the driver tests.
//
//   wd::test::ScriptedSocket& net = wd::test::install_scripted_socket(s);
//   net.set_page("engine.test", "/find?q=x", "<a href=\"http://site.test/a.htm\">");
//   ... run ...
//   net.requests;  // {"engine.test /find?q=x"}: host, a blank, the request target
//
// A host with no page at all is unknown: set_host accepts it, the connection is not made (as
// for a closed port). A known host answers a target it has no page for with nothing. An empty
// host, or one that holds a NUL byte, is refused by set_host.
#pragma once

#include <chrono>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "core/services.h"

namespace wd {
struct Session;
}

namespace wd::test {

class ScriptedSocket : public Socket {
 public:
  void set_page(const std::string& host, const std::string& target, std::string bytes);

  // Every request sent, as "host target" (the target is what follows "GET " up to CR LF).
  std::vector<std::string> requests;
  // Called when a request has been sent, before any byte of its answer is read.
  std::function<void(const std::string& host, const std::string& target)> on_request;
  size_t chunk_size = 256;

  bool set_host(const std::string& host) override;
  void set_ports(const std::string&, const std::string&) override {}
  void open_connection() override;
  bool is_connected() override { return connected_; }
  int send_text(const std::string& text) override;
  bool at_end() override;
  int receive_chunk(std::string& chunk, int max) override;
  void close_connection() override;

 private:
  std::map<std::string, std::map<std::string, std::string>> pages_;  // host -> target -> bytes
  std::string host_;
  bool connected_ = false;
  bool sent_ = false;
  std::string answer_;
  size_t pos_ = 0;
};

// A server that accepts every request and never closes: each receive brings one byte and moves
// the test's clock on by step, as a server dripping one byte every step would.
class DripSocket : public Socket {
 public:
  DripSocket(std::chrono::steady_clock::time_point& now, std::chrono::milliseconds step)
      : now_(now), step_(step) {}
  int receives = 0;

  bool set_host(const std::string&) override { return true; }
  void set_ports(const std::string&, const std::string&) override {}
  void open_connection() override { connected_ = true; }
  bool is_connected() override { return connected_; }
  int send_text(const std::string& text) override { return static_cast<int>(text.size()); }
  bool at_end() override { return !connected_; }
  int receive_chunk(std::string& chunk, int max) override;
  void close_connection() override { connected_ = false; }

 private:
  std::chrono::steady_clock::time_point& now_;
  std::chrono::milliseconds step_;
  bool connected_ = false;
};

// Gives the session a new scripted socket as its Socket1; the session owns it.
ScriptedSocket& install_scripted_socket(Session& s);

}  // namespace wd::test
