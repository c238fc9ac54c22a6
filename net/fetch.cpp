#include "net/fetch.h"

#include <cstdint>
#include <cstring>
#include <iterator>
#include <string_view>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "core/limits.h"
#include "core/numbers.h"
#include "core/status.h"
#include "core/text.h"
#include "net/address.h"
#include "net/local_pages.h"
#include "net/modes.h"
#include "net/web_fetch.h"

namespace wd {

namespace {

constexpr int kAttempts = 10;
constexpr int kLastRead = 10000;  // the loop leaves after read 10001

// Bytes below 32 are written as "%0D" and the like, so an address taken from a page cannot end
// the request line early or add lines of its own.
void append_encoded(std::string& out, std::string_view text) {
  static const char hex[] = "0123456789ABCDEF";
  for (char c : text) {
    unsigned char u = static_cast<unsigned char>(c);
    if (u < 32) {
      out += '%';
      out += hex[u >> 4];
      out += hex[u & 15];
    } else {
      out += c;
    }
  }
}

// ---- Where something can happen in a chunk. The rule looks at every position, but only four
// kinds of position change anything: a ">", a "<", and the start of a stop word or of a start
// word. They are found for the whole chunk at once, as bit masks (bit i for position i), and the
// scan then jumps from one such position to the next. A stop word outside a capture changes
// nothing (its first letter is neither "<" nor ">"), nor does a start word inside one, so a
// capture waits only for ">" or a stop word, and an idle scan only for ">", "<" or a start word.

// Room for a chunk of up to kMaskedBytes without touching the heap; a longer one (a file, a
// test) takes its room from the heap.
constexpr size_t kMaskedBytes = 512;
struct Masks {
  uint64_t* gt;         // ">"
  uint64_t* capturing;  // ">" or a stop word starts
  uint64_t* idle;       // ">", "<" or a start word starts
  size_t words;
};

constexpr uint32_t word4(const char (&w)[5]) {
  return (static_cast<uint32_t>(static_cast<unsigned char>(w[0])) << 24) |
         (static_cast<uint32_t>(static_cast<unsigned char>(w[1])) << 16) |
         (static_cast<uint32_t>(static_cast<unsigned char>(w[2])) << 8) |
         static_cast<uint32_t>(static_cast<unsigned char>(w[3]));
}

constexpr uint32_t kStopPage = word4("page");
constexpr uint32_t kStopNot = word4("not ");
constexpr uint32_t kStopErro = word4("erro");
constexpr uint32_t kStopAme = word4("ame=");
constexpr uint32_t kStartHref = word4("href");
constexpr uint32_t kStartSrc = word4("src=");

// How far past a block of 16 positions the mask loads read; a zero byte is in no word.
constexpr size_t kPad = 16 + 3;

// The four bytes from d, A-Z lowered, as one number.
inline uint32_t lower4(const unsigned char* d) {
  uint32_t v = 0;
  for (int i = 0; i < 4; ++i)
    v = (v << 8) | static_cast<unsigned char>(lower_char(static_cast<char>(d[i])));
  return v;
}

inline bool stop_word_at(const unsigned char* d) {
  const uint32_t w = lower4(d);
  return w == kStopPage || w == kStopNot || w == kStopErro || w == kStopAme;
}

inline bool start_word_at(const unsigned char* d) {
  const uint32_t w = lower4(d);
  return w == kStartHref || w == kStartSrc;
}

#if defined(__SSE2__)
// For a letter c, (x | 0x20) == c holds exactly for c and its capital, so a letter of a word is
// compared on the folded bytes; the blank and "=" are compared on the bytes as they are.
inline __m128i fold16(__m128i x) { return _mm_or_si128(x, _mm_set1_epi8(0x20)); }

inline __m128i eq(__m128i x, char c) { return _mm_cmpeq_epi8(x, _mm_set1_epi8(c)); }

inline uint64_t bits16(__m128i m) { return static_cast<uint16_t>(_mm_movemask_epi8(m)); }

// The masks of 16 positions from d (bytes up to d[16] readable). A word is marked where its
// first two letters stand; the scan checks the other two when it gets there.
inline void masks16(const unsigned char* d, uint64_t& gt, uint64_t& cap, uint64_t& idle) {
  const __m128i x0 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(d));
  const __m128i f0 = fold16(x0);
  const __m128i f1 = fold16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(d + 1)));
  auto pair = [&](const char* w) { return _mm_and_si128(eq(f0, w[0]), eq(f1, w[1])); };
  const __m128i g = eq(x0, '>');
  const __m128i stop =
      _mm_or_si128(_mm_or_si128(pair("pa"), pair("no")), _mm_or_si128(pair("er"), pair("am")));
  const __m128i start = _mm_or_si128(_mm_or_si128(pair("hr"), pair("sr")), eq(x0, '<'));
  gt = bits16(g);
  cap = bits16(_mm_or_si128(g, stop));
  idle = bits16(_mm_or_si128(g, start));
}
#else

