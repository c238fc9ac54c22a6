// The commands that start and stop a search run, and the run itself.
#pragma once

#include "core/session.h"

namespace wd {

// Search (the button, Enter in the search box, the Open dialog, the wizard). false when refused
// because a run is already going.
bool search_command(Session& s);
// Multi: one run per multi-search text, then a final run without search text. false when refused.
bool multi_command(Session& s);
// Break: "Break requested .........", then break_requested.
void break_command(Session& s);

void run_search(Session& s);
void end_run(Session& s);

}  // namespace wd
