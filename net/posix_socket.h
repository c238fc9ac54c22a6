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

// The socket keeps references to s (yield, break_requested) and to map; both outlive it.
std::unique_ptr<Socket> make_posix_socket(Session& s, const ConnectMap& map);

}  // namespace wd
