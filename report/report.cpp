#include "report/report.h"
namespace wd {
// Placeholder until the report is written.
std::string export_command(Session&) { return {}; }
void timer4_tick(Session&) {}
void auto_export_changed(Session& s) { s.Timer4 = s.Checkbox_auto; }
}  // namespace wd
