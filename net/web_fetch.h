// Today's web: the request steps of a fetch through the web transport (attempts, pauses, hosts
// that failed twice), and the body of a transfer as the read loops read it.
#pragma once

#include <chrono>
#include <memory>
#include <string>

#include "core/session.h"
#include "net/web_flight.h"

namespace wd {

inline constexpr int kWebAttempts = 3;  // a connection failure or a 5xx is tried this often
// The pause before attempt n + 1 is n times this.
inline constexpr int kWebPauseMs = 1000;
inline constexpr int kWebHostFailures = 2;  // then the host is not tried again in the run

// "host:port" of an http or https address (small letters; the port the scheme implies when none
// is written); empty for any other address.
std::string web_host_port(const std::string& url);
// The host of a "host:port" key (the key itself when it has no port).
std::string web_host(const std::string& host_port);

// The address without its scanned mark (a first letter made capital), as the status table keys it.
std::string web_status_key(const std::string& url);

// The request steps of today's web for url; buffer is the caller's page buffer, emptied before
// each attempt. for_fetch: the page fetch's own steps too (tag_capture, "Connecting ").
// Gives the transfer once the head of its final answer is in, or null when every attempt
// failed, the host is not tried again, or Break was pressed. The status is kept for the JSON.
// emptied, when given, is set once buffer was emptied for an attempt.
std::unique_ptr<WebTransfer> open_web_request(Session& s, const std::string& url,
                                              std::string& buffer, bool for_fetch,
                                              bool* emptied = nullptr);

// The request of today's web for url, with the proxy of the option boxes; for_fetch: a page
// fetch's, with the page fetch's extra header lines.
WebRequest web_request(Session& s, const std::string& url, bool for_fetch);

// The body of a transfer for a read loop: receive_chunk waits in slices, yielding between them,
// and gives 0 at a Break.
std::unique_ptr<ByteStream> web_body(Session& s, WebTransfer& transfer,
                                     WebFlight* flight = nullptr);

// Waits until the moment given, in slices serving the event loop and the transport; false at a
// Break.
bool web_wait_until(Session& s, std::chrono::steady_clock::time_point until);

// The page fetch of today's web (ophalen with the switch on, for an address not "file://").
// false when no attempt was made (no transport, or the host is not tried again): the page
// buffer still holds the previous page.
bool ophalen_web(Session& s, const std::string& url);

// The page fetch of today's web for a fetch in flight (the page fetch of fase 2 with many
// requests in flight): as ophalen_web, the answer being fetch id of flight. The same returns.
bool ophalen_flight(Session& s, WebFlight& flight, int id, const std::string& url);

// Forgets the hosts that failed and the pages kept: a new run tries every host again and reads
// every page afresh.
void web_run_begins(Session& s);

// ---- Pages the link check read whole, kept for fase 2 within web_kept_limit bytes (the oldest
// dropped first), so that a page is fetched once per run.
void keep_checked_page(Session& s, const std::string& url, const std::string& final_url, int status,
                       std::string body);
// A page kept for url (with or without its scanned mark); true when there was one: it is read
// as a fetch would read it (the page buffer, the tag table, the base, the current page) and no
// longer kept.
bool ophalen_kept(Session& s, const std::string& url);
// Whether a page is kept for url.
bool web_page_kept(const Session& s, const std::string& url);

// The first <base href> of a page, found in its raw text as it arrives, chunk by chunk.
class BaseFinder {
 public:
  void feed(const std::string& chunk);
  // The address of the base element, its character references decoded; empty when none.
  const std::string& base() const { return base_; }

 private:
  std::string carry_;  // the end of the last chunk, where an element may have begun
  std::string base_;
  size_t seen_ = 0;
  bool over_ = false;  // the base was found, or the head is over
};

}  // namespace wd
