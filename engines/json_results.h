// Result addresses of an engine that answers in JSON, found by a path in the answer.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace wd {

struct JsonResults {
  std::vector<std::string> addresses;  // in the order of the answer
  bool readable = true;                // false: the answer is no JSON, or the path is unusable
  std::string error;                   // why not, for the status line
};

// path: names separated by ".", each name followed by "[]" for every array its value is, and a
// bare "[]" for an array without a name: "results[].url", "web.results[].url", "[].URL". Every
// text value the path reaches is an address; other values and missing names are passed over.
JsonResults json_result_addresses(std::string_view answer, std::string_view path);

}  // namespace wd
