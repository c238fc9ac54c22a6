// The texts of a list box's entries, in order, for the tests that compare a list by its texts;
// and the rows of a link table with where each was found and its reason in words.
#pragma once

#include <ostream>
#include <string>
#include <vector>

#include "core/list_box.h"
#include "core/session.h"

namespace wd::test {

inline std::vector<std::string> texts(const ListBox& box) {
  std::vector<std::string> out;
  for (const Entry& e : box.entries) out.push_back(e.text);
  return out;
}

struct FoundRow {
  std::string text;
  bool checked = false;
  std::string found_on;  // empty: not known
  std::string reason;    // reason_text: empty for none
  bool operator==(const FoundRow&) const = default;
  friend std::ostream& operator<<(std::ostream& os, const FoundRow& r) {
    return os << "{" << r.text << ", " << (r.checked ? "checked" : "clear") << ", found on '"
              << r.found_on << "', reason '" << r.reason << "'}";
  }
};

inline std::vector<FoundRow> found_rows(const Session& s, const ListBox& box) {
  std::vector<FoundRow> out;
  for (const Entry& e : box.entries)
    out.push_back({e.text, e.checked, found_on(s, e), reason_text(e)});
  return out;
}

}  // namespace wd::test
