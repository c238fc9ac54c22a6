#include "report/collector.h"

#include "core/status.h"
#include "core/text.h"
#include "net/address.h"
#include "net/fetch.h"
#include "net/modes.h"

namespace wd {

namespace {

struct Key {
  const char* text;
  bool Session::*box;
};

// Compared in this order; the first key that matches and is enabled wins.
constexpr Key kKeys[] = {
    {"<meta", &Session::Checkbox_export_meta},
    {"<titl", &Session::Checkbox_export_title},
    {"href=", &Session::Checkbox_export_href},
    {" src=", &Session::Checkbox_export_img},
};

void set_progress_value(Session& s, double v) {
  s.ProgressBar1.set_value(v);
  s.show(Part::progress);
}

// Reads the answer into sourceview3 until the server closes, the pass limit, the deadline or a
// Break; the mode's page sees each chunk.
void read_page(Session& s, ModePage& page, std::chrono::steady_clock::time_point deadline) {
  ByteStream& socket = *page.body();
  std::string chunk;
  int passes = 0;
  while (!socket.at_end()) {
    ++passes;
    chunk.clear();
    int n = socket.receive_chunk(chunk, kReceiveChunk);
    // A chunk the buffer cannot take is dropped; the page keeps what it had.
    if (n > 0) {
      page.chunk_read(left(chunk, n));
      buffer_append(s, s.sourceview3, left(chunk, n));
    }
    if (passes > kExportReadPasses || s.steady_now() >= deadline) break;
    s.yield();
    if (s.break_requested) break;
  }
  s.show(Part::page_buffers);
}

void scan_page(Session& s, const std::string& address, ReportWriter& out) {
  const std::string& page = s.sourceview3;
  const size_t length = page.size();
  s.ProgressBar1.set_max(static_cast<double>(length / 100));
  s.show(Part::progress);
  const std::string size_kb = std::to_string(length / 1024);
  // The bound is read again at each position: nothing else writes sourceview3, but a yield
  // must never leave the scan reading past the end of the buffer.
  for (size_t pos = 1; pos <= length && pos <= page.size(); ++pos) {
    if ((pos - 1) % 100 == 0) {
      status(s, "Scanning (" + std::to_string(pos / 1024) + "Kb of " + size_kb + "Kb) " + address);
      set_progress_value(s, static_cast<double>(pos / 100));
      s.yield();
      if (s.break_requested) return;
    }
    for (const Key& key : kKeys) {
      if (match_at(page, pos, key.text)) {
        if (s.*key.box) mask_tags(s, out, mid(page, static_cast<long long>(pos), kExportTagWindow));
        break;
      }
    }
  }
}

}  // namespace

void collect_export_data(Session& s, const std::string& address, ReportWriter& out) {
  // link_ok is left alone: it belongs to a link check that may be waiting in the yield that
  // started this export.
  net_put(s, kIndicatorSending);
  const auto deadline = s.steady_now() + kExportPageTime;
  std::string protocol, host, pad;
  splits_url(address, protocol, host, pad);
  s.current_host = host;
  s.current_protocol = protocol;
  s.current_url = address;
  status(s, "Reading export data " + address);

  // The page as the mode asks it; read and scanned the same in both.
  std::unique_ptr<ModePage> page = mode(s).fetch_for_export(s, address);
  if (page->body()) {
    net_put(s, kIndicatorReceiving);
    read_page(s, *page, deadline);
    page->read_done(s);
    net_put(s, kIndicatorAtRest);
    status(s, "Scanning " + address);
    scan_page(s, address, out);
  }
  page->end(s);
  set_progress_value(s, 0);
}

}  // namespace wd
