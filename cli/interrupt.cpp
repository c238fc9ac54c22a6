#include "cli/interrupt.h"

#include <signal.h>
#include <unistd.h>

#include <algorithm>

#include "report/report.h"
#include "run/run.h"

namespace wd::cli {

namespace {

volatile sig_atomic_t g_interrupts = 0;

void on_sigint(int) {
  if (g_interrupts >= 1) {
    static const char msg[] = "\nwendrel-cli: interrupted\n";
    ssize_t ignored = ::write(STDERR_FILENO, msg, sizeof msg - 1);
    (void)ignored;
    _exit(kInterruptedExit);
  }
  g_interrupts = g_interrupts + 1;
}

}  // namespace

void install_interrupt_handler() {
  struct sigaction sa {};
  sa.sa_handler = on_sigint;
  sigemptyset(&sa.sa_mask);
  sa.sa_flags = SA_RESTART;
  sigaction(SIGINT, &sa, nullptr);
}

int interrupts_received() { return g_interrupts; }

CliYield::CliYield(Session& s, Terminal& term, std::chrono::milliseconds timer4)
    : s_(s),
      term_(term),
      // A timer never runs faster than once a millisecond; nor could the loop below end.
      timer4_(std::max(timer4, std::chrono::milliseconds(1))),
      next_tick_(std::chrono::steady_clock::now() + timer4_),
      interrupts_seen_(g_interrupts) {}

void CliYield::operator()() {
  const int taken = g_interrupts;
  if (taken > interrupts_seen_) {
    interrupts_seen_ = taken;
    break_command(s_);
    break_stands_ = command_running_;
  } else if (break_stands_ && !s_.break_requested) {
    // The same Break once more, without a second "Break requested" line.
    s_.break_requested = true;
  }

  term_.tick();

  // The ticks of Timer4 run its handler, which may export and yield again: no tick inside one.
  if (in_tick_) return;
  const auto now = std::chrono::steady_clock::now();
  if (now < next_tick_) return;
  // One tick per interval passed, as the window's timer fires once however late it is served.
  while (next_tick_ <= now) next_tick_ += timer4_;
  if (!s_.Timer4) return;
  in_tick_ = true;
  on_timer4(s_);
  in_tick_ = false;
}

}  // namespace wd::cli
