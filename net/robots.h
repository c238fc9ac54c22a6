// robots.txt as RFC 9309 reads it: the groups of the product token "Wendrel" (else those of
// "*"), their Allow and Disallow rules with "*" and "$", the longest match deciding, and the
// Crawl-delay of the chosen groups; and the file's Sitemap lines, which belong to no group.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace wd {

// The product token the groups are matched on (in any letter case).
inline constexpr const char* kRobotsProduct = "Wendrel";
// The most of a robots.txt that is parsed; the rest is ignored.
inline constexpr size_t kRobotsParsedBytes = 500 * 1024;
// The most Sitemap lines kept (the first ones, each address once).
inline constexpr size_t kRobotsMostSitemaps = 1000;

struct RobotsRule {
  bool allow = false;
  std::string pattern;  // percent-encoding normalised; "*" any run of bytes, a final "$" the end
};

struct RobotsRules {
  std::vector<RobotsRule> rules;  // of the groups that apply to the product token
  std::optional<double> crawl_delay_s;
  // The addresses of the Sitemap lines, anywhere in the file, in file order, each once.
  std::vector<std::string> sitemaps;
};

// The rules of a robots.txt for product (the first kRobotsParsedBytes of text).
RobotsRules parse_robots(std::string_view text, std::string_view product = kRobotsProduct);

// Whether the rules let the path (with its query, "/" when empty) be requested: the longest
// matching pattern decides, Allow over Disallow at equal length; no match allows. /robots.txt
// itself is always allowed.
bool robots_allows(const RobotsRules& rules, std::string_view path);

// The path and query of an address as robots.txt rules read it ("/" when it has none); the
// fragment dropped.
std::string robots_path(const std::string& url);

// "scheme://host[:port]/robots.txt" of an http or https address (the port written only when it
// is not the scheme's own); empty for any other address.
std::string robots_url(const std::string& url);

}  // namespace wd
