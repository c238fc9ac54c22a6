#include "net/posix_socket.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <mutex>
#include <optional>
#include <system_error>
#include <thread>

namespace wd {

namespace {

using SteadyClock = std::chrono::steady_clock;

struct Address {
  sockaddr_storage storage{};
  socklen_t length = 0;
};

std::optional<Address> numeric_address(const std::string& addr, int port) {
  Address a;
  auto* v4 = reinterpret_cast<sockaddr_in*>(&a.storage);
  auto* v6 = reinterpret_cast<sockaddr_in6*>(&a.storage);
  if (inet_pton(AF_INET, addr.c_str(), &v4->sin_addr) == 1) {
    v4->sin_family = AF_INET;
    v4->sin_port = htons(static_cast<uint16_t>(port));
    a.length = sizeof(sockaddr_in);
    return a;
  }
  if (inet_pton(AF_INET6, addr.c_str(), &v6->sin6_addr) == 1) {
    v6->sin6_family = AF_INET6;
    v6->sin6_port = htons(static_cast<uint16_t>(port));
    a.length = sizeof(sockaddr_in6);
    return a;
  }
  return std::nullopt;
}

void set_port(Address& a, int port) {
  if (a.storage.ss_family == AF_INET)
    reinterpret_cast<sockaddr_in*>(&a.storage)->sin_port = htons(static_cast<uint16_t>(port));
  else if (a.storage.ss_family == AF_INET6)
    reinterpret_cast<sockaddr_in6*>(&a.storage)->sin6_port = htons(static_cast<uint16_t>(port));
}

// The state a lookup thread shares with its caller. The caller may give up (Break, timeout)
// and go; the thread then finishes alone and the last owner frees the state.
struct Lookup {
  std::mutex mutex;
  bool done = false;
  std::optional<Address> result;
};

class PosixSocket : public Socket {
 public:
  PosixSocket(Session& s, const ConnectMap& map, SocketTimeouts timeouts)
      : s_(s), map_(map), timeouts_(timeouts) {}
  ~PosixSocket() override { close_connection(); }

  bool set_host(const std::string& host) override {
    rule_.reset();
    address_.reset();
    // A NUL ends the name for the resolver, which would then reach another host than the one
    // named; such a name cannot be used.
    if (host.empty() || host.find('\0') != std::string::npos) return false;
    rule_ = map_.match(host);
    if (rule_) return true;  // routed: no lookup
    address_ = lookup(host);
    return address_.has_value();
  }

  void set_ports(const std::string&, const std::string& remote) override {
    int p = 0;
    for (char c : remote) {
      if (c < '0' || c > '9' || p > 65535) {
        p = 0;
        break;
      }
      p = p * 10 + (c - '0');
    }
    port_ = (p >= 1 && p <= 65535) ? p : 80;
  }

  void open_connection() override {
    close_connection();
    std::optional<Address> target;
    if (rule_ && port_ == 80) {
      target = numeric_address(rule_->addr, rule_->port);
    } else {
      target = address_;
      if (target) set_port(*target, port_);
    }
    if (!target) return;
    int fd = socket(target->storage.ss_family, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd < 0) return;
    int r = connect(fd, reinterpret_cast<const sockaddr*>(&target->storage), target->length);
    if (r != 0 && errno != EINPROGRESS) {
      ::close(fd);
      return;
    }
    if (r != 0) {
      if (!wait_for(fd, POLLOUT, timeouts_.connect_ms)) {
        ::close(fd);
        return;
      }
      int err = 0;
      socklen_t len = sizeof(err);
      if (getsockopt(fd, SOL_SOCKET, SO_ERROR, &err, &len) != 0 || err != 0) {
        ::close(fd);
        return;
      }
    }
    fd_ = fd;
    closed_ = false;
  }

  bool is_connected() override { return fd_ >= 0; }

  int send_text(const std::string& text) override {
    if (fd_ < 0) return -1;
    size_t sent = 0;
    while (sent < text.size()) {
      ssize_t n = ::send(fd_, text.data() + sent, text.size() - sent, MSG_NOSIGNAL | MSG_DONTWAIT);
      if (n > 0) {
        sent += static_cast<size_t>(n);
        continue;
      }
      if (n < 0 && errno == EINTR) continue;
      if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK) &&
          wait_for(fd_, POLLOUT, timeouts_.receive_ms))
        continue;
      return -1;
    }
    return static_cast<int>(sent);
  }

