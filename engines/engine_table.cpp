#include "engines/engine_table.h"
namespace wd {
// Placeholder until the engine table is written.
const std::vector<EngineRow>& builtin_engines() { static std::vector<EngineRow> v; return v; }
void rewrite_engine_rows(Session&) {}
void load_engine_table(Session&) {}
void toggle_engine(Session&, int) {}
void save_engine_flags(Session&) {}
}  // namespace wd
