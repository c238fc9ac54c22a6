// Timer4 on the wall clock: the yield of wendrel-cli runs the automatic export's tick once per
// interval passed, only while the timer runs, and never inside a tick.
#include <chrono>
#include <thread>

#include "cli/interrupt.h"
#include "cli/output.h"
#include "gtest/gtest.h"

namespace wd::cli {
namespace {

using std::chrono::milliseconds;

void sleep_past(milliseconds interval) { std::this_thread::sleep_for(interval * 3); }

TEST(CliYield, Timer4WaitsForItsMinute) {
  Session s;
  Terminal term(true, false);
  CliYield yield(s, term);
  for (int i = 0; i < 1000; ++i) yield();
  EXPECT_EQ(s.export_minutes, 0);
}

TEST(CliYield, Timer4TicksOncePerLateYieldAndOnlyWhileItRuns) {
  Session s;
  Terminal term(true, false);
  const milliseconds interval(50);
  CliYield yield(s, term, interval);
  sleep_past(interval);
  yield();
  EXPECT_EQ(s.export_minutes, 1) << "one tick however late the yield comes";

  s.Timer4 = false;
  sleep_past(interval);
  yield();
  EXPECT_EQ(s.export_minutes, 1);
  s.Timer4 = true;
  sleep_past(interval);
  yield();
  EXPECT_EQ(s.export_minutes, 2);
}

TEST(CliYield, NoTickInsideATick) {
  Session s;
  Terminal term(true, false);
  const milliseconds interval(50);
  CliYield yield(s, term, interval);
  int ticks = 0;
  // A tick's export yields, and a later interval passes meanwhile.
  yield.on_timer4 = [&](Session&) {
    ++ticks;
    sleep_past(interval);
    yield();
  };
  sleep_past(interval);
  yield();
  EXPECT_EQ(ticks, 1);
  yield();
  EXPECT_EQ(ticks, 2) << "the interval that passed during the tick gives the next one";
}

}  // namespace
}  // namespace wd::cli
