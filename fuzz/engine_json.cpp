// The engines' JSON reader: json_result_addresses against a plain restatement, the answer parsed
// whole into nlohmann's tree and the path walked by hand level by level. A number too large for a
// double, which the tree cannot hold, is written as a "null" at the end of its own room and
// the answer parsed again, one such number after the other. Whatever the answer, the reader throws
// nothing.
//
// Input: a byte that picks the path (below 200: one of the table below; below 250: the fuzzer's
// own, length first; else one about as deep as the reader's bound), then the answer.
#include <cstdint>
#include <iterator>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engines/json_results.h"
#include "fuzz/fuzz_input.h"

namespace {

using Json = nlohmann::json;
using wd::fuzz::expect;
using wd::fuzz::expect_equal;

const char* const kPaths[] = {
    "[].URL", "results[].url", "web.results[].url", "[]", "[][]", "urls[]", "a",   "a.b", "a[].b[]",
    "a.[].b", "[].a.b",        "pages[][].u",       "",   ".",    "a..b",   "[x]", "a]",  "a.",
};

struct Step {
  std::string name;  // empty: the value itself
  int arrays = 0;
};

// The path's rules restated: parts between dots, each a name and its "[]"s, no part empty, no
// bracket left in a name, at most kDeepestJsonPath levels (a name and each "[]" one each).
std::optional<std::vector<Step>> plain_path(const std::string& path) {
  std::vector<Step> steps;
  if (path.empty()) return std::nullopt;
  size_t levels = 0;
  std::string part;
  auto finish = [&]() -> bool {
    Step step;
    while (part.size() >= 2 && part.compare(part.size() - 2, 2, "[]") == 0) {
      ++step.arrays;
      part.resize(part.size() - 2);
    }
    step.name = part;
    if (step.name.empty() && step.arrays == 0) return false;
    if (step.name.find('[') != std::string::npos || step.name.find(']') != std::string::npos)
      return false;
    levels += (step.name.empty() ? 0 : 1) + static_cast<size_t>(step.arrays);
    steps.push_back(step);
    part.clear();
    return true;
  };
  for (char c : path) {
    if (c == '.') {
      if (!finish()) return std::nullopt;
    } else {
      part += c;
    }
  }
  if (!finish() || levels > wd::kDeepestJsonPath) return std::nullopt;
  return steps;
}

// nlohmann's own tree builder, which also tells where it stopped.
struct TreeReader {
  explicit TreeReader(Json& tree) : inner(tree, false) {}
  nlohmann::detail::json_sax_dom_parser<Json> inner;
  bool failed = false;
  size_t error_at = 0;
  int error_id = 0;
  std::string token;

  bool null() { return inner.null(); }
  bool boolean(bool v) { return inner.boolean(v); }
  bool number_integer(Json::number_integer_t v) { return inner.number_integer(v); }
  bool number_unsigned(Json::number_unsigned_t v) { return inner.number_unsigned(v); }
  bool number_float(Json::number_float_t v, const std::string& s) {
    return inner.number_float(v, s);
  }
  bool string(std::string& v) { return inner.string(v); }
  bool binary(Json::binary_t& v) { return inner.binary(v); }
  bool start_object(size_t n) { return inner.start_object(n); }
  bool key(std::string& v) { return inner.key(v); }
  bool end_object() { return inner.end_object(); }
  bool start_array(size_t n) { return inner.start_array(n); }
  bool end_array() { return inner.end_array(); }
  bool parse_error(size_t at, const std::string& last, const nlohmann::detail::exception& e) {
    failed = true;
    error_at = at;
    error_id = e.id;
    token = last;
    return false;
  }
};

struct Plain {
  bool readable = true;
  std::vector<std::string> addresses;
  std::string error;
};

Plain plain_read(std::string answer, const std::string& path) {
  Plain p;
  const auto steps = plain_path(path);
  if (!steps) {
    p.readable = false;
    p.error = "unusable JSON path \"" + path + "\"";
    return p;
  }
  Json tree;
  for (;;) {
    tree = Json();
    TreeReader reader(tree);
    Json::sax_parse(answer, &reader);
    if (!reader.failed) break;
    if (reader.error_id != 406) {
      p.readable = false;
      p.error = "malformed JSON at byte " + std::to_string(reader.error_at);
      return p;
    }
    // The number that overflowed ends at the byte the parser stopped at.
    const size_t n = reader.token.size();
    expect(n >= 4 && n <= reader.error_at, "an overflowing number is where it was told");
    const size_t from = reader.error_at - n;
    expect_equal("the overflowing number", reader.token, answer.substr(from, n));
    answer.replace(from, n, std::string(n - 4, ' ') + "null");
  }
  std::vector<const Json*> level{&tree};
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
    if (v->is_string()) p.addresses.push_back(v->get<std::string>());
  return p;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  wd::fuzz::Input in(data, size);
  const uint8_t choice = in.byte();
  std::string path;
  if (choice < 200) {
    path = kPaths[choice % std::size(kPaths)];
  } else if (choice < 250) {
    path = in.text(40);
  } else {
    // Around the bound: 253 .. 258 levels.
    for (int i = 0; i < choice - 250 + 253; ++i) path += "[]";
  }
  const std::string answer = in.rest();

  const wd::JsonResults r = wd::json_result_addresses(answer, path);
  const Plain p = plain_read(answer, path);
  expect(r.readable == p.readable, "readable");
  expect_equal("error", p.error, r.error);
  expect(r.readable || r.addresses.empty(), "no address from an answer that was not read");
  expect(r.addresses.size() == p.addresses.size(), "as many addresses");
  for (size_t i = 0; i < p.addresses.size(); ++i)
    expect_equal("address", p.addresses[i], r.addresses[i]);
  return 0;
}
