// A small HTTP server on loopback for the network tests: it answers the program's one-line
// request with canned bytes. Plain C++ and POSIX threads.
//
//   wd::test::HttpServer server;                         // listens on 127.0.0.1:server.port()
//   server.set_page("/dir/a.htm", {"<a href=x>"});       // the answer to "GET /dir/a.htm\r\n"
//   server.set_default({page, 256, 5});                  // any other request: 256-byte chunks,
//                                                        // 5 ms between them
//   map.add(server.rule("host"));                        // "host:127.0.0.1:PORT"
//   map.add("*:127.0.0.1:" + std::to_string(wd::test::closed_port()));
//   ... fetch ...
//   server.requests();  // {"GET /dir/a.htm\r\n"}: exact bytes, one entry per connection
//
// Every accepted connection reads the request up to and including its first LF (an HTTP/1.x
// request up to the blank line after its header lines; its target is then the text between
// "GET " and the version), or until the client closes, or read_timeout_ms passes, records what it
// read, picks the response by the request target (the text between "GET " and CR LF; the whole line
// when it is not of that form) and sends it. After the bytes it closes the connection, unless the
// response says keep_open: then it stays open, silent, until the server is destroyed. A response
// with a repeat sends it over and over after its bytes until the client closes.
//
// The destructor stops everything promptly: open connections are closed and every thread is
// joined, also those that hang or wait between chunks.
#pragma once

#include <atomic>
#include <condition_variable>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace wd::test {

struct Response {
  std::string bytes;                       // sent as they are: no status line or headers are added
  size_t chunk_size = 0;                   // bytes per send; 0 = all at once
  int pause_ms = 0;                        // pause between chunks
  size_t close_after = std::string::npos;  // close early: only this many bytes are sent
  bool keep_open = false;  // after the bytes, never close (a server that stalls or hangs)
  // After the bytes, sent again and again, pause_ms apart, until the client goes away (a head,
  // or trailers, that never end); empty: none.
  std::string repeat = {};

  // Accepts and never answers.
  static Response hang() {
    Response r;
    r.keep_open = true;
    return r;
  }
};

// A whole HTTP/1.1 answer: the status line ("200 OK"), Content-Length, Connection: close, the
// extra header lines (each ending in CRLF), a blank line and the body.
Response answer(const std::string& status, const std::string& body,
                const std::string& headers = "");

class HttpServer {
 public:
  HttpServer();  // listens on a free port of 127.0.0.1 at once
  ~HttpServer();
  HttpServer(const HttpServer&) = delete;
  HttpServer& operator=(const HttpServer&) = delete;

  int port() const { return port_; }
  // The connect map rule that routes host to this server.
  std::string rule(const std::string& host) const;

  // The response to a request for target (e.g. "/dir/a.htm", or "http://host:81/a.htm" through
  // a proxy); set_default for every other request (empty bytes until set: close at once).
  void set_page(const std::string& target, Response response);
  void set_default(Response response);

  // Stops listening: every later connection is refused. Open connections carry on.
  void refuse_connections();

  // Every request received so far, in the order they were read.
  std::vector<std::string> requests() const;
  // Connections accepted so far.
  int connections() const { return connections_.load(); }
  // Waits until n requests were read; false after timeout_ms.
  bool wait_for_requests(size_t n, int timeout_ms = 5000) const;

  int read_timeout_ms = 3000;

 private:
  void accept_loop();
  void serve(int fd);
  Response response_for(const std::string& request) const;
  bool send_all(int fd, const char* data, size_t size);
  void sleep_ms(int ms);

  int listen_fd_ = -1;
  int port_ = 0;
  std::atomic<bool> stop_{false};
  std::atomic<bool> refusing_{false};
  std::atomic<int> connections_{0};
  mutable std::mutex mutex_;
  mutable std::condition_variable changed_;
  std::map<std::string, Response> pages_;
  Response default_;
  std::vector<std::string> requests_;
  std::vector<std::thread> workers_;
  std::vector<int> open_fds_;
  std::thread acceptor_;
};

// True when the first line of request is "GET target HTTP/1.x" CR LF.
bool versioned_request(const std::string& request);

// A loopback port on which nothing listens, so that a connection to it is refused.
int closed_port();

// The rule that sends every other host to a closed loopback port; ends every test's map.
std::string closed_rule();

}  // namespace wd::test
