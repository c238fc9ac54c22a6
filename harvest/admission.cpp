#include "harvest/admission.h"

#include <algorithm>
#include <optional>
#include <string>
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

// Counts the link for its host, as the verdict says.
void count_for_host(Session& s, const std::string& host) {
  const TableCounts counts(s);  // keeps the host index in step with the table
  const std::string key = lcase(host);
  if (const std::optional<int64_t> before = counts.counted(key)) {
    s.host_hits[static_cast<size_t>(s.host_index.at(key))] = std::to_string(*before + 1);
    return;
  }
  // A full table stores no further host, and such a host meets no limit.
  if (s.host_count < kHostTableLast) {
    inc16(s.host_count);
    s.host_table[static_cast<size_t>(s.host_count)] = host;
    s.host_hits[static_cast<size_t>(s.host_count)].assign(1, '1');  // not = "1": GCC 12 -Wrestrict
    s.host_index[key] = s.host_count;
  } else {
    // Today's web says so: the host's links are counted nowhere and meet no limit.
    count_limit(s, kLimitHostTable, host, kHostTableLast);
  }
}

// The entry: found on the page being scanned, with what stands against it (reason), if
// anything.
void enter_link(Session& s, const ModeRules& mode, const std::string& address, bool admit,
                Reason reason, uint16_t status = 0) {
  Entry e{address, s.link_priority, reason, status, s.scanning_page};
  if (admit) {
    s.new_link_found = true;
    table_append(s, Table::links, std::move(e), true);
    count_one(s.links_count, mode.wide_counters);
    show_counters(s);
    count_one(s.engine_hits, mode.wide_counters);
  } else if (s.Checkbox_clear) {
    // Today's web counts an address seen again in the skipped table on its row, not as a row.
    if (table_append(s, Table::skipped, std::move(e), true))
      count_one(s.skipped_count, mode.wide_counters);
    show_counters(s);
  }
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

// A link text (or the value of a link attribute, as the page's HTML tokenizer gave it),
// resolved against the current page as the mode reads links.
FoundLink found_link(Session& s, const ModeRules& mode, const std::string& text, bool value,
                     LinkKind kind) {
  FoundLink link;
  link.kind = kind;
  if (!value && !mode.web_addresses) {
    link.address = resolve_link(s, text);
    return link;
  }
  std::string other_scheme;
  link.address =
      value ? resolve_web_value(s, text, &other_scheme) : resolve_web_link(s, text, &other_scheme);
  if (mode.web_addresses && link.address.empty()) {
    link.address = std::move(other_scheme);
    link.other_scheme = true;
  }
  return link;
}

// The verdict applied to the tables: the host counted, the limits and skip texts noted, the
// check made, the entry made.
void apply(Session& s, const LinkRules& rules, const LinkVerdict& v) {
  if (v.decision == Decision::drop) return;
  s.link_priority = v.priority;
  Reason reason = v.reason;
  uint16_t status = 0;
  if (v.check_other_host) check_other_host(s, v.address, reason, status);
  if (v.counted) count_for_host(s, v.host);
  if (reason == Reason::host_limit) note_host_limit(s, v.host, v.limit);
  if (reason == Reason::host_limit_prio) note_host_limit(s, v.host, v.limit, kLimitHostPrio);
  if (rules.mode.name_refusals && reason == Reason::skip_text)
    status = reason_text_number(s, v.skip_text);
  if (v.never_followed) s.web_never_followed.insert(web_status_key(v.address));

  bool admit = v.decision == Decision::admit;
  // Today's web keeps to robots.txt where a request is made: the check asks it first, and
  // fase 2 when it comes to follow the row. Which links a page has is no request.
  if (v.check) {
    check_link(s, v.address);
    if (!s.link_ok) admit = false;
    // A page without the searched texts is still taken (without priority); its reason says so.
    reason = s.link_reason;
    status = s.link_status;
    note_broken(s, v.address, reason, status);
  }
  enter_link(s, rules.mode, v.address, admit, reason, status);
}

void admit_found(Session& s, const std::string& text, bool value, LinkKind kind) {
  const LinkRules rules = link_rules(s);
  const FoundLink link = found_link(s, rules.mode, text, value, kind);
  TableCounts counts(s);
  TableLinks taken(s);
  apply(s, rules, judge_link(rules, counts, taken, link));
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
    count_one(s.skipped_count, mode_rules(s).wide_counters);
  show_counters(s);
}

void admit_link(Session& s, std::string_view link_text) {
  admit_found(s, std::string(link_text), false, LinkKind::page);
}

void admit_page_link(Session& s, const std::string& value, LinkKind kind) {
  admit_found(s, value, true, kind);
}

std::vector<std::string> foreseen_admitted(Session& s,
                                           const std::vector<std::string_view>& link_texts,
                                           bool values, const std::vector<LinkKind>& kinds,
                                           std::vector<std::string>& other_hosts) {
  std::vector<std::string> out;
  LinkRules rules = link_rules(s);
  // The compare length is read once for the page.
  rules.compare_length = [L = compare_length(s)] { return L; };
  TableCounts table_counts(s);
  TableLinks table_links(s);
  ForeseenCounts counts(table_counts);
  ForeseenLinks taken(table_links);
  std::unordered_set<std::string> other_seen;  // lower-cased
  for (size_t i = 0; i < link_texts.size(); ++i) {
    const LinkKind kind = i < kinds.size() ? kinds[i] : LinkKind::page;
    const FoundLink link = found_link(s, rules.mode, std::string(link_texts[i]), values, kind);
    const LinkVerdict v = judge_link(rules, counts, taken, link);
    if (v.counted) counts.count(lcase(v.host));
    // A link to another host is checked once: a second one on the page takes the first's answer.
    if (v.check_other_host && !s.external_checks.count(lcase(v.address)) &&
        other_seen.insert(lcase(v.address)).second)
      other_hosts.push_back(v.address);
    if (v.decision != Decision::admit) continue;
    out.push_back(v.address);
    taken.take(v.address);
  }
  return out;
}

namespace {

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
  if (!mode_rules(s).checks_together || !(s.Checkbox_check || s.Checkbox_text_search)) return;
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
  if (!mode_rules(s).checks_together || s.web_checks_ahead) return;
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
  if (mode_rules(s).checks_together && (s.Checkbox_check || s.Checkbox_text_search))
    start_checks(s, checks_of(s, link_texts, values, kinds), started);
  for (size_t i = 0; i < link_texts.size(); ++i) {
    admit_found(s, std::string(link_texts[i]), values,
                i < kinds.size() ? kinds[i] : LinkKind::page);
    if (s.break_requested) break;
  }
  if (!started.empty() && s.web_requests)
    for (int id : started) s.web_requests->drop(id);
}

}  // namespace wd
