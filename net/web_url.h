// The address of today's web: an http or https address as libcurl's URL parser reads it, with
// the parts the rules ask for (the site, the path and query a request sends, robots.txt).
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace wd {

// Bytes that are blanks, controls or above 127 percent-encoded ("%20", "%C3%A9", capitals);
// every other byte kept, "%" too, so that an escape already written stays as it is.
std::string percent_encode(std::string_view text);

// The escapes of text decoded; a "%" not followed by two hex digits stays.
std::string percent_decode(std::string_view text);

class WebUrl {
 public:
  // An absolute http or https address ("scheme://" and an authority, in any letter case); the
  // bytes percent_encode encodes are encoded first, the dot segments removed, the fragment
  // dropped. Nothing for any other scheme or for an address libcurl does not take.
  static std::optional<WebUrl> parse(std::string_view absolute);

  // reference resolved against this address: a full address, "//host...", "/path", a relative
  // path, "?query" or nothing at all (this address). Nothing when the result is no http or
  // https address.
  std::optional<WebUrl> resolve(std::string_view reference) const;

  // "http" or "https".
  const std::string& scheme() const { return scheme_; }
  // In small letters; an IPv6 address in brackets.
  const std::string& host() const { return host_; }
  // The written port, else the scheme's (80, 443).
  int port() const { return port_; }
  bool default_port() const { return port_ == (scheme_ == "https" ? 443 : 80); }
  // What a request asks for: the path ("/" when empty) and "?query" when there is one.
  const std::string& path_query() const { return path_query_; }
  // "scheme://host" and ":port" unless the port is the scheme's: one key for every way of
  // writing one site ("HTTP://Site.test:80/a" and "http://site.test" share "http://site.test").
  std::string site_key() const;
  // site_key() and "/robots.txt".
  std::string robots_url() const;
  // The whole address as libcurl writes it: the scheme in small letters, a user part and the
  // host as written, the port when one is written, path and query; no fragment.
  const std::string& text() const { return text_; }

 private:
  static std::optional<WebUrl> parse_once(std::string_view absolute);
  WebUrl() = default;
  friend struct WebUrlAccess;

  std::string scheme_;
  std::string host_;
  int port_ = 0;
  std::string path_query_;
  std::string text_;
};

// The site key of an http or https address (WebUrl::site_key); empty for any other address.
std::string web_site_key(const std::string& url);

}  // namespace wd
