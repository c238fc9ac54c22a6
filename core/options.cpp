#include "core/options.h"

#include <string>

#include "core/numbers.h"
#include "core/status.h"

namespace wd {

namespace {

// Says once per unreadable text of a box that its default is used.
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

int16_t host_limit(Session& s) {
  return integer_box<int16_t>(s, "Maximum links per host", s.textbox_maxhost, kDefaultMaxhost);
}

int16_t host_limit_prio(Session& s) {
  return integer_box<int16_t>(s, "Maximum priority links per host", s.textbox_maxhost_prio,
                              kDefaultMaxhostPrio);
}

int32_t compare_length(Session& s) {
  const char* label = "Compare length hyperlinks";
  auto v = read_long(s.Textbox_lengte);
  if (v && *v >= 0) {
    forget_warning(s, label);
    return *v;
  }
  warn_once(s, label, s.Textbox_lengte, std::to_string(kDefaultLengte));
  return kDefaultLengte;
}

std::optional<int> read_flight_limit(const std::string& text) {
  if (text.empty() || text.size() > 4 || text.find_first_not_of("0123456789") != std::string::npos)
    return std::nullopt;
  const int n = std::stoi(text);
  if (n < 1 || n > kMostInFlight) return std::nullopt;
  return n;
}

int32_t request_delay_ms(Session& s) {
  const char* label = "Delay per host (ms)";
  if (s.Textbox_delay.empty()) return 0;
  auto v = read_long(s.Textbox_delay);
  if (v && *v >= 0) {
    forget_warning(s, label);
    return *v;
  }
  warn_once(s, label, s.Textbox_delay, "0");
  return 0;
}

}  // namespace wd
