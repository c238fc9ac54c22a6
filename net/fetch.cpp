#include "net/fetch.h"
namespace wd {
// Placeholder until the page fetch is written.
std::string request_line(Session&, const std::string&, const std::string& pad) { return "GET " + pad + "\r\n"; }
RequestOutcome open_request(Session&, Socket&, std::string&, const std::string&, const std::string&, bool) { return RequestOutcome::host_refused; }
void ophalen(Session&, const std::string&) {}
std::string extract_tags(Session&, const std::string&) { return {}; }
bool buffer_append(Session&, std::string&, const std::string&) { return false; }
}  // namespace wd
