/*
 * Checks the status line, the busy light, the page switch and the animated network indicator.
 * net_put chooses an animation by setting one timer flag on the session, and the matching tick
 * function then steps a frame and copies it to the picture. The ticks are called by hand, so no
 * real time passes and the order of calls is exact. The resting state differs: it clears the flags
 * and shows its picture without waiting for a tick.
 */
#include "core/status.h"

#include <gtest/gtest.h>

#include <vector>

#include "support/fakes.h"

namespace wd {
namespace {

// Records the indicator reports with their "at once" flag.
class IndicatorDisplay : public Display {
 public:
  // One element per indicator report, so its size is also the number of reports.
  std::vector<bool> indicator_at_once;
  int others = 0;
  void changed(Part part, bool at_once) override {
    if (part == Part::indicator)
      indicator_at_once.push_back(at_once);
    else
      ++others;
  }
};

// Groups the three flags so that one comparison shows both that the right timer runs and that the
// others stand still.
struct Timers {
  bool t1, t2, t3;
  bool operator==(const Timers&) const = default;
};
Timers timers(const Session& s) { return {s.Timer1, s.Timer2, s.Timer3}; }

TEST(Status, OnlyTheLastMessageIsVisible) {
  Session s;
  test::RecordingDisplay display(s);
  s.display = &display;
  status(s, "Connecting host");
  status(s, "Sending request");
  EXPECT_EQ(s.textbox_status, "Sending request");
  // The display hears of both messages, while the box keeps the later one.
  EXPECT_EQ(display.statuses, (std::vector<std::string>{"Connecting host", "Sending request"}));
}

TEST(Busy, SwapsTheLightAndTheCommands) {
  Session s;
  busy(s, true);
  EXPECT_EQ(s.Picturebox_status, 2);
  EXPECT_FALSE(s.commands_shown);
  busy(s, false);
  EXPECT_EQ(s.Picturebox_status, 13);
  EXPECT_TRUE(s.commands_shown);
}

TEST(NetPut, EachStateStartsItsOwnTimerAndStopsTheOthers) {
  Session s;
  net_put(s, 18);
  EXPECT_EQ(timers(s), (Timers{true, false, false}));
  net_put(s, 19);
  EXPECT_EQ(timers(s), (Timers{false, true, false}));
  net_put(s, 24);
  EXPECT_EQ(timers(s), (Timers{false, false, true}));
  net_put(s, 17);
  EXPECT_EQ(timers(s), (Timers{false, false, false}));
}

TEST(NetPut, SendingRightAfterReceivingStartsAgainFrom18AtTheNextTick) {
  Session s;
  net_put(s, 18);
  timer1_tick(s);
  timer1_tick(s);
  // The first tick shows 18 and the second 21.
  EXPECT_EQ(s.Picture2, 21);
  net_put(s, 19);
  timer2_tick(s);
  timer2_tick(s);
  EXPECT_EQ(s.Picture2, 23);
  net_put(s, 18);
  EXPECT_FALSE(s.Timer2);
  EXPECT_TRUE(s.Timer1);
  EXPECT_EQ(s.Picture2, 23);  // the previous picture stays until the first tick
  timer1_tick(s);
  // Had the send cycle gone on from 21, this would be 22.
  EXPECT_EQ(s.Picture2, 18);
}

TEST(NetPut, RestShowsAtOnceAndNoTimerTicksAnyMore) {
  Session s;
  IndicatorDisplay display;
  s.display = &display;
  net_put(s, 24);
  timer3_tick(s);
  timer3_tick(s);
  EXPECT_EQ(s.Picture2, 25);
  // Drops the reports of the ticks, so that what follows is due to net_put alone.
  display.indicator_at_once.clear();
  net_put(s, 17);
  EXPECT_EQ(s.Picture2, 17);
  EXPECT_EQ(display.indicator_at_once, std::vector<bool>{true});
  // A tick that was already on its way when the timers stopped shows nothing.
  timer1_tick(s);
  timer2_tick(s);
  timer3_tick(s);
  EXPECT_EQ(s.Picture2, 17);
}

TEST(NetPut, AnyOtherValueChangesNothing) {
  // 21 and 25 are pictures inside a cycle, yet they are not accepted as states to start.
  for (int value : {21, 0, -1, 2, 25, 99}) {
    Session s;
    IndicatorDisplay display;
    s.display = &display;
    net_put(s, 24);
    // Brings frame and picture to 24, giving the ignored call something it could disturb.
    timer3_tick(s);
    display.indicator_at_once.clear();
    net_put(s, value);
    EXPECT_EQ(timers(s), (Timers{false, false, true})) << value;
    EXPECT_EQ(s.Picture2, 24) << value;
    EXPECT_EQ(s.work_frame, 24) << value;
    EXPECT_TRUE(display.indicator_at_once.empty()) << value;
  }
}

struct Cycle {
  int start;
  void (*tick)(Session&);
  // A pointer to member lets one loop check the separate frame of each timer.
  int16_t Session::*frame;
  std::vector<int> pictures;
};

TEST(TimerTicks, RunThroughTheirCycles) {
  // The lists run past the end to show the wrap: sending goes 18, 21, 22, 23 and back to 18,
  // receiving passes the shared pictures in reverse, and the work cycle alternates between two.
  const Cycle cycles[] = {
      {18, timer1_tick, &Session::send_frame, {18, 21, 22, 23, 18, 21}},
      {19, timer2_tick, &Session::receive_frame, {19, 23, 22, 21, 19, 23}},
      {24, timer3_tick, &Session::work_frame, {24, 25, 24, 25}},
  };
  for (const auto& c : cycles) {
    Session s;
    net_put(s, c.start);
    std::vector<int> shown;
    for (size_t i = 0; i < c.pictures.size(); ++i) {
      c.tick(s);
      shown.push_back(s.Picture2);
      EXPECT_EQ(s.*(c.frame), s.Picture2);
    }
    EXPECT_EQ(shown, c.pictures) << c.start;
  }
}

TEST(TimerTicks, AFrameOutsideItsCycleChangesNothing) {
  // Here pictures holds frames to plant, not pictures to expect. Some belong to another cycle,
  // such as 19 for timer1_tick, and must be refused as well.
  const Cycle cycles[] = {
      {18, timer1_tick, &Session::send_frame, {19, 24, 17, 5}},
      {19, timer2_tick, &Session::receive_frame, {18, 24, 25, 17}},
      {24, timer3_tick, &Session::work_frame, {18, 21, 19, 17}},
  };
  for (const auto& c : cycles) {
    for (int outside : c.pictures) {
      Session s;
      IndicatorDisplay display;
      s.display = &display;
      net_put(s, c.start);
      // Set after net_put, so the timer is running and only the frame can be what stops the tick.
      s.*(c.frame) = static_cast<int16_t>(outside);
      // 17 is in none of the cycles, so a picture drawn by the tick would be noticed.
      s.Picture2 = 17;
      display.indicator_at_once.clear();
      c.tick(s);
      EXPECT_EQ(s.*(c.frame), outside) << c.start << " " << outside;
      EXPECT_EQ(s.Picture2, 17) << c.start << " " << outside;
      EXPECT_TRUE(display.indicator_at_once.empty());
    }
  }
}

TEST(ShowPage, ShowsOneOfTheSevenPagesOrNone) {
  Session s;
  show_page(s, 6);
  EXPECT_EQ(s.shown_page, 6);
  show_page(s, 0);
  EXPECT_EQ(s.shown_page, 0);
  show_page(s, 7);
  // A number outside 0 to 6 gives -1 and does not keep the page shown before.
  EXPECT_EQ(s.shown_page, -1);
  show_page(s, -1);
  EXPECT_EQ(s.shown_page, -1);
}

}  // namespace
}  // namespace wd
