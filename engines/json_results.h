// Result addresses of an engine that answers in JSON, found by a path in the answer.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace wd {

// A path of more levels (names and "[]" together) than this is unusable. The reader keeps one
// record per level of the path it stands in, and none for the levels of the answer the path does
// not lead into, so that no answer, however deep, costs more than this many records (and never
// the call stack).
inline constexpr size_t kDeepestJsonPath = 256;

struct JsonResults {
  std::vector<std::string> addresses;  // in the order of the answer
  bool readable = true;                // false: the answer is no JSON, or the path is unusable
  bool path_unusable = false;          // false with !readable: the answer is at fault
  std::string error;                   // why not, for the status line
};

// path: names separated by ".", each name followed by "[]" for every array its value is, and a
// bare "[]" for an array without a name: "results[].url", "web.results[].url", "[].URL". Every
// text value the path reaches is an address; other values and missing names are passed over. A
// name an object holds more than once counts as its last value. Numbers are never read for their
// value: one too large for a double ("1e999") is a number like any other.
JsonResults json_result_addresses(std::string_view answer, std::string_view path);

}  // namespace wd
