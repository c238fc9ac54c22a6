// Takes the result links out of an engine's result page by the engine's markers.
#pragma once

#include <string>

#include "core/session.h"

namespace wd {

// next_address: empty at the start; the next-page address on return when one was confirmed.
void scan_results_page(Session& s, std::string& next_address);

}  // namespace wd
