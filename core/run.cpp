/*
 * Puts the session's window state back to rest when a run ends, and records a break request as a
 * flag.
 */
#include "core/run.h"

#include "core/status.h"

namespace wd {

// Placeholder until the run driver is written.
bool search_command(Session&) { return false; }
bool multi_command(Session&) { return false; }
void break_command(Session& s) { s.break_requested = true; }
void run_search(Session&) {}

void end_run(Session& s) {
  busy(s, false);
  status(s, "Ready");
  s.Page2_tab_visible = true;
  s.Picturebox_form3_visible = false;
  s.Slider1.visible = false;
  s.Label_fase2_visible = false;
  s.Picture1_visible = true;
  // One notice covers the five visibility fields, so it comes after the last of them is set.
  s.show(Part::visibility);
  s.sourceview.clear();
  s.textbox_search_text.clear();
  s.textbox_search_text_display.clear();
  s.show(Part::page_buffers);
  s.show(Part::options);
}

}  // namespace wd
