// Bringing a session up (start-up), Save options, and the store layout with its first-run
// defaults.
#pragma once

#include <string>
#include <vector>

#include "core/session.h"

namespace wd {

// Brings the session up: the caption, output/, the engine rows, the first-run defaults, cleared
// buffers and counters, the engine table, the text lists and the options from the store, then
// "Ready". The window puts its own icon and pictures on its controls before; the session's
// services (settings, launcher, display, Socket1) are set before too.
void start_up(Session& s);

// Writes the six options, the two text lists and the engine flags to the store.
void save_options(Session& s);

const std::vector<std::string>& default_priority_texts();  // 65 texts
const std::vector<std::string>& default_skip_texts();      // 25 texts

}  // namespace wd
