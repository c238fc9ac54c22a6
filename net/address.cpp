#include "net/address.h"
namespace wd {
// Placeholder until the address helpers are written.
void splits_url(const std::string&, std::string& protocol, std::string& host, std::string& pad) {
  protocol.clear(); host.clear(); pad.clear();
}
std::string resolve_link(Session&, const std::string& text) { return text; }
}  // namespace wd
