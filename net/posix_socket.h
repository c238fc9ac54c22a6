// The real socket: POSIX TCP. The name lookup runs off the calling thread; connect and receive
// wait with poll in short slices, calling the session's yield between slices, each wait with a
// timeout, and a wait gives up early when Break is pressed.
#pragma once

#include <memory>

#include "core/session.h"
#include "net/connect_map.h"

namespace wd {

inline constexpr int kConnectTimeoutMs = 15000;
inline constexpr int kReceiveTimeoutMs = 30000;  // a receive that brings nothing
inline constexpr int kWaitSliceMs = 10;

struct SocketTimeouts {
  int connect_ms = kConnectTimeoutMs;  // the name lookup and the connect, each
  int receive_ms = kReceiveTimeoutMs;  // a receive (or a send) that makes no progress
};

// The socket keeps references to s (yield, break_requested) and to map; both outlive it.
// Break ends a receive wait with 0 and leaves the connection standing (at_end stays false): the
// caller's own Break test ends its loop, and nothing of the page is thrown away.
std::unique_ptr<Socket> make_posix_socket(Session& s, const ConnectMap& map,
                                          SocketTimeouts timeouts = {});

}  // namespace wd
