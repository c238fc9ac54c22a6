// Bringing a session up (start-up), Save options, and the store layout with its first-run
// defaults.
#pragma once

#include <string>
#include <vector>

#include "core/session.h"

namespace wd {

// The status line when the store took the changes but could not make them durable (a folder
// that refuses the new file, a full disk); the store's location follows.
inline constexpr const char* kSettingsNotSaved = "Settings not saved: cannot write ";

// Brings the session up: the caption, output/, the engine rows, the first-run defaults, cleared
// buffers and counters, the engine table, the text lists and the options from the store, then
// "Ready". The window puts its own icon and pictures on its controls before; the session's
// services (settings, launcher, display, Socket1) are set before too.
// false when what start-up wrote could not be made durable; the status line then says so.
bool start_up(Session& s);

// Writes the saved options (run/option_registry.h), the two text lists and the engine flags to
// the store. false when they could not be made durable; the status line then says so.
bool save_options(Session& s);
// Writes the one option of today's web (the box "Today's web (HTTPS, redirects)") and nothing
// else. false when it could not be made durable; the status line then says so.
bool save_web_mode(Session& s);

const std::vector<std::string>& default_priority_texts();  // 65 texts
const std::vector<std::string>& default_skip_texts();      // 25 texts

}  // namespace wd
