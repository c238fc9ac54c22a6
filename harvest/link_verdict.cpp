#include "harvest/link_verdict.h"

#include <algorithm>
#include <charconv>

#include "core/numbers.h"
#include "core/options.h"
#include "core/session.h"
#include "core/text.h"
#include "net/address.h"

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

int64_t count_of(const std::string& hits) {
  int64_t n = 0;
  auto res = std::from_chars(hits.data(), hits.data() + hits.size(), n);
  return res.ec == std::errc() ? n : 0;
}

}  // namespace

bool host_is_numeric(const std::string& host) {
  return read_number(mid(host, 1, 3)).has_value() && read_number(mid(host, 5, 3)).has_value();
}

ModeRules mode_rules(const Session& s) {
  const bool web = s.web_mode;
  return {.web_addresses = web,
          .mark_resources = web,
          .name_refusals = web,
          .wide_counters = web,
          .checks_together = web && s.web != nullptr};
}

LinkRules link_rules(Session& s) {
  LinkRules r;
  r.mode = mode_rules(s);
  r.current_host = lcase(s.current_host);
  r.page_from_disk = s.current_protocol == "file://";
  r.stay_in_host = s.Checkbox_stayhost;
  r.check_other_hosts = s.Checkbox_chkext && s.Checkbox_check;
  r.check = s.Checkbox_check || s.Checkbox_text_search;
  r.text_search = s.Checkbox_text_search;
  r.priority_mode = s.priority_mode;
  r.priority_texts = &s.List1;
  r.skip_texts = &s.List2;
  r.search_words = s.search_words;
  Session* session = &s;
  r.host_limit = [session] {
    return session->priority_mode ? host_limit_prio(*session) : host_limit(*session);
  };
  r.compare_length = [session] { return compare_length(*session); };
  return r;
}

LinkVerdict judge_link(const LinkRules& rules, const HostCounts& counts, TakenLinks& taken,
                       const FoundLink& link) {
  LinkVerdict v;
  v.address = link.address;
  // Today's web: a link of another scheme is listed as no web address when a page from the net
  // names it; one without any scheme (nothing to resolve it against) is none.
  if (link.other_scheme) {
    if (v.address.empty() || rules.page_from_disk) return v;
    v.decision = Decision::refuse;
    v.reason = Reason::not_web;
    return v;
  }
  if (rules.mode.web_addresses && v.address.empty()) return v;

  std::string protocol, host, pad;
  splits_url(v.address, protocol, host, pad);
  const std::string lc = lcase(v.address);
  v.decision = Decision::refuse;

  // Today's web: a file named by a page from the net is no web address, whatever host it names.
  if (rules.mode.web_addresses && starts_with(lc, "file:") && !rules.page_from_disk) {
    v.reason = Reason::not_web;
    return v;
  }
  // A link that leaves the host is neither counted nor tested for duplicates; it is checked on
  // the net only with Check links to other hosts.
  if (rules.stay_in_host && lcase(host) != rules.current_host) {
    v.reason = Reason::other_host;
    v.check_other_host = rules.check_other_hosts;
    return v;
  }
  // A page from the net (or from nowhere yet) that names a local file would have fase 2 read
  // the user's files and follow what it finds there out to the net: the link is refused like
  // one that leaves the host, and only the user can move it up. Pages opened from disk keep
  // their local links.
  if (protocol == "file://" && !rules.page_from_disk) {
    v.reason = Reason::local_file;
    return v;
  }

  v.priority = !rules.text_search && checked_text_in(*rules.priority_texts, lc) != nullptr;
  const Entry* skip_text = checked_text_in(*rules.skip_texts, lc);
  bool skip = skip_text != nullptr;

  // Every link that gets this far counts for its host, duplicates and pictures too. The first
  // link of a host new to the table meets no limit, nor does a host the full table cannot store.
  int64_t limit = rules.host_limit();
  const bool numeric = host_is_numeric(host);
  if (numeric) limit = 1;
  v.counted = true;
  v.host = host;
  v.limit = limit;
  const std::optional<int64_t> before = counts.counted(lcase(host));
  const bool limited = before && limit <= *before + 1;

  const int32_t L = rules.compare_length();
  const bool exact = taken.exact(v.address);
  const bool prefix = taken.prefix(v.address, L);

  bool admit = false;
  const std::string tail = right(lc, 4);
  if (!exact && (tail == ".zip" || tail == ".exe")) {
    // Taken whatever skip texts and host limit say, but marked, so fase 2 never fetches it.
    admit = true;
    v.address = marked(v.address);
    v.never_followed = rules.mode.mark_resources;
  } else {
    const bool picture = !skip && (tail == ".gif" || tail == ".jpg");
    if (picture) skip = true;
    bool word_found = false;
    if (!skip) {
      for (const std::string& word : rules.search_words) {
        if (!word.empty() && occurs_in(lc, word)) {
          word_found = true;
          break;
        }
      }
    }
    admit = word_found || (!skip && !limited);
    if (!admit)
      v.reason = !skip ? Reason::host_limit : picture ? Reason::picture : Reason::skip_text;
    if (rules.mode.name_refusals && v.reason == Reason::host_limit && rules.priority_mode &&
        !numeric)
      v.reason = Reason::host_limit_prio;
    if (v.reason == Reason::skip_text) v.skip_text = skip_text->text;
  }

  // Priority links are compared whole, the others over the compare length only.
  if (admit && (v.priority ? exact : prefix)) {
    admit = false;
    v.reason = Reason::duplicate;
  }
  if (!admit) return v;
  if (rules.mode.mark_resources && link.kind == LinkKind::resource && is_unscanned(v.address)) {
    v.address = marked(v.address);
    v.never_followed = true;
  }
  v.decision = Decision::admit;
  v.check = rules.check;
  return v;
}

