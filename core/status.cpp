#include "core/status.h"

#include <array>

namespace wd {

void status(Session& s, const std::string& regel) {
  s.textbox_status = regel;
  s.show(Part::status);
}

void busy(Session& s, bool stand) {
  s.Picturebox_status = stand ? 2 : 13;
  s.commands_shown = !stand;
  s.show(Part::indicator);
  s.show(Part::visibility);
}

void net_put(Session& s, int waarde) {
  switch (waarde) {
    case kIndicatorAtRest:
      s.Picture2 = kIndicatorAtRest;
      s.Timer1 = s.Timer2 = s.Timer3 = false;
      s.show(Part::indicator, true);
      return;
    case kIndicatorSending:
      // Frame 0 makes the next tick begin with the first picture; Picture2 keeps its old value
      // until then.
      s.send_frame = 0;
      s.Timer1 = true;
      s.Timer2 = s.Timer3 = false;
      break;
    case kIndicatorReceiving:
      s.receive_frame = 0;
      s.Timer2 = true;
      s.Timer1 = s.Timer3 = false;
      break;
    case kIndicatorWorking:
      s.work_frame = 0;
      s.Timer3 = true;
      s.Timer1 = s.Timer2 = false;
      break;
    default:
      return;
  }
  s.show(Part::indicator);
}

namespace {

// The picture after frame in cycle; 0 starts the cycle; a frame outside it changes nothing.
// A tick of a timer that is off (one already queued when net_put stopped it) shows nothing, so
// the picture at rest stays.
template <size_t N>
void tick(Session& s, bool timer_on, int16_t& frame, const std::array<int16_t, N>& cycle) {
  if (!timer_on) return;
  int16_t next = 0;
  if (frame == 0) {
    next = cycle[0];
  } else {
    // The modulo wraps the last picture to the first: in the sending cycle 23 is at index 3, and
    // (3 + 1) % 4 gives index 0, picture 18.
    for (size_t i = 0; i < N; ++i)
      if (cycle[i] == frame) next = cycle[(i + 1) % N];
    // No cycle contains 0, so 0 here means that frame was not found.
    if (next == 0) return;
  }
  frame = next;
  s.Picture2 = next;
  s.show(Part::indicator);
}

}  // namespace

void timer1_tick(Session& s) { tick<4>(s, s.Timer1, s.send_frame, {18, 21, 22, 23}); }
void timer2_tick(Session& s) { tick<4>(s, s.Timer2, s.receive_frame, {19, 23, 22, 21}); }
void timer3_tick(Session& s) { tick<2>(s, s.Timer3, s.work_frame, {24, 25}); }

void show_page(Session& s, int p) {
  s.shown_page = (p >= 0 && p <= 6) ? p : -1;
  s.show(Part::visibility);
}

void end_run(Session& s) {
  s.run_ended = s.steady_now();
  busy(s, false);
  status(s, "Ready");
  s.Page2_tab_visible = true;
  s.Picturebox_form3_visible = false;
  s.Slider1.visible = false;
  s.Label_fase2_visible = false;
  s.Picture1_visible = true;
  s.show(Part::visibility);
  s.sourceview.clear();
  s.textbox_search_text.clear();
  s.textbox_search_text_display.clear();
  s.show(Part::page_buffers);
  s.show(Part::options);
}

}  // namespace wd
