#include "net/robots.h"

#include <algorithm>
#include <cstdlib>

#include "core/text.h"
#include "net/web_url.h"

namespace wd {

namespace {

bool is_space(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\f' || c == '\v'; }

std::string_view trim(std::string_view t) {
  while (!t.empty() && is_space(t.front())) t.remove_prefix(1);
  while (!t.empty() && is_space(t.back())) t.remove_suffix(1);
  return t;
}

bool is_hex(char c) { return hex_digit(c) >= 0; }

char upper_hex(char c) { return (c >= 'a' && c <= 'f') ? static_cast<char>(c - 32) : c; }

// Bytes outside printable US-ASCII percent-encoded, the hex digits of every escape in capitals,
// so that a rule and a path that write the same byte differently still match.
std::string normalise(std::string_view t) {
  std::string out = percent_encode(t);
  for (size_t i = 0; i + 2 < out.size(); ++i) {
    if (out[i] == '%' && is_hex(out[i + 1]) && is_hex(out[i + 2])) {
      out[i + 1] = upper_hex(out[i + 1]);
      out[i + 2] = upper_hex(out[i + 2]);
      i += 2;
    }
  }
  return out;
}

// The product token a user-agent line names: its leading letters, "_" and "-".
std::string_view token_of(std::string_view value) {
  size_t n = 0;
  while (n < value.size()) {
    const char c = value[n];
    const bool word = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_' || c == '-';
    if (!word) break;
    ++n;
  }
  return value.substr(0, n);
}

// Whether pattern matches the start of path ("*" any run, a final "$" the end of the path).
bool pattern_matches(std::string_view pattern, std::string_view path) {
  bool anchored = false;
  if (!pattern.empty() && pattern.back() == '$') {
    anchored = true;
    pattern.remove_suffix(1);
  }
  // The pieces between the stars, each found as early as it can be: the first at the start,
  // the last at the end when anchored.
  size_t at = 0;
  size_t piece_start = 0;
  bool first = true;
  for (;;) {
    const size_t star = pattern.find('*', piece_start);
    const std::string_view piece = pattern.substr(
        piece_start, star == std::string_view::npos ? std::string_view::npos : star - piece_start);
    const bool last = star == std::string_view::npos;
    if (first) {
      if (path.substr(0, piece.size()) != piece) return false;
      at = piece.size();
      first = false;
      if (last) return !anchored || at == path.size();
    } else if (last && anchored) {
      if (path.size() < at + piece.size()) return false;
      return path.substr(path.size() - piece.size()) == piece;
    } else {
      const size_t found = path.find(piece, at);
      if (found == std::string_view::npos) return false;
      at = found + piece.size();
      if (last) return true;
    }
    piece_start = star + 1;
  }
}

}  // namespace

RobotsRules parse_robots(std::string_view text, std::string_view product) {
  if (text.size() > kRobotsParsedBytes) {
    // A line cut at the limit is not read.
    text = text.substr(0, kRobotsParsedBytes);
    const size_t nl = text.find_last_of("\r\n");
    text = text.substr(0, nl == std::string_view::npos ? 0 : nl);
  }
  if (text.substr(0, 3) == "\xEF\xBB\xBF") text.remove_prefix(3);
  const std::string want = lcase(std::string(product));

  RobotsRules mine, any;
  std::vector<std::string> sitemaps;
  bool mine_found = false;
  // The group being read: which agents its user-agent lines named.
  bool in_agents = false;  // the last line read was a user-agent line
  bool group_mine = false, group_any = false;
  while (!text.empty()) {
    const size_t nl = text.find_first_of("\r\n");
    std::string_view line = text.substr(0, nl);
    text.remove_prefix(nl == std::string_view::npos ? text.size() : nl + 1);
    line = line.substr(0, line.find('#'));
    const size_t colon = line.find(':');
    if (colon == std::string_view::npos) continue;
    const std::string key = lcase(std::string(trim(line.substr(0, colon))));
    const std::string_view value = trim(line.substr(colon + 1));
    if (key == "user-agent") {
      if (!in_agents) group_mine = group_any = false;  // a new group begins
      in_agents = true;
      const std::string token = lcase(std::string(token_of(value)));
      if (!token.empty() && token == want) {
        group_mine = true;
        mine_found = true;
      } else if (value == "*") {
        group_any = true;
      }
      continue;
    }
    if (key == "sitemap") {
      // Of the whole file, whatever group it stands in; it neither ends nor begins one.
      if (!value.empty() && sitemaps.size() < kRobotsMostSitemaps &&
          std::find(sitemaps.begin(), sitemaps.end(), value) == sitemaps.end())
        sitemaps.emplace_back(value);
      continue;
    }
    if (key != "allow" && key != "disallow" && key != "crawl-delay") continue;  // host, ...
    in_agents = false;
    if (!group_mine && !group_any) continue;
    RobotsRules& into = group_mine ? mine : any;
    if (key == "crawl-delay") {
      char* end = nullptr;
      const std::string v(value);
      const double d = std::strtod(v.c_str(), &end);
      if (end != v.c_str() && *end == '\0' && d >= 0) into.crawl_delay_s = d;
      continue;
    }
    if (value.empty()) continue;  // "Disallow:" with nothing names no path
    into.rules.push_back({key == "allow", normalise(value)});
  }
  RobotsRules& chosen = mine_found ? mine : any;
  chosen.sitemaps = std::move(sitemaps);
  return chosen;
}

bool robots_allows(const RobotsRules& rules, std::string_view path_text) {
  const std::string path = normalise(path_text.empty() ? std::string_view("/") : path_text);
  if (path == "/robots.txt") return true;
  size_t best = 0;
  bool matched = false, allow = true;
  for (const RobotsRule& r : rules.rules) {
    if (!pattern_matches(r.pattern, path)) continue;
    const size_t len = r.pattern.size();
    if (!matched || len > best || (len == best && r.allow && !allow)) {
      matched = true;
      best = len;
      allow = r.allow;
    }
  }
  return allow;
}

std::string robots_path(const std::string& url) {
  const auto parsed = WebUrl::parse(url);
  return parsed ? parsed->path_query() : "/";
}

std::string robots_url(const std::string& url) {
  const auto parsed = WebUrl::parse(url);
  return parsed ? parsed->robots_url() : std::string();
}

}  // namespace wd
