// robots.txt: parse_robots and robots_allows against rules restated plainly. The matcher here
// tries every way a pattern can be laid over a path (a table of prefix against prefix, "*" any
// run, a final "$" the end), normalises both sides on its own (bytes of 0..32 and 127..255 as
// "%XX", the hex digits of every escape in capitals), and lets the longest pattern decide, Allow
// over Disallow at equal length, no match allowing, /robots.txt always allowed. A file made of
// known lines is also parsed by a plain reading of its groups (those naming the product token
// "Wendrel", else those naming "*"), and the rules and Crawl-delay must be the same.
//
// Input: a first byte (odd: a file of known lines, built from the choices that follow; even: the
// file's bytes as given, after the paths), then the paths to ask about.
#include "net/robots.h"

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "fuzz/fuzz_input.h"

namespace {

using wd::RobotsRule;
using wd::RobotsRules;
using wd::fuzz::expect;
using wd::fuzz::expect_equal;
using wd::fuzz::Input;

bool hex(char c) {
  return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

char upper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 32) : c; }

std::string plain_normalise(const std::string& text) {
  static const char digits[] = "0123456789ABCDEF";
  std::string encoded;
  for (char c : text) {
    const auto u = static_cast<unsigned char>(c);
    if (u <= 32 || u >= 127) {
      encoded += '%';
      encoded += digits[u / 16];
      encoded += digits[u % 16];
    } else {
      encoded += c;
    }
  }
  std::string out;
  for (size_t i = 0; i < encoded.size(); ++i) {
    if (encoded[i] == '%' && i + 2 < encoded.size() && hex(encoded[i + 1]) && hex(encoded[i + 2])) {
      out += '%';
      out += upper(encoded[i + 1]);
      out += upper(encoded[i + 2]);
      i += 2;
    } else {
      out += encoded[i];
    }
  }
  return out;
}

// Whether pattern covers the start of path: fits[i][j] says the first i bytes of the pattern
// can stand for the first j bytes of the path.
bool plain_match(std::string pattern, const std::string& path) {
  const bool anchored = !pattern.empty() && pattern.back() == '$';
  if (anchored) pattern.pop_back();
  const size_t p = pattern.size(), s = path.size();
  std::vector<std::vector<char>> fits(p + 1, std::vector<char>(s + 1, 0));
  fits[0][0] = 1;
  for (size_t i = 1; i <= p; ++i) {
    for (size_t j = 0; j <= s; ++j) {
      if (pattern[i - 1] == '*')
        fits[i][j] = fits[i - 1][j] || (j > 0 && fits[i][j - 1]);
      else
        fits[i][j] = j > 0 && fits[i - 1][j - 1] && pattern[i - 1] == path[j - 1];
    }
  }
  if (anchored) return fits[p][s];
  for (size_t j = 0; j <= s; ++j)
    if (fits[p][j]) return true;
  return false;
}

bool plain_allows(const RobotsRules& rules, const std::string& raw_path) {
  const std::string path = plain_normalise(raw_path.empty() ? "/" : raw_path);
  if (path == "/robots.txt") return true;
  const RobotsRule* best = nullptr;
  for (const RobotsRule& r : rules.rules) {
    if (!plain_match(r.pattern, path)) continue;
    if (!best || r.pattern.size() > best->pattern.size() ||
        (r.pattern.size() == best->pattern.size() && r.allow))
      best = &r;
  }
  return !best || best->allow;
}

// The bytes of patterns and paths: the ones the rules treat apart, and a few plain ones.
std::string piece(Input& in, size_t max) {
  static const char* bytes[] = {"/", "a", "b",  "*", "$", "%",    "2",    "f",   "F",   "c", "?",
                                "=", " ", "\t", "#", ":", "\xC3", "\xA9", "%2f", "%2F", "~", "."};
  std::string out;
  const size_t n = in.below(max + 1);
  for (size_t i = 0; i < n; ++i) out += in.pick(bytes);
  return out;
}

// A path laid over a pattern: each "*" something or nothing, the "$" dropped or kept, the
// escapes' letters lowered now and then, something after it or not.
std::string path_from(Input& in, const std::string& pattern) {
  std::string out;
  for (size_t i = 0; i < pattern.size(); ++i) {
    const char c = pattern[i];
    if (c == '*') {
      out += piece(in, 3);
    } else if (c == '$' && i + 1 == pattern.size() && in.flag()) {
      continue;
    } else {
      out += in.byte() % 8 == 0 && c >= 'A' && c <= 'F' ? static_cast<char>(c + 32) : c;
    }
  }
  if (in.flag()) out += piece(in, 3);
  return out;
}

// The known lines of a built file, and what the plain reading makes of them.
struct Agent {
  const char* value;
  bool mine, any;
};

const Agent kAgents[] = {
    {"Wendrel", true, false},     {"wendrel/2.1", true, false}, {"WENDREL", true, false},
    {"Wendrel (x)", true, false}, {"*", false, true},           {"  *  ", false, true},
    {"Wendrelbot", false, false}, {"Wendrel-x", false, false},  {"other", false, false},
    {"*bot", false, false},       {"", false, false},
};

