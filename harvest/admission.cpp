#include "harvest/admission.h"

#include <algorithm>
#include <charconv>
#include <optional>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <utility>

#include "core/limits.h"
#include "core/numbers.h"
#include "core/options.h"
#include "core/status.h"
#include "core/text.h"
#include "net/address.h"
#include "net/html_links.h"
#include "net/link_checker.h"
#include "net/request_engine.h"
#include "net/web_address.h"
#include "net/web_fetch.h"

namespace wd {

namespace {

// A text occurs in the address (both lower-cased): the empty text occurs in every address that
// has at least one position, and in no empty one.
bool occurs_in(const std::string& lc_address, const std::string& text) {
  if (lc_address.empty()) return false;
  if (text.empty()) return true;
  return lc_address.find(lcase(text)) != std::string::npos;
}

// The first checked text of the list that occurs in the address; none when no text does.
const Entry* checked_text_in(const ListBox& list, const std::string& lc_address) {
  for (const Entry& e : list.entries)
    if (e.checked && occurs_in(lc_address, e.text)) return &e;
  return nullptr;
}

bool some_checked_text_occurs(const ListBox& list, const std::string& lc_address) {
  return checked_text_in(list, lc_address) != nullptr;
}

// Today's web: a page from the net (or from nowhere yet) names no file of the user's, and no
// address that is no web address at all; a page read from disk keeps its local links.
bool not_web_from_net(const Session& s, const std::string& lc_address) {
  return s.web_mode && starts_with(lc_address, "file:") && s.current_protocol != "file://";
}

long long count_of(const std::string& hits) {
  long long n = 0;
  auto res = std::from_chars(hits.data(), hits.data() + hits.size(), n);
  return res.ec == std::errc() ? n : 0;
}

// The index must name exactly the stored hosts; it is rebuilt when the count says otherwise
// (the first stored entry of a host wins, as a scan from entry 1 would find it).
void keep_host_index(Session& s) {
  if (s.host_index.size() == static_cast<size_t>(s.host_count)) return;
  s.host_index.clear();
  for (int i = 1; i <= s.host_count && i <= kHostTableLast; ++i)
    s.host_index.emplace(lcase(s.host_table[static_cast<size_t>(i)]), i);
}

// Counts the link for its host; true when the host has reached its limit.
bool count_for_host(Session& s, const std::string& host, long long limit) {
  keep_host_index(s);
  const std::string key = lcase(host);
  auto it = s.host_index.find(key);
  if (it != s.host_index.end() && it->second >= 1 && it->second <= s.host_count) {
    std::string& hits = s.host_hits[static_cast<size_t>(it->second)];
    const long long count = count_of(hits) + 1;
    hits = std::to_string(count);
    return limit <= count;
  }
  // A full table stores no further host, and such a host meets no limit.
  if (s.host_count < kHostTableLast) {
    inc16(s.host_count);
    s.host_table[static_cast<size_t>(s.host_count)] = host;
    s.host_hits[static_cast<size_t>(s.host_count)].assign(1, '1');  // not = "1": GCC 12 -Wrestrict
    s.host_index[key] = s.host_count;
  } else if (s.web_mode) {
    // Today's web says so: the host's links are counted nowhere and meet no limit.
    count_limit(s, kLimitHostTable, host, kHostTableLast);
  }
  return false;
}

// The entry: found on the page being scanned, with what stands against it (reason), if
// anything.
void enter_link(Session& s, const std::string& address, bool admit, Reason reason,
                uint16_t status = 0) {
  Entry e{address, s.link_priority, reason, status, s.scanning_page};
  if (admit) {
    s.new_link_found = true;
    table_append(s, Table::links, std::move(e), true);
    count_one(s.links_count, s.web_mode);
    show_counters(s);
    count_one(s.engine_hits, s.web_mode);
  } else if (s.Checkbox_clear) {
    // Today's web counts an address seen again in the skipped table on its row, not as a row.
    if (table_append(s, Table::skipped, std::move(e), true)) count_one(s.skipped_count, s.web_mode);
    show_counters(s);
  }
}

// Today's web: a link whose address has a scheme but http, https and file (mailto:, tel:,
// data:, javascript:, ...) is listed as skipped, never checked or followed, when a page from the
// net names it; one without any scheme (nothing to resolve it against) is dropped.
void refuse_not_web(Session& s, const std::string& address) {
  if (address.empty() || s.current_protocol == "file://") return;
  s.link_priority = false;
  enter_link(s, address, false, Reason::not_web);
}

// Check links to other hosts: the link is checked once (until Clear) and never admitted; what
// the check found is its reason, or the other host when it found nothing. Its skipped entry has
// no priority check, whatever the text search found.
void check_other_host(Session& s, const std::string& address, Reason& reason, uint16_t& status) {
  const std::string key = lcase(address);
  auto it = s.external_checks.find(key);
  if (it == s.external_checks.end()) {
    check_link(s, address);
    // Another host's page is judged by whether it can be reached, not by the texts searched.
    Reason found = s.link_reason == Reason::text_not_found ? Reason::none : s.link_reason;
    if (found == Reason::not_checked) {
      // A Break cut the check short: nothing is known of the link, and it is not kept.
      s.link_priority = false;
      reason = found;
      return;
    }
    it = s.external_checks.emplace(key, std::make_pair(found, s.link_status)).first;
  }
  s.link_priority = false;
  if (it->second.first == Reason::none) return;
  reason = it->second.first;
  status = it->second.second;
  note_broken(s, address, reason, status);
}

// What the admission of one page's links would have counted for each host so far, while it is
// only foreseen: the count the host table holds, plus the links foreseen.
struct ForeseenHost {
  long long count = 0;
  bool stored = false;  // the host has (or would get) a place in the host table
};

void admit_address(Session& s, std::string address, LinkKind kind = LinkKind::page);

// Today's web: a resource of a page (a script, a picture, a media file) that the rules admit is
// taken marked, so that fase 2 never follows it as a page; the check still checks it.
bool taken_marked(const Session& s, LinkKind kind, const std::string& address) {
  return s.web_mode && kind == LinkKind::resource && is_unscanned(address);
}

}  // namespace

void refuse_row(Session& s, int row, Reason reason) {
  if (row < 0 || row >= s.listbox_links.count()) return;
  status(s, "Skipped (" + reason_text(reason, 0) + "): " + s.listbox_links.text(row));
  // The whole entry moves, where it was found with it; what refused it is its reason now.
  Entry e = std::as_const(s.listbox_links.entries)[static_cast<size_t>(row)];
  e.reason = reason;
  e.status = 0;
  table_remove(s, Table::links, row);
  // The row was counted as taken; it is a refused one now (the counters equal the rows).
  if (s.links_count > 0) --s.links_count;
  if (s.Checkbox_clear && table_append(s, Table::skipped, std::move(e), true))
    count_one(s.skipped_count, s.web_mode);
  show_counters(s);
}

bool host_is_numeric(const std::string& host) {
  return read_number(mid(host, 1, 3)).has_value() && read_number(mid(host, 5, 3)).has_value();
}

void admit_link(Session& s, std::string_view link_text) {
  if (s.web_mode) {
    std::string other_scheme;
    std::string address = resolve_web_link(s, std::string(link_text), &other_scheme);
    if (address.empty())
      refuse_not_web(s, other_scheme);
    else
      admit_address(s, std::move(address));
    return;
  }
  admit_address(s, resolve_link(s, std::string(link_text)));
}

void admit_page_link(Session& s, const std::string& value, LinkKind kind) {
  std::string other_scheme;
  std::string address = resolve_web_value(s, value, &other_scheme);
  if (s.web_mode && address.empty())
    refuse_not_web(s, other_scheme);
  else
    admit_address(s, std::move(address), kind);
}

namespace {

void admit_address(Session& s, std::string address, LinkKind kind) {
  // Today's web: a link that is no page (javascript:, mailto: and the like) resolves to nothing
  // and is not admitted.
  if (s.web_mode && address.empty()) return;
  std::string protocol, host, pad;
  splits_url(address, protocol, host, pad);
  const std::string lc = lcase(address);

  s.link_priority = false;

  // Today's web: a file named by a page from the net is no web address, whatever host it names.
  if (not_web_from_net(s, lc)) {
    enter_link(s, address, false, Reason::not_web);
    return;
  }

  // A link that leaves the host is neither counted nor tested for duplicates; it is checked on
  // the net only with Check links to other hosts.
  if (s.Checkbox_stayhost && lcase(host) != lcase(s.current_host)) {
    Reason reason = Reason::other_host;
    uint16_t status = 0;
    if (s.Checkbox_chkext && s.Checkbox_check) check_other_host(s, address, reason, status);
    enter_link(s, address, false, reason, status);
    return;
  }

  // A page from the net (or from nowhere yet) that names a local file would have fase 2 read
  // the user's files and follow what it finds there out to the net: the link is refused like
  // one that leaves the host, and only the user can move it up. Pages opened from disk keep
  // their local links.
  if (protocol == "file://" && s.current_protocol != "file://") {
    enter_link(s, address, false, Reason::local_file);
    return;
  }

  if (!s.Checkbox_text_search && some_checked_text_occurs(s.List1, lc)) s.link_priority = true;
  const Entry* skip_text = checked_text_in(s.List2, lc);
  bool skip = skip_text != nullptr;

  // Every link that gets this far counts for its host, duplicates and pictures too.
  long long limit = s.priority_mode ? host_limit_prio(s) : host_limit(s);
  const bool numeric = host_is_numeric(host);
  if (numeric) limit = 1;
  const bool limited = count_for_host(s, host, limit);

  const int32_t L = compare_length(s);
  const bool exact = s.links_index.has_exact(address);
  const bool prefix = s.links_index.has_prefix(address, L, s.Listbox_links2.entries);

  bool admit = false;
  Reason reason = Reason::none;
  uint16_t status = 0;
  bool picture = false;  // skipped as a picture, no skip text having matched
  const std::string tail = right(lc, 4);
  if (!exact && (tail == ".zip" || tail == ".exe")) {
    // Taken whatever skip texts and host limit say, but marked, so fase 2 never fetches it.
    admit = true;
    address = marked(address);
    if (s.web_mode) s.web_never_followed.insert(web_status_key(address));
  } else {
    picture = !skip && (tail == ".gif" || tail == ".jpg");
    if (picture) skip = true;
    bool word_found = false;
    if (!skip) {
      for (const std::string& word : s.search_words) {
        if (!word.empty() && occurs_in(lc, word)) {
          word_found = true;
          break;
        }
      }
    }
    admit = word_found || (!skip && !limited);
    if (!admit) reason = !skip ? Reason::host_limit : picture ? Reason::picture : Reason::skip_text;
    // Today's web says which limit it was, and which skip text.
    if (s.web_mode && reason == Reason::host_limit && s.priority_mode && !numeric)
      reason = Reason::host_limit_prio;
    if (reason == Reason::host_limit) note_host_limit(s, host, limit);
    if (reason == Reason::host_limit_prio) note_host_limit(s, host, limit, kLimitHostPrio);
    if (s.web_mode && reason == Reason::skip_text) status = reason_text_number(s, skip_text->text);
  }

  // Priority links are compared whole, the others over the compare length only.
  if (admit && (s.link_priority ? exact : prefix)) {
    admit = false;
    reason = Reason::duplicate;
  }
  if (admit && taken_marked(s, kind, address)) {
    address = marked(address);
    s.web_never_followed.insert(web_status_key(address));
  }

  // Today's web keeps to robots.txt where a request is made: the check asks it first, and
  // fase 2 when it comes to follow the row. Which links a page has is no request.
  if (admit && (s.Checkbox_check || s.Checkbox_text_search)) {
    check_link(s, address);
    if (!s.link_ok) admit = false;
    // A page without the searched texts is still taken (without priority); its reason says so.
    reason = s.link_reason;
    status = s.link_status;
    note_broken(s, address, reason, status);
  }

  enter_link(s, address, admit, reason, status);
}

// The addresses of link_texts that the admission would admit (robots.txt aside), in page order,
// were every check before them to find its link good (a link a check refuses may let a later
// copy of it reach the check too: that one is then checked on its own). Changes nothing.
// values: the texts are the values of link attributes as the page's HTML tokenizer gave them
// (admit_page_link), not the texts that follow a link pattern (admit_link). Each link to another
// host that Check links to other hosts will check (once in the run) goes into other_hosts.
std::vector<std::string> foreseen_admitted(Session& s,
                                           const std::vector<std::string_view>& link_texts,
                                           bool values, const std::vector<LinkKind>& kinds,
                                           std::vector<std::string>& other_hosts) {
  std::vector<std::string> out;
  const bool check_others = s.Checkbox_stayhost && s.Checkbox_chkext && s.Checkbox_check;
  keep_host_index(s);
  std::unordered_map<std::string, ForeseenHost> hosts;
  int new_hosts = 0;
  std::unordered_set<std::string> exact_seen, prefix_seen;  // the links foreseen admitted
  const int32_t L = std::max<int32_t>(compare_length(s), 0);
  for (size_t i = 0; i < link_texts.size(); ++i) {
    const std::string text(link_texts[i]);
    const LinkKind kind = i < kinds.size() ? kinds[i] : LinkKind::page;
    std::string address = values ? resolve_web_value(s, text) : resolve_link(s, text);
    if (s.web_mode && address.empty()) continue;
    std::string protocol, host, pad;
    splits_url(address, protocol, host, pad);
    const std::string lc = lcase(address);
    if (not_web_from_net(s, lc)) continue;
    if (s.Checkbox_stayhost && lcase(host) != lcase(s.current_host)) {
      if (check_others && !s.external_checks.count(lc)) other_hosts.push_back(address);
      continue;
    }
    if (protocol == "file://" && s.current_protocol != "file://") continue;
    const bool priority = !s.Checkbox_text_search && some_checked_text_occurs(s.List1, lc);
    bool skip = some_checked_text_occurs(s.List2, lc);

    long long limit = s.priority_mode ? host_limit_prio(s) : host_limit(s);
    if (host_is_numeric(host)) limit = 1;
    const std::string key = lcase(host);
    auto [it, fresh] = hosts.try_emplace(key);
    ForeseenHost& h = it->second;
    bool first_stored = false;  // the first link of a host new to the table meets no limit
    if (fresh) {
      auto at = s.host_index.find(key);
      if (at != s.host_index.end() && at->second >= 1 && at->second <= s.host_count) {
        h.count = count_of(s.host_hits[static_cast<size_t>(at->second)]);
        h.stored = true;
      } else if (s.host_count + new_hosts < kHostTableLast) {
        ++new_hosts;
        h.stored = true;
        first_stored = true;
      }
    }
    ++h.count;
    const bool limited = h.stored && !first_stored && limit <= h.count;

    const bool exact = s.links_index.has_exact(address) || exact_seen.count(lc) > 0;
    const bool prefix = s.links_index.has_prefix(address, L, s.Listbox_links2.entries) ||
                        prefix_seen.count(left(lc, L)) > 0;
    bool admit = false;
    const std::string tail = right(lc, 4);
    if (!exact && (tail == ".zip" || tail == ".exe")) {
      admit = true;
      address = marked(address);
    } else {
      if (tail == ".gif" || tail == ".jpg") skip = true;
      bool word_found = false;
      if (!skip)
        for (const std::string& word : s.search_words)
          if (!word.empty() && occurs_in(lc, word)) word_found = true;
      admit = word_found || (!skip && !limited);
    }
    if (priority ? exact : prefix) admit = false;
    if (!admit) continue;
    if (taken_marked(s, kind, address)) address = marked(address);
    out.push_back(address);
    exact_seen.insert(lcase(address));
    prefix_seen.insert(left(lcase(address), L));
  }
  return out;
}

// The addresses the checks of the admission of link_texts will ask for: those the rules admit
// and the links to other hosts that are checked; each not asked for in the run yet.
std::vector<std::string> checks_of(Session& s, const std::vector<std::string_view>& link_texts,
                                   bool values, const std::vector<LinkKind>& kinds) {
  std::vector<std::string> other_hosts;
  std::vector<std::string> checks = foreseen_admitted(s, link_texts, values, kinds, other_hosts);
  checks.insert(checks.end(), other_hosts.begin(), other_hosts.end());
  std::erase_if(checks, [&](const std::string& address) { return web_verdict_known(s, address); });
  return checks;
}

void start_checks(Session& s, const std::vector<std::string>& checks, std::vector<int>& started) {
  RequestEngine& engine = requests(s);
  for (const std::string& address : checks)
    if (engine.find(address, RequestFor::check) < 0)
      started.push_back(engine.add(address, RequestFor::check));
}

// A page read ahead is no longer than this: longer ones are cut by the fetch, and their checks
// wait for their turn.
constexpr size_t kLongestPageAhead = 2u * 1024u * 1024u;
// The checks started ahead and not yet taken, at most, per request in flight.
constexpr size_t kChecksAheadPerFlight = 32;

}  // namespace

void start_checks_ahead(Session& s, const std::string& final_url, const std::string& body,
                        std::vector<int>& started) {
  if (!s.web_mode || !s.web || !(s.Checkbox_check || s.Checkbox_text_search)) return;
  if (body.size() > kLongestPageAhead) return;
  const PageLinks links = html_links_of(body);
  std::vector<std::string_view> values;
  std::vector<LinkKind> kinds;
  values.reserve(links.size());
  kinds.reserve(links.size());
  for (size_t i = 0; i < links.size(); ++i) {
    values.push_back(links.value(i));
    kinds.push_back(links.kind(i));
  }
  // The links resolve against the page read ahead; the current page is given back after.
  const std::string url = s.current_url, host = s.current_host, protocol = s.current_protocol,
                    base = s.page_base;
  std::string ahead_protocol, ahead_host, pad;
  splits_url(final_url, ahead_protocol, ahead_host, pad);
  s.current_url = final_url;
  s.current_host = ahead_host;
  s.current_protocol = ahead_protocol;
  s.page_base = links.base;
  const std::vector<std::string> checks = checks_of(s, values, true, kinds);
  s.current_url = url;
  s.current_host = host;
  s.current_protocol = protocol;
  s.page_base = base;
  start_checks(s, checks, started);
}

ChecksAhead::ChecksAhead(Session& s) : s_(s) {
  if (!s.web_mode || !s.web || s.web_checks_ahead) return;
  active_ = s.web_checks_ahead = true;
  RequestEngine& engine = requests(s);
  // At most this many started ahead and not yet taken, per request in flight.
  const size_t most = kChecksAheadPerFlight * static_cast<size_t>(std::max(1, s.web_in_flight));
  engine.on_page_arrived([this, &engine, most](RequestFor why, int status,
                                               const std::string& final_url,
                                               const std::string& body) {
    // A page a check read is one fase 2 follows only when it is good and stays in the host.
    if (why == RequestFor::check) {
      if (status < 200 || status > 299 || !s_.Checkbox_follow) return;
      std::string protocol, host, pad;
      splits_url(final_url, protocol, host, pad);
      if (s_.Checkbox_stayhost && lcase(host) != lcase(s_.current_host)) return;
    }
    if (started_.size() >= most) std::erase_if(started_, [&](int id) { return !engine.has(id); });
    if (started_.size() < most) start_checks_ahead(s_, final_url, body, started_);
  });
}

ChecksAhead::~ChecksAhead() {
  if (!active_) return;
  s_.web_checks_ahead = false;
  if (!s_.web_requests) return;
  s_.web_requests->on_page_arrived(nullptr);
  for (int id : started_) s_.web_requests->drop(id);
}

void admit_page_links(Session& s, const std::vector<std::string_view>& link_texts, bool values,
                      const std::vector<LinkKind>& kinds) {
  // Today's web: the checks the rules will make start together (those robots.txt refuses end
  // at their site's answer without a request); each admission then takes its check's answer
  // in turn. Those the admission did not come to take end with the page.
  std::vector<int> started;
  if (s.web_mode && s.web && (s.Checkbox_check || s.Checkbox_text_search))
    start_checks(s, checks_of(s, link_texts, values, kinds), started);
  for (size_t i = 0; i < link_texts.size(); ++i) {
    const std::string_view text = link_texts[i];
    if (values)
      admit_page_link(s, std::string(text), i < kinds.size() ? kinds[i] : LinkKind::page);
    else
      admit_link(s, text);
    if (s.break_requested) break;
  }
  if (!started.empty() && s.web_requests)
    for (int id : started) s.web_requests->drop(id);
}

}  // namespace wd
