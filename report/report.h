// The HTML report: the Export command, the automatic export and the tag lines of the
// information gathering.
#pragma once

#include <string>

#include "core/session.h"

namespace wd {

// The Export command. Returns the name of the file written ("output/x.htm"), or an empty text
// when nothing was written (refused while another export writes, or no file could be created).
std::string export_command(Session& s);

// One tick of Timer4 (every 60000 ms while it runs).
void timer4_tick(Session& s);

// A click on Checkbox_auto: Timer4 runs exactly when the box is set.
void auto_export_changed(Session& s);

}  // namespace wd