inline void masks16(const unsigned char* d, uint64_t& gt, uint64_t& cap, uint64_t& idle) {
  gt = cap = idle = 0;
  for (int i = 0; i < 16; ++i) {
    uint32_t w = lower4(d + i);
    bool g = d[i] == '>';
    bool stop = w == kStopPage || w == kStopNot || w == kStopErro || w == kStopAme;
    bool start = d[i] == '<' || w == kStartHref || w == kStartSrc;
    gt |= static_cast<uint64_t>(g) << i;
    cap |= static_cast<uint64_t>(g || stop) << i;
    idle |= static_cast<uint64_t>(g || start) << i;
  }
}
#endif

// Fills the masks (m.words words each, zeroed) for the n bytes at d, followed by kPad zeros.
void build_masks(const unsigned char* d, size_t n, Masks& m) {
  for (size_t at = 0; at < n; at += 16) {
    uint64_t g, c, i;
    if (at + kPad <= n) {
      masks16(d + at, g, c, i);
    } else {
      // The last bytes, followed by zeros: a window that reaches past the chunk matches no
      // word, and no position past it holds "<" or ">".
      unsigned char tail[16 + kPad] = {};
      std::memcpy(tail, d + at, n - at);
      masks16(tail, g, c, i);
    }
    const size_t w = at / 64, shift = at % 64;
    m.gt[w] |= g << shift;
    m.capturing[w] |= c << shift;
    m.idle[w] |= i << shift;
  }
}

// The first position from p on whose bit is set; n when there is none.
inline size_t next_position(const uint64_t* mask, size_t words, size_t p, size_t n) {
  size_t w = p / 64;
  if (w >= words) return n;
  uint64_t bits = mask[w] & (~uint64_t{0} << (p % 64));
  while (bits == 0) {
    if (++w == words) return n;
    bits = mask[w];
  }
  size_t q = w * 64 + static_cast<size_t>(__builtin_ctzll(bits));
  return q < n ? q : n;
}

inline bool has_bit(const uint64_t* mask, size_t p) { return (mask[p / 64] >> (p % 64)) & 1; }

// The formatting tags keep an entry open; compared exactly, lower case only: "<li>", "</li>",
// "<ul>", "</ul>", "<p>", "</p>", "<br>", "<hr>", "<i>", "</i>", "<b>", "</b>", "</a>",
// "</form>", "<center>", "</center>", "<td>", "</td>", "<tr>", "</tr>", "<table>", "</table>".
// A tag as one little-endian number.
consteval uint64_t pack(std::string_view tag) {
  uint64_t v = 0;
  for (size_t j = 0; j < tag.size() && j < 8; ++j)
    v |= static_cast<uint64_t>(static_cast<unsigned char>(tag[j])) << (8 * j);
  return v;
}

// The formatting tags of up to eight characters, packed, in a table of 128 slots found by one
// multiplication (the multiplier is searched for at compile time so that no two share a slot).
struct FormattingHash {
  uint64_t multiplier = 0;
  uint64_t slots[128] = {};
};
consteval FormattingHash make_formatting_hash() {
  constexpr std::string_view tags[] = {
      "<li>",  "</li>", "<ul>",  "</ul>",   "<p>",      "</p>",    "<br>",
      "<hr>",  "<i>",   "</i>",  "<b>",     "</b>",     "</a>",    "<td>",
      "</td>", "<tr>",  "</tr>", "</form>", "<center>", "<table>", "</table>"};
  for (uint64_t i = 0;; ++i) {
    FormattingHash h;
    uint64_t z = (i + 1) * 0x9E3779B97F4A7C15ULL;  // splitmix64: unrelated multipliers
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
    h.multiplier = (z ^ (z >> 31)) | 1;
    bool ok = true;
    for (std::string_view tag : tags) {
      const uint64_t v = pack(tag);
      uint64_t& slot = h.slots[(v * h.multiplier) >> 57];
      if (slot != 0) ok = false;
      slot = v;
    }
    if (ok) return h;
  }
}
constexpr FormattingHash kFormattingHash = make_formatting_hash();

