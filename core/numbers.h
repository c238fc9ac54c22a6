// Reading a text box as a number, and the 16-bit arithmetic of the counters.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace wd {

// A number as the option boxes hold it: blanks before and after are ignored; a sign, digits, a
// decimal fraction (with "." or the user's decimal separator) and an exponent are accepted.
// Empty text, or text that is not a number, gives nothing.
std::optional<double> read_number(std::string_view text);

// Rounds to the nearest whole number, a half to the even neighbour (2.5 -> 2, 3.5 -> 4).
double round_half_even(double value);

// read_number, rounded; nothing when the rounded value does not fit 16 (32) bits.
std::optional<int16_t> read_integer(std::string_view text);
std::optional<int32_t> read_long(std::string_view text);

// A truth value as the settings store holds it: "True" in any letter case or a number other
// than 0 is true; "False" or 0 is false; anything else cannot be read.
std::optional<bool> read_truth(std::string_view text);
// A truth value as the store is given it: "True" or "False".
inline const char* truth(bool b) { return b ? "True" : "False"; }

// Counters never wrap: past 32767 (or below -32768) they stay at the end of the range.
inline int16_t add16(int16_t a, long long b) {
  long long r = static_cast<long long>(a) + b;
  if (r > INT16_MAX) return INT16_MAX;
  if (r < INT16_MIN) return INT16_MIN;
  return static_cast<int16_t>(r);
}
inline void inc16(int16_t& counter) { counter = add16(counter, 1); }

// The counters of the tables, the pages and an engine's hits are 64 bits wide so that today's
// web counts every row; the classic mode keeps its 16-bit counting (it stops at 32767).
inline void count_one(int64_t& counter, bool web_mode) {
  if (web_mode) {
    if (counter < INT64_MAX) ++counter;
    return;
  }
  const int64_t c = counter < INT16_MIN ? INT16_MIN : counter > INT16_MAX ? INT16_MAX : counter;
  counter = add16(static_cast<int16_t>(c), 1);
}

}  // namespace wd
