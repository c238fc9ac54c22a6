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

}  // namespace wd
