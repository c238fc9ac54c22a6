// Tag extraction over the chunks of a page: the mask-driven scan against the rule followed one
// character at a time, chunk by chunk, with the capture and the open entry carried between them.
//
// Input: a byte of settings (capture at the start, a table nearly full, how the page is cut), a
// byte for the length of text already in the open entry, that text, then the page.
#include <cstdint>
#include <random>
#include <string>

#include "core/session.h"
#include "core/text.h"
#include "fuzz/fuzz_input.h"
#include "net/fetch.h"

namespace {

using wd::Session;

// The rule: a stop word ends the capture (its first character is not captured), a start word
// or "<" begins one, a captured ">" and a ">" outside a capture close the open entry unless the
// entry ends with a formatting tag; past the last entry the rest of the chunk is dropped.
std::string literal_extract(Session& s, const std::string& chunk) {
  static const char* formatting[] = {"<li>", "</li>",   "<ul>",     "</ul>",     "<p>",  "</p>",
                                     "<br>", "<hr>",    "<i>",      "</i>",      "<b>",  "</b>",
                                     "</a>", "</form>", "<center>", "</center>", "<td>", "</td>",
                                     "<tr>", "</tr>",   "<table>",  "</table>"};
  std::string result;
  for (long long p = 1; p <= static_cast<long long>(chunk.size()); ++p) {
    const std::string w = wd::lcase(wd::mid(chunk, p, 4));
    const char c = chunk[static_cast<size_t>(p - 1)];
    if (w == "page" || w == "not " || w == "erro" || w == "ame=") {
      s.tag_capture = false;
      continue;
    }
    if (w == "href" || w == "src=" || c == '<') s.tag_capture = true;
    std::string& entry = s.tag_table[static_cast<size_t>(s.tag_count)];
    if (s.tag_capture) {
      result += c;
      entry += c;
    }
    if (c != '>') continue;
    s.tag_capture = false;
    bool keep_open = false;
    for (const char* f : formatting) keep_open = keep_open || wd::ends_with(entry, f);
    if (keep_open) continue;
    if (s.tag_count == wd::kTagTableLast) return result;
    ++s.tag_count;
  }
  return result;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  wd::fuzz::Input in(data, size);
  const uint8_t settings = in.byte();
  const std::string open_entry = in.take(in.below(12));
  const std::string page = in.rest();

  // Two sessions for the whole run (one costs thousands of allocations); only the tag fields are
  // read and written here, and they are set again for every input.
  static Session fast, slow;
  for (Session* s : {&fast, &slow}) {
    for (int i = 0; i <= s->tag_count; ++i) s->tag_table[static_cast<size_t>(i)].clear();
    s->tag_count = 0;
  }
  fast.tag_capture = slow.tag_capture = settings & 1;
  if (settings & 2) fast.tag_count = slow.tag_count = wd::kTagTableLast - (settings >> 5);
  fast.tag_table[static_cast<size_t>(fast.tag_count)] = open_entry;
  slow.tag_table[static_cast<size_t>(slow.tag_count)] = open_entry;

  // The fetch reads 256 bytes at a time; a chunk of any length must give the same tags, also
  // one longer than the masks kept off the heap.
  std::minstd_rand cuts(settings);
  const int how = (settings >> 2) & 7;
  size_t at = 0;
  while (at < page.size()) {
    size_t n = 256;
    if (how == 1) n = page.size();
    if (how == 2) n = 1 + cuts() % 8;
    if (how >= 3) n = 1 + cuts() % (how == 7 ? 1500 : 300);
    const std::string chunk = page.substr(at, n);
    at += n;
    wd::fuzz::expect_equal("captured text of a chunk", literal_extract(slow, chunk),
                           wd::extract_tags(fast, chunk));
    wd::fuzz::expect(fast.tag_count == slow.tag_count, "open entry after a chunk");
    wd::fuzz::expect(fast.tag_capture == slow.tag_capture, "capture after a chunk");
  }
  for (int i = 0; i <= fast.tag_count; ++i)
    wd::fuzz::expect_equal("tag table entry", slow.tag_table[static_cast<size_t>(i)],
                           fast.tag_table[static_cast<size_t>(i)]);
  return 0;
}
