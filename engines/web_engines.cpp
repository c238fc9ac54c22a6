#include "engines/web_engines.h"

#include <string>

#include "core/numbers.h"
#include "core/status.h"
#include "core/text.h"
#include "net/modes.h"

namespace wd {

namespace {

constexpr int kLastWebSection = kEngineSlots;  // "web11"
constexpr size_t kLongestShownKind = 40;

// The kind as the columns hold it: "html" or "json" in small letters whatever the store's
// letters, "html" for none, any other value as it stands.
std::string column_kind(const std::string& stored) {
  const std::string lc = lcase(stored);
  if (lc.empty() || lc == "html") return "html";
  if (lc == "json") return "json";
  return stored;
}

// Every key of a row but "acti" and "key", in the order they are written.
void write_row(SettingsStore& store, const std::string& section, const WebEngineRow& w) {
  write_engine_row(store, section, w.row);
  const std::pair<const char*, const std::string*> keys[] = {
      {"kind", &w.kind}, {"json", &w.json}, {"unwrap", &w.unwrap}, {"head", &w.head}};
  for (const auto& [key, value] : keys) store.write(section, key, *value);
}

bool holds_no_row(SettingsStore& store, int slot) {
  return store.read(web_section(slot), "name").empty();
}

}  // namespace

const std::vector<WebEngineRow>& builtin_web_engines() {
  // From the services' documented pages and answers; none is verified against a live answer
  // here, which is why they are rows a user can mend.
  static const std::vector<WebEngineRow> rows = {
      // Result links: <a class="ob" href="...">; later pages by s=10, 20, ...
      {{"Mojeek", "https://www.mojeek.com", "/search?q=@@s@@", "/search?q=@@s@@&s=@@c@@", "", "",
        "", "10", "10", "<a class=\"ob\" href=", "", ""},
       "html",
       "",
       "",
       "",
       true},
      // Result links: <a class="result__a" href="//duckduckgo.com/l/?uddg=...">; the first
      // page only (later ones need a token of the first).
      {{"DuckDuckGo", "https://html.duckduckgo.com", "/html/?q=@@s@@", "", "", "", "", "0", "0",
        "class=\"result__a\" href=", "", ""},
       "html",
       "",
       "uddg",
       "",
       true},
      // An array of {"URL", "Title", "Snippet"}; later pages by p=2, 3, ...
      {{"Wiby", "https://wiby.me", "/json/?q=@@s@@", "/json/?q=@@s@@&p=@@c@@", "", "", "", "2", "1",
        "", "", ""},
       "json",
       "[].URL",
       "",
       "",
       true},
      // The user's own instance, with the JSON format switched on there; "urlh" is set by the
      // user.
      {{"SearXNG", "", "/search?q=@@s@@&format=json", "/search?q=@@s@@&format=json&pageno=@@c@@",
        "", "", "", "2", "1", "", "", ""},
       "json",
       "results[].url",
       "",
       "",
       false},
      // The API answers with {"web": {"results": [{"url", ...}]}} to a request that carries the
      // subscription key; later pages by offset=1, 2, ...
      {{"Brave", "https://api.search.brave.com", "/res/v1/web/search?q=@@s@@&count=20",
        "/res/v1/web/search?q=@@s@@&count=20&offset=@@c@@", "", "", "", "1", "1", "", "", ""},
       "json",
       "web.results[].url",
       "",
       "X-Subscription-Token",
       false},
  };
  return rows;
}

std::string web_section(int slot) { return "web" + std::to_string(slot + 1); }

void write_web_engine_rows(Session& s) {
  if (!s.settings) return;
  SettingsStore& store = *s.settings;
  if (!holds_no_row(store, 0)) return;
  const auto& rows = builtin_web_engines();
  for (size_t slot = 0; slot < rows.size(); ++slot) {
    const std::string section = web_section(static_cast<int>(slot));
    store.delete_section(section);
    write_row(store, section, rows[slot]);
    store.write(section, "key", "");
    store.write(section, "acti", truth(rows[slot].active));
  }
  store.write(web_section(static_cast<int>(rows.size())), "name", "end");
}

void restore_web_engine_rows(Session& s) {
  if (!s.settings) return;
  SettingsStore& store = *s.settings;
  const auto& rows = builtin_web_engines();
  for (size_t slot = 0; slot < rows.size(); ++slot) {
    const std::string section = web_section(static_cast<int>(slot));
    const bool active = read_truth(store.read(section, "acti")).value_or(rows[slot].active);
    const std::string key = store.read(section, "key");
    store.delete_section(section);
    write_row(store, section, rows[slot]);
    store.write(section, "key", key);
    store.write(section, "acti", truth(active));
  }
  if (holds_no_row(store, static_cast<int>(rows.size())))
    store.write(web_section(static_cast<int>(rows.size())), "name", "end");
  store.flush();
  if (s.engine_table == EngineTable::web) load_web_engine_table(s);
}

void load_web_engine_table(Session& s) {
  clear_engine_columns(s);
  s.engine_table = EngineTable::web;
  s.List3 = {};
  s.Picture1.fill(0);
  if (s.settings) {
    SettingsStore& store = *s.settings;
    for (int slot = 0; slot < kLastWebSection; ++slot) {
      const std::string section = web_section(slot);
      const std::string name = store.read(section, "name");
      if (name == "end") break;
      const size_t i = static_cast<size_t>(slot);
      s.engine_name[i] = name;
      read_engine_columns(s, store, section, i);
      s.engine_kind[i] = column_kind(store.read(section, "kind"));
      s.engine_json[i] = store.read(section, "json");
      s.engine_unwrap[i] = store.read(section, "unwrap");
      s.engine_key[i] = store.read(section, "key");
      s.engine_head[i] = store.read(section, "head");
      const bool active =
          read_truth(store.read(section, "acti")).value_or(false) && engine_ready(s, slot);
      s.List3.entries.push_back({name, active});
      if (!name.empty() && !engine_kind_known(s, slot))
        status(s, "Engine " + section + " (" + name + ") stays off: " + unknown_kind_text(s, slot));
      s.Picture1[i] = name.empty() ? 0 : logo_bitmap(slot, active);
    }
  }
  s.show(Part::lists);
  s.show(Part::engines);
}

void load_engines(Session& s, bool web) {
  if (web) {
    write_web_engine_rows(s);
    load_web_engine_table(s);
  } else {
    load_engine_table(s);
  }
}

void web_mode_changed(Session& s) {
  choose_mode(s);
  if ((s.engine_table == EngineTable::web) != s.web_mode) load_engines(s, s.web_mode);
}

bool engine_ready(const Session& s, int slot) {
  if (slot < 0 || slot >= kEngineSlots) return false;
  const size_t i = static_cast<size_t>(slot);
  if (s.engine_name[i].empty() || s.engine_urlh[i].empty()) return false;
  if (!engine_kind_known(s, slot)) return false;
  return s.engine_head[i].empty() || !s.engine_key[i].empty();
}

bool engine_kind_known(const Session& s, int slot) {
  if (slot < 0 || slot >= kEngineSlots) return false;
  const std::string& kind = s.engine_kind[static_cast<size_t>(slot)];
  return kind.empty() || kind == "html" || kind == "json";
}

std::string unknown_kind_text(const Session& s, int slot) {
  std::string shown;
  if (slot >= 0 && slot < kEngineSlots) shown = s.engine_kind[static_cast<size_t>(slot)];
  if (shown.size() > kLongestShownKind) shown = shown.substr(0, kLongestShownKind) + "...";
  for (char& c : shown)
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) c = '?';
  return "unknown kind \"" + shown + "\" (html or json)";
}

int keyed_engine_slot(const Session& s) {
  if (s.engine_table != EngineTable::web) return -1;
  for (int slot = 0; slot < kEngineSlots; ++slot) {
    const size_t i = static_cast<size_t>(slot);
    if (!s.engine_name[i].empty() && !s.engine_head[i].empty()) return slot;
  }
  return -1;
}

void save_web_engine_rows(Session& s) {
  if (!s.settings) return;
  for (int slot = 0; slot < kEngineSlots && slot < s.List3.count(); ++slot) {
    const size_t i = static_cast<size_t>(slot);
    if (s.engine_name[i].empty()) continue;
    const std::string section = web_section(slot);
    s.settings->write(section, "acti", truth(s.List3.checked(slot)));
    s.settings->write(section, "key", s.engine_key[i]);
  }
}

}  // namespace wd
