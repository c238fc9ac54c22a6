// The yield of wendrel-cli: Ctrl-C as the Break command, and Timer4 on the wall clock.
#pragma once

#include <chrono>
#include <functional>

#include "cli/output.h"
#include "core/session.h"
#include "report/report.h"

namespace wd::cli {

inline constexpr std::chrono::milliseconds kTimer4Interval{60000};
// The exit status after a second Ctrl-C, as a shell reports a program ended by SIGINT.
inline constexpr int kInterruptedExit = 130;

// From now on the first Ctrl-C is remembered for the yield; a second one ends the program at
// once.
void install_interrupt_handler();
// The number of Ctrl-C taken since the handler was installed.
int interrupts_received();

class CliYield {
 public:
  CliYield(Session& s, Terminal& term, std::chrono::milliseconds timer4 = kTimer4Interval);
  void operator()();
  // What a tick of Timer4 runs (tests put a recorder here).
  std::function<void(Session&)> on_timer4 = timer4_tick;

  // Between the start and the end of the command (search, multi, open, read).
  void command_running(bool running) {
    command_running_ = running;
    break_stands_ = break_stands_ && running;
  }

  std::function<void()> fn() {
    return [this] { (*this)(); };
  }

 private:
  Session& s_;
  Terminal& term_;
  std::chrono::milliseconds timer4_;
  std::chrono::steady_clock::time_point next_tick_;
  int interrupts_seen_ = 0;
  bool command_running_ = false;
  // A Ctrl-C stands until the command ends: the Open dialog's Search after its fetch clears
  // break_requested, and the user asked for the whole run to end. The export afterwards runs
  // as after a Break in the window.
  bool break_stands_ = false;
  bool in_tick_ = false;
};

}  // namespace wd::cli
