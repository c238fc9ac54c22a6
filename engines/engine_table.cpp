#include "engines/engine_table.h"

#include <array>
#include <string>

#include "core/numbers.h"
#include "engines/web_engines.h"

namespace wd {

namespace {

// A store that holds more rows than there are slots, without an "end" row, ends the table at the
// last slot instead of running on.
constexpr int kLastEngineSection = 999;

const char* const kRowKeys[] = {"name", "urlh", "url1", "url2", "url3", "url4",
                                "url5", "csta", "cinc", "link", "next", "veri"};

// The values in the order of kRowKeys.
std::array<const std::string*, 12> row_values(const EngineRow& r) {
  return {&r.name, &r.urlh, &r.url1, &r.url2, &r.url3, &r.url4,
          &r.url5, &r.csta, &r.cinc, &r.link, &r.next, &r.veri};
}

// A counter start or step that cannot be read as an Integer counts as 0.
int16_t integer_or_zero(const std::string& text) { return read_integer(text).value_or(0); }

bool slot_holds_engine(const Session& s, int slot) {
  return slot >= 0 && slot < kEngineSlots && slot < s.List3.count() &&
         !s.engine_name[static_cast<size_t>(slot)].empty();
}

}  // namespace

void write_engine_row(SettingsStore& store, const std::string& section, const EngineRow& r) {
  const auto values = row_values(r);
  for (size_t k = 0; k < values.size(); ++k) store.write(section, kRowKeys[k], *values[k]);
}

const std::vector<EngineRow>& builtin_engines() {
  static const std::vector<EngineRow> rows = {
      {"Yahoo", "http://search.yahoo.com", "/bin/query?p=@@s@@&hc=1&hs=3&S=B",
       "/bin/query?p=@@s@@&b=@@c@@&hc=1&hs=3", "", "", "", "21", "20", "<li><a href=", "", ""},
      {"Webcrawler", "http://www.webcrawler.com",
       "/cgi-bin/WebQuery?search=@@s@@&src=wc_more&start=0&showSummary=false&perPage=500", "", "",
       "", "", "0", "0", "<a href=", "", ""},
      {"Hotbot", "http://www.hotbot.com",
       "/default.asp?MT=@@s@@&submit=SEARCH&SM=MC&DV=7&RG=.com&DC=100&DE=0&_v=2&OPs=MDRTP", "", "",
       "", "", "0", "0", "/a></b><a href=", "", ""},
      {"Altavista", "http://www.altavista.com",
       "/cgi-bin/query?pg=aq&kl=XX&r=&search=Search&q=@@s@@&d0=&d1=",
       "/cgi-bin/query?pg=aq&q=@@s@@&stq=@@c@@&c9k", "", "", "", "10", "10", "<a href=", "", ""},
      {"Ilse", "http://www.ilse.nl",
       "/?COMMAND=search_for&LANGUAGE=NL&ANDOR=OR&EXTRACT=short&SEARCH_FOR=@@s@@", "", "", "", "",
       "0", "0", "<a href=", "<a href=\"/?command=show_page", "pagenum"},
      {"Infoseek", "http://www.infoseek.com", "/Titles?qt=@@s@@&col=WW&sv=IS&lk=noframes",
       "/Titles?qt=@@s@@&rf=11&lk=noframes&st=10",
       "/Titles?qt=@@s@@&rf=11&lk=noframes&st=@@c@@&rf=11", "", "", "20", "10", "<b><a href=", "",
       ""},
      {"Lycos", "http://www.lycos.com", "/cgi-bin/pursuit?adv=0&cat=lycos&query=@@s@@",
       "/cgi-bin/pursuit?cat=lycos&first=@@c@@&bq=2&br=0&query=@@s@@&ad", "", "", "", "11", "10",
       "<a href=", "", ""},
      {"Excite", "http://search.excite.com", "/search.gw?search=@@s@@",
       "/search.gw?c=web&s=@@s@@&showSummary=true&start=@@c@@&perPage=10", "", "", "", "0", "10",
       "<a href=", "", ""},
  };
  return rows;
}

void rewrite_engine_rows(Session& s) {
  if (!s.settings) return;
  SettingsStore& store = *s.settings;
  const auto& rows = builtin_engines();
  for (size_t slot = 0; slot < rows.size(); ++slot) {
    const std::string section = std::to_string(slot + 1);
    // An engine never saved, or saved with a flag that cannot be read, starts active.
    const bool active = read_truth(store.read(section, "acti")).value_or(true);
    // Each call that fails is passed over: the rewrite goes on with the next one.
    store.delete_section(section);
    write_engine_row(store, section, rows[slot]);
    store.write(section, "acti", truth(active));
  }
  store.write(std::to_string(rows.size() + 1), "name", "end");
}

void clear_engine_columns(Session& s) {
  for (int slot = 0; slot < kEngineSlots; ++slot) {
    const size_t i = static_cast<size_t>(slot);
    for (auto* column :
         {&s.engine_name, &s.engine_urlh, &s.engine_url1, &s.engine_url2, &s.engine_url3,
          &s.engine_url4, &s.engine_url5, &s.engine_link, &s.engine_next, &s.engine_veri,
          &s.engine_kind, &s.engine_json, &s.engine_unwrap, &s.engine_key, &s.engine_head})
      (*column)[i].clear();
    s.engine_csta[i] = s.engine_cinc[i] = 0;
  }
}

void read_engine_columns(Session& s, SettingsStore& store, const std::string& section,
                         size_t slot) {
  s.engine_urlh[slot] = store.read(section, "urlh");
  s.engine_url1[slot] = store.read(section, "url1");
  s.engine_url2[slot] = store.read(section, "url2");
  s.engine_url3[slot] = store.read(section, "url3");
  s.engine_url4[slot] = store.read(section, "url4");
  s.engine_url5[slot] = store.read(section, "url5");
  s.engine_csta[slot] = integer_or_zero(store.read(section, "csta"));
  s.engine_cinc[slot] = integer_or_zero(store.read(section, "cinc"));
  s.engine_link[slot] = store.read(section, "link");
  s.engine_next[slot] = store.read(section, "next");
  s.engine_veri[slot] = store.read(section, "veri");
}

void load_engine_table(Session& s) {
  // The table is loaded afresh: slots past the last row stay empty.
  clear_engine_columns(s);
  s.engine_table = EngineTable::builtin;
  s.List3 = {};
  s.Picture1.fill(0);
  if (s.settings) {
    SettingsStore& store = *s.settings;
    for (int section_no = 1; section_no <= kLastEngineSection; ++section_no) {
      const int slot = section_no - 1;
      if (slot >= kEngineSlots) break;  // only eleven slots; later rows are not loaded
      const std::string section = std::to_string(section_no);
      const std::string name = store.read(section, "name");
      if (name == "end") break;
      const size_t i = static_cast<size_t>(slot);
      s.engine_name[i] = name;
      read_engine_columns(s, store, section, i);
      const bool active = read_truth(store.read(section, "acti")).value_or(false);
      s.List3.entries.push_back({name, active});
      // A slot without an engine keeps an empty logo box.
      s.Picture1[i] = name.empty() ? 0 : logo_bitmap(slot, active);
    }
  }
  s.show(Part::lists);
  s.show(Part::engines);
}

void toggle_engine(Session& s, int slot) {
  if (!slot_holds_engine(s, slot)) return;
  Entry& row = s.List3.entries[static_cast<size_t>(slot)];
  // A today's-web row without its server address or its key cannot be switched on.
  if (s.engine_table == EngineTable::web && !row.checked && !engine_ready(s, slot)) return;
  row.checked = !row.checked;
  s.Picture1[static_cast<size_t>(slot)] = logo_bitmap(slot, row.checked);
  s.show(Part::lists);
  s.show(Part::engines);
}

void save_engine_flags(Session& s) {
  if (!s.settings) return;
  if (s.engine_table == EngineTable::web) {
    save_web_engine_rows(s);
    return;
  }
  // Slot 10 is never saved; an engine there starts active again at the next start-up.
  for (int slot = 0; slot <= 9; ++slot) {
    if (!slot_holds_engine(s, slot)) continue;
    const std::string section = std::to_string(slot + 1);
    s.settings->delete_key(section, "acti");
    s.settings->write(section, "acti", truth(s.List3.checked(slot)));
  }
}

}  // namespace wd
