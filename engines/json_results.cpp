#include "engines/json_results.h"

#include <algorithm>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

namespace wd {

namespace {

using Json = nlohmann::json;

// One level of a path: a name the object there must hold, or every element of an array.
struct Level {
  bool each = false;  // "[]"
  std::string name;   // when not each
};

std::optional<std::vector<Level>> read_path(std::string_view path) {
  std::vector<Level> levels;
  if (path.empty()) return std::nullopt;
  size_t at = 0;
  for (;;) {
    const size_t dot = path.find('.', at);
    std::string_view part = path.substr(at, dot == std::string_view::npos ? dot : dot - at);
    int arrays = 0;
    while (part.size() >= 2 && part.substr(part.size() - 2) == "[]") {
      ++arrays;
      part.remove_suffix(2);
    }
    // A part with no name and no "[]", or with a bracket left in its name, is no step.
    if ((part.empty() && arrays == 0) || part.find_first_of("[]") != std::string_view::npos)
      return std::nullopt;
    if (!part.empty()) levels.push_back({false, std::string(part)});
    for (int a = 0; a < arrays; ++a) levels.push_back({true, {}});
    if (levels.size() > kDeepestJsonPath) return std::nullopt;
    if (dot == std::string_view::npos) break;
    at = dot + 1;
  }
  return levels;
}

// The library's own number of the error "number overflow" (a number no double holds).
constexpr int kNumberOverflow = 406;

// Reads the answer as the parser walks it (nlohmann's SAX interface), and keeps the texts that
// stand where the path leads. It holds one record for each container of the answer the path
// leads into, at most one per level of the path, and only a count of the containers it does not
// lead into: no tree of the answer is built, and a deep answer costs no more than a flat one.
class PathReader {
 public:
  explicit PathReader(const std::vector<Level>& levels) : levels_(levels) {}

  std::vector<std::string> addresses;
  bool failed = false;
  size_t error_at = 0;  // the byte the parser stopped at
  int error_id = 0;     // the library's number of the error

  bool null() { return true; }
  bool boolean(bool) { return true; }
  bool number_integer(Json::number_integer_t) { return true; }
  bool number_unsigned(Json::number_unsigned_t) { return true; }
  bool number_float(Json::number_float_t, const std::string&) { return true; }
  bool binary(Json::binary_t&) { return true; }
  bool string(std::string& text) {
    if (next_level() == levels_.size()) addresses.push_back(std::move(text));
    return true;
  }
  bool start_object(size_t) { return open(false); }
  bool start_array(size_t) { return open(true); }
  bool key(std::string& name) {
    if (skipped_ > 0) return true;
    Container& c = open_.back();
    c.name_matches = name == levels_[c.level].name;
    if (c.name_matches) {
      // The name once more in the same object: its last value stands, as in a parsed tree.
      // What the earlier one gave came after the mark, as no other name of this object leads
      // anywhere.
      if (c.mark != kNone) addresses.resize(c.mark);
      c.mark = addresses.size();
    }
    return true;
  }
  bool end_object() { return close(); }
  bool end_array() { return close(); }
  bool parse_error(size_t position, const std::string&, const nlohmann::detail::exception& e) {
    failed = true;
    error_at = position;
    error_id = e.id;
    return false;
  }

 private:
  static constexpr size_t kNone = static_cast<size_t>(-1);

  // A container of the answer that the path leads into.
  struct Container {
    size_t level = 0;           // the level of the path it answers
    bool name_matches = false;  // (an object) the value that follows is the one named
    size_t mark = kNone;        // (an object) the addresses before the named value began
  };

  // The level of the path the next value stands at; kNone when the path does not lead there.
  // levels_.size(): the end of the path, where a text is an address.
  size_t next_level() const {
    if (skipped_ > 0) return kNone;
    if (open_.empty()) return 0;
    const Container& c = open_.back();
    if (levels_[c.level].each) return c.level + 1;
    return c.name_matches ? c.level + 1 : kNone;
  }

