// The admission rules as one judge: what the rules say of one found address, given the rules of
// the run and the page, the links counted for each host so far and the links already taken. The
// admission applies the verdict to the tables (harvest/admission.h); the foresight of a page's
// checks runs the same judge over an overlay of the counts and the taken links, which grows as
// the page would.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <unordered_map>
#include <unordered_set>

#include "core/list_box.h"
#include "net/html_links.h"

namespace wd {

struct Session;

// What the mode of the session changes in the admission; chosen once, here, for both modes.
struct ModeRules {
  // Links are read as today's web reads them: a link that is no web address (another scheme, or
  // a file named by a page from the net) is listed as such, and one that resolves to nothing
  // is no link at all.
  bool web_addresses = false;
  // A resource the rules admit (a script, a picture) is taken marked, never followed as a page,
  // and every address taken marked is kept among those fase 2 never follows.
  bool mark_resources = false;
  // A refusal names what refused it: the priority limit as its own reason, the skip text that
  // matched.
  bool name_refusals = false;
  // The counters count past 16 bits.
  bool wide_counters = false;
  // The checks of a page's links start together over the request engine (a transport is there).
  bool checks_together = false;
};

ModeRules mode_rules(const Session& s);

// Everything the judge reads: the mode, the current page and the options. The two number boxes
// are read only when a link comes to them (an unreadable one is said then), as the rules have
// always read them.
struct LinkRules {
  ModeRules mode;
  std::string current_host;     // lower-cased
  bool page_from_disk = false;  // the current page was read from disk ("file://")
  bool stay_in_host = false;
  bool check_other_hosts = false;  // Check links to other hosts, with Check links on
  bool check = false;              // Check links or the text search: a link is checked first
  bool text_search = false;        // the priority texts give no priority then
  bool priority_mode = false;
  const ListBox* priority_texts = nullptr;
  const ListBox* skip_texts = nullptr;
  std::span<const std::string> search_words;
  std::function<int64_t()> host_limit;  // the limit of the links of one host (priority_mode's)
  std::function<int32_t()> compare_length;
};

// The rules as the session holds them now. The views into the session (the text lists, the
// search words, the number boxes) are good while it lives. The admission takes them afresh for
// each link, as an option may change while a check of the page before waits; the foresight of a
// page once, for all of its links.
LinkRules link_rules(Session& s);

// The links counted for each host, as the host table holds them (or would, for the foresight).
class HostCounts {
 public:
  virtual ~HostCounts() = default;
  // The links counted for the host (lower-cased) so far; none when it has no place in the table.
  virtual std::optional<int64_t> counted(const std::string& lc_host) const = 0;
  // How many more hosts the table can store.
  virtual int places_left() const = 0;
};

// The links taken so far: the selected table's copy (or more, for the foresight).
class TakenLinks {
 public:
  virtual ~TakenLinks() = default;
  // A taken link equals the address (any case).
  virtual bool exact(const std::string& address) = 0;
  // A taken link's first L characters equal the address's first L (any case; L below 0 as 0).
  virtual bool prefix(const std::string& address, int32_t L) = 0;
};

// A link of a page, resolved.
struct FoundLink {
  std::string address;        // the absolute address; may be empty
  bool other_scheme = false;  // today's web: an address of a scheme but http, https and file
  LinkKind kind = LinkKind::page;
};

enum class Decision : uint8_t {
  drop,    // no link at all: no entry anywhere
  refuse,  // into the skipped table (with Show skipped) for its reason
  admit,   // into the selected table, unless the check finds against it
};

struct LinkVerdict {
  Decision decision = Decision::drop;
  Reason reason = Reason::none;
  std::string address;  // as it enters a table: marked when it is never to be followed
  bool priority = false;
  // The link counts for its host (every link that gets past the host and file rules,
  // duplicates and pictures too), under this limit.
  bool counted = false;
  std::string host;
  int64_t limit = 0;
  bool never_followed = false;    // kept among the addresses fase 2 never follows
  std::string skip_text;          // the skip text that refused it (named in today's web)
  bool check_other_host = false;  // the link to another host is checked, never taken
  bool check = false;             // admitted: the check fetches its page first
};

// A host written in digits: its first three characters and its three from the fifth on read
// as numbers. Such a host is admitted once.
bool host_is_numeric(const std::string& host);

// What the rules say of the link, in the order the rules test it. Reads the counts and the
// taken links; changes nothing but the reading of the number boxes (which may say that one is
// unreadable).
LinkVerdict judge_link(const LinkRules& rules, const HostCounts& counts, TakenLinks& taken,
                       const FoundLink& link);

// The views of the session's own tables.
class TableCounts final : public HostCounts {
 public:
  explicit TableCounts(Session& s);
  std::optional<int64_t> counted(const std::string& lc_host) const override;
  int places_left() const override;

 private:
  const Session& s_;
};

class TableLinks final : public TakenLinks {
 public:
  explicit TableLinks(Session& s) : s_(s) {}
  bool exact(const std::string& address) override;
  bool prefix(const std::string& address, int32_t L) override;

 private:
  Session& s_;
};

// The counts and the taken links as they would be after the links foreseen so far: the tables
// below them, plus what each foreseen link adds (count() and take()). The tables are not changed.
class ForeseenCounts final : public HostCounts {
 public:
  explicit ForeseenCounts(const HostCounts& below) : below_(below) {}
  std::optional<int64_t> counted(const std::string& lc_host) const override;
  int places_left() const override { return below_.places_left() - new_hosts_; }
  // One more link of the host, as the host table would count it.
  void count(const std::string& lc_host);

 private:
  const HostCounts& below_;
  std::unordered_map<std::string, std::optional<int64_t>> added_;  // none: no place for it
  int new_hosts_ = 0;
};

class ForeseenLinks final : public TakenLinks {
 public:
  explicit ForeseenLinks(TakenLinks& below) : below_(below) {}
  bool exact(const std::string& address) override;
  bool prefix(const std::string& address, int32_t L) override;
  void take(const std::string& address);

 private:
  TakenLinks& below_;
  std::unordered_set<std::string> exact_;   // lower-cased
  std::unordered_set<std::string> prefix_;  // their first prefix_len_ characters
  int32_t prefix_len_ = -1;
};

}  // namespace wd
