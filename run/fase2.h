// Fase 2: follows the links of the selected table one by one, priority links first.
#pragma once

#include "core/session.h"

namespace wd {

void fase2(Session& s);

}  // namespace wd
