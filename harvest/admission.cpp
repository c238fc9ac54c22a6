#include "harvest/admission.h"
namespace wd {
// Placeholder until the admission rules are written.
void admit_link(Session&, std::string_view) {}
bool host_is_numeric(const std::string&) { return false; }
}  // namespace wd
