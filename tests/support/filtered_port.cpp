/*
 * Listens on loopback without ever accepting, and fills the queue with connections of its own that
 * stay open until destruction.
 */
#include "support/filtered_port.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace wd::test {

FilteredPort::FilteredPort() {
  fd_ = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  bind(fd_, reinterpret_cast<sockaddr*>(&a), sizeof(a));
  socklen_t len = sizeof(a);
  // The port was left at 0, so the system chose one; this reads it back.
  getsockname(fd_, reinterpret_cast<sockaddr*>(&a), &len);
  // A backlog of 0 still takes a connection or two; three more fill it.
  listen(fd_, 0);
  port_ = ntohs(a.sin_port);
  for (int i = 0; i < 3; ++i) {
    // Non-blocking, so connect() returns at once even when the queue has no room.
    const int c = socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK, 0);
    connect(c, reinterpret_cast<sockaddr*>(&a), sizeof(a));
    fillers_.push_back(c);
  }
}

FilteredPort::~FilteredPort() {
  for (int c : fillers_) ::close(c);
  ::close(fd_);
}

}  // namespace wd::test
