#include "net/link_checker.h"
namespace wd {
// Placeholder until the link checker is written.
void check_link(Session&, const std::string&) {}
void scan_head_tags(Session&, const std::string&) {}
void check_error_words(Session&, const std::string&) {}
}  // namespace wd
