// A list box as the rules see it: an ordered list of texts, each with a check, and a current row.
#pragma once

#include <string>
#include <vector>

namespace wd {

struct Entry {
  std::string text;
  bool checked = false;
  bool operator==(const Entry&) const = default;
};

struct ListBox {
  std::vector<Entry> entries;
  int current = -1;  // the current row, -1 for none

  int count() const { return static_cast<int>(entries.size()); }
  bool empty() const { return entries.empty(); }
  const std::string& text(int row) const { return entries.at(static_cast<size_t>(row)).text; }
  bool checked(int row) const { return entries.at(static_cast<size_t>(row)).checked; }
  bool has_current() const { return current >= 0 && current < count(); }
};

// The scanned mark: a first character with a code of 97 or more means unscanned ("~" included);
// 96 or less (a capital, a digit) means scanned. The empty text counts as scanned: it has no
// first character that could still be lowered.
inline bool is_unscanned(const std::string& text) {
  return !text.empty() && static_cast<unsigned char>(text[0]) >= 97;
}

// Lowers the code of the first character by 32 ("h" becomes "H"). A first character below code
// 32 has no such neighbour and is left as it is.
inline std::string marked(std::string text) {
  if (!text.empty() && static_cast<unsigned char>(text[0]) >= 32)
    text[0] = static_cast<char>(static_cast<unsigned char>(text[0]) - 32);
  return text;
}

}  // namespace wd
