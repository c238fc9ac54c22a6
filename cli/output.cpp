#include "cli/output.h"

#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>

#include "cli/cli.h"

namespace wd::cli {

namespace {

// A box that was only emptied (start-up, the start of a run) shows no status line, so it
// writes no line to the log either.
constexpr bool kLogEmptiedStatus = false;

constexpr size_t kFallbackColumns = 80;

size_t terminal_columns() {
  winsize w{};
  if (ioctl(STDERR_FILENO, TIOCGWINSZ, &w) == 0 && w.ws_col > 1) return w.ws_col;
  return kFallbackColumns;
}

// One screen line: escaped like the log (so it holds no control byte), cut short of the last
// column so that the terminal never wraps the line it rewrites.
std::string screen_line(const std::string& text) {
  std::string out = log_escape(text);
  const size_t width = terminal_columns() - 1;
  if (out.size() > width) out.resize(width);
  return out;
}

void write_all(const std::string& bytes) {
  size_t done = 0;
  while (done < bytes.size()) {
    ssize_t n = ::write(STDERR_FILENO, bytes.data() + done, bytes.size() - done);
    if (n <= 0) return;
    done += static_cast<size_t>(n);
  }
}

// A status line that warns: a box that cannot be used as it reads, with what is used instead
// (the box's text has just been noted in option_warnings), or a certificate refused.
bool is_warning(const Session& s, const std::string& text) {
  if (text.starts_with("Certificate not trusted: ")) return true;
  // A sitemap refused, not read or cut at a bound.
  for (const char* sitemap : {"Sitemap refused: ", "Sitemap not read: ", "Sitemap limit: "})
    if (text.starts_with(sitemap)) return true;
  for (const auto& [label, value] : s.option_warnings)
    if (text.starts_with("\"" + label + "\" cannot use \"" + value + "\", using ")) return true;
  return false;
}

}  // namespace

std::string log_escape(const std::string& text) {
  std::string out;
  out.reserve(text.size());
  for (char c : text) {
    switch (c) {
      case '\r':
        out += "\\r";
        break;
      case '\n':
        out += "\\n";
        break;
      case '\\':
        out += "\\\\";
        break;
      default:
        if (static_cast<unsigned char>(c) < 32 || c == 127) {
          // Every other control byte, ESC and BEL among them: a page cannot reach the terminal
          // of whoever reads the log.
          static const char hex[] = "0123456789ABCDEF";
          out += "\\x";
          out += hex[static_cast<unsigned char>(c) >> 4];
          out += hex[c & 15];
        } else {
          out += c;
        }
    }
  }
  return out;
}

LogFile::~LogFile() {
  if (f_) std::fclose(f_);
}

bool LogFile::open(const std::string& path) {
  f_ = std::fopen(path.c_str(), "wb");
  return f_ != nullptr;
}

void LogFile::line(const std::string& text) {
  if (!f_) return;
  std::string l = log_escape(text);
  l += '\n';
  std::fwrite(l.data(), 1, l.size(), f_);
  std::fflush(f_);
}

void Terminal::status(const std::string& text) {
  if (quiet_ || !tty_ || progress_shown_) return;
  pending_ = text;
  has_pending_ = true;
  tick();
}

void Terminal::progress(const std::string& text) {
  if (quiet_) return;
  if (!tty_) {
    line(text);
    return;
  }
  progress_shown_ = true;
  pending_ = text;
  has_pending_ = true;
  tick();
}

void Terminal::tick() {
  if (!has_pending_) return;
  auto now = std::chrono::steady_clock::now();
  if (shown_ && now - last_ < kRepaintInterval) return;
  last_ = now;
  has_pending_ = false;
  write_all("\r" + screen_line(pending_) + "\x1b[K");
  shown_ = true;
}

void Terminal::clear() {
  if (shown_) write_all("\r\x1b[K");
  shown_ = false;
  // What was wiped is shown again by the next tick.
  if (tty_ && !quiet_ && !pending_.empty()) has_pending_ = true;
}

void Terminal::line(const std::string& text) {
  if (quiet_) return;
  clear();
  write_all(log_escape(text) + "\n");
}

void Terminal::error(const std::string& text) {
  clear();
  write_all(text + "\n");
}

void CliDisplay::changed(Part part, bool) {
  if (part != Part::status) return;
  if (s_.textbox_status.empty() && !kLogEmptiedStatus) return;
  log_.line(s_.textbox_status);
  // A warning is a line of its own, also off a terminal; the status line stays as it was.
  if (is_warning(s_, s_.textbox_status))
    term_.line(std::string(kProgram) + ": warning: " + s_.textbox_status);
  else
    term_.status(s_.textbox_status);
}

void CliLauncher::run(const std::string& command) {
  log_.line(command);
  if (!log_only_) term_.line(command);
}

std::string progress_line(const ProgressFigures& f, std::chrono::milliseconds elapsed) {
  const int64_t ms = std::max<int64_t>(elapsed.count(), 0);
  // Pages per second to one decimal, from whole numbers.
  const int64_t tenths = ms > 0 ? f.pages * 10000 / ms : 0;
  return std::to_string(f.pages) + " pages, " + std::to_string(f.checked) + " links checked, " +
         std::to_string(f.broken) + " broken, " + std::to_string(f.in_flight) + " in flight, " +
         std::to_string(tenths / 10) + "." + std::to_string(tenths % 10) + " pages/s, " +
         std::to_string(ms / 1000) + " s elapsed";
}

Progress::Progress(Terminal& term, std::chrono::seconds interval, bool quiet)
    : term_(term),
      interval_(term.is_tty() ? kTerminalInterval : interval),
      on_(!quiet && interval.count() > 0),
      start_(std::chrono::steady_clock::now()),
      last_(start_) {}

void Progress::tick(const ProgressFigures& f) {
  if (!on_) return;
  const auto now = std::chrono::steady_clock::now();
  if (now - last_ < interval_) return;
  last_ = now;
  term_.progress(progress_line(f, elapsed()));
}

std::chrono::milliseconds Progress::elapsed() const {
  return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() -
                                                               start_);
}

}  // namespace wd::cli
