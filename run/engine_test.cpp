#include "run/engine_test.h"

#include <functional>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "core/numbers.h"
#include "core/options.h"
#include "core/status.h"
#include "engines/engine_health.h"
#include "engines/engine_table.h"
#include "engines/web_engines.h"
#include "net/request_engine.h"
#include "net/web_address.h"
#include "run/run.h"

namespace wd {

namespace {

// Fields of the session a test borrows, each put back as it was when this ends (also when the
// test leaves by an exception), the last kept first.
class Borrowed {
 public:
  explicit Borrowed(Session& s) : s_(s) {}
  ~Borrowed() {
    for (auto it = give_back_.rbegin(); it != give_back_.rend(); ++it) (*it)();
  }
  Borrowed(const Borrowed&) = delete;
  Borrowed& operator=(const Borrowed&) = delete;

  template <class... T>
  void keep(T Session::*... fields) {
    (keep_one(fields), ...);
  }

 private:
  template <class T>
  void keep_one(T Session::*field) {
    give_back_.push_back(
        [&s = s_, field, value = s_.*field]() mutable { s.*field = std::move(value); });
  }

  Session& s_;
  std::vector<std::function<void()>> give_back_;
};

// Why the row in slot (0-based) cannot be searched; empty when it can.
std::string row_problem(const Session& s, int slot) {
  const size_t i = static_cast<size_t>(slot);
  const std::string section = web_section(slot);
  if (s.engine_name[i].empty()) return section + " holds no engine";
  if (!engine_kind_known(s, slot)) return "off, " + unknown_kind_text(s, slot);
  if (s.engine_urlh[i].empty()) return "off, no address (urlh)";
  if (!s.engine_head[i].empty() && s.engine_key[i].empty())
    return "off, no key (it goes in the header " + s.engine_head[i] + ")";
  const std::string* templates[] = {&s.engine_url1[i], &s.engine_url2[i], &s.engine_url3[i],
                                    &s.engine_url4[i], &s.engine_url5[i]};
  for (const std::string* t : templates)
    if (!t->empty()) return {};
  return "no query template (url1 .. url5)";
}

EngineTestResult try_row(Session& s, int slot, const std::string& text) {
  EngineTestResult r;
  if (slot < 1 || slot > kEngineSlots) {
    r.problem = "no slot " + std::to_string(slot) + " (1 to " + std::to_string(kEngineSlots) + ")";
    return r;
  }
  if (s.run_in_progress) {
    r.problem = "a search is running";
    return r;
  }
  if (text.empty()) {
    r.problem = "no test text";
    return r;
  }
  const int e = slot - 1;
  const size_t i = static_cast<size_t>(e);

  Borrowed borrowed(s);
  // The columns of the built-in table, when they are what the session holds.
  if (s.engine_table != EngineTable::web) {
    borrowed.keep(
        &Session::engine_name, &Session::engine_urlh, &Session::engine_url1, &Session::engine_url2,
        &Session::engine_url3, &Session::engine_url4, &Session::engine_url5, &Session::engine_link,
        &Session::engine_next, &Session::engine_veri, &Session::engine_csta, &Session::engine_cinc,
        &Session::engine_kind, &Session::engine_json, &Session::engine_unwrap, &Session::engine_key,
        &Session::engine_head, &Session::engine_table, &Session::List3, &Session::Picture1);
    load_web_engine_table(s);
  }
  r.looked_for = looked_for_text(s, e);
  r.problem = row_problem(s, e);
  if (!r.problem.empty()) return r;

  // What a turn changes besides the request engine's records: the run's state, the page
  // buffers and what they came from, the statuses of the addresses asked, the counters.
  borrowed.keep(&Session::current_url, &Session::current_protocol, &Session::current_host,
                &Session::engine_index, &Session::engine_hits, &Session::engine_counter,
                &Session::engine_counter_step, &Session::counter_used, &Session::new_link_found,
                &Session::break_requested, &Session::pages_count, &Session::textbox_pages,
                &Session::engine_health, &Session::engine_turn);
  borrowed.keep(&Session::tag_table, &Session::tag_count, &Session::tag_capture,
                &Session::sourceview, &Session::page_body, &Session::keep_page_body,
                &Session::page_status, &Session::page_headers, &Session::found_pages,
                &Session::sourceview_origin, &Session::scanning_page, &Session::web_mode,
                &Session::textbox_search_text, &Session::page_refusal, &Session::page_links,
                &Session::page_links_url, &Session::page_links_buffer, &Session::page_base,
                &Session::page_failure, &Session::start_failure);
  borrowed.keep(&Session::web_status, &Session::web_final, &Session::web_redirects,
                &Session::run_limits, &Session::run_limits_index, &Session::ProgressBar1,
                &Session::result_links, &Session::run_in_progress, &Session::mode);

  const RunGuard guard(s);
  // Each try begins as a new search does: a site given up after failed connections (the row
  // mended meanwhile, its server started) is asked again.
  requests_run_begins(s);
  s.web_mode = true;
  s.break_requested = false;
  s.engine_health[i] = EngineHealth{};
  s.engine_index = static_cast<int16_t>(e);
  s.engine_hits = 0;
  s.textbox_search_text = encoded_search_text(text);
  // Each result as the admission would read its address; a new one counts towards the hit
  // limit and lets a template with a counter go on, as in a search.
  std::set<std::string> seen;
  s.result_links = [&](const std::string& link_text) {
    const std::string address = resolve_web_link(s, link_text);
    if (address.empty() || !seen.insert(address).second) return;
    if (r.first.size() < static_cast<size_t>(kEngineTestShown)) r.first.push_back(address);
    s.new_link_found = true;
    ++s.engine_hits;
  };
  search_one_engine(s, e);

  const EngineHealth& h = s.engine_health[i];
  r.pages = h.pages;
  r.hits = h.hits;
  r.status = h.status;
  r.health = h.health;
  return r;
}

// The rows a test reads, in place of the user's store: only what it was given.
class RowStore : public SettingsStore {
 public:
  std::string read(const std::string& section, const std::string& key) override {
    auto found = values_.find({section, key});
    return found == values_.end() ? std::string() : found->second;
  }
  bool write(const std::string& section, const std::string& key,
             const std::string& value) override {
    values_[{section, key}] = value;
    return true;
  }
  bool delete_section(const std::string&) override { return true; }
  bool delete_key(const std::string& section, const std::string& key) override {
    values_.erase({section, key});
    return true;
  }
  bool flush() override { return true; }
  std::string location() const override { return "(the row tried)"; }

