// What wendrel-cli shows instead of a window: the --log file, the status line rewritten in place
// on a terminal, and the launcher that only tells which command the window would have run.
#pragma once

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <string>

#include "core/services.h"
#include "core/session.h"

namespace wd::cli {

// CR, LF and backslash written as \r, \n and \\, so that every line of the log is one status
// line (the "Sending " line carries the request's CR LF); every other byte below 32, and 127,
// as \xNN (two capital hex digits), so that no terminal escape stands in the log.
std::string log_escape(const std::string& text);

// The --log file: one line per status line or launcher command, flushed at once, so that the
// log is complete up to the moment a second Ctrl-C ends the program.
class LogFile {
 public:
  LogFile() = default;
  ~LogFile();
  LogFile(const LogFile&) = delete;
  LogFile& operator=(const LogFile&) = delete;
  bool open(const std::string& path);  // truncates
  void line(const std::string& text);  // escaped

 private:
  std::FILE* f_ = nullptr;
};

// Standard error. On a terminal one line shows the status line and is rewritten in place, at
// most every kRepaintInterval; off a terminal nothing of the status is written.
class Terminal {
 public:
  static constexpr std::chrono::milliseconds kRepaintInterval{100};
  Terminal(bool quiet, bool is_tty) : quiet_(quiet), tty_(is_tty) {}
  void status(const std::string& text);
  // The progress line: on a terminal it takes the place of the status line (rewritten in place,
  // the status lines then go to the log only); off a terminal a line of its own.
  void progress(const std::string& text);
  bool is_tty() const { return tty_; }
  // Paints a status line that the repaint interval held back (called from the yield).
  void tick();
  // A line of its own (a launcher command, the summary): the status line is wiped first.
  void line(const std::string& text);
  // An error message, shown also with --quiet.
  void error(const std::string& text);
  // Wipes the status line (before the summary or an error).
  void clear();

 private:
  bool quiet_;
  bool tty_;
  bool shown_ = false;
  std::string pending_;
  bool has_pending_ = false;
  bool progress_shown_ = false;  // the progress line holds the terminal's line
  std::chrono::steady_clock::time_point last_{};
};

class CliDisplay : public Display {
 public:
  CliDisplay(Session& s, LogFile& log, Terminal& term) : s_(s), log_(log), term_(term) {}
  void changed(Part part, bool at_once) override;

 private:
  Session& s_;
  LogFile& log_;
  Terminal& term_;
};

// Never starts a program: the command goes to the log and, unless log_only, to standard error.
class CliLauncher : public Launcher {
 public:
  CliLauncher(LogFile& log, Terminal& term, bool log_only = false)
      : log_(log), term_(term), log_only_(log_only) {}
  void run(const std::string& command) override;

 private:
  LogFile& log_;
  Terminal& term_;
  bool log_only_;
};

// What the progress line counts so far.
struct ProgressFigures {
  int64_t pages = 0;      // pages fetched
  int64_t checked = 0;    // links checked
  int64_t broken = 0;     // broken links found
  int64_t in_flight = 0;  // requests running
};

// "12 pages, 340 links checked, 2 broken, 6 in flight, 1.5 pages/s, 8 s elapsed".
std::string progress_line(const ProgressFigures& f, std::chrono::milliseconds elapsed);

// The progress of a run, told from the yield: on a terminal every kTerminalInterval, else every
// interval (0: never).
class Progress {
 public:
  static constexpr std::chrono::milliseconds kTerminalInterval{250};
  Progress(Terminal& term, std::chrono::seconds interval, bool quiet);
  // Whether a progress line is shown at all.
  bool on() const { return on_; }
  // Called often; tells the figures when their time has come.
  void tick(const ProgressFigures& f);
  std::chrono::milliseconds elapsed() const;

 private:
  Terminal& term_;
  std::chrono::milliseconds interval_;
  bool on_;
  std::chrono::steady_clock::time_point start_;
  std::chrono::steady_clock::time_point last_;
};

}  // namespace wd::cli
