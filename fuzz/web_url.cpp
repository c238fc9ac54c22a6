// Today's web's addresses: WebUrl against libcurl's own URL parser (the same address given to
// curl_url_set with its own encoding), the invariants of its parts, and resolve_reference
// against the resolution by hand it replaced, restated here as it was, byte for byte.
//
// Input: the page's address (length first), then the reference.
#include "net/web_url.h"

#include <curl/curl.h>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "core/text.h"
#include "fuzz/fuzz_input.h"
#include "net/robots.h"
#include "net/web_address.h"

namespace {

using wd::fuzz::expect;
using wd::fuzz::expect_equal;

// ---- The resolution by hand as it stood before libcurl's parser took part (RFC 3986, 5.2).

struct Reference {
  std::optional<std::string> scheme;
  std::optional<std::string> authority;
  std::string path;
  std::optional<std::string> query;
};

bool is_alpha(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool is_digit(char c) { return c >= '0' && c <= '9'; }

Reference plain_parse(std::string_view text) {
  Reference r;
  const size_t colon = text.find(':');
  if (colon != std::string_view::npos && colon > 0 && is_alpha(text[0])) {
    bool scheme = true;
    for (size_t i = 1; i < colon; ++i) {
      const char c = text[i];
      if (!is_alpha(c) && !is_digit(c) && c != '+' && c != '-' && c != '.') scheme = false;
    }
    if (scheme) {
      r.scheme = wd::lcase(text.substr(0, colon));
      text.remove_prefix(colon + 1);
    }
  }
  if (text.substr(0, 2) == "//") {
    text.remove_prefix(2);
    const size_t end = text.find_first_of("/?");
    r.authority = std::string(text.substr(0, end));
    text.remove_prefix(end == std::string_view::npos ? text.size() : end);
  }
  const size_t q = text.find('?');
  r.path = std::string(text.substr(0, q));
  if (q != std::string_view::npos) r.query = std::string(text.substr(q + 1));
  return r;
}

std::string plain_remove_dots(std::string in) {
  std::string out;
  while (!in.empty()) {
    if (in.rfind("../", 0) == 0) {
      in.erase(0, 3);
    } else if (in.rfind("./", 0) == 0 || in.rfind("/./", 0) == 0) {
      in.erase(0, 2);
    } else if (in == "/.") {
      in = "/";
    } else if (in.rfind("/../", 0) == 0 || in == "/..") {
      in = in == "/.." ? "/" : in.substr(3);
      const size_t last = out.rfind('/');
      out.resize(last == std::string::npos ? 0 : last);
    } else if (in == "." || in == "..") {
      in.clear();
    } else {
      const size_t next = in.find('/', in[0] == '/' ? 1 : 0);
      out += in.substr(0, next);
      in.erase(0, next == std::string::npos ? in.size() : next);
    }
  }
  return out;
}

std::string plain_resolve(std::string_view base, std::string_view ref) {
  const Reference r = plain_parse(ref.substr(0, ref.find('#')));
  const Reference b = plain_parse(base.substr(0, base.find('#')));
  Reference t;
  if (r.scheme) {
    t = r;
    t.path = plain_remove_dots(r.path);
  } else {
    if (!b.scheme) return {};
    t.scheme = b.scheme;
    if (r.authority) {
      t.authority = r.authority;
      t.path = plain_remove_dots(r.path);
      t.query = r.query;
    } else {
      t.authority = b.authority;
      if (r.path.empty()) {
        t.path = b.path;
        t.query = r.query ? r.query : b.query;
      } else if (r.path[0] == '/') {
        t.path = plain_remove_dots(r.path);
        t.query = r.query;
      } else {
        const size_t slash = b.path.rfind('/');
        const std::string folder = b.authority && b.path.empty() ? "/"
                                   : slash == std::string::npos  ? std::string()
                                                                 : b.path.substr(0, slash + 1);
        t.path = plain_remove_dots(folder + r.path);
        t.query = r.query;
      }
    }
  }
  std::string out = *t.scheme + ":";
  if (t.authority) out += "//" + *t.authority;
  if (t.authority && t.path.empty() && (*t.scheme == "http" || *t.scheme == "https")) t.path = "/";
  out += t.path;
  if (t.query) out += "?" + *t.query;
  return out;
}

// ---- libcurl's own reading of an address: its encoding, its parts.

struct CurlParts {
  std::string scheme, host, port, path, query;
};

std::optional<std::string> curl_part(CURLU* u, CURLUPart which, unsigned flags = 0) {
  char* value = nullptr;
  if (curl_url_get(u, which, &value, flags) != CURLUE_OK || !value) return std::nullopt;
  std::string out = value;
  curl_free(value);
  return out;
}

std::optional<CurlParts> curl_read(const std::string& text) {
  CURLU* u = curl_url();
  std::optional<CurlParts> parts;
  if (curl_url_set(u, CURLUPART_URL, text.c_str(), CURLU_URLENCODE) == CURLUE_OK) {
    auto scheme = curl_part(u, CURLUPART_SCHEME);
    auto host = curl_part(u, CURLUPART_HOST);
    auto port = curl_part(u, CURLUPART_PORT, CURLU_DEFAULT_PORT);
    auto path = curl_part(u, CURLUPART_PATH);
    if (scheme && host && port && path) {
      parts = CurlParts{*scheme, *host, *port, *path,
                        curl_part(u, CURLUPART_QUERY).value_or(std::string())};
    }
  }
  curl_url_cleanup(u);
  return parts;
}

bool has_plain_bytes(std::string_view text) {
  for (char c : text) {
    const auto u = static_cast<unsigned char>(c);
    if (u <= 32 || u >= 127) return false;
  }
  return true;
}

// The rules every address the type gives keeps.
void check_url(const wd::WebUrl& url) {
  expect(url.scheme() == "http" || url.scheme() == "https", "scheme is http or https");
  expect(wd::lcase(url.host()) == url.host(), "host in small letters");
  expect(!url.host().empty(), "host is empty");
  expect(url.port() >= 0 && url.port() <= 65535, "port out of range");
  expect(!url.path_query().empty() && url.path_query()[0] == '/', "path begins with /");
  expect(url.path_query().find('#') == std::string::npos, "path holds a fragment");
  expect(url.text().find('#') == std::string::npos, "address holds a fragment");
  expect(has_plain_bytes(url.path_query()), "path holds a blank, control or high byte");
  std::string key = url.scheme() + "://" + url.host();
  if (!url.default_port()) key += ":" + std::to_string(url.port());
  expect_equal("site key", key, url.site_key());
  expect_equal("robots.txt", key + "/robots.txt", url.robots_url());

  // Written out and read again, the address is the same one.
  const auto again = wd::WebUrl::parse(url.text());
  if (!again) wd::fuzz::fail("the address written out does not parse", url.text());
  expect_equal("address read again", url.text(), again->text());
  expect_equal("site key read again", url.site_key(), again->site_key());
  expect_equal("path read again", url.path_query(), again->path_query());
  // Nothing resolved against it is the address itself.
  const auto same = url.resolve("");
  expect(same.has_value(), "the empty reference does not resolve");
  expect_equal("empty reference", url.text(), same->text());
}

void check_parse(const std::string& text) {
  const auto url = wd::WebUrl::parse(text);
  expect_equal("web_site_key", url ? url->site_key() : "", wd::web_site_key(text));
  expect_equal("robots_url", url ? url->robots_url() : "", wd::robots_url(text));
  if (!url) return;
  check_url(*url);
  expect_equal("robots_path", url->path_query(), wd::robots_path(text));

  // libcurl, given the same address with its own encoding, reads the same site; the path and
  // query agree once both encodings are undone (libcurl writes a blank of the query as "+").
  // libcurl reads a C string: a NUL byte ends it there, where the type encodes it.
  const std::string plain(text.substr(0, text.find('#')));
  if (plain.find('\0') != std::string::npos) return;
  const auto curl = curl_read(plain);
  if (!curl) return;
  expect_equal("scheme as libcurl reads it", url->scheme(), wd::lcase(curl->scheme));
  // A host written with escapes is read by libcurl as its bytes at once; the type reads that
  // host again, as a browser does (digits are then an IPv4 address): libcurl agrees on a second
  // reading.
  std::string host = wd::lcase(curl->host);
  if (host != url->host())
    if (const auto twice = curl_read(wd::lcase(curl->scheme) + "://" + curl->host + "/"))
      host = wd::lcase(twice->host);
  expect_equal("host as libcurl reads it", url->host(), host);
  expect_equal("port as libcurl reads it", std::to_string(url->port()), curl->port);
  if (plain.find(' ') == std::string::npos) {
    const std::string ours = url->path_query();
    const std::string theirs = curl->path + (curl->query.empty() ? "" : "?" + curl->query);
    expect_equal("path and query as libcurl reads them", wd::percent_decode(theirs),
                 wd::percent_decode(ours));
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  wd::fuzz::Input in(data, size);
  const std::string base = in.text(80);
  const std::string ref = in.rest();

  check_parse(base);
  check_parse(ref);

  // The resolution of a link is what the resolution by hand gave.
  expect_equal("resolve_reference", plain_resolve(base, ref), wd::resolve_reference(base, ref));

  const auto page = wd::WebUrl::parse(base);
  if (!page) return 0;
  if (const auto target = page->resolve(ref)) check_url(*target);
  // A reference that is only a path or only a query stays on the page's site; only a query
  // keeps the page's path.
  const std::string path_only = "./" + ref;
  if (const auto target = page->resolve(path_only)) {
    check_url(*target);
    expect_equal("site of a path", page->site_key(), target->site_key());
  }
  if (const auto target = page->resolve("?" + ref)) {
    check_url(*target);
    expect_equal("site of a query", page->site_key(), target->site_key());
    const std::string path = page->path_query().substr(0, page->path_query().find('?'));
    expect_equal("path of a query", path,
                 target->path_query().substr(0, target->path_query().find('?')));
  }
  return 0;
}