  bool at_end() override {
    if (fd_ < 0 || closed_) return true;
    // The peer's close is seen without waiting, so the read loop ends without one more read.
    char c;
    ssize_t n = ::recv(fd_, &c, 1, MSG_PEEK | MSG_DONTWAIT);
    if (n == 0) closed_ = true;
    return closed_;
  }

  int receive_chunk(std::string& chunk, int max) override {
    chunk.clear();
    if (fd_ < 0 || closed_ || max <= 0) return 0;
    char buf[4096];
    size_t want = std::min<size_t>(static_cast<size_t>(max), sizeof(buf));
    auto deadline = SteadyClock::now() + std::chrono::milliseconds(timeouts_.receive_ms);
    for (;;) {
      ssize_t n = ::recv(fd_, buf, want, MSG_DONTWAIT);
      if (n > 0) {
        chunk.assign(buf, static_cast<size_t>(n));
        return static_cast<int>(n);
      }
      if (n == 0) {
        closed_ = true;
        return 0;
      }
      if (errno == EINTR) continue;
      if (errno != EAGAIN && errno != EWOULDBLOCK) {
        closed_ = true;  // a reset connection brings nothing more
        return -1;
      }
      pollfd p{fd_, POLLIN, 0};
      if (poll(&p, 1, kWaitSliceMs) > 0) continue;
      s_.yield();
      if (s_.break_requested) return 0;
      if (SteadyClock::now() >= deadline) {
        closed_ = true;  // a stalled server ends the read loop after one timeout
        return 0;
      }
    }
  }

  void close_connection() override {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
    closed_ = false;
  }

 private:
  // Waits until fd is ready for events, in slices, yielding between them; false on timeout,
  // Break or an error.
  bool wait_for(int fd, short events, int timeout_ms) {
    auto deadline = SteadyClock::now() + std::chrono::milliseconds(timeout_ms);
    for (;;) {
      pollfd p{fd, events, 0};
      int r = poll(&p, 1, kWaitSliceMs);
      if (r > 0) return (p.revents & events) != 0 || (p.revents & (POLLERR | POLLHUP)) != 0;
      if (r < 0 && errno != EINTR) return false;
      s_.yield();
      if (s_.break_requested) return false;
      if (SteadyClock::now() >= deadline) return false;
    }
  }

  // The name lookup runs on a thread of its own, so the window keeps being served meanwhile.
  std::optional<Address> lookup(const std::string& host) {
    auto state = std::make_shared<Lookup>();
    auto resolve = [state, host] {
      addrinfo hints{};
      hints.ai_family = AF_UNSPEC;
      hints.ai_socktype = SOCK_STREAM;
      addrinfo* list = nullptr;
      std::optional<Address> found;
      if (getaddrinfo(host.c_str(), "80", &hints, &list) == 0 && list) {
        Address a;
        std::memcpy(&a.storage, list->ai_addr, list->ai_addrlen);
        a.length = static_cast<socklen_t>(list->ai_addrlen);
        found = a;
      }
      if (list) freeaddrinfo(list);
      std::lock_guard<std::mutex> lock(state->mutex);
      state->result = found;
      state->done = true;
    };
    // A system out of threads (or of room for their stacks) makes the name unusable for now;
    // the fetch counts it as a refused host and tries again.
    try {
      std::thread(resolve).detach();
    } catch (const std::system_error&) {
      return std::nullopt;
    }
    auto deadline = SteadyClock::now() + std::chrono::milliseconds(timeouts_.connect_ms);
    for (;;) {
      {
        std::lock_guard<std::mutex> lock(state->mutex);
        if (state->done) return state->result;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(kWaitSliceMs));
      s_.yield();
      if (s_.break_requested || SteadyClock::now() >= deadline) return std::nullopt;
    }
  }

  Session& s_;
  const ConnectMap& map_;
  SocketTimeouts timeouts_;
  std::optional<ConnectRule> rule_;
  std::optional<Address> address_;
  int port_ = 80;
  int fd_ = -1;
  bool closed_ = false;  // the peer closed, or a wait timed out
};

}  // namespace

std::unique_ptr<Socket> make_posix_socket(Session& s, const ConnectMap& map,
                                          SocketTimeouts timeouts) {
  return std::make_unique<PosixSocket>(s, map, timeouts);
}

}  // namespace wd
