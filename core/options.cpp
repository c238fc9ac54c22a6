#include "core/options.h"

#include <string>

#include "core/numbers.h"
#include "core/status.h"

namespace wd {

namespace {

// Says once per unreadable text of a box that its default is used. wendrel-cli knows the line
// as a warning by this form and the text noted (cli/output.cpp), and writes it on standard error.
void warn_once(Session& s, const char* label, const std::string& text, const std::string& used) {
  auto it = s.option_warnings.find(label);
  if (it != s.option_warnings.end() && it->second == text) return;
  s.option_warnings[label] = text;
  status(s, std::string("\"") + label + "\" cannot use \"" + text + "\", using " + used);
}

void forget_warning(Session& s, const char* label) { s.option_warnings.erase(label); }

template <typename T>
T integer_box(Session& s, const char* label, const std::string& text, T fallback) {
  if (auto v = read_integer(text)) {
    forget_warning(s, label);
    return *v;
  }
  warn_once(s, label, text, std::to_string(fallback));
  return fallback;
}

}  // namespace

double hit_limit(Session& s) {
  const char* label = "Maximum hits per search engine";
  if (auto v = read_number(s.Textbox_maxhits)) {
    forget_warning(s, label);
    return *v;
  }
  warn_once(s, label, s.Textbox_maxhits, "50");
  return kDefaultMaxhits;
}

namespace {

// Today's web: a whole number from 0 to 2,147,483,647, 0 meaning no limit; the classic mode
// reads an Integer as it always did.
int64_t links_per_host(Session& s, const char* label, const std::string& text, int16_t fallback) {
  if (!s.web_mode) return integer_box<int16_t>(s, label, text, fallback);
  auto v = read_long(text);
  if (v && *v >= 0) {
    forget_warning(s, label);
    return *v == 0 ? kNoHostLimit : *v;
  }
  warn_once(s, label, text, std::to_string(fallback));
  return fallback;
}

}  // namespace

int64_t host_limit(Session& s) {
  return links_per_host(s, "Maximum links per host", s.textbox_maxhost, kDefaultMaxhost);
}

int64_t host_limit_prio(Session& s) {
  return links_per_host(s, "Maximum priority links per host", s.textbox_maxhost_prio,
                        kDefaultMaxhostPrio);
}

namespace {

// A box read as a whole number of 0 or more; fallback (said once) when it reads as none.
int32_t non_negative_box(Session& s, const char* label, const std::string& text, int32_t fallback) {
  auto v = read_long(text);
  if (v && *v >= 0) {
    forget_warning(s, label);
    return *v;
  }
  warn_once(s, label, text, std::to_string(fallback));
  return fallback;
}

}  // namespace

int32_t compare_length(Session& s) {
  return non_negative_box(s, "Compare length hyperlinks", s.Textbox_lengte, kDefaultLengte);
}

std::optional<int> read_flight_limit(const std::string& text) {
  if (text.empty() || text.size() > 4 || text.find_first_not_of("0123456789") != std::string::npos)
    return std::nullopt;
  const int n = std::stoi(text);
  if (n < 1 || n > kMostInFlight) return std::nullopt;
  return n;
}

int32_t request_delay_ms(Session& s) {
  if (s.Textbox_delay.empty()) return 0;  // an empty box is no delay, and no warning
  return non_negative_box(s, "Delay per host (ms)", s.Textbox_delay, 0);
}

}  // namespace wd
