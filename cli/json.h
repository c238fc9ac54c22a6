// The tables as a JSON document, for scripts.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "core/session.h"

namespace wd::cli {

// A JSON string literal of the bytes. Valid UTF-8 passes unchanged; every byte that is not part
// of a valid UTF-8 sequence is written as \u00XX of its value, so that a reader who takes such
// an escape for the byte gets the text back exactly.
std::string json_string(const std::string& bytes);

// selected, skipped, broken, the three counters, the host table, web, the engines (with the
// today's-web rows), the status line and the report file (null when report is empty), in this
// order. Each row of the tables has its url, priority,
// the page it was found on (null: not known) and the reason the check found against it (null:
// none, or a rule refused it); broken lists the links the check refused, with the same fields.
// Today's web also writes, after web: complete (no limit stopped taking links), limits (one
// {cause, host, limit, seen} per cause and host), interrupted (a Ctrl-C broke the command); each
// address is written as a URI (percent_encode) without its followed mark, a row saying
// "followed" beside it and its status; every row's reason is written, a rule's too ("skip
// text: TEXT", "not a web address", ...), and "seen" ends each row: the times a skipped row's
// address was seen (seen_count), 1 for a selected row.
std::string tables_json(const Session& s, const std::string& report, bool interrupted = false);

// One CSV field (RFC 4180): as it is, or in double quotes with its quotes doubled when it holds a
// comma, a double quote, a CR or an LF.
std::string csv_field(const std::string& text);
// Both tables as CSV: a header line, then one line per row (table, url, priority, found_on,
// reason; today's web writes every reason and adds status, followed, seen and final, the address
// after redirects when it differs), each ended by CR LF.
std::string tables_csv(const Session& s);
// Today's web: an address as the machine output writes it (percent-encoded, without its
// followed mark); the classic mode's as it is.
std::string uri_of(const Session& s, const std::string& address);
// Today's web: the HTTP status of a row (0: none known), and its address after redirects
// (empty when the same).
int web_row_status(const Session& s, const Entry& e);
std::string web_row_final(const Session& s, const Entry& e);
// Today's web: where an address's redirects led (null: it was not redirected).
const Session::Redirect* web_redirect(const Session& s, const std::string& address);
// The addresses of the sites' own hosts (those of sites) whose redirects were all permanent: the
// findings of --fail-on-redirect.
int64_t permanent_redirects_of_sites(const Session& s, const std::vector<std::string>& sites);

// The broken links, one a line: "found_on -> url (reason)".
std::string broken_lines(const Session& s);

}  // namespace wd::cli
