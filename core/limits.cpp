/*
 * Keeps one record per pair of cause and host in run_limits, while run_limits_index maps the
 * pair's key to its place in that vector. count_limit and note_host_limit only work out a seen
 * figure and pass it to note_limit, which stores it. Outside web_mode these three return without
 * touching the session.
 */
#include "core/limits.h"

#include <algorithm>
#include <charconv>

#include "core/text.h"

namespace wd {

void note_limit(Session& s, const char* cause, const std::string& host, int64_t limit,
                int64_t seen) {
  if (!s.web_mode) return;
  const std::string key = std::string(cause) + "\n" + lcase(host);
  // The size before the push is the new record's index, so the push below must follow.
  auto [it, fresh] = s.run_limits_index.try_emplace(key, s.run_limits.size());
  if (fresh) {
    s.run_limits.push_back({cause, host, limit, seen});
    return;
  }
  Session::Limit& l = s.run_limits[it->second];
  l.limit = limit;
  l.seen = std::max(l.seen, seen);
}

void count_limit(Session& s, const char* cause, const std::string& host, int64_t limit) {
  if (!s.web_mode) return;
  const std::string key = std::string(cause) + "\n" + lcase(host);
  auto at = s.run_limits_index.find(key);
  note_limit(s, cause, host, limit,
             at == s.run_limits_index.end() ? 1 : s.run_limits[at->second].seen + 1);
}

void note_host_limit(Session& s, const std::string& host, int64_t limit, const char* cause) {
  if (!s.web_mode) return;
  int64_t seen = 0;
  auto at = s.host_index.find(lcase(host));
  // With no usable index, or hits that hold no leading number, seen stays 0 and the limit is still
  // recorded.
  if (at != s.host_index.end() && at->second >= 1 &&
      static_cast<size_t>(at->second) < s.host_hits.size()) {
    const std::string& hits = s.host_hits[static_cast<size_t>(at->second)];
    std::from_chars(hits.data(), hits.data() + hits.size(), seen);
  }
  note_limit(s, cause, host, limit, seen);
}

void forget_limits(Session& s) {
  // Both are cleared together, since a surviving index would point into the emptied vector.
  s.run_limits.clear();
  s.run_limits_index.clear();
}

}  // namespace wd