// None of the formatting tags holds a "<" past its first character, so a text that ends with one
// has it from its last "<" on. last8: the last eight bytes, the ">" in the top byte (bytes that
// do not belong to the text are zero, never "<"); ninth: the byte before them, or zero.
inline bool tail_is_formatting_tag(uint64_t last8, unsigned char ninth) {
  // Bytes equal to "<" become 0x80, every other byte 0.
  constexpr uint64_t kLow7 = 0x7F7F7F7F7F7F7F7FULL;
  const uint64_t x = last8 ^ 0x3C3C3C3C3C3C3C3CULL;
  const uint64_t lt = ~(((x & kLow7) + kLow7) | x | kLow7);
  if (lt == 0) return ninth == '<' && last8 == pack("/center>");
  const uint64_t v = last8 >> (8 * ((63 - __builtin_clzll(lt)) / 8));  // from the last "<" on
  return kFormattingHash.slots[(v * kFormattingHash.multiplier) >> 57] == v;
}

bool ends_with_formatting_tag(const std::string& entry) {
  const size_t n = entry.size();
  if (n < 3 || entry[n - 1] != '>') return false;
  uint64_t last8 = 0;
  if (n >= 8) {
    std::memcpy(&last8, entry.data() + n - 8, 8);
  } else {
    for (size_t j = 0; j < n; ++j)
      last8 |= static_cast<uint64_t>(static_cast<unsigned char>(entry[j])) << (8 * (8 - n + j));
  }
  return tail_is_formatting_tag(last8, n >= 9 ? static_cast<unsigned char>(entry[n - 9]) : 0);
}

}  // namespace

std::string request_line(Session& s, const std::string& host, const std::string& pad) {
  std::string line = "GET ";
  if (!s.Textbox_proxyserver.empty()) {
    line += "http://";
    append_encoded(line, host);
    line += ':';
    append_encoded(line, s.Textbox_proxyport);
  }
  append_encoded(line, pad);
  line += "\r\n";
  return line;
}

RequestOutcome open_request(Session& s, Socket& socket, std::string& buffer,
                            const std::string& host, const std::string& pad, bool for_fetch) {
  const std::string& server = s.Textbox_proxyserver.empty() ? host : s.Textbox_proxyserver;
  if (!socket.set_host(server)) return RequestOutcome::host_refused;
  socket.set_ports("80", "80");
  buffer.clear();
  s.show(Part::page_buffers);
  if (for_fetch) {
    s.tag_capture = true;
    status(s, "Connecting " + server);
  }
  socket.open_connection();
  if (!socket.is_connected()) return RequestOutcome::not_connected;
  std::string line = request_line(s, host, pad);
  if (for_fetch) status(s, "Sending " + line);
  if (socket.send_text(line) == -1) return RequestOutcome::send_failed;
  return RequestOutcome::sent;
}

bool ophalen(Session& s, const std::string& url) {
  // What the last fetch left is not this page's.
  s.page_status = 0;
  s.page_body.clear();
  s.page_failure.clear();
  net_put(s, kIndicatorSending);
  const ModeStrategy& m = mode(s);
  m.count_one(s.pages_count);
  show_counters(s);
  s.sourceview_origin = url;
  return m.fetch_page(s, url);
}

