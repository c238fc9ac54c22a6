// Bringing a session up (start-up), Save options, and the store layout with its first-run
// defaults.
#pragma once

#include <string>
#include <vector>

#include "core/session.h"

namespace wd {

// The thirteen steps of start-up, without the window's own pictures (the window puts those on
// its controls). The session's services (settings, launcher, display, Socket1) are set before.
void start_up(Session& s);

// Writes the six options, the two text lists and the engine flags to the store.
void save_options(Session& s);

const std::vector<std::string>& default_priority_texts();  // 65 texts
const std::vector<std::string>& default_skip_texts();      // 25 texts

}  // namespace wd
