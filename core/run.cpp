#include "core/run.h"
namespace wd {
// Placeholder until the run driver is written.
bool search_command(Session&) { return false; }
bool multi_command(Session&) { return false; }
void break_command(Session& s) { s.break_requested = true; }
void run_search(Session&) {}
void end_run(Session&) {}
}  // namespace wd
