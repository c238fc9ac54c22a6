// The option boxes read as numbers, at the moment of use.
//
// A box that cannot be read (empty, not a number) or whose value does not fit its width (an
// Integer box past -32768..32767, a negative compare length) does not stop the run: the box's
// first-run default is used instead (50, 5, 10, 35), and the status line says so once for that
// text of that box. The box itself keeps what the user typed.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "core/session.h"

namespace wd {

inline constexpr double kDefaultMaxhits = 50;
inline constexpr int16_t kDefaultMaxhost = 5;
inline constexpr int16_t kDefaultMaxhostPrio = 10;
inline constexpr int32_t kDefaultLengte = 35;

double hit_limit(Session& s);  // Textbox_maxhits, a number
// The limit of links per host: textbox_maxhost (textbox_maxhost_prio), an Integer; in today's
// web a whole number from 0 to 2,147,483,647, where 0 is no limit (kNoHostLimit).
inline constexpr int64_t kNoHostLimit = INT64_MAX;
int64_t host_limit(Session& s);
int64_t host_limit_prio(Session& s);
int32_t compare_length(Session& s);  // Textbox_lengte, a long, not negative
// Textbox_delay, milliseconds (a long, not negative); an empty box is no delay.
int32_t request_delay_ms(Session& s);

// A limit of requests in flight (the per-host and the in-all option): a whole number from 1 to
// kMostInFlight; none for any other text.
std::optional<int> read_flight_limit(const std::string& text);

}  // namespace wd