bool ophalen_socket(Session& s, const std::string& url) {
  std::string protocol, host, pad;
  bool sent = false;
  bool buffer_emptied = false;  // an attempt got past the host: the buffer is this page's
  const auto deadline = s.steady_now() + kPageFetchTime;
  for (int attempt = 1; attempt <= kAttempts && !sent && s.steady_now() < deadline; ++attempt) {
    splits_url(url, protocol, host, pad);
    s.current_host = host;
    s.current_protocol = protocol;
    s.current_url = url;
    if (protocol == "file://") {
      ophalen_schijf(s);
      net_put(s, kIndicatorAtRest);
      status(s, kPageLoaded);
      return true;
    }
    // Without a socket every attempt fails as a refused host would.
    if (!s.Socket1) continue;
    const RequestOutcome outcome = open_request(s, *s.Socket1, s.sourceview, host, pad, true);
    sent = outcome == RequestOutcome::sent;
    if (outcome != RequestOutcome::host_refused) buffer_emptied = true;
  }

  if (!sent) s.page_failure = "no connection";
  if (sent) {
    status(s, "Request " + url);
    net_put(s, kIndicatorReceiving);
    read_page(s, *s.Socket1, url, deadline);
  }

  status(s, "Disconnecting " + host);
  if (s.Socket1) s.Socket1->close_connection();
  net_put(s, kIndicatorAtRest);
  status(s, kPageLoaded);
  return buffer_emptied;
}

namespace {

// Today's web: the page's raw bytes go to the tokenizer, except those from a "<" that no ">"
// has closed yet, which wait for the next bytes. A cut of the page then drops the tag it divides
// whole, and no link is taken from the half of one. A tag held longer than kLongestHeldTag is
// given on (such text is no tag a link stands in).
class TagHolder {
 public:
  explicit TagHolder(const std::function<void(const std::string&)>& raw) : raw_(raw) {}
  void give(const std::string& chunk) {
    if (!raw_) return;
    held_ += chunk;
    const size_t lt = held_.rfind('<');
    if (lt == std::string::npos || held_.find('>', lt) != std::string::npos ||
        held_.size() > kLongestHeldTag) {
      pass();
    } else if (lt > 0) {
      raw_(held_.substr(0, lt));
      held_.erase(0, lt);
    }
  }
  // The page was read to its end: what is held goes too.
  void end() { pass(); }

 private:
  static constexpr size_t kLongestHeldTag = 64 * 1024;
  void pass() {
    if (!held_.empty()) raw_(held_);
    held_.clear();
  }
  const std::function<void(const std::string&)>& raw_;
  std::string held_;
};

}  // namespace

void read_page(Session& s, ByteStream& in, const std::string& url,
               std::chrono::steady_clock::time_point deadline,
               const std::function<void(const std::string&)>& raw) {
  s.tag_count = 0;
  for (std::string& entry : s.tag_table) entry.clear();
  int reads = 0;
  std::string chunk;
  // Today's web reads a page to the capacity of the page buffer in bytes, never to a count of
  // reads: where the network cut the body never decides where the page ends.
  const bool web = mode(s).reads_to_capacity();
  size_t page_bytes = 0;
  bool cut = false;
  TagHolder tags(raw);
  while (!in.at_end()) {
    ++reads;
    status(s, "Reading (" + std::to_string(reads / 4) + "Kb) " + url);
    int n = in.receive_chunk(chunk, kReceiveChunk);
    if (n > 0) {
      if (chunk.size() > static_cast<size_t>(n)) chunk.resize(static_cast<size_t>(n));
      if (web && chunk.size() > s.page_buffer_capacity - page_bytes) {
        note_limit(s, kLimitPage, s.current_host, static_cast<int64_t>(s.page_buffer_capacity),
                   static_cast<int64_t>(page_bytes + chunk.size()));
        chunk.resize(s.page_buffer_capacity - page_bytes);
        cut = true;
      }
      page_bytes += chunk.size();
      if (web)
        tags.give(chunk);
      else if (raw)
        raw(chunk);
      if (!buffer_append(s, s.sourceview, extract_tags(s, chunk)) ||
          (s.keep_page_body && !buffer_append(s, s.page_body, chunk))) {
        note_limit(s, kLimitPageBuffer, s.current_host,
                   static_cast<int64_t>(s.page_buffer_capacity), static_cast<int64_t>(page_bytes));
        cut = true;
      }
      if (cut) break;
    }
    if ((!web && reads > kLastRead) || s.steady_now() >= deadline) break;
    s.yield();
    if (s.break_requested) break;
  }
  // A page read to its end gives its last bytes too; one cut short (its bytes, a Break, its
  // time) keeps no tag it divided.
  if (!cut && in.at_end()) tags.end();
  s.show(Part::page_buffers);
}

