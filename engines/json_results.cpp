#include "engines/json_results.h"

#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

namespace wd {

namespace {

using Json = nlohmann::json;

struct Step {
  std::string name;  // empty: the value itself
  int arrays = 0;    // how many "[]" follow the name
};

std::optional<std::vector<Step>> read_path(std::string_view path) {
  std::vector<Step> steps;
  if (path.empty()) return std::nullopt;
  size_t at = 0;
  for (;;) {
    const size_t dot = path.find('.', at);
    std::string_view part = path.substr(at, dot == std::string_view::npos ? dot : dot - at);
    Step step;
    while (part.size() >= 2 && part.substr(part.size() - 2) == "[]") {
      ++step.arrays;
      part.remove_suffix(2);
    }
    step.name = std::string(part);
    // A part with no name and no "[]", or with a bracket left in its name, is no step.
    if ((step.name.empty() && step.arrays == 0) ||
        step.name.find_first_of("[]") != std::string::npos)
      return std::nullopt;
    steps.push_back(std::move(step));
    if (dot == std::string_view::npos) break;
    at = dot + 1;
  }
  return steps;
}

}  // namespace

JsonResults json_result_addresses(std::string_view answer, std::string_view path) {
  JsonResults r;
  const auto steps = read_path(path);
  if (!steps) {
    r.readable = false;
    r.error = "unusable JSON path \"" + std::string(path) + "\"";
    return r;
  }
  // The parser keeps its own stack and frees nested values without recursion, so a deep or
  // broken answer costs memory in proportion to its size (bounded by the page buffer), never the
  // call stack.
  Json doc;
  try {
    doc = Json::parse(answer.begin(), answer.end());
  } catch (const Json::parse_error& e) {
    r.readable = false;
    r.error = "malformed JSON at byte " + std::to_string(e.byte);
    return r;
  }

  std::vector<const Json*> level{&doc};
  for (const Step& step : *steps) {
    std::vector<const Json*> next;
    for (const Json* v : level) {
      if (step.name.empty()) {
        next.push_back(v);
      } else if (v->is_object()) {
        auto it = v->find(step.name);
        if (it != v->end()) next.push_back(&*it);
      }
    }
    for (int a = 0; a < step.arrays; ++a) {
      std::vector<const Json*> elements;
      for (const Json* v : next)
        if (v->is_array())
          for (const Json& e : *v) elements.push_back(&e);
      next = std::move(elements);
    }
    level = std::move(next);
  }
  for (const Json* v : level)
    if (v->is_string()) r.addresses.push_back(v->get<std::string>());
  return r;
}

}  // namespace wd
