#include "engines/query.h"

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "core/numbers.h"
#include "core/text.h"

namespace wd {

namespace {

constexpr std::string_view kSearchPlaceholder = "@@s@@";
constexpr std::string_view kCounterPlaceholder = "@@c@@";
constexpr size_t kPlaceholderLength = 5;
// The text kept after a placeholder at each replacement.
constexpr size_t kTailKept = 80;

// A stretch of the address that came in as the search text: [start, start + length), 0-based.
struct Inserted {
  size_t start;
  size_t length;
};

// A search text that itself holds "@@s@@" would be inserted again at every pass without end.
// So an "@@s@@" lying wholly inside one inserted search text is no placeholder: it stays in the
// address as typed. Its "@@c@@" still takes the counter. A search text without "@@s@@" never
// holds a whole one either, so its address is built exactly as the passes say.
bool inside_inserted(const std::vector<Inserted>& inserted, size_t at) {
  for (const Inserted& r : inserted)
    if (at >= r.start && at + kPlaceholderLength <= r.start + r.length) return true;
  return false;
}

// Replaces the placeholder at 0-based index at by text, keeping at most kTailKept characters of
// what followed it, and moves the inserted stretches along with the characters they cover.
void replace_at(std::string& s, std::vector<Inserted>& inserted, size_t at, const std::string& text,
                bool is_search_text) {
  const size_t tail_begin = at + kPlaceholderLength;
  const size_t tail_end = std::min(s.size(), tail_begin + kTailKept);
  std::string out = s.substr(0, at);
  out += text;
  out += s.substr(tail_begin, tail_end - tail_begin);

  std::vector<Inserted> moved;
  for (const Inserted& r : inserted) {
    const size_t r_end = r.start + r.length;
    if (r.start < at) moved.push_back({r.start, std::min(r_end, at) - r.start});
    const size_t b = std::max(r.start, tail_begin);
    const size_t e = std::min(r_end, tail_end);
    if (b < e) moved.push_back({b - tail_begin + at + text.size(), e - b});
  }
  if (is_search_text && !text.empty()) moved.push_back({at, text.size()});
  inserted = std::move(moved);
  s = std::move(out);
}

}  // namespace

std::string build_query_url(Session& s, const std::string& tmpl) {
  s.counter_used = false;
  s.new_link_found = false;

  const bool engine_ok = s.engine_index >= 0 && s.engine_index < kEngineSlots;
  std::string url = (engine_ok ? s.engine_urlh[static_cast<size_t>(s.engine_index)] : "") + tmpl;
  const std::string search_text = s.textbox_search_text;
  std::vector<Inserted> inserted;

  for (bool replaced = true; replaced;) {
    replaced = false;
    for (size_t p = 1; p <= url.size(); ++p) {
      if (match_at(url, p, kSearchPlaceholder) && !inside_inserted(inserted, p - 1)) {
        replace_at(url, inserted, p - 1, search_text, true);
        replaced = true;
        break;
      }
      if (match_at(url, p, kCounterPlaceholder)) {
        replace_at(url, inserted, p - 1, std::to_string(s.engine_counter), false);
        // A counter at the end of its range stays there instead of turning negative.
        s.engine_counter = add16(s.engine_counter, s.engine_counter_step);
        s.counter_used = true;
        replaced = true;
        break;
      }
    }
  }
  return url;
}

}  // namespace wd
