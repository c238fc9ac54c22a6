// Links to a page's #anchors, in today's web with Check #anchors: while the run reads its pages,
// the ids of each page and the links with a fragment found on it are kept; at the end of the
// run each such link into a page that was read is judged by that page's ids, as a browser finds
// the element a fragment names. A link into a page the run did not read (or whose ids are not
// known) is not judged.
#pragma once

#include <string>
#include <string_view>
#include <unordered_set>

#include "core/session.h"
#include "net/html_links.h"

namespace wd {

// The links with a fragment kept in a run, at most (each address and fragment once), and the
// (link, page) pairs counted for their pages: past the first the links are not judged, past the
// second a link's pages are no longer counted.
inline constexpr size_t kMostFragmentLinks = 100000;
inline constexpr size_t kMostFragmentSightings = 1000000;

// The key of a page's address for its anchors: one for every way of writing it (the host in
// any letter case, the scheme's own port written or not, blanks encoded or not).
std::string anchor_page_key(const std::string& url);

// The fragment of a link's value, as the address rules read the value (tabs and line breaks
// dropped, blanks around it trimmed): what follows its first "#", up to a fragment directive
// (":~:"); false when it has none.
bool link_fragment(std::string_view value, std::string& fragment);

// Whether fragment names an element of a page with these ids, as a browser finds it: the empty
// fragment and "top" (in any letter case) are the top of the page; else an id equal to the
// fragment as the address writes it (percent-encoded where an address must be) or to its
// percent-decoded bytes; letter case counts.
bool fragment_found(const std::unordered_set<std::string>& ids, const std::string& fragment);

// The page being scanned (current_url, with its links): its ids kept when known and it answered
// 2xx (page_status), and each of
// its page links with a fragment noted, found on the page scanned (scanning_page). Nothing
// unless today's web and Check #anchors are on.
void note_page_anchors(Session& s, const PageLinks& links);

// The end of the run: each link noted into a page read whose ids lack its fragment goes to
// broken_links as "anchor not found", written "address#fragment", once per address and
// fragment, found on the first page that links it, with the count of pages that do.
void judge_anchors(Session& s);

// A run begins: the pages and links of the one before are forgotten.
void anchors_run_begins(Session& s);

}  // namespace wd
