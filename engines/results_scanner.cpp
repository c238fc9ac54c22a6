#include "engines/results_scanner.h"

#include <algorithm>
#include <string>

#include "core/options.h"
#include "core/status.h"
#include "core/text.h"
#include "engines/json_results.h"
#include "engines/unwrap.h"
#include "harvest/admission.h"
#include "net/address.h"

namespace wd {

namespace {

constexpr long long kMarkerWindow = 30;  // a longer marker never matches
constexpr long long kLinkTextLength = 120;
constexpr double kEntriesPerStep = 100;
// A wrapped address is longer than the address it holds (every "/" of it written as "%2F"): the
// text after the marker is taken up to this length, so that unwrapping sees it whole.
constexpr long long kWrappedLinkTextLength = 2048;

// The lower-cased first characters of window equal marker (given as stored: a marker written
// with capitals never matches lower-cased text).
bool marker_at(std::string_view window, std::string_view marker) {
  return lower_match_at(window, 1, marker);
}

struct Markers {
  std::string link, next, veri;
  bool next_detection = false;
  std::string unwrap;  // empty: result addresses are not wrapped
};

// A result link goes to the admission, or where a row tried alone collects them.
void take_result(Session& s, const std::string& link_text) {
  if (s.result_links)
    s.result_links(link_text);
  else
    admit_link(s, link_text);
}

// The scan of entries 0..last; returns where a confirmed next marker, the hit limit or Break
// ends it.
void scan_entries(Session& s, const Markers& m, int last, std::string& next_address) {
  for (int i = 0; i <= last; ++i) {
    s.yield();
    if (s.break_requested) return;
    const std::string t = s.tag_table[static_cast<size_t>(i)];
    s.ProgressBar1.set_value(i / kEntriesPerStep);
    s.show(Part::progress);

    for (size_t p = 1; p <= t.size(); ++p) {
      s.yield();
      if (s.break_requested) break;  // the yield before the next entry ends the scan
      const std::string_view w = mid_view(t, static_cast<long long>(p), kMarkerWindow);

      if (marker_at(w, m.link)) {
        const long long from = static_cast<long long>(p + m.link.size());
        ++s.engine_health[static_cast<size_t>(s.engine_index)].hits;
        if (m.unwrap.empty()) {
          take_result(s, mid(t, from, kLinkTextLength));
        } else {
          take_result(s, unwrap_link_text(mid(t, from, kWrappedLinkTextLength), m.unwrap));
        }
        // The limit is read afresh: a change of the box during the run counts at once.
        if (s.engine_hits >= hit_limit(s)) return;
      }

      if (m.next_detection && marker_at(w, m.next)) {
        const std::string u = mid(t, static_cast<long long>(p), kLinkTextLength);
        for (size_t q = 1; q <= u.size(); ++q) {
          if (lower_match_at(u, q, m.veri)) {
            next_address = resolve_link(s, u);
            return;
          }
        }
      }
    }
  }
}

// A JSON answer: every address its path reaches goes to the admission rules, in order, with the
// same hit limit and Break as the marker scan. An answer that is no JSON gives no address.
void scan_json_answer(Session& s, size_t e) {
  const JsonResults r = json_result_addresses(s.page_body, s.engine_json[e]);
  if (!r.readable) {
    status(s, "No results from " + s.engine_name[e] + ": " + r.error);
    return;
  }
  const std::string& unwrap = s.engine_unwrap[e];
  for (const std::string& found : r.addresses) {
    s.yield();
    if (s.break_requested) return;
    // An address with a control character in it is no address of a page.
    if (std::any_of(found.begin(), found.end(),
                    [](char c) { return static_cast<unsigned char>(c) < 0x20; }))
      continue;
    ++s.engine_health[e].hits;
    const std::string address = unwrap.empty() ? found : unwrap_address(found, unwrap);
    take_result(s, "\"" + address + "\"");
    if (s.engine_hits >= hit_limit(s)) return;
  }
}

}  // namespace

void scan_results_page(Session& s, std::string& next_address) {
  const ScanningPage page(s);
  status(s, "Scanning " + s.current_url);
  net_put(s, kIndicatorWorking);
  next_address.clear();

  // An engine slot outside the table has no markers to scan by.
  const bool engine_ok = s.engine_index >= 0 && s.engine_index < kEngineSlots;
  Markers m;
  if (engine_ok) {
    const size_t e = static_cast<size_t>(s.engine_index);
    m.link = s.engine_link[e];
    m.next = s.engine_next[e];
    m.veri = s.engine_veri[e];
    m.next_detection = !m.next.empty() && !m.veri.empty();
    m.unwrap = s.engine_unwrap[e];
  }

  s.ProgressBar1.set_max(s.tag_count / kEntriesPerStep);  // a refused 0 is no error
  s.ProgressBar1.set_value(0);
  s.show(Part::progress);
  status(s, "Scanning " + s.current_url);

  if (engine_ok && s.engine_kind[static_cast<size_t>(s.engine_index)] == "json") {
    scan_json_answer(s, static_cast<size_t>(s.engine_index));
  } else if (engine_ok) {
    scan_entries(s, m, std::min<int>(s.tag_count, kTagTableLast), next_address);
  }

  s.ProgressBar1.set_value(0);
  s.show(Part::progress);
  net_put(s, kIndicatorAtRest);
}

}  // namespace wd
