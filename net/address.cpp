#include "net/address.h"

#include <string>

#include "core/text.h"
#include "net/modes.h"
#include "net/web_address.h"

namespace wd {

namespace {

// Only the first ten characters may hold the colon that ends a protocol.
constexpr size_t kProtocolColonLast = 10;
// A last "/" before this position belongs to the protocol prefix ("http://" and a short host).
constexpr size_t kFirstPathSlash = 11;

bool is_colon_or_slash(char c) { return c == ':' || c == '/'; }

// 1-based position of the first character from p on that is neither ":" nor "/"; 0 for none.
size_t skip_colons_and_slashes(const std::string& url, size_t p) {
  for (; p <= url.size(); ++p)
    if (!is_colon_or_slash(url[p - 1])) return p;
  return 0;
}

}  // namespace

void splits_url(const std::string& url, std::string& protocol, std::string& host,
                std::string& pad) {
  protocol.clear();
  host.clear();
  pad.clear();

  size_t start = 1;
  for (size_t c = 1; c <= kProtocolColonLast && c <= url.size(); ++c) {
    if (url[c - 1] == ':') {
      protocol = left(url, static_cast<long long>(c) + 2);
      start = c + 1;
      break;
    }
  }

  const size_t s = skip_colons_and_slashes(url, start);
  if (protocol == "file://") {
    // "file://" followed only by ":" and "/" names no folder: an empty host and path, so that
    // the file load finds no file.
    if (s == 0) return;
    size_t e = 0;
    for (size_t p = url.size(); p >= s; --p) {
      if (url[p - 1] == '/' || url[p - 1] == '\\') {
        e = p;
        break;
      }
    }
    if (e == 0) e = url.size();
    host = mid(url, static_cast<long long>(s), static_cast<long long>(e - s + 1));
    pad = mid(url, static_cast<long long>(e) + 1, static_cast<long long>(kMaxPad));
    return;
  }

  if (s == 0) {
    pad = "/";
    return;
  }
  size_t end = s;
  while (end <= url.size() && !is_colon_or_slash(url[end - 1])) ++end;
  host = mid(url, static_cast<long long>(s), static_cast<long long>(end - s));
  if (end > url.size()) {
    pad = "/";
  } else {
    pad = mid(url, static_cast<long long>(end), static_cast<long long>(kMaxPad));
  }
}

std::string resolve_link(Session& s, const std::string& text) {
  return mode(s).resolve_link(s, text);
}

std::string resolve_classic_link(Session& s, const std::string& text) {
  std::string work =
      (!text.empty() && text[0] == '"') ? mid(text, 2, static_cast<long long>(kMaxPad)) : text;

  const bool absolute = lcase(left(work, 7)) == "http://" || starts_with(work, "file://") ||
                        starts_with(work, "ftp://") || starts_with(work, "gopher://") ||
                        starts_with(work, "mailto://");
  if (!absolute) {
    const size_t slash = s.current_url.rfind('/');
    if (slash == std::string::npos || slash + 1 < kFirstPathSlash) {
      // The address of a host alone: it gets its "/" for good, so later links of the same page
      // find their base directly.
      s.current_url += '/';
      work = s.current_url + work;
    } else {
      work = left(s.current_url, static_cast<long long>(slash) + 1) + work;
    }
  }

  const size_t cut = work.find_first_of(" \"<>");
  if (cut != std::string::npos) work.resize(cut);
  return work;
}

}  // namespace wd
