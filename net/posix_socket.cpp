#include "net/posix_socket.h"
namespace wd {
// Placeholder until the POSIX socket is written.
std::unique_ptr<Socket> make_posix_socket(Session&, const ConnectMap&) { return nullptr; }
}  // namespace wd
