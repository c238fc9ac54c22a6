// Number reading: read_number, read_integer, read_long and read_truth against the grammar
// restated by hand and the C library's strtod and nearbyint, on texts of any bytes.
//
// Input: the text of an option box.
#include "core/numbers.h"

#include <cerrno>
#include <cfenv>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>

#include "core/text.h"
#include "fuzz/fuzz_input.h"

namespace {

using wd::fuzz::expect;

bool digit(char c) { return c >= '0' && c <= '9'; }

// Blanks and tabs around the number are ignored; then an optional sign, digits with at most one
// "." among or after them (one digit at least), and an optional exponent with digits of its own.
bool plain_is_number(const std::string& t) {
  size_t i = 0;
  const size_t n = t.size();
  if (i < n && (t[i] == '+' || t[i] == '-')) ++i;
  const size_t mantissa = i;
  while (i < n && digit(t[i])) ++i;
  if (i < n && t[i] == '.') ++i;
  while (i < n && digit(t[i])) ++i;
  const std::string m = t.substr(mantissa, i - mantissa);
  if (m.find_first_of("0123456789") == std::string::npos) return false;
  if (i < n && (t[i] == 'e' || t[i] == 'E')) {
    ++i;
    if (i < n && (t[i] == '+' || t[i] == '-')) ++i;
    const size_t exponent = i;
    while (i < n && digit(t[i])) ++i;
    if (i == exponent) return false;
  }
  return i == n;
}

std::string trimmed(const std::string& text) {
  const size_t b = text.find_first_not_of(" \t");
  if (b == std::string::npos) return {};
  return text.substr(b, text.find_last_not_of(" \t") - b + 1);
}

// The value, or nothing; out_of_range tells that strtod found it too large or too small.
std::optional<double> plain_number(const std::string& text, bool& out_of_range) {
  out_of_range = false;
  const std::string t = trimmed(text);
  if (!plain_is_number(t)) return std::nullopt;
  errno = 0;
  const double v = std::strtod(t.c_str(), nullptr);
  out_of_range = errno == ERANGE || !std::isfinite(v);
  if (!std::isfinite(v)) return std::nullopt;
  return v;
}

template <typename T>
void check_whole(const char* what, std::optional<T> actual, std::optional<double> value,
                 bool out_of_range, double low, double high) {
  if (!value) {
    expect(!actual || out_of_range, what);
    return;
  }
  const double r = std::nearbyint(*value);  // to nearest, a half to the even neighbour
  if (r < low || r > high) {
    expect(!actual, what);
    return;
  }
  expect(actual.has_value() || out_of_range, what);
  if (actual) expect(static_cast<double>(*actual) == r, what);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  std::fesetround(FE_TONEAREST);

  bool out_of_range = false;
  const std::optional<double> expected = plain_number(text, out_of_range);
  const std::optional<double> actual = wd::read_number(text);
  if (actual) {
    // Whatever is read is a number by the grammar, with strtod's value.
    expect(expected.has_value(), "a text that is no number was read");
    expect(*actual == *expected, "read_number's value");
  } else {
    // Refused only when it is no number, or strtod could not give it exactly.
    expect(!expected || out_of_range, "a number was refused");
  }

  if (actual) {
    expect(wd::round_half_even(*actual) == std::nearbyint(*actual), "round_half_even");
  }
  check_whole("read_integer", wd::read_integer(text), expected, out_of_range, INT16_MIN, INT16_MAX);
  check_whole("read_long", wd::read_long(text), expected, out_of_range, INT32_MIN, INT32_MAX);

  const std::optional<bool> truth = wd::read_truth(text);
  const std::string lower = wd::lcase(text);
  if (lower == "true" || lower == "false") {
    expect(truth == (lower == "true"), "read_truth of a word");
  } else if (expected) {
    expect(truth == (*expected != 0) || (out_of_range && !truth), "read_truth of a number");
  } else {
    expect(!truth || out_of_range, "read_truth of a text that is no truth value");
  }

  // The counters saturate instead of wrapping.
  if (size >= 3) {
    const auto a = static_cast<int16_t>(data[0] | (data[1] << 8));
    const long long b = static_cast<int8_t>(data[2]) * 1000LL;
    const long long sum = a + b;
    const long long want = sum > INT16_MAX ? INT16_MAX : sum < INT16_MIN ? INT16_MIN : sum;
    expect(wd::add16(a, b) == want, "add16");
  }
  return 0;
}
