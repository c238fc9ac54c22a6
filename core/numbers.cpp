/*
 * Turns text into numbers and truth values, with an empty optional for text that cannot be used.
 * The integer readers and the truth reader build on the same double parser, so blanks, separators
 * and exponents mean the same to them. Rounding comes before the range test, and the narrowing
 * cast comes last, when the value is known to fit.
 */
#include "core/numbers.h"

#include <charconv>
#include <clocale>
#include <cmath>
#include <string>

#include "core/text.h"

namespace wd {

namespace {

bool is_blank(char c) { return c == ' ' || c == '\t'; }
bool is_digit(char c) { return c >= '0' && c <= '9'; }

// The user's decimal separator when the C locale of the process names one other than ".".
char user_decimal_separator() {
  const lconv* lc = std::localeconv();
  if (lc && lc->decimal_point && lc->decimal_point[0] && !lc->decimal_point[1])
    return lc->decimal_point[0];
  return '.';
}

}  // namespace

// Checks the grammar by hand while copying the text into norm with "." as separator, because
// from_chars ignores the locale and takes no leading plus sign.
std::optional<double> read_number(std::string_view text) {
  size_t b = 0, e = text.size();
  while (b < e && is_blank(text[b])) ++b;
  while (e > b && is_blank(text[e - 1])) --e;
  std::string_view t = text.substr(b, e - b);
  const char sep = user_decimal_separator();

  // sign? digits* (sep digits*)? ((e|E) sign? digits+)?, with at least one mantissa digit
  std::string norm;
  size_t i = 0;
  if (i < t.size() && (t[i] == '+' || t[i] == '-')) {
    if (t[i] == '-') norm += '-';
    ++i;
  }
  size_t digits = 0;
  while (i < t.size() && is_digit(t[i])) norm += t[i++], ++digits;
  if (i < t.size() && (t[i] == '.' || t[i] == sep)) {
    if (digits == 0) norm += '0';  // ".5" reads as 0.5
    norm += '.';
    ++i;
    while (i < t.size() && is_digit(t[i])) norm += t[i++], ++digits;
  }
  if (digits == 0) return std::nullopt;
  if (i < t.size() && (t[i] == 'e' || t[i] == 'E')) {
    norm += 'e';
    ++i;
    if (i < t.size() && (t[i] == '+' || t[i] == '-')) norm += t[i++];
    size_t exp_digits = 0;
    while (i < t.size() && is_digit(t[i])) norm += t[i++], ++exp_digits;
    if (exp_digits == 0) return std::nullopt;
  }
  // Leftover text refuses the whole number: with "," as separator, "1.234,5" stops at the comma
  // and gives nothing.
  if (i != t.size()) return std::nullopt;
  double value = 0;
  auto res = std::from_chars(norm.data(), norm.data() + norm.size(), value);
  if (res.ec != std::errc() || !std::isfinite(value)) return std::nullopt;
  return value;
}

// Negative halves work too: -2.5 has floor -3, which is odd, so the result is -2.
double round_half_even(double value) {
  double floor_v = std::floor(value);
  double diff = value - floor_v;
  if (diff > 0.5) return floor_v + 1;
  if (diff < 0.5) return floor_v;
  return std::fmod(floor_v, 2.0) == 0 ? floor_v : floor_v + 1;
}

std::optional<int16_t> read_integer(std::string_view text) {
  auto v = read_number(text);
  if (!v) return std::nullopt;
  double r = round_half_even(*v);
  // The rounded value is tested, so 32767.4 is accepted as 32767 while 32767.5 rounds to 32768 and
  // is refused.
  if (r < INT16_MIN || r > INT16_MAX) return std::nullopt;
  return static_cast<int16_t>(r);
}

std::optional<int32_t> read_long(std::string_view text) {
  auto v = read_number(text);
  if (!v) return std::nullopt;
  double r = round_half_even(*v);
  if (r < INT32_MIN || r > INT32_MAX) return std::nullopt;
  return static_cast<int32_t>(r);
}

std::optional<bool> read_truth(std::string_view text) {
  // The words are compared untrimmed, whereas a number may have blanks around it.
  if (lcase(text) == "true") return true;
  if (lcase(text) == "false") return false;
  if (auto v = read_number(text)) return *v != 0;
  return std::nullopt;
}

}  // namespace wd
