#include "net/fetch.h"

#include <cstdint>
#include <cstring>
#include <string_view>

#include "core/numbers.h"
#include "core/status.h"
#include "core/text.h"
#include "net/address.h"
#include "net/local_pages.h"

namespace wd {

namespace {

constexpr int kAttempts = 10;
constexpr int kLastRead = 10000;  // the loop leaves after read 10001
constexpr int kChunk = 256;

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

// The four characters from i, lower-cased, as one number (A-Z only are lowered).
inline uint32_t lower4(const char* p) {
  uint32_t v = 0;
  for (int i = 0; i < 4; ++i) {
    unsigned char c = static_cast<unsigned char>(p[i]);
    if (c >= 'A' && c <= 'Z') c = static_cast<unsigned char>(c + 32);
    v = (v << 8) | c;
  }
  return v;
}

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

// The formatting tags keep an entry open; compared exactly, lower case only.
constexpr std::string_view kFormattingTags[] = {
    "<li>", "</li>",  "<ul>",    "</ul>",     "<p>",  "</p>",  "<br>",    "<hr>",
    "<i>",  "</i>",   "<b>",     "</b>",      "</a>", "</form>", "<center>", "</center>",
    "<td>", "</td>",  "<tr>",    "</tr>",     "<table>", "</table>"};
constexpr size_t kLongestFormattingTag = 9;  // "</center>"

// None of the formatting tags holds a "<" past its first character, so an entry that ends with
// one has it from its last "<" on: one look back instead of 22 comparisons.
bool ends_with_formatting_tag(const std::string& entry) {
  if (entry.size() < 3 || entry.back() != '>') return false;
  size_t from = entry.size() > kLongestFormattingTag ? entry.size() - kLongestFormattingTag : 0;
  size_t lt = entry.rfind('<');
  if (lt == std::string::npos || lt < from) return false;
  std::string_view tail(entry.data() + lt, entry.size() - lt);
  for (std::string_view tag : kFormattingTags)
    if (tail == tag) return true;
  return false;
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

void ophalen(Session& s, const std::string& url) {
  net_put(s, 18);
  inc16(s.pages_count);
  show_counters(s);

  std::string protocol, host, pad;
  bool sent = false;
  for (int attempt = 1; attempt <= kAttempts && !sent; ++attempt) {
    splits_url(url, protocol, host, pad);
    s.current_host = host;
    s.current_protocol = protocol;
    s.current_url = url;
    if (protocol == "file://") {
      ophalen_schijf(s);
      net_put(s, 17);
      status(s, "HTML page loaded, now you may continue with SEARCH");
      return;
    }
    // Without a socket every attempt fails as a refused host would.
    if (!s.Socket1) continue;
    sent = open_request(s, *s.Socket1, s.sourceview, host, pad, true) == RequestOutcome::sent;
  }

  if (sent) {
    Socket& socket = *s.Socket1;
    status(s, "Request " + url);
    net_put(s, 19);
    s.tag_count = 0;
    for (std::string& entry : s.tag_table) entry.clear();
    int reads = 0;
    std::string chunk;
    while (!socket.at_end()) {
      ++reads;
      status(s, "Reading (" + std::to_string(reads / 4) + "Kb) " + url);
      int n = socket.receive_chunk(chunk, kChunk);
      if (n > 0) {
        if (chunk.size() > static_cast<size_t>(n)) chunk.resize(static_cast<size_t>(n));
        if (!buffer_append(s, s.sourceview, extract_tags(s, chunk))) break;
      }
      if (reads > kLastRead) break;
      s.yield();
      if (s.break_requested) break;
    }
    s.show(Part::page_buffers);
  }

  status(s, "Disconnecting " + host);
  if (s.Socket1) s.Socket1->close_connection();
  net_put(s, 17);
  status(s, "HTML page loaded, now you may continue with SEARCH");
}

std::string extract_tags(Session& s, const std::string& chunk) {
  std::string result;
  const char* data = chunk.data();
  const size_t n = chunk.size();
  size_t run = std::string::npos;  // where the captured characters now running began
  auto flush = [&](size_t end) {
    if (run == std::string::npos) return;
    result.append(data + run, end - run);
    s.tag_table[static_cast<size_t>(s.tag_count)].append(data + run, end - run);
    run = std::string::npos;
  };
  for (size_t p = 0; p < n; ++p) {
    const char c = data[p];
    if (p + 4 <= n) {
      uint32_t w = lower4(data + p);
      if (w == kStopPage || w == kStopNot || w == kStopErro || w == kStopAme) {
        flush(p);
        s.tag_capture = false;
        continue;
      }
      if (w == kStartHref || w == kStartSrc) s.tag_capture = true;
    }
    if (c == '<') s.tag_capture = true;
    if (s.tag_capture && run == std::string::npos) run = p;
    if (c != '>') continue;
    flush(p + 1);
    s.tag_capture = false;
    if (ends_with_formatting_tag(s.tag_table[static_cast<size_t>(s.tag_count)])) continue;
    if (s.tag_count >= kTagTableLast) return result;
    ++s.tag_count;
  }
  flush(n);
  return result;
}

bool buffer_append(Session& s, std::string& buffer, const std::string& text) {
  if (text.size() > s.page_buffer_capacity || buffer.size() > s.page_buffer_capacity - text.size())
    return false;
  buffer += text;
  return true;
}

}  // namespace wd
