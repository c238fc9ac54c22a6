// The two strategies of core/mode.h, the classic mode's and today's web's, and the session's
// choice between them.
#pragma once

#include "core/mode.h"
#include "core/session.h"

namespace wd {

const ModeStrategy& classic_mode();
const ModeStrategy& todays_web();

// The session takes the strategy of its switch: where the switch changes (web_mode_changed) and
// at start-up.
void choose_mode(const Session& s);

// The session's strategy. A switch set without the choice (a test, or code that sets the field
// alone) is caught here: the strategy held serves the switch's position, or is chosen again.
const ModeStrategy& mode(const Session& s);

}  // namespace wd
