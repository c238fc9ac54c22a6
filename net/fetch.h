// Fetching one page with the one-line request, and reducing it to its tags while it arrives.
#pragma once

#include <chrono>
#include <functional>
#include <string>

#include "core/session.h"

namespace wd {

// The status line once a page is in (from the network or from disk).
inline constexpr const char* kPageLoaded = "HTML page loaded, now you may continue with SEARCH";

enum class RequestOutcome { host_refused, not_connected, send_failed, sent };

// The longest one page fetch takes, from its first attempt: a server that sends a byte now and
// then would otherwise hold it far past the read limit. The reading ends then as at that limit.
inline constexpr std::chrono::seconds kPageFetchTime{120};

// The request line for host and pad, CR LF included, through the proxy when one is set. Bytes
// below 32 in host or pad are percent-encoded here so that an address cannot split the request.
std::string request_line(Session& s, const std::string& host, const std::string& pad);

// The shared request steps on socket; buffer is that socket's page buffer, emptied on the way.
// for_fetch: the page fetch's own steps too (tag_capture, "Connecting ", "Sending ").
RequestOutcome open_request(Session& s, Socket& socket, std::string& buffer,
                            const std::string& host, const std::string& pad, bool for_fetch);

// Fetches url into sourceview and the tag table, over Socket1 (or from disk for "file://").
// false when every attempt was refused at the host: nothing was fetched, and the page buffer
// still holds the previous page, which is no page of url.
bool ophalen(Session& s, const std::string& url);
// The classic fetch of ophalen, after its counter and status: the one request line over Socket1
// (or the file from disk), the same returns.
bool ophalen_socket(Session& s, const std::string& url);

// The read loop of the page fetch, from the request on: the tag table emptied, then read after
// read ("Reading (nKb) " and url), each chunk of at most 256 bytes through extract_tags into
// sourceview, up to 10001 reads, the buffer's capacity, the deadline or a Break. raw, when
// given, sees every chunk as it came.
void read_page(Session& s, ByteStream& in, const std::string& url,
               std::chrono::steady_clock::time_point deadline,
               const std::function<void(const std::string&)>& raw = nullptr);

// Captures the tag text of one received chunk; updates tag_table, tag_count and tag_capture.
std::string extract_tags(Session& s, const std::string& chunk);

// Appends text to a page buffer; false (and nothing appended) past the buffer's capacity.
bool buffer_append(Session& s, std::string& buffer, const std::string& text);

}  // namespace wd
