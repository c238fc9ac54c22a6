/*
 * Answers loopback connections with canned bytes. One thread accepts, and gives each connection a
 * worker that reads the request, records it, looks up the response and sends it. The mutex guards
 * the pages, the recorded requests and the list of workers. Threads wait only in short slices and
 * look at the atomic stop flag in between, which lets the destructor join them all. A page has to
 * be set before its request is read, as the lookup happens once, right after that.
 */
#include "support/http_server.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <stdexcept>

namespace wd::test {

// The length is counted from the body, so a body of "hi" gives Content-Length: 2. To send a wrong
// length, fill Response::bytes directly.
Response answer(const std::string& status, const std::string& body, const std::string& headers) {
  Response r;
  r.bytes = "HTTP/1.1 " + status + "\r\nContent-Length: " + std::to_string(body.size()) +
            "\r\nConnection: close\r\n" + headers + "\r\n" + body;
  return r;
}

namespace {

// The longest single poll, in milliseconds, and so about how late a waiting thread notices a flag.
constexpr int kSliceMs = 20;

// Binds to port 0, so the system picks a free port, and reports it through port. It does not
// listen: the HttpServer constructor does that itself, and closed_port() relies on it never
// happening.
int bound_loopback_socket(int& port, bool reuse) {
  int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) throw std::runtime_error("socket failed");
  int one = 1;
  // On Linux, sockets that all set this option can share a port while none of them listens.
  // closed_port() passes false to keep its port to itself.
  if (reuse) setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof(one));
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  a.sin_port = 0;
  if (bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof(a)) != 0) {
    ::close(fd);
    throw std::runtime_error("bind failed");
  }
  socklen_t len = sizeof(a);
  getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len);
  port = ntohs(a.sin_port);
  return fd;
}

}  // namespace

HttpServer::HttpServer() {
  listen_fd_ = bound_loopback_socket(port_, true);
  // Listening starts before the thread does, so a client may connect as soon as the constructor
  // returns; the queue holds it until it is accepted.
  if (listen(listen_fd_, 64) != 0) throw std::runtime_error("listen failed");
  acceptor_ = std::thread([this] { accept_loop(); });
}

HttpServer::~HttpServer() {
  stop_ = true;
  changed_.notify_all();
  // The acceptor goes first because it alone adds workers; after this join the list can no longer
  // grow.
  if (acceptor_.joinable()) acceptor_.join();
  std::vector<std::thread> workers;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    // Taken out under the lock but joined outside it: a worker locks the same mutex to record its
    // request, and joining with the lock held could wait forever.
    workers.swap(workers_);
  }
  for (std::thread& t : workers) t.join();
  if (listen_fd_ >= 0) ::close(listen_fd_);
}

std::string HttpServer::rule(const std::string& host) const {
  return host + ":127.0.0.1:" + std::to_string(port_);
}

void HttpServer::set_page(const std::string& target, Response response) {
  std::lock_guard<std::mutex> lock(mutex_);
  pages_[target] = std::move(response);
}

void HttpServer::set_default(Response response) {
  std::lock_guard<std::mutex> lock(mutex_);
  default_ = std::move(response);
}

void HttpServer::refuse_connections() {
  // The acceptor closes the socket itself, since it may be polling it right now. This function
  // then looks every 5 ms, for about 2.5 seconds at most, until the descriptor is -1.
  refusing_ = true;
  // The acceptor sees the flag within one slice and closes the listening socket.
  for (int i = 0; i < 500; ++i) {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      if (listen_fd_ < 0) return;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
}

std::vector<std::string> HttpServer::requests() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return requests_;
}

bool HttpServer::wait_for_requests(size_t n, int timeout_ms) const {
  std::unique_lock<std::mutex> lock(mutex_);
  // The condition is tested before waiting, so requests that were read earlier count too.
  return changed_.wait_for(lock, std::chrono::milliseconds(timeout_ms),
                           [&] { return requests_.size() >= n; });
}

