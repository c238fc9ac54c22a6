// The status line, the busy state and the network activity indicator.
#pragma once

#include <string>

#include "core/session.h"

namespace wd {

// Replaces the status line by regel.
void status(Session& s, const std::string& regel);

// true: the busy light and the five placeholders; false: the idle light and the five commands.
void busy(Session& s, bool stand);

// Indicator states: kIndicatorAtRest, kIndicatorSending, kIndicatorReceiving, kIndicatorWorking;
// any other value changes nothing.
void net_put(Session& s, int waarde);

// One tick of Timer1 (sending), Timer2 (receiving) and Timer3 (working).
void timer1_tick(Session& s);
void timer2_tick(Session& s);
void timer3_tick(Session& s);

// The idle window again: "Ready", the busy state off, the run's own controls hidden, the page
// buffer and the hidden search box emptied.
void end_run(Session& s);

// Shows the controls of option page p (0..6); for any other p no page is shown.
void show_page(Session& s, int p);

}  // namespace wd
