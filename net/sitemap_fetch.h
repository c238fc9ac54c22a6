// Today's web: sitemaps asked through the request engine, and their locs made the links of the
// page buffer, so that a run takes them as the start rows the way it takes a work file's links.
// An index is followed to its sitemaps (an index it lists is not), at most
// kSitemapIndexMostSitemaps sitemaps in all for one address opened, at most kSitemapMostStartRows
// locs; every sitemap refused or not read says why in a status line that begins "Sitemap
// refused: ", "Sitemap not read: " or "Sitemap limit: ".
#pragma once

#include <chrono>
#include <string>

#include "core/session.h"
#include "net/sitemap.h"

namespace wd {

// Reads a sitemap's body until its end, a Break or the deadline.
Sitemap read_sitemap_stream(Session& s, ByteStream& body, const std::string& url,
                            std::chrono::steady_clock::time_point deadline);

// The address opened answered the sitemap map, read at url (the current page): its locs, or
// those of the sitemaps of an index, become the page's links. A refused one says why, and
// start_sitemap_refused keeps it.
void take_start_sitemap(Session& s, const std::string& url, const Sitemap& map);

// The Sitemap lines of the robots.txt of the current page's site (read now when the run has not
// read it yet): the locs of their sitemaps are added to the page's links.
void add_robots_sitemaps(Session& s);

}  // namespace wd