void HttpServer::accept_loop() {
  while (!stop_) {
    if (refusing_) {
      std::lock_guard<std::mutex> lock(mutex_);
      if (listen_fd_ >= 0) ::close(listen_fd_);
      listen_fd_ = -1;
      return;
    }
    pollfd p{listen_fd_, POLLIN, 0};
    if (poll(&p, 1, kSliceMs) <= 0) continue;
    // The connection is non-blocking so that its worker can wait in slices and notice a stop.
    int fd = accept4(listen_fd_, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
    if (fd < 0) continue;
    ++connections_;
    std::lock_guard<std::mutex> lock(mutex_);
    // Finished workers stay in the list as well; the destructor joins them all.
    workers_.emplace_back([this, fd] { serve(fd); });
  }
}

void HttpServer::sleep_ms(int ms) {
  auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
  // Naps of at most 5 ms, so a long pause ends soon after a stop: 12 ms takes about three naps.
  while (!stop_ && std::chrono::steady_clock::now() < end)
    std::this_thread::sleep_for(std::chrono::milliseconds(std::min(ms, 5)));
}

bool HttpServer::send_all(int fd, const char* data, size_t size) {
  size_t sent = 0;
  while (sent < size && !stop_) {
    // MSG_NOSIGNAL turns a closed connection into an error return; without it SIGPIPE could end
    // the whole test program.
    ssize_t n = ::send(fd, data + sent, size - sent, MSG_NOSIGNAL);
    if (n > 0) {
      sent += static_cast<size_t>(n);
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
      pollfd p{fd, POLLOUT, 0};
      poll(&p, 1, kSliceMs);
      continue;
    }
    return false;  // the client went away
  }
  // False also when a stop cut the sending short.
  return sent == size;
}

// The first line of request is "GET target HTTP/1.x" CR LF.
bool versioned_request(const std::string& request) {
  // Without an LF, npos + 1 wraps to 0 and the line is empty, so an unfinished request is not
  // versioned.
  const std::string line = request.substr(0, request.find('\n') + 1);
  return line.ends_with(" HTTP/1.1\r\n") || line.ends_with(" HTTP/1.0\r\n");
}

Response HttpServer::response_for(const std::string& request) const {
  // The request line alone; of an HTTP/1.x request the target between "GET " and the version.
  std::string target = request.substr(0, request.find('\n') + 1);
  const bool versioned = versioned_request(target);
  // "GET /a.htm HTTP/1.1" plus CR LF becomes "GET /a.htm" plus CR LF, 12 characters; the substr
  // below then takes 12 - 6 = 6 of them from position 4, "/a.htm".
  if (versioned) target = target.substr(0, target.rfind(' ')) + "\r\n";
  if (target.size() >= 6 && target.compare(0, 4, "GET ") == 0 &&
      target.compare(target.size() - 2, 2, "\r\n") == 0)
    target = target.substr(4, target.size() - 6);
  std::lock_guard<std::mutex> lock(mutex_);
  auto it = pages_.find(target);
  // Returns a copy, so the lock is not held while the response is sent.
  return it != pages_.end() ? it->second : default_;
}

void HttpServer::serve(int fd) {
  std::string request;
  auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(read_timeout_ms);
  while (!stop_ && std::chrono::steady_clock::now() < deadline) {
    char c;
    // One byte at a time, so reading stops exactly at the end of the request.
    ssize_t n = ::recv(fd, &c, 1, 0);
    if (n == 1) {
      request += c;
      // A one-line request ends at its LF; an HTTP/1.x request at the blank line after its
      // header lines.
      if (c == '\n' && (!versioned_request(request) || request.ends_with("\r\n\r\n"))) break;
      continue;
    }
    if (n == 0) break;
    if (errno == EINTR) continue;
    if (errno != EAGAIN && errno != EWOULDBLOCK) break;
    pollfd p{fd, POLLIN, 0};
    poll(&p, 1, kSliceMs);
  }
  {
    std::lock_guard<std::mutex> lock(mutex_);
    // Recorded before anything is sent, so wait_for_requests() also sees requests whose answer
    // hangs.
    requests_.push_back(request);
  }
  changed_.notify_all();

  Response r = response_for(request);
  std::string_view bytes = r.bytes;
  if (r.close_after < bytes.size()) bytes = bytes.substr(0, r.close_after);
  // With 600 bytes and a chunk size of 256, the sends are 256, 256 and 88 bytes, with a pause
  // before the second and third.
  size_t step = r.chunk_size ? r.chunk_size : std::max<size_t>(bytes.size(), 1);
  for (size_t at = 0; at < bytes.size() && !stop_; at += step) {
    if (at > 0 && r.pause_ms > 0) sleep_ms(r.pause_ms);
    if (!send_all(fd, bytes.data() + at, std::min(step, bytes.size() - at))) break;
  }
  bool open = true;
  if (!r.repeat.empty())
    while (open && !stop_) {
      if (r.pause_ms > 0) sleep_ms(r.pause_ms);
      open = send_all(fd, r.repeat.data(), r.repeat.size());
    }
  if (r.keep_open)
    while (open && !stop_) sleep_ms(kSliceMs);
  ::close(fd);
}

// The port is chosen at the first call and stays the same afterwards. The descriptor is kept open
// on purpose, as closing it would release the port.
int closed_port() {
  // Bound and never listening: a connection to it is refused, and no one else can take it.
  static int port = [] {
    int p = 0;
    bound_loopback_socket(p, false);
    return p;
  }();
  return port;
}

std::string closed_rule() { return "*:127.0.0.1:" + std::to_string(closed_port()); }

}  // namespace wd::test
