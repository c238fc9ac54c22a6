#include "net/sitemap_fetch.h"

#include <algorithm>
#include <deque>
#include <memory>
#include <unordered_set>
#include <utility>
#include <vector>

#include "core/status.h"
#include "net/fetch.h"
#include "net/html_links.h"
#include "net/modes.h"
#include "net/request_engine.h"
#include "net/web_address.h"
#include "net/web_fetch.h"
#include "net/web_url.h"

namespace wd {

namespace {

constexpr int kSitemapChunk = 64 * 1024;  // the most bytes taken from the body at a time

// The start rows gathered for one address opened, and the sitemaps asked for it.
struct Gathered {
  std::vector<std::string> rows;
  std::unordered_set<std::string> seen;      // the rows, each once
  std::unordered_set<std::string> sitemaps;  // every sitemap asked (or opened), each once
  size_t asked = 0;                          // sitemaps asked besides the one opened
  bool full = false;                         // kSitemapMostStartRows reached
};

// A loc as the run takes it: an absolute address stays as written, anything else is resolved
// against the sitemap's own address.
std::string absolute(const std::string& base, const std::string& loc) {
  if (WebUrl::parse(loc)) return loc;
  return resolve_reference(base, loc);
}

void add_row(Session& s, Gathered& g, const std::string& row) {
  if (g.full) return;
  if (g.rows.size() >= kSitemapMostStartRows) {
    g.full = true;
    status(s, "Sitemap limit: more than " + std::to_string(kSitemapMostStartRows) +
                  " locs; the first ones are the start rows");
    return;
  }
  if (g.seen.insert(row).second) g.rows.push_back(row);
}

void refused(Session& s, const std::string& url, const std::string& why) {
  status(s, "Sitemap refused: " + url + " (" + why + ")");
}

void read_all(Session& s, const std::string& from, const std::vector<std::string>& locs,
              Gathered& g, bool follow);

// The locs of a sitemap read at url: a urlset's are rows, an index's are sitemaps to read when
// follow allows it.
void gather(Session& s, const std::string& url, const Sitemap& map, Gathered& g, bool follow) {
  if (map.long_locs > 0)
    status(s, "Sitemap limit: " + url + ": " + std::to_string(map.long_locs) + " locs of " +
                  std::to_string(kSitemapLongestLoc) + " bytes or more left out");
  if (map.kind == SitemapKind::urlset) {
    status(s, "Sitemap " + url + ": " + std::to_string(map.locs.size()) + " locs");
    for (const std::string& loc : map.locs) add_row(s, g, absolute(url, loc));
    return;
  }
  if (!follow) {
    refused(s, url, "an index listed by an index is not followed");
    return;
  }
  status(s, "Sitemap index " + url + ": " + std::to_string(map.locs.size()) + " sitemaps");
  read_all(s, url, map.locs, g, /*follow=*/false);
}

// The answer of request id for the sitemap at url, read and gathered; the request ends here.
void read_answer(Session& s, const std::string& url, int id, Gathered& g, bool follow) {
  RequestEngine& engine = requests(s);
  status(s, "Reading sitemap " + url);
  const Claimed c = engine.claim(id);
  const auto deadline = s.steady_now() + kPageFetchTime;
  std::string failure;
  Sitemap map;
  std::string final_url = url;
  const int answer = c.transfer ? c.transfer->status() : 0;
  if (answer <= 0) {
    failure = c.failure_text.empty() ? "no connection" : c.failure_text;
  } else if (answer < 200 || answer > 299) {
    failure = "status " + std::to_string(answer);
  } else {
    final_url = c.transfer->final_url();
    const std::unique_ptr<ByteStream> body = engine.body(id);
    map = read_sitemap_stream(s, *body, url, deadline);
  }
  engine.drop(id);
  if (s.break_requested) return;
  if (!failure.empty()) {
    status(s, "Sitemap not read: " + url + " (" + failure + ")");
    return;
  }
  if (map.fault != SitemapFault::none) {
    refused(s, url, sitemap_fault_text(map));
    return;
  }
  g.sitemaps.insert(final_url);
  gather(s, final_url, map, g, follow);
}

// The sitemaps of a list (an index's locs, robots.txt's lines, from the address from), each
// once, within the bound, read in their order: up to web_in_flight of them are asked ahead, so
// that their answers overlap as the request engine's limits allow, and none waits long for its
// turn (a request's time runs from its first byte).
void read_all(Session& s, const std::string& from, const std::vector<std::string>& locs,
              Gathered& g, bool follow) {
  std::vector<std::string> urls;
  for (const std::string& loc : locs) {
    const std::string url = absolute(from, loc);
    if (g.sitemaps.count(url)) continue;
    if (g.asked >= kSitemapIndexMostSitemaps) {
      status(s, "Sitemap limit: " + from + ": only " + std::to_string(kSitemapIndexMostSitemaps) +
                    " sitemaps are read");
      break;
    }
    g.sitemaps.insert(url);
    if (site_key(url).empty()) {
      status(s, "Sitemap not read: " + url + " (not a web address)");
      continue;
    }
    ++g.asked;
    urls.push_back(url);
  }
  RequestEngine& engine = requests(s);
  const size_t ahead = static_cast<size_t>(std::max(1, s.web_in_flight));
  std::deque<int> window;  // the requests of urls[done..], in order
  size_t done = 0;
  for (; done < urls.size(); ++done) {
    if (s.break_requested || g.full) break;
    while (window.size() < ahead && done + window.size() < urls.size())
      window.push_back(engine.add(urls[done + window.size()], RequestFor::start));
    const int id = window.front();
    window.pop_front();
    read_answer(s, urls[done], id, g, follow);
  }
  for (int id : window) engine.drop(id);
}

// The rows become the page's links (after those it has when append is set), and the page
// buffer shows each as a link while they fit.
void set_page_links(Session& s, const std::vector<std::string>& rows, bool append) {
  PageLinks links;
  const bool had = s.page_links && s.page_links_url == s.current_url &&
                   s.page_links_buffer == s.sourceview.size();
  if (append && had) links = *s.page_links;
  if (!append) s.sourceview.clear();
  for (const std::string& row : rows) {
    const size_t at = s.sourceview.size();
    const std::string tag = "<a href=\"" + row + "\">\n";
    if (s.sourceview.size() + tag.size() <= s.page_buffer_capacity) s.sourceview += tag;
    links.add(row, at);
  }
  links.bytes = s.sourceview.size();
  s.page_links = std::make_shared<const PageLinks>(std::move(links));
  s.page_links_url = s.current_url;
  s.page_links_buffer = s.sourceview.size();
  s.show(Part::page_buffers);
}

}  // namespace

Sitemap read_sitemap_stream(Session& s, ByteStream& body, const std::string& url,
                            std::chrono::steady_clock::time_point deadline) {
  SitemapReader reader;
  std::string chunk;
  size_t read = 0;
  while (!body.at_end()) {
    const int n = body.receive_chunk(chunk, kSitemapChunk);
    if (n < 0) break;
    if (n > 0) {
      if (chunk.size() > static_cast<size_t>(n)) chunk.resize(static_cast<size_t>(n));
      read += chunk.size();
      status(s, "Reading sitemap (" + std::to_string(read / 1024) + "Kb) " + url);
      if (!reader.feed(chunk)) break;
    }
    if (s.steady_now() >= deadline) break;
    s.yield();
    if (s.break_requested) break;
  }
  return reader.finish();
}

void take_start_sitemap(Session& s, const std::string& url, const Sitemap& map) {
  if (s.break_requested) return;
  if (map.fault != SitemapFault::none) {
    s.start_sitemap_refused = sitemap_fault_text(map);
    refused(s, url, s.start_sitemap_refused);
    return;
  }
  Gathered g;
  g.sitemaps.insert(url);
  gather(s, url, map, g, /*follow=*/true);
  set_page_links(s, g.rows, /*append=*/false);
}

void add_robots_sitemaps(Session& s) {
  if (!mode(s).reads_robots_txt() || s.break_requested) return;
  const std::string page = s.current_url;
  const SiteRecord* site = requests(s).read_robots(page);
  if (!site || s.break_requested) return;
  const std::vector<std::string> named = site->rules.sitemaps;
  const std::string robots = site->key + "/robots.txt";
  status(s, robots + ": " + std::to_string(named.size()) + " Sitemap lines");
  Gathered g;
  // The page opened is not asked again, nor are the links it has already.
  g.sitemaps.insert(page);
  if (s.page_links && s.page_links_url == page)
    for (size_t i = 0; i < s.page_links->size(); ++i)
      g.seen.insert(std::string(s.page_links->value(i)));
  read_all(s, robots, named, g, /*follow=*/true);
  if (!s.break_requested && !g.rows.empty()) set_page_links(s, g.rows, /*append=*/true);
}

}  // namespace wd
