#include "net/web_url.h"

#include <curl/curl.h>

#include <cstdlib>
#include <memory>

#include "core/text.h"

namespace wd {

namespace {

struct FreeUrl {
  void operator()(CURLU* u) const { curl_url_cleanup(u); }
};
using UrlHandle = std::unique_ptr<CURLU, FreeUrl>;

int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// One part of u; nothing when u has none.
std::optional<std::string> part(CURLU* u, CURLUPart which, unsigned flags = 0) {
  char* value = nullptr;
  if (curl_url_get(u, which, &value, flags) != CURLUE_OK || !value) return std::nullopt;
  std::string out = value;
  curl_free(value);
  return out;
}

bool is_web_scheme(std::string_view scheme) { return scheme == "http" || scheme == "https"; }

// The text up to its first "#".
std::string_view without_fragment(std::string_view text) { return text.substr(0, text.find('#')); }

}  // namespace

// Reads the parts of a handle libcurl has taken an address into.
struct WebUrlAccess {
  static std::optional<WebUrl> read(CURLU* u) {
    WebUrl url;
    auto scheme = part(u, CURLUPART_SCHEME);
    if (!scheme) return std::nullopt;
    url.scheme_ = lcase(*scheme);
    if (!is_web_scheme(url.scheme_)) return std::nullopt;
    auto host = part(u, CURLUPART_HOST);
    if (!host || host->empty()) return std::nullopt;
    url.host_ = lcase(*host);
    auto port = part(u, CURLUPART_PORT, CURLU_DEFAULT_PORT);
    if (!port) return std::nullopt;
    url.port_ = std::atoi(port->c_str());
    auto path = part(u, CURLUPART_PATH);
    url.path_query_ = path && !path->empty() ? *path : "/";
    if (auto query = part(u, CURLUPART_QUERY); query && !query->empty())
      url.path_query_ += "?" + *query;
    auto text = part(u, CURLUPART_URL);
    if (!text) return std::nullopt;
    url.text_ = *text;
    return url;
  }
};

std::string percent_encode(std::string_view text) {
  static const char hex[] = "0123456789ABCDEF";
  std::string out;
  out.reserve(text.size());
  for (char c : text) {
    const auto u = static_cast<unsigned char>(c);
    if (u <= 32 || u >= 127) {
      out += '%';
      out += hex[u >> 4];
      out += hex[u & 15];
    } else {
      out += c;
    }
  }
  return out;
}

std::string percent_decode(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    int hi = -1, lo = -1;
    if (text[i] == '%' && i + 2 < text.size()) {
      hi = hex_value(text[i + 1]);
      lo = hex_value(text[i + 2]);
    }
    if (hi >= 0 && lo >= 0) {
      out += static_cast<char>(hi * 16 + lo);
      i += 2;
    } else {
      out += text[i];
    }
  }
  return out;
}

std::optional<WebUrl> WebUrl::parse(std::string_view absolute) {
  std::optional<WebUrl> url = parse_once(absolute);
  if (!url) return url;
  // A host written with escapes is read as its bytes, which libcurl then no longer reads as a
  // number ("%33%33" is host "33", where "33" is 0.0.0.33): the address written out and read
  // again is the form every later reading gives, so that one address has one site key.
  std::optional<WebUrl> again = parse_once(url->text());
  return again ? again : url;
}

std::optional<WebUrl> WebUrl::parse_once(std::string_view absolute) {
  absolute = without_fragment(absolute);
  // The scheme is read here, not guessed by libcurl: "http:x" and "http:/x" are no addresses.
  const size_t sep = absolute.find("://");
  if (sep == std::string_view::npos || !is_web_scheme(lcase(absolute.substr(0, sep))))
    return std::nullopt;
  UrlHandle u(curl_url());
  if (!u) return std::nullopt;
  if (curl_url_set(u.get(), CURLUPART_URL, percent_encode(absolute).c_str(), 0) != CURLUE_OK)
    return std::nullopt;
  return WebUrlAccess::read(u.get());
}

std::optional<WebUrl> WebUrl::resolve(std::string_view reference) const {
  reference = without_fragment(reference);
  // No reference is this very address (libcurl would make it the site's root).
  if (reference.empty()) return *this;
  UrlHandle u(curl_url());
  if (!u) return std::nullopt;
  if (curl_url_set(u.get(), CURLUPART_URL, text_.c_str(), 0) != CURLUE_OK ||
      curl_url_set(u.get(), CURLUPART_URL, percent_encode(reference).c_str(), 0) != CURLUE_OK)
    return std::nullopt;
  return WebUrlAccess::read(u.get());
}

std::string WebUrl::site_key() const {
  std::string key = scheme_ + "://" + host_;
  if (!default_port()) key += ":" + std::to_string(port_);
  return key;
}

std::string WebUrl::robots_url() const { return site_key() + "/robots.txt"; }

std::string web_site_key(const std::string& url) {
  const auto parsed = WebUrl::parse(url);
  return parsed ? parsed->site_key() : std::string();
}

}  // namespace wd
