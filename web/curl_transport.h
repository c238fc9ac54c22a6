// Today's web on libcurl: its multi interface carries every transfer, driven only from wait(),
// so the program keeps its one thread. HTTP/1.1 with Host or HTTP/2 over TLS, certificates
// checked against the system store (and extra PEM certificates), redirects followed one hop at
// a time so that every hop goes through the connect map, the body decoded.
#pragma once

#include <memory>
#include <string>

#include "core/services.h"
#include "net/connect_map.h"
#include "net/posix_socket.h"

namespace wd {

inline constexpr size_t kWebBufferBound = 64 * 1024;  // body bytes held before a pause
inline constexpr long kWebKeptConnections = 128;      // idle connections kept alive for reuse

struct WebSettings {
  // A file of extra PEM certificates trusted beside the system store; empty: none. No setting
  // turns the checking of certificates off.
  std::string ca_file;
  int connect_ms = kConnectTimeoutMs;  // the name lookup, the connect and the TLS handshake
  int stall_ms = kReceiveTimeoutMs;    // a server that sends nothing for this long has stalled
};

// "Wendrel/1.24 (+" home_page_address ")".
std::string web_user_agent();

// The transport keeps a reference to map, which outlives it.
std::unique_ptr<WebTransport> make_curl_transport(const ConnectMap& map, WebSettings settings = {});

}  // namespace wd
