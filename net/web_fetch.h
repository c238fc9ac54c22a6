// Today's web: the page fetch through the request engine, the pages the link check kept, and
// the request of an address with the proxy of the option boxes.
#pragma once

#include <chrono>
#include <memory>
#include <string>

#include "core/session.h"

namespace wd {

// The address without its scanned mark (a first letter made capital), as the status table keys it.
std::string web_status_key(const std::string& url);

// The request of today's web for url, with the proxy of the option boxes; for_fetch: a page
// fetch's, with the page fetch's extra header lines.
WebRequest web_request(Session& s, const std::string& url, bool for_fetch);

// The page fetch of today's web (ophalen with the switch on, for an address not "file://").
// false when no attempt was made (no transport, or the host is not tried again): the page
// buffer still holds the previous page.
bool ophalen_web(Session& s, const std::string& url);

// The page fetch of today's web for a request already in the engine (fase 2's rows in flight):
// as ophalen_web, the answer being request id's, which ends here. The same returns; robots.txt
// refusing it is page_refusal.
bool ophalen_request(Session& s, int id, const std::string& url);

// Forgets the sites (robots.txt, failed connections, gaps) and the pages kept: a new run tries
// every site again and reads every page afresh.
void web_run_begins(Session& s);

// ---- Pages the link check read whole, kept for fase 2 within web_kept_limit bytes (the oldest
// dropped first), so that a page is fetched once per run.
void keep_checked_page(Session& s, const std::string& url, const std::string& final_url, int status,
                       std::string body);
// A page kept for url (with or without its scanned mark); true when there was one: it is read
// as a fetch would read it (the page buffer, the tag table, the base, the current page) and no
// longer kept.
bool ophalen_kept(Session& s, const std::string& url);
// The page kept for target kept for url too (its answer came from there): a copy, once.
void keep_page_as(Session& s, const std::string& url, const std::string& target);
// The page kept for url; null when none is.
const Session::KeptPage* kept_page(const Session& s, const std::string& url);
// Whether a page is kept for url.
bool web_page_kept(const Session& s, const std::string& url);

}  // namespace wd
