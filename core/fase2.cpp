#include "core/fase2.h"
namespace wd {
// Placeholder until fase 2 is written.
void fase2(Session&) {}
}  // namespace wd
