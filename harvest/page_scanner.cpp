#include "harvest/page_scanner.h"

#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/status.h"
#include "core/text.h"
#include "harvest/admission.h"
#include "net/anchors.h"
#include "net/html_links.h"
#include "net/modes.h"

namespace wd {

namespace {

constexpr size_t kPatternLength = 6;
constexpr long long kLinkTextLength = 120;
constexpr size_t kYieldEvery = 100;  // characters per yield, per progress step
constexpr size_t kKb = 1024;

// Today's web: the links the page's HTML tokenizer found are the page's links, while the page
// buffer still holds that page.
bool tokenized(const Session& s) {
  return mode(s).admits_page_links_together() && s.page_links && !s.page_links_url.empty() &&
         s.page_links_url == s.current_url && s.page_links_buffer == s.sourceview.size();
}

// The tokenizer's links, each through the admission, after the same status lines (by where each
// link stood in the body), a yield before each.
void scan_tokenized(Session& s) {
  // Held here: a command run from a yield may fetch another page, and the session's links with it.
  const std::shared_ptr<const PageLinks> links = s.page_links;
  note_page_anchors(s, *links);
  const size_t L = links->bytes;
  s.ProgressBar1.set_max(static_cast<double>(L / kYieldEvery));
  s.show(Part::progress);
  const std::string T = std::to_string(L / kKb);
  // The links are gone through first and then admitted together, so that the checks of the
  // admission can be in flight at once.
  std::vector<std::string_view> values;
  std::vector<LinkKind> kinds;
  values.reserve(links->size());
  kinds.reserve(links->size());
  for (size_t i = 0; i < links->size(); ++i) {
    const size_t at = links->offset(i);
    status(s, "Scanning (" + std::to_string(at / kKb) + "Kb of " + T + "Kb) " + s.current_url);
    s.ProgressBar1.set_value(static_cast<double>(at / kYieldEvery));
    s.show(Part::progress);
    s.yield();
    if (s.break_requested) return;
    values.push_back(links->value(i));
    kinds.push_back(links->kind(i));
  }
  admit_page_links(s, values, /*values=*/true, kinds);
}

}  // namespace

void scan_page_links(Session& s) {
  const ScanningPage page(s);
  status(s, "Scanning " + s.current_url);
  net_put(s, kIndicatorWorking);

  if (tokenized(s)) {
    scan_tokenized(s);
    s.ProgressBar1.set_value(0);
    s.show(Part::progress);
    net_put(s, kIndicatorAtRest);
    return;
  }

  const size_t L = s.sourceview.size();
  s.ProgressBar1.set_max(static_cast<double>(L / kYieldEvery));  // a refused 0 is no error
  s.show(Part::progress);
  const std::string T = std::to_string(L / kKb);
  // Today's web: the page's links are found first and then admitted together, so that the
  // checks of the admission can be in flight at once.
  const bool together = mode(s).admits_page_links_together();
  std::vector<std::string> found;

  for (size_t k = 1; k <= L; ++k) {
    if (k % kYieldEvery == 1) {
      status(s, "Scanning (" + std::to_string(k / kKb) + "Kb of " + T + "Kb) " + s.current_url);
      s.ProgressBar1.set_value(static_cast<double>(k / kYieldEvery));
      s.show(Part::progress);
      s.yield();
      if (s.break_requested) break;
    }
    // The buffer is read afresh at every position: a yield may have changed it, even made it
    // shorter than L, and then the window simply finds nothing.
    const std::string& buffer = s.sourceview;
    if (match_at(buffer, k, "g src=") || lower_match_at(buffer, k, " href=")) {
      std::string text = mid(buffer, static_cast<long long>(k + kPatternLength), kLinkTextLength);
      if (together)
        found.push_back(std::move(text));
      else
        admit_link(s, text);
    }
  }
  if (together && !s.break_requested)
    admit_page_links(s, std::vector<std::string_view>(found.begin(), found.end()));

  s.ProgressBar1.set_value(0);
  s.show(Part::progress);
  net_put(s, kIndicatorAtRest);
}

}  // namespace wd
