#include "cli/engines.h"

#include <algorithm>
#include <string>
#include <vector>

#include "core/numbers.h"
#include "engines/engine_table.h"
#include "engines/web_engines.h"
#include "run/engine_test.h"

namespace wd::cli {

namespace {

constexpr const char* kWebRowKeys[] = {"name", "urlh", "url1",   "url2", "url3", "url4",
                                       "url5", "csta", "cinc",   "link", "next", "veri",
                                       "kind", "json", "unwrap", "head", "key",  "acti"};

struct SlotKeyValue {
  int slot = -1;
  std::string key, value;
};

// "SLOT KEY=VALUE" as the parser joined it; slot -1 when the text has no such form.
SlotKeyValue split_setting(const std::string& text) {
  SlotKeyValue r;
  const size_t blank = text.find(' ');
  if (blank == std::string::npos) return r;
  const std::string slot = text.substr(0, blank);
  const std::string pair = text.substr(blank + 1);
  const size_t eq = pair.find('=');
  if (slot.empty() || slot.size() > 2 ||
      slot.find_first_not_of("0123456789") != std::string::npos || eq == std::string::npos)
    return r;
  r.slot = std::stoi(slot);
  r.key = pair.substr(0, eq);
  r.value = pair.substr(eq + 1);
  return r;
}

// The slots of today's web's table in the store: those before the row named "end".
int web_rows_in_store(SettingsStore& store) {
  int slot = 0;
  while (slot < kEngineSlots && store.read(web_section(slot), "name") != "end") ++slot;
  return slot;
}

struct ListedRow {
  int slot;
  std::string name;
  bool on;
  std::string address;
};

std::vector<ListedRow> rows_of(const Session& s) {
  std::vector<ListedRow> rows;
  for (int slot = 0; slot < kEngineSlots; ++slot) {
    const size_t i = static_cast<size_t>(slot);
    if (s.engine_name[i].empty()) continue;
    const bool on = slot < s.List3.count() && s.List3.checked(slot);
    rows.push_back({slot, s.engine_name[i], on, s.engine_urlh[i]});
  }
  return rows;
}

void table_text(std::string& out, const std::string& heading, const std::vector<ListedRow>& rows) {
  size_t width = 4;  // "name"
  for (const ListedRow& r : rows) width = std::max(width, r.name.size());
  const auto padded = [](std::string text, size_t to) {
    if (text.size() < to) text.append(to - text.size(), ' ');
    return text;
  };
  out += heading + "\n";
  out += "slot  " + padded("name", width) + "  on   address\n";
  for (const ListedRow& r : rows)
    out += padded(std::to_string(r.slot), 4) + "  " + padded(r.name, width) + "  " +
           (r.on ? "on " : "off") + "  " + (r.address.empty() ? "(none)" : r.address) + "\n";
}

}  // namespace

bool web_row_key_known(const std::string& key) {
  return std::find(std::begin(kWebRowKeys), std::end(kWebRowKeys), key) != std::end(kWebRowKeys);
}

std::string engine_set_text_problem(const std::string& text) {
  const SlotKeyValue kv = split_setting(text);
  if (kv.slot < 0) return "option --engine-set: '" + text + "' is not SLOT KEY=VALUE";
  if (kv.slot >= kEngineSlots)
    return "option --engine-set: slot '" + std::to_string(kv.slot) + "' is outside 0..10";
  if (!web_row_key_known(kv.key)) {
    std::string keys;
    for (const char* k : kWebRowKeys) keys += std::string(keys.empty() ? "" : ", ") + k;
    return "option --engine-set: unknown key '" + kv.key + "' (" + keys + ")";
  }
  // A line break would end the store's line and begin another.
  if (kv.value.find_first_of("\r\n") != std::string::npos)
    return "option --engine-set: the value of " + kv.key + " holds a line break";
  if (kv.key == "acti" && !read_truth(kv.value))
    return "option --engine-set: acti takes True or False, not '" + kv.value + "'";
  return {};
}

std::string engine_set_slot_problem(Session& s, const Arguments& a) {
  const bool setting_rows = std::any_of(a.settings.begin(), a.settings.end(),
                                        [](const Setting& x) { return x.name == "--engine-set"; });
  // Without one the store is not touched: a classic save writes no today's-web rows.
  if (!s.settings || !setting_rows) return {};
  write_web_engine_rows(s);
  const int rows = web_rows_in_store(*s.settings);
  for (const Setting& setting : a.settings) {
    if (setting.name != "--engine-set") continue;
    const SlotKeyValue kv = split_setting(setting.text);
    if (kv.slot >= rows)
      return "option --engine-set: slot " + std::to_string(kv.slot) +
             " holds no row of today's web (its rows are slots 0.." + std::to_string(rows - 1) +
             ")";
  }
  return {};
}

void set_web_row_key(Session& s, const std::string& text) {
  const SlotKeyValue kv = split_setting(text);
  if (!s.settings || kv.slot < 0) return;
  SettingsStore& store = *s.settings;
  write_web_engine_rows(s);
  const bool in_use = s.engine_table == EngineTable::web;
  // Each flag as the store would give it, and as the options of this run left it.
  std::vector<bool> stored, set;
  for (int slot = 0; in_use && slot < s.List3.count(); ++slot) {
    stored.push_back(read_truth(store.read(web_section(slot), "acti")).value_or(false) &&
                     engine_ready(s, slot));
    set.push_back(s.List3.checked(slot));
  }
  store.write(web_section(kv.slot), kv.key, kv.value);
  if (!in_use) return;
  load_web_engine_table(s);
  for (size_t slot = 0; slot < set.size() && slot < static_cast<size_t>(s.List3.count()); ++slot) {
    const int i = static_cast<int>(slot);
    if (set[slot] == stored[slot] || (i == kv.slot && kv.key == "acti")) continue;
    if (s.List3.checked(i) != set[slot]) toggle_engine(s, i);
  }
}

std::string engine_listing(Session& s) {
  // The table not in use is read from the store as loading it would read it.
  Session other;
  other.settings = s.settings;
  const bool web = s.engine_table == EngineTable::web;
  if (s.settings) write_web_engine_rows(s);
  if (web)
    load_engine_table(other);
  else
    load_web_engine_table(other);
  const Session& builtin = web ? other : s;
  const Session& today = web ? s : other;
  std::string out;
  table_text(out, std::string("built-in rows (the classic mode)") + (web ? "" : ", in use"),
             rows_of(builtin));
  out += "\n";
  table_text(out, std::string("today's web rows (--web)") + (web ? ", in use" : ""),
             rows_of(today));
  return out;
}

EngineTestReport engine_test_report(Session& s, int slot, const std::string& text) {
  EngineTestReport rep;
  if (s.settings) write_web_engine_rows(s);
  const EngineTestResult r = test_web_engine(s, slot + 1, text);
  const std::string section = web_section(slot);
  if (!r.problem.empty()) {
    rep.err = "slot " + std::to_string(slot) + " cannot be tried: " + r.problem;
    return rep;
  }
  const std::string name = s.engine_table == EngineTable::web
                               ? s.engine_name[static_cast<size_t>(slot)]
                           : s.settings ? s.settings->read(section, "name")
                                        : section;
  rep.out = "engine: " + name + "  slot: " + std::to_string(slot) + "  text: " + text +
            "\npages: " + std::to_string(r.pages) + "  hits: " + std::to_string(r.hits) +
            "  status: " + (r.status ? std::to_string(r.status) : std::string("none")) +
            "  health: " + r.health + " (looked for " + r.looked_for + ")\n";
  for (const std::string& address : r.first) rep.out += "result: " + address + "\n";
  rep.hits = r.hits > 0;
  return rep;
}

}  // namespace wd::cli
