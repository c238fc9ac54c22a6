#include "core/startup.h"
namespace wd {
// Placeholder until start-up is written: nothing runs yet.
void start_up(Session&) {}
void save_options(Session&) {}
const std::vector<std::string>& default_priority_texts() { static std::vector<std::string> v; return v; }
const std::vector<std::string>& default_skip_texts() { static std::vector<std::string> v; return v; }
}  // namespace wd
