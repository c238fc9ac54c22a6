// The query builder: build_query_url against the passes restated plainly, every pass from the
// first character, with each character of the address remembering which inserted search text
// (if any) it came from.
//
// Input: a byte for the engine slot, two for the counter, one for its step, the engine's base
// address and the search text (lengths first), then the template.
#include "engines/query.h"

#include <cstdint>
#include <string>
#include <vector>

#include "core/session.h"
#include "fuzz/fuzz_input.h"

namespace {

using wd::fuzz::expect;

// The address with, for each character, the number of the search text insertion it came from;
// 0 for characters of the template, the base address and the counters.
struct Marked {
  std::string text;
  std::vector<int> from;
};

// Every pass looks from the first character for "@@s@@" or "@@c@@" and replaces the first one
// found, keeping at most 80 characters of what followed it. An "@@s@@" whose five characters
// all came from one insertion of the search text is no placeholder. After 1000 replacements the
// address is taken as it stands. A counter at the end of its range stays there.
std::string plain_passes(const std::string& start, const std::string& search, int16_t& counter,
                         int16_t step, bool& used) {
  Marked m{start, std::vector<int>(start.size(), 0)};
  int insertions = 0;
  for (int replacements = 0; replacements < 1000; ++replacements) {
    bool replaced = false;
    for (size_t p = m.text.find('@'); p != std::string::npos && p + 5 <= m.text.size();
         p = m.text.find('@', p + 1)) {
      const std::string window = m.text.substr(p, 5);
      bool one_insertion = m.from[p] != 0;
      for (size_t k = 1; k < 5; ++k) one_insertion = one_insertion && m.from[p + k] == m.from[p];
      std::string text;
      int mark = 0;
      if (window == "@@s@@" && !one_insertion) {
        text = search;
        mark = ++insertions;
      } else if (window == "@@c@@") {
        text = std::to_string(counter);
        const int next = counter + step;
        counter = static_cast<int16_t>(next > INT16_MAX   ? INT16_MAX
                                       : next < INT16_MIN ? INT16_MIN
                                                          : next);
        used = true;
      } else {
        continue;
      }
      const size_t tail = std::min<size_t>(80, m.text.size() - p - 5);
      m.text = m.text.substr(0, p) + text + m.text.substr(p + 5, tail);
      std::vector<int> from(m.from.begin(), m.from.begin() + static_cast<long>(p));
      from.insert(from.end(), text.size(), mark);
      from.insert(from.end(), m.from.begin() + static_cast<long>(p + 5),
                  m.from.begin() + static_cast<long>(p + 5 + tail));
      m.from = std::move(from);
      replaced = true;
      break;
    }
    if (!replaced) break;
  }
  return m.text;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  wd::fuzz::Input in(data, size);
  const uint8_t slot = in.byte();
  const auto counter = static_cast<int16_t>(in.byte() | (in.byte() << 8));
  const auto step = static_cast<int16_t>(static_cast<int8_t>(in.byte()) * 64);
  const std::string base = in.text(24);
  const std::string search = in.text(16);
  const std::string tmpl = in.rest();

  static wd::Session s;
  // Mostly slot 0; now and then one outside the table, which has no base address.
  s.engine_index = static_cast<int16_t>(slot < 200 ? slot % wd::kEngineSlots : slot - 220);
  for (std::string& b : s.engine_urlh) b.clear();
  if (s.engine_index >= 0 && s.engine_index < wd::kEngineSlots)
    s.engine_urlh[static_cast<size_t>(s.engine_index)] = base;
  const bool has_base = s.engine_index >= 0 && s.engine_index < wd::kEngineSlots;
  s.textbox_search_text = search;
  s.engine_counter = counter;
  s.engine_counter_step = step;
  s.counter_used = true;
  s.new_link_found = true;

  int16_t plain_counter = counter;
  bool plain_used = false;
  const std::string expected =
      plain_passes((has_base ? base : "") + tmpl, search, plain_counter, step, plain_used);
  const std::string url = wd::build_query_url(s, tmpl);
  wd::fuzz::expect_equal("address", expected, url);
  expect(s.engine_counter == plain_counter, "counter after the passes");
  expect(s.counter_used == plain_used, "counter used");
  expect(!s.new_link_found, "no new link found yet");
  return 0;
}