 private:
  std::map<std::pair<std::string, std::string>, std::string> values_;
};

void show_given_back(Session& s) {
  // What was borrowed is back: the parts it showed meanwhile are shown as they are again.
  for (Part part : {Part::counters, Part::page_buffers, Part::progress, Part::lists, Part::engines})
    s.show(part);
}

}  // namespace

EngineTestResult test_web_engine_row(Session& s, int slot, const WebEngineRow& row,
                                     const std::string& key, const std::string& text) {
  if (slot < 1 || slot > kEngineSlots) return try_row(s, slot, text);
  EngineTestResult r;
  {
    Borrowed borrowed(s);
    borrowed.keep(&Session::engine_name, &Session::engine_urlh, &Session::engine_url1,
                  &Session::engine_url2, &Session::engine_url3, &Session::engine_url4,
                  &Session::engine_url5, &Session::engine_link, &Session::engine_next,
                  &Session::engine_veri, &Session::engine_csta, &Session::engine_cinc,
                  &Session::engine_kind, &Session::engine_json, &Session::engine_unwrap,
                  &Session::engine_key, &Session::engine_head, &Session::engine_table,
                  &Session::List3, &Session::Picture1, &Session::settings);
    RowStore rows;
    const std::string section = web_section(slot - 1);
    write_engine_row(rows, section, row.row);
    rows.write(section, "kind", row.kind);
    rows.write(section, "json", row.json);
    rows.write(section, "unwrap", row.unwrap);
    rows.write(section, "head", row.head);
    rows.write(section, "key", key);
    rows.write(section, "acti", truth(row.active));
    SettingsStore* users = s.settings;
    s.settings = &rows;
    load_web_engine_table(s);
    // The user's store again while the row is tried (a search reads nothing of it).
    s.settings = users;
    r = try_row(s, slot, text);
  }
  show_given_back(s);
  return r;
}

EngineTestResult test_web_engine(Session& s, int slot, const std::string& text) {
  EngineTestResult r = try_row(s, slot, text);
  show_given_back(s);
  return r;
}

}  // namespace wd