  bool open(bool array) {
    const size_t level = next_level();
    if (level < levels_.size() && levels_[level].each == array)
      open_.push_back({level});
    else
      ++skipped_;
    return true;
  }

  bool close() {
    if (skipped_ > 0)
      --skipped_;
    else
      open_.pop_back();
    return true;
  }

  const std::vector<Level>& levels_;
  std::vector<Container> open_;
  size_t skipped_ = 0;  // containers open inside the last one the path leads into
};

bool is_digit(char c) { return c >= '0' && c <= '9'; }

constexpr std::string_view kNull = "null";

// Where the number that begins at `at` ends, read as the parser reads one; npos when the text
// there is no number (the parser stops there).
size_t number_end(const std::string& text, size_t at) {
  const size_t n = text.size();
  size_t i = at;
  auto digits = [&] {
    if (i >= n || !is_digit(text[i])) return false;
    while (i < n && is_digit(text[i])) ++i;
    return true;
  };
  if (text[i] == '-') ++i;
  if (i < n && text[i] == '0')
    ++i;
  else if (!digits())
    return std::string::npos;
  if (i < n && text[i] == '.') {
    ++i;
    if (!digits()) return std::string::npos;
  }
  if (i < n && (text[i] == 'e' || text[i] == 'E')) {
    ++i;
    if (i < n && (text[i] == '+' || text[i] == '-')) ++i;
    if (!digits()) return std::string::npos;
  }
  return i;
}

// The answer with every number outside the texts that could be too large for a double (one of
// four characters or more) written as a "null" at the end of its own room, spaces before it. A
// value stands where a value stood, ending at the byte it ended at, and like the number nothing
// that follows continues it (a "0" would take a following "e" or "." into itself): the parser
// meets the same values and stops, if at all, at the same byte.
std::string with_small_numbers(std::string_view answer) {
  std::string out(answer);
  bool in_text = false;
  for (size_t i = 0; i < out.size(); ++i) {
    const char c = out[i];
    if (in_text) {
      if (c == '\\')
        ++i;  // the escaped character belongs to the text
      else if (c == '"')
        in_text = false;
      continue;
    }
    if (c == '"') {
      in_text = true;
      continue;
    }
    if (c != '-' && !is_digit(c)) continue;
    const size_t end = number_end(out, i);
    if (end == std::string::npos) continue;
    if (end - i >= kNull.size()) {
      std::fill(out.begin() + static_cast<long>(i), out.begin() + static_cast<long>(end), ' ');
      out.replace(end - kNull.size(), kNull.size(), kNull);
    }
    i = end - 1;
  }
  return out;
}

void read_answer(std::string_view answer, PathReader& reader) {
  Json::sax_parse(answer.begin(), answer.end(), &reader, Json::input_format_t::json,
                  /*strict=*/true, /*ignore_comments=*/false);
}

}  // namespace

JsonResults json_result_addresses(std::string_view answer, std::string_view path) {
  JsonResults r;
  const auto levels = read_path(path);
  if (!levels) {
    r.readable = false;
    r.path_unusable = true;
    r.error = "unusable JSON path \"" + std::string(path) + "\"";
    return r;
  }
  // The parser reports through the reader and throws nothing itself; whatever the library might
  // throw still ends here, as an answer that could not be read.
  try {
    PathReader reader(*levels);
    read_answer(answer, reader);
    if (reader.failed && reader.error_id == kNumberOverflow) {
      // A number too large for a double is still a number, and no address is one.
      PathReader again(*levels);
      read_answer(with_small_numbers(answer), again);
      reader.addresses = std::move(again.addresses);
      reader.failed = again.failed;
      reader.error_at = again.error_at;
    }
    if (reader.failed) {
      r.readable = false;
      r.error = "malformed JSON at byte " + std::to_string(reader.error_at);
      return r;
    }
    r.addresses = std::move(reader.addresses);
  } catch (const Json::exception& e) {
    r = JsonResults{};
    r.readable = false;
    r.error = "unreadable JSON (library error " + std::to_string(e.id) + ")";
  }
  return r;
}

}  // namespace wd
