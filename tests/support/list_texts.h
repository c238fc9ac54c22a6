// The texts of a list box's entries, in order, for the tests that compare a list by its texts.
#pragma once

#include <string>
#include <vector>

#include "core/list_box.h"

namespace wd::test {

inline std::vector<std::string> texts(const ListBox& box) {
  std::vector<std::string> out;
  for (const Entry& e : box.entries) out.push_back(e.text);
  return out;
}

}  // namespace wd::test