std::string extract_tags(Session& s, const std::string& chunk) {
  std::string result;
  const size_t n = chunk.size();
  if (n == 0) return result;
  result.resize(n);  // the captured text is never longer; cut to size at the end
  size_t result_size = 0;
  const size_t words = (n + 63) / 64;
  const auto* bytes = reinterpret_cast<const unsigned char*>(chunk.data());
  uint64_t small_masks[3 * (kMaskedBytes / 64)];
  std::vector<uint64_t> big_masks;
  uint64_t* mask_room = small_masks;
  if (n > kMaskedBytes) {
    big_masks.resize(3 * words);
    mask_room = big_masks.data();
  }
  std::memset(mask_room, 0, 3 * words * sizeof(uint64_t));
  Masks masks{mask_room, mask_room + words, mask_room + 2 * words, words};
  build_masks(bytes, n, masks);

  bool capture = s.tag_capture;
  size_t run = capture ? 0 : std::string::npos;  // where the captured characters began
  // The open entry, held here so that the appends do not make it be looked up again.
  int16_t count = s.tag_count;
  std::string* entry = &s.tag_table[static_cast<size_t>(count)];
  auto flush = [&](size_t end) {
    if (run == std::string::npos) return;
    std::memcpy(result.data() + result_size, chunk.data() + run, end - run);
    result_size += end - run;
    entry->append(chunk.data() + run, end - run);
    run = std::string::npos;
  };
  // A ">" at p closes the open entry unless it ends with a formatting tag; false: the table is
  // full and the rest of the chunk is dropped. captured_from: where the run that ends at p began
  // (npos when the ">" was not captured). A formatting tag that the run ends lies within the
  // chunk from the run's start on (a run begins at "<", at a start word, which is in no
  // formatting tag, or at the chunk's start), so its bytes are read from the chunk, not from
  // the entry just written; only a ">" outside a capture, or one near the start of a capture
  // carried over from the last chunk, looks at the entry.
  auto close_entry = [&](size_t p, size_t captured_from) {
    bool keep_open;
    if (captured_from != std::string::npos && (captured_from > 0 || p >= 8)) {
      uint64_t last8 = 0;
      unsigned char ninth = 0;
      if (p >= 8) {
        std::memcpy(&last8, bytes + p - 7, 8);
        ninth = bytes[p - 8];
      } else {
        for (size_t j = 0; j <= p; ++j)
          last8 |= static_cast<uint64_t>(bytes[j]) << (8 * (7 - p + j));
      }
      keep_open = tail_is_formatting_tag(last8, ninth);
    } else {
      keep_open = ends_with_formatting_tag(*entry);
    }
    if (keep_open) return true;
    if (count >= kTagTableLast) {
      // Today's web takes a page's links from its tokenizer; only an engine's result page is
      // read from this table.
      if (mode(s).reads_to_capacity() && s.engine_turn >= 0)
        note_limit(s, kLimitTagTable, s.current_host, kTagTableLast, kTagTableLast + 1);
      return false;
    }
    entry = &s.tag_table[static_cast<size_t>(++count)];
    return true;
  };
  for (size_t p = 0; p < n; ++p) {
    p = next_position(capture ? masks.capturing : masks.idle, words, p, n);
    if (p == n) break;
    if (has_bit(masks.gt, p)) {
      const size_t captured_from = run;
      flush(p + 1);
      capture = false;
      if (!close_entry(p, captured_from)) break;
    } else if (capture) {
      if (p + 4 <= n && stop_word_at(bytes + p)) {  // its first character is not captured
        flush(p);
        capture = false;
      }
    } else if (bytes[p] == '<' || (p + 4 <= n && start_word_at(bytes + p))) {
      capture = true;
      run = p;
    }
  }
  if (capture) flush(n);
  s.tag_capture = capture;
  s.tag_count = count;
  result.resize(result_size);
  return result;
}

bool buffer_append(Session& s, std::string& buffer, const std::string& text) {
  if (text.size() > s.page_buffer_capacity || buffer.size() > s.page_buffer_capacity - text.size())
    return false;
  buffer += text;
  return true;
}

}  // namespace wd
