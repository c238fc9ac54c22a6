#include "run/open_commands.h"

#include <algorithm>

#include "core/status.h"
#include "core/text.h"
#include "net/address.h"
#include "net/fetch.h"
#include "net/link_checker.h"
#include "net/local_pages.h"
#include "net/modes.h"
#include "net/sitemap_fetch.h"
#include "net/web_fetch.h"
#include "run/run.h"

namespace wd {

// Both handlers belong to the Open dialog, whose Read command is hidden while a run is busy.
// A Sort in the middle of a run shows the commands again, so they test the run flag themselves:
// a load now would replace the page buffer under the running scan and fetch over Socket1 while
// the run's own fetch is reading. They then do nothing.

namespace {

// The page the user opened did not come (no connection, a certificate refused, an error status
// in today's web): it is no page read, and a broken link found at the start.
void start_page_unread(Session& s, const std::string& address) {
  if (s.pages_count > 0) --s.pages_count;
  show_counters(s);
  const uint32_t before = s.scanning_page;
  s.scanning_page = found_page(s, kStartPage);
  const bool answered = s.page_status >= 400;
  // A refused certificate keeps the transport's words, as a checked link's reason does.
  const std::string certificate = std::string(kCertificateNotTrusted) + ": ";
  if (!answered && s.page_failure.starts_with(certificate))
    note_broken(s, address, Reason::certificate,
                reason_text_number(s, s.page_failure.substr(certificate.size())));
  else
    note_broken(s, address, answered ? Reason::status : Reason::no_connection,
                answered ? static_cast<uint16_t>(std::min(s.page_status, 65535)) : 0);
  s.scanning_page = before;
}

// The address opened answered a sitemap that was refused: no page was read, and no link
// starts the run.
void sitemap_refused(Session& s) {
  if (s.pages_count > 0) --s.pages_count;
  show_counters(s);
  s.start_failure = "sitemap refused: " + s.start_sitemap_refused;
}

}  // namespace

void open_web_address(Session& s, const std::string& address) {
  if (s.run_in_progress) return;
  status(s, "Loading html-page from internet");
  busy(s, true);
  s.export_text = address;
  web_run_begins(s);
  {
    // The fetch yields; a Search given from there (a Sort shows the commands again) would
    // fetch over Socket1 while this fetch is still reading.
    RunGuard running(s);
    // Refused at the host, the buffer still holds the page before, which is no page of this
    // address: the search that follows finds nothing in it.
    s.start_sitemap_refused.clear();
    s.web_opening = true;
    const bool attempted = ophalen(s, address);
    s.web_opening = false;
    s.start_failure = s.page_failure;
    // A Break that cut the fetch short found nothing against the page.
    if (!s.start_failure.empty() && s.break_requested)
      s.start_failure = "interrupted";
    else if (!s.start_failure.empty())
      start_page_unread(s, address);
    else if (!s.start_sitemap_refused.empty())
      sitemap_refused(s);
    if (attempted && s.start_failure.empty() && !s.break_requested)
      mode(s).start_page_read(s, address);
    if (!attempted || !s.start_failure.empty()) {
      s.sourceview.clear();
      s.page_links.reset();
      s.show(Part::page_buffers);
    }
  }
  // Today's web keeps the address the fetch really read (the last redirect's).
  if (!mode(s).fetch_keeps_address_read(address)) {
    std::string protocol, host, pad;
    splits_url(address, protocol, host, pad);
    s.current_host = host;
    s.current_protocol = protocol;
    s.current_url = address;
  }
  busy(s, false);
  search_command(s, /*fresh_run=*/false);
}

bool open_work_file(Session& s, const std::string& folder, const std::string& file_name) {
  if (s.run_in_progress) return true;  // refused, not unreadable
  std::string full = folder;
  if (!ends_with(folder, "/") && !starts_with(file_name, "/")) full += "/";
  full += file_name;
  s.sourceview.clear();
  s.show(Part::page_buffers);
  status(s, "Loading workfile");
  busy(s, true);
  s.show(Part::visibility, true);
  s.export_text = full;
  s.sourceview_origin = full;
  std::string folder_host = lcase(folder);
  const bool readable = load_items(s, full, s.sourceview, s.page_buffer_capacity, [&] {
    s.current_host = folder_host;
    s.current_protocol = "file://";
  });
  s.show(Part::page_buffers);
  busy(s, false);
  search_command(s);
  return readable;
}

}  // namespace wd
