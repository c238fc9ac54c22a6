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

// Some texts without "@@s@@" rebuild the placeholder across their own ends at every pass
// ("@s@@@@s" after "@@s@@@@" does), and then the passes never end. The built-in templates need
// three replacements; after this many the address is taken as it stands.
constexpr int kMaxReplacements = 1000;

// Replaces the placeholder at 0-based index at by text, keeping at most kTailKept characters of
// what followed it, and moves the inserted stretches along with the characters they cover.
void replace_at(std::string& s, std::vector<Inserted>& inserted, size_t at, const std::string& text,
                bool is_search_text) {
  const size_t tail_begin = at + kPlaceholderLength;
  const size_t tail_end = std::min(s.size(), tail_begin + kTailKept);
  s.resize(tail_end);
  s.replace(at, kPlaceholderLength, text);

  std::vector<Inserted> moved;
  moved.reserve(inserted.size() + 1);
  for (const Inserted& r : inserted) {
    const size_t r_end = r.start + r.length;
    if (r.start < at) moved.push_back({r.start, std::min(r_end, at) - r.start});
    const size_t b = std::max(r.start, tail_begin);
    const size_t e = std::min(r_end, tail_end);
    if (b < e) moved.push_back({b - tail_begin + at + text.size(), e - b});
  }
  if (is_search_text && !text.empty()) moved.push_back({at, text.size()});
  inserted = std::move(moved);
}

}  // namespace

std::string build_query_url(Session& s, const std::string& tmpl) {
  s.counter_used = false;
  s.new_link_found = false;

  const bool engine_ok = s.engine_index >= 0 && s.engine_index < kEngineSlots;
  std::string url = (engine_ok ? s.engine_urlh[static_cast<size_t>(s.engine_index)] : "") + tmpl;
  const std::string search_text = s.textbox_search_text;
  std::vector<Inserted> inserted;

  // Every pass begins at the first character. The characters before a replacement are not
  // changed by it, and held no placeholder when the pass reached them, so the next pass finds
  // its first one no earlier than four characters before the replacement.
  size_t from = 0;
  for (int replacements = 0; replacements < kMaxReplacements; ++replacements) {
    bool replaced = false;
    for (size_t at = from; at + kPlaceholderLength <= url.size(); ++at) {
      if (match_at(url, at + 1, kSearchPlaceholder) && !inside_inserted(inserted, at)) {
        replace_at(url, inserted, at, search_text, true);
      } else if (match_at(url, at + 1, kCounterPlaceholder)) {
        replace_at(url, inserted, at, std::to_string(s.engine_counter), false);
        // A counter at the end of its range stays there instead of turning round.
        s.engine_counter = add16(s.engine_counter, s.engine_counter_step);
        s.counter_used = true;
      } else {
        continue;
      }
      from = at >= kPlaceholderLength - 1 ? at - (kPlaceholderLength - 1) : 0;
      replaced = true;
      break;
    }
    if (!replaced) break;
  }
  return url;
}

}  // namespace wd
