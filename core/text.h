// Byte-text helpers. A text is a std::string of bytes, one byte one character (codes 0..255).
// Positions are 1-based, as every rule of the program counts them; these helpers are the one
// place where 1-based positions meet 0-based indexes.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace wd {

// n characters of s from 1-based position p; fewer near the end, none past it or for n <= 0.
inline std::string mid(std::string_view s, long long p, long long n) {
  if (p < 1 || n <= 0 || static_cast<size_t>(p) > s.size()) return {};
  return std::string(s.substr(static_cast<size_t>(p - 1), static_cast<size_t>(n)));
}

// Everything of s from 1-based position p on.
inline std::string mid(std::string_view s, long long p) {
  if (p < 1 || static_cast<size_t>(p) > s.size()) return {};
  return std::string(s.substr(static_cast<size_t>(p - 1)));
}

// The same as mid(), without a copy; the view points into s.
inline std::string_view mid_view(std::string_view s, long long p, long long n) {
  if (p < 1 || n <= 0 || static_cast<size_t>(p) > s.size()) return {};
  return s.substr(static_cast<size_t>(p - 1), static_cast<size_t>(n));
}

inline std::string left(std::string_view s, long long n) {
  if (n <= 0) return {};
  return std::string(s.substr(0, static_cast<size_t>(n)));
}

inline std::string right(std::string_view s, long long n) {
  if (n <= 0) return {};
  if (static_cast<size_t>(n) >= s.size()) return std::string(s);
  return std::string(s.substr(s.size() - static_cast<size_t>(n)));
}

// Lower-casing for comparisons touches A-Z only; every other byte stays as it is.
// The value of a hex digit; -1 for any other character.
inline int hex_digit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

inline char lower_char(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c + 32) : c; }

inline std::string lcase(std::string_view s) {
  std::string out(s);
  for (char& c : out) c = lower_char(c);
  return out;
}

// True when the characters of text from 1-based position p, lower-cased, equal word (which the
// caller gives in lower case). Fewer characters than word near the end never match.
inline bool lower_match_at(std::string_view text, size_t p, std::string_view word) {
  if (p < 1 || p - 1 + word.size() > text.size()) return false;
  for (size_t i = 0; i < word.size(); ++i)
    if (lower_char(text[p - 1 + i]) != word[i]) return false;
  return true;
}

inline bool match_at(std::string_view text, size_t p, std::string_view word) {
  if (p < 1 || p - 1 + word.size() > text.size()) return false;
  return text.substr(p - 1, word.size()) == word;
}

inline bool starts_with(std::string_view s, std::string_view prefix) {
  return s.substr(0, prefix.size()) == prefix;
}

inline bool ends_with(std::string_view s, std::string_view suffix) {
  return s.size() >= suffix.size() && s.substr(s.size() - suffix.size()) == suffix;
}

// Code of a byte as 0..255.
inline int code(char c) { return static_cast<unsigned char>(c); }

// The length of the well-formed UTF-8 sequence at text[i] (no overlong form, no surrogate,
// nothing past U+10FFFF), or 0 when the byte there starts none.
inline size_t utf8_sequence(std::string_view text, size_t i) {
  auto byte = [&](size_t k) { return static_cast<unsigned char>(text[k]); };
  const unsigned char b0 = byte(i);
  size_t len;
  unsigned char lo = 0x80, hi = 0xBF;  // the range of the second byte
  if (b0 < 0x80) return 1;
  if (b0 >= 0xC2 && b0 <= 0xDF) {
    len = 2;
  } else if (b0 >= 0xE0 && b0 <= 0xEF) {
    len = 3;
    if (b0 == 0xE0) lo = 0xA0;
    if (b0 == 0xED) hi = 0x9F;
  } else if (b0 >= 0xF0 && b0 <= 0xF4) {
    len = 4;
    if (b0 == 0xF0) lo = 0x90;
    if (b0 == 0xF4) hi = 0x8F;
  } else {
    return 0;
  }
  if (i + len > text.size()) return 0;
  if (byte(i + 1) < lo || byte(i + 1) > hi) return 0;
  for (size_t k = 2; k < len; ++k)
    if (byte(i + k) < 0x80 || byte(i + k) > 0xBF) return 0;
  return len;
}

}  // namespace wd
