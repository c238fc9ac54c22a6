#include "net/connect_map.h"
namespace wd {
// Placeholder until the connect map is written.
bool ConnectMap::add(const std::string&) { return false; }
bool ConnectMap::add_list(const std::string&) { return false; }
bool ConnectMap::add_from_environment() { return true; }
std::optional<ConnectRule> ConnectMap::match(const std::string&) const { return std::nullopt; }
}  // namespace wd
