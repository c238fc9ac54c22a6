// The fuzzer's bytes read as a sequence of small choices, and the stop on a broken rule.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

namespace wd::fuzz {

// Takes choices from the front of the input. Past its end every choice is 0, so that any input,
// also an empty one, is a complete case.
class Input {
 public:
  Input(const uint8_t* data, size_t size) : data_(data), size_(size) {}

  bool empty() const { return at_ >= size_; }
  size_t left() const { return empty() ? 0 : size_ - at_; }

  uint8_t byte() { return empty() ? 0 : data_[at_++]; }
  bool flag() { return byte() & 1; }
  // A number in [0, n); n > 0.
  size_t below(size_t n) {
    size_t v = byte();
    if (n > 256) v = (v << 8) | byte();
    return v % n;
  }
  template <typename T, size_t N>
  const T& pick(const T (&items)[N]) {
    return items[below(N)];
  }
  // Up to max bytes, their count taken first.
  std::string text(size_t max) { return take(below(max + 1)); }
  // The next n bytes (fewer when the input ends).
  std::string take(size_t n) {
    if (n > left()) n = left();
    std::string s(reinterpret_cast<const char*>(data_ + at_), n);
    at_ += n;
    return s;
  }
  std::string rest() { return take(left()); }

 private:
  const uint8_t* data_;
  size_t size_;
  size_t at_ = 0;
};

// A printable form of a text for the failure message.
inline std::string shown(std::string_view text) {
  std::string out;
  for (char c : text) {
    const auto u = static_cast<unsigned char>(c);
    if (u >= 32 && u < 127 && c != '\\') {
      out += c;
    } else {
      char buf[8];
      std::snprintf(buf, sizeof buf, "\\x%02X", u);
      out += buf;
    }
  }
  return out;
}

// A broken rule: libFuzzer keeps the input that led here.
[[noreturn]] inline void fail(const char* what, std::string_view expected = {},
                              std::string_view actual = {}) {
  std::fprintf(stderr, "\nrule broken: %s\n  expected: \"%s\"\n  actual:   \"%s\"\n", what,
               shown(expected).c_str(), shown(actual).c_str());
  std::abort();
}

inline void expect_equal(const char* what, std::string_view expected, std::string_view actual) {
  if (expected != actual) fail(what, expected, actual);
}

inline void expect(bool holds, const char* what) {
  if (!holds) fail(what);
}

}  // namespace wd::fuzz
