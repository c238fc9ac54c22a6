#include "net/local_pages.h"
namespace wd {
// Placeholder until local pages are written.
void ophalen_schijf(Session&) {}
bool read_items(const std::string&, std::string&, size_t) { return false; }
void open_web_address(Session&, const std::string&) {}
void open_work_file(Session&, const std::string&, const std::string&) {}
}  // namespace wd
