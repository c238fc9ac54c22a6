/*
 * Turns the link text of a page into an absolute address. The raw attribute text is cut to its
 * value, its character references are decoded, blanks are cleaned away, a base is picked from the
 * session, and the two texts are split into Reference parts, resolved and written out again as one
 * string. An empty result stands for an address that can't be made absolute or whose scheme isn't
 * followed. The session is only read, and no state is kept between calls.
 */
#include "net/web_address.h"

#include <cstdint>
#include <optional>
#include <string_view>

#include "core/text.h"
#include "net/web_url.h"

namespace wd {

namespace {

bool is_alpha(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool is_digit(char c) { return c >= '0' && c <= '9'; }
bool is_space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f'; }

void append_utf8(std::string& out, uint32_t cp) {
  // Zero, surrogates and values past the Unicode range become U+FFFD, so the branches below write
  // only valid UTF-8. 0xA0 takes the two-byte branch and gives C2 A0.
  if (cp == 0 || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) cp = 0xFFFD;
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xC0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    out += static_cast<char>(0xE0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (cp >> 18));
    out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
}

struct Reference {
  std::optional<std::string> scheme;  // in small letters
  std::optional<std::string> authority;
  std::string path;
  std::optional<std::string> query;
};

Reference parse(std::string_view text) {
  Reference r;
  // A scheme: a letter, then letters, digits, "+", "-" or ".", up to the first ":".
  size_t colon = text.find(':');
  if (colon != std::string_view::npos && colon > 0 && is_alpha(text[0])) {
    bool scheme = true;
    for (size_t i = 1; i < colon; ++i) {
      const char c = text[i];
      if (!is_alpha(c) && !is_digit(c) && c != '+' && c != '-' && c != '.') scheme = false;
    }
    // A "/", "?" before the colon makes it part of a path.
    if (scheme) {
      r.scheme = lcase(text.substr(0, colon));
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

// RFC 3986, 5.2.4.
std::string remove_dot_segments(std::string in) {
  std::string out;
  while (!in.empty()) {
    if (starts_with(in, "../")) {
      in.erase(0, 3);
    } else if (starts_with(in, "./")) {
      in.erase(0, 2);
    } else if (starts_with(in, "/./")) {
      // Two characters go, not three: the second "/" stays to begin the next segment, so "/./b"
      // becomes "/b".
      in.erase(0, 2);
    } else if (in == "/.") {
      in = "/";
    } else if (starts_with(in, "/../") || in == "/..") {
      in = in == "/.." ? "/" : in.substr(3);
      // The last segment leaves out together with its slash: for "/a/b/../c", out goes from "/a/b"
      // to "/a" and ends as "/a/c". With nothing left to remove out stays empty, so a surplus ".."
      // can't climb above the root.
      const size_t last = out.rfind('/');
      out.resize(last == std::string::npos ? 0 : last);
    } else if (in == "." || in == "..") {
      in.clear();
    } else {
      // The search skips a leading "/", which belongs to the segment being moved. Found at 0, it
      // would move nothing and the loop would never end.
      const size_t next = in.find('/', in[0] == '/' ? 1 : 0);
      out += in.substr(0, next);
      in.erase(0, next == std::string::npos ? in.size() : next);
    }
  }
  return out;
}

// The scheme must be set, since it is dereferenced unchecked; resolve_by_hand returns early when
// neither side has one.
std::string compose(const Reference& r) {
  std::string out = *r.scheme + ":";
  if (r.authority) out += "//" + *r.authority;
  std::string path = r.path;
  if (r.authority && path.empty() && (*r.scheme == "http" || *r.scheme == "https")) path = "/";
  out += path;
  if (r.query) out += "?" + *r.query;
  return out;
}

// The value of an attribute as the text after "=" holds it.
std::string attribute_value(const std::string& text) {
  size_t b = 0;
  while (b < text.size() && is_space(text[b])) ++b;
  if (b < text.size() && (text[b] == '"' || text[b] == '\'')) {
    const char quote = text[b];
    // Without a closing quote the value runs to the end of the text.
    const size_t e = text.find(quote, b + 1);
    return text.substr(b + 1, e == std::string::npos ? std::string::npos : e - b - 1);
  }
  size_t e = b;
  while (e < text.size() && !is_space(text[e]) && text[e] != '>' && text[e] != '<' &&
         text[e] != '"' && text[e] != '\'' && text[e] != '`')
    ++e;
  return text.substr(b, e - b);
}

// The resolution by hand, for every scheme: what libcurl does not do as this program wants.
std::string resolve_by_hand(const Reference& r, const Reference& b) {
  Reference t;
  // A reference with its own scheme stands alone, and the base isn't consulted even when the
  // schemes are equal.
  if (r.scheme) {
    t = r;
    t.path = remove_dot_segments(r.path);
  } else {
    if (!b.scheme) return {};
    if (r.authority) {
      t.authority = r.authority;
      t.path = remove_dot_segments(r.path);
      t.query = r.query;
    } else {
      if (r.path.empty()) {
        t.path = b.path;
        t.query = r.query ? r.query : b.query;
      } else {
        if (r.path[0] == '/') {
          t.path = remove_dot_segments(r.path);
        } else {
          std::string merged;
          if (b.authority && b.path.empty()) {
            merged = "/" + r.path;
          } else {
            // The base's last segment is replaced: "../c" on "/a/b/d" merges to "/a/b/../c", then
            // shrinks to "/a/c".
            const size_t slash = b.path.rfind('/');
            merged =
                (slash == std::string::npos ? std::string() : b.path.substr(0, slash + 1)) + r.path;
          }
          t.path = remove_dot_segments(merged);
        }
        t.query = r.query;
      }
      t.authority = b.authority;
    }
    t.scheme = b.scheme;
  }
  return compose(t);
}

}  // namespace

std::string web_authority(const std::string& url, std::string* scheme) {
  if (scheme) scheme->clear();
  const auto parsed = WebUrl::parse(url);
  if (!parsed) return {};
  if (scheme) *scheme = parsed->scheme();
  if (parsed->default_port()) return parsed->host();
  return parsed->host() + ":" + std::to_string(parsed->port());
}

std::string decode_references(const std::string& text) {
  static const struct {
    std::string_view name;
    uint32_t cp;
  } kNamed[] = {{"amp", '&'},  {"lt", '<'},    {"gt", '>'},
                {"quot", '"'}, {"apos", '\''}, {"nbsp", 0xA0}};
  std::string out;
  out.reserve(text.size());
  // One pass, and decoded output isn't read again: "&amp;lt;" becomes "&lt;", not "<".
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '&') {
      out += text[i];
      continue;
    }
    const size_t semi = text.find(';', i + 1);
    // At most nine characters may stand between "&" and ";", so a plain "&" in a query isn't
    // paired with a distant semicolon.
    if (semi == std::string::npos || semi - i > 10) {
      out += '&';
      continue;
    }
    const std::string_view body(text.data() + i + 1, semi - i - 1);
    std::optional<uint32_t> cp;
    if (body.size() >= 2 && body[0] == '#') {
      const bool hex = body[1] == 'x' || body[1] == 'X';
      const std::string_view digits = body.substr(hex ? 2 : 1);
      uint32_t v = 0;
      bool ok = !digits.empty();
      for (char c : digits) {
        int d = is_digit(c)                   ? c - '0'
                : hex && c >= 'a' && c <= 'f' ? c - 'a' + 10
                : hex && c >= 'A' && c <= 'F' ? c - 'A' + 10
                                              : -1;
        // Checked before the multiplication, which keeps v within 32 bits. A value that passes the
        // limit on its last digit, such as &#x110000;, is still accepted here and becomes U+FFFD
        // in append_utf8.
        if (d < 0 || v > 0x10FFFF) {
          ok = false;
          break;
        }
        v = v * (hex ? 16 : 10) + static_cast<uint32_t>(d);
      }
      if (ok) cp = v;
    } else {
      for (const auto& n : kNamed)
        if (body == n.name) cp = n.cp;
    }
    // Only the "&" is written and i stays put, so the following characters are scanned normally
    // and may hold a reference themselves.
    if (!cp) {
      out += '&';
      continue;
    }
    append_utf8(out, *cp);
    i = semi;
  }
  return out;
}

std::string resolve_reference(const std::string& base_text, const std::string& ref_text) {
  std::string_view ref_view = ref_text;
  // The fragment goes first, so that a ":" or "?" behind "#" can't be taken for a scheme or query.
  ref_view = ref_view.substr(0, ref_view.find('#'));
  std::string_view base_view = base_text;
  base_view = base_view.substr(0, base_view.find('#'));
  // RFC 3986 by its own steps: libcurl's URL parser (WebUrl) resolves otherwise in a dozen cases
  // (an empty query, empty segments, a base with dot segments, ...), and at twice the cost a
  // link; the fuzz target holds the two alike where both apply.
  return resolve_by_hand(parse(ref_view), parse(base_view));
}

std::string resolve_web_link(const Session& s, const std::string& text, std::string* other_scheme) {
  // The value is cut out before decoding; otherwise a &quot; inside it would end it early.
  return resolve_web_value(s, decode_references(attribute_value(text)), other_scheme);
}

std::string resolve_web_value(const Session& s, const std::string& value,
                              std::string* other_scheme) {
  if (other_scheme) other_scheme->clear();
  // Tabs and line breaks inside an address are dropped, blanks around it trimmed.
  std::string clean;
  for (char c : value)
    if (c != '\t' && c != '\n' && c != '\r') clean += c;
  size_t b = 0, e = clean.size();
  while (b < e && is_space(clean[b])) ++b;
  while (e > b && is_space(clean[e - 1])) --e;
  clean = clean.substr(b, e - b);

  std::string base = s.current_url;
  if (!s.page_base.empty()) {
    // The page's base may itself be relative, so it is resolved against the page address first; if
    // that yields nothing, the page address serves.
    const std::string from_base = resolve_reference(s.current_url, s.page_base);
    if (!from_base.empty()) base = from_base;
  }
  const std::string address = resolve_reference(base, clean);
  const Reference a = parse(address);
  if (!a.scheme) return {};
  if (*a.scheme == "http" || *a.scheme == "https") return address;
  if (*a.scheme == "file") return address;
  if (other_scheme) *other_scheme = address;
  return {};
}

}  // namespace wd