TableCounts::TableCounts(Session& s) : s_(s) {
  // The index must name exactly the stored hosts; it is rebuilt when the count says otherwise
  // (the first stored entry of a host wins, as a scan from entry 1 would find it).
  if (s.host_index.size() == static_cast<size_t>(s.host_count)) return;
  s.host_index.clear();
  for (int i = 1; i <= s.host_count && i <= kHostTableLast; ++i)
    s.host_index.emplace(lcase(s.host_table[static_cast<size_t>(i)]), i);
}

std::optional<int64_t> TableCounts::counted(const std::string& lc_host) const {
  auto it = s_.host_index.find(lc_host);
  if (it == s_.host_index.end() || it->second < 1 || it->second > s_.host_count)
    return std::nullopt;
  return count_of(s_.host_hits[static_cast<size_t>(it->second)]);
}

int TableCounts::places_left() const { return std::max(0, kHostTableLast - s_.host_count); }

bool TableLinks::exact(const std::string& address) { return s_.links_index.has_exact(address); }

bool TableLinks::prefix(const std::string& address, int32_t L) {
  return s_.links_index.has_prefix(address, L, s_.Listbox_links2.entries);
}

std::optional<int64_t> ForeseenCounts::counted(const std::string& lc_host) const {
  auto it = added_.find(lc_host);
  return it != added_.end() ? it->second : below_.counted(lc_host);
}

void ForeseenCounts::count(const std::string& lc_host) {
  auto [it, fresh] = added_.try_emplace(lc_host);
  if (!fresh) {
    if (it->second) ++*it->second;
    return;
  }
  if (const std::optional<int64_t> below = below_.counted(lc_host)) {
    it->second = *below + 1;
  } else if (places_left() > 0) {
    ++new_hosts_;
    it->second = 1;
  }
}

bool ForeseenLinks::exact(const std::string& address) {
  return below_.exact(address) || exact_.count(lcase(address)) > 0;
}

bool ForeseenLinks::prefix(const std::string& address, int32_t L) {
  if (below_.prefix(address, L)) return true;
  L = std::max<int32_t>(L, 0);
  if (L != prefix_len_) {
    prefix_.clear();
    prefix_len_ = L;
    for (const std::string& lc : exact_) prefix_.insert(left(lc, L));
  }
  return prefix_.count(left(lcase(address), L)) > 0;
}

void ForeseenLinks::take(const std::string& address) {
  const std::string lc = lcase(address);
  if (prefix_len_ >= 0) prefix_.insert(left(lc, prefix_len_));
  exact_.insert(lc);
}

}  // namespace wd