const char* const kRuleKeys[] = {"Allow", "allow", "ALLOW ", "Disallow", "disallow", " DisAllow\t"};
const char* const kDelays[] = {"2", "0.5", "-1", "abc", "1e999", "nan", "3 ", "", "7x"};
const char* const kEnds[] = {"\n", "\r\n", "\r", "\n\n"};

std::string trimmed(const std::string& t) {
  const size_t b = t.find_first_not_of(" \t");
  if (b == std::string::npos) return "";
  return t.substr(b, t.find_last_not_of(" \t") - b + 1);
}

struct Built {
  std::string text;
  RobotsRules expected;
};

Built build_file(Input& in) {
  Built b;
  RobotsRules mine, any;
  bool mine_found = false, in_agents = false, group_mine = false, group_any = false;
  const size_t lines = in.below(24);
  for (size_t n = 0; n < lines; ++n) {
    const size_t kind = in.below(6);
    std::string line;
    if (kind == 0 || kind == 1) {
      const Agent& a = in.pick(kAgents);
      line = (in.flag() ? "User-agent:" : "user-AGENT : ") + std::string(a.value);
      if (!in_agents) group_mine = group_any = false;
      in_agents = true;
      group_mine = group_mine || a.mine;
      group_any = group_any || a.any;
      mine_found = mine_found || a.mine;
    } else if (kind == 2 || kind == 3 || kind == 4) {
      const std::string key = in.pick(kRuleKeys);
      const std::string value = piece(in, 12);
      line = key + ":" + value;
      in_agents = false;
      const std::string written = trimmed(value.substr(0, value.find('#')));
      if ((group_mine || group_any) && !written.empty()) {
        (group_mine ? mine : any)
            .rules.push_back({trimmed(key).size() == 5, plain_normalise(written)});
      }
    } else if (in.flag()) {
      const std::string delay = in.pick(kDelays);
      line = "Crawl-delay: " + delay;
      in_agents = false;
      char* end = nullptr;
      const std::string v = trimmed(delay);
      const double d = std::strtod(v.c_str(), &end);
      if ((group_mine || group_any) && end != v.c_str() && *end == '\0' && d >= 0)
        (group_mine ? mine : any).crawl_delay_s = d;
    } else {
      const bool map = in.flag();
      line = map ? "Sitemap: https://a.test/map.xml" : "# a comment: here";
      if (map) b.expected.sitemaps = {"https://a.test/map.xml"};
    }
    b.text += line + in.pick(kEnds);
  }
  const std::vector<std::string> sitemaps = std::move(b.expected.sitemaps);
  b.expected = mine_found ? mine : any;
  b.expected.sitemaps = sitemaps;
  return b;
}

void check_rules(const RobotsRules& got, const RobotsRules& expected) {
  expect(got.rules.size() == expected.rules.size(), "the rules of the chosen groups, in order");
  for (size_t i = 0; i < got.rules.size(); ++i) {
    expect_equal("a rule's pattern", expected.rules[i].pattern, got.rules[i].pattern);
    expect(got.rules[i].allow == expected.rules[i].allow, "a rule's Allow or Disallow");
  }
  expect(got.sitemaps == expected.sitemaps, "the file's Sitemap lines, each once");
  expect(got.crawl_delay_s.has_value() == expected.crawl_delay_s.has_value(),
         "a Crawl-delay of the chosen groups");
  if (got.crawl_delay_s)
    expect(*got.crawl_delay_s == *expected.crawl_delay_s ||
               (std::isinf(*got.crawl_delay_s) && std::isinf(*expected.crawl_delay_s)),
           "the last Crawl-delay of the chosen groups");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  Input in(data, size);
  const bool built = in.flag();
  RobotsRules rules;
  std::vector<std::string> paths;
  if (built) {
    const Built b = build_file(in);
    rules = wd::parse_robots(b.text);
    check_rules(rules, b.expected);
  } else {
    const size_t count = in.below(6);
    for (size_t i = 0; i < count; ++i) paths.push_back(in.text(40));
    rules = wd::parse_robots(in.rest());
  }
  // Whatever the file, a rule names a path: never empty, written as the normalised form, with
  // no comment and no line break left in it.
  for (const RobotsRule& r : rules.rules) {
    expect(!r.pattern.empty(), "a rule with an empty pattern");
    expect_equal("a pattern in its normalised form", plain_normalise(r.pattern), r.pattern);
    expect(r.pattern.find_first_of("#\r\n") == std::string::npos, "a comment or line break kept");
  }
  // Paths laid over the patterns, so that they match, and a few of the input's own.
  for (const RobotsRule& r : rules.rules) {
    if (in.empty() || paths.size() >= 24) break;
    if (in.flag()) paths.push_back(path_from(in, r.pattern));
  }
  while (!in.empty() && paths.size() < 32) paths.push_back(piece(in, 10));
  paths.push_back("/robots.txt");
  paths.push_back("");
  for (const std::string& path : paths) {
    const bool got = wd::robots_allows(rules, path);
    if (got != plain_allows(rules, path))
      wd::fuzz::fail("the longest matching rule decides",
                     plain_allows(rules, path) ? "allowed" : "refused",
                     got ? "allowed" : "refused");
  }
  expect(wd::robots_allows(rules, "") == wd::robots_allows(rules, "/"), "an empty path is \"/\"");
  return 0;
}
