#include "run/startup.h"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <system_error>

#include "core/numbers.h"
#include "core/options.h"
#include "core/status.h"
#include "engines/engine_table.h"
#include "engines/web_engines.h"
#include "run/option_registry.h"
#include "run/run.h"

namespace wd {

namespace {

constexpr const char* kOutputFolder = "output";
void write_default_list(SettingsStore& store, const char* texts, const char* flags,
                        const std::vector<std::string>& list) {
  for (size_t i = 0; i < list.size(); ++i) store.write(texts, std::to_string(i + 1), list[i]);
  store.write(texts, "0", std::to_string(list.size()));
  for (size_t i = 0; i < list.size(); ++i) store.write(flags, std::to_string(i + 1), "True");
}

// A count that cannot be read as a whole number, or is below 1, loads an empty list; unread
// tells whether the count could not be read (a negative one included), 0 being an empty list.
void load_list(SettingsStore& store, const char* texts, const char* flags, ListBox& list,
               bool& unread) {
  list = {};
  const std::optional<int16_t> count = read_integer(store.read(texts, "0"));
  unread = !count || *count < 0;
  const int n = count.value_or(0);
  for (int i = 1; i <= n; ++i) {
    const std::string key = std::to_string(i);
    const bool active = read_truth(store.read(flags, key)).value_or(false);
    list.entries.push_back({store.read(texts, key), active});
  }
}

// The entries of a list whose count could not be read: keys 1, 2, ... as long as a text or a
// check is stored under them.
std::vector<Entry> stored_entries(SettingsStore& store, const char* texts, const char* flags) {
  std::vector<Entry> entries;
  for (int i = 1; i <= INT16_MAX; ++i) {
    const std::string key = std::to_string(i);
    std::string text = store.read(texts, key);
    const std::string flag = store.read(flags, key);
    if (text.empty() && flag.empty()) break;
    entries.push_back({std::move(text), read_truth(flag).value_or(false)});
  }
  return entries;
}

// The current row walks over every row while it is written, as the user sees it, and rests on
// the last one. A list whose count could not be read did not load: its stored entries are put
// back in front of the rows the window holds before the list is written, so that a save never
// erases what the user could not see.
void save_list(SettingsStore& store, const char* texts, const char* flags, ListBox& list,
               bool& unread) {
  if (unread) {
    std::vector<Entry> entries = stored_entries(store, texts, flags);
    entries.insert(entries.end(), list.entries.begin(), list.entries.end());
    list.entries = std::move(entries);
    unread = false;
  }
  store.delete_section(texts);
  store.delete_section(flags);
  for (int i = 0; i < list.count(); ++i) {
    list.current = i;
    const std::string key = std::to_string(i + 1);
    store.write(texts, key, list.text(i));
    store.write(flags, key, truth(list.checked(i)));
  }
  store.write(texts, "0", std::to_string(list.count()));
}

// Makes the store's changes durable; a store that cannot is told in the status line.
bool flush_store(Session& s) {
  if (s.settings->flush()) return true;
  status(s, std::string(kSettingsNotSaved) + s.settings->location());
  return false;
}

}  // namespace

const std::vector<std::string>& default_priority_texts() {
  static const std::vector<std::string> texts = {
      "mystery",     "magic",
      "pharao",      "history",
      "tutank",      "ramses",
      "pacal",       "heritage",
      "wonder",      "2012",
      "celt",        "kelt",
      "map",         "carto",
      "atlantis",    "kaart",
      "medieval",    "antrop",
      "archeo",      "jansen",
      "de vries",    "hall of records",
      "giza",        "sphinx",
      "ancient",     "egypt",
      "maya",        "inca",
      "aztec",       "horus",
      "dynast",      "flightsim",
      "fs98",        "fs95",
      "fs5",         "fs6",
      "fs4",         "propilot",
      "cheat",       "crack",
      "hack",        "serial",
      "pass",        "rpg",
      "doom",        "carmage",
      "duke nukem",  "toolz",
      "start",       "warez",
      "w@rez",       "zeraw",
      "downl",       "link",
      "appz",        "game",
      "ftpz",        "kids",
      "programming", "assemb",
      "archive",     "archief",
      "lego",        "menu",
      "main",
  };
  return texts;
}

const std::vector<std::string>& default_skip_texts() {
  static const std::vector<std::string> texts = {
      "relocate",    "webcrawler",  "altavista",    "adserv",       "yahoo",
      "ilse",        "dolfijn",     "ilzine",       "example.com",  "example.net",
      "example.org", "example.edu", "example.info", "example.biz",  "example.nl",
      "artist",      "stat",        "opera",        "faq",          "www.example.com",
      "advert",      "review",      "books",        "belastingpar", "%22",
  };
  return texts;
}

bool start_up(Session& s) {
  // The icon and the pictures of the controls are the window's own: it puts them first.
  s.caption = std::string("Wendrel ") + kVersion;

  // The reports go here; a folder that exists already or cannot be made is no matter.
  std::error_code ignored;
  std::filesystem::create_directory(kOutputFolder, ignored);

  rewrite_engine_rows(s);

  if (s.settings && s.settings->read(kOptionSection, "maxhits").empty()) {
    // The first run: the readme once, then the defaults that make the next start a second one.
    if (s.launcher) s.launcher->run(kReadmeCommand);
    write_first_run_options(*s.settings);
    write_default_list(*s.settings, "prio", "a_prio", default_priority_texts());
    write_default_list(*s.settings, "not", "a_not", default_skip_texts());
  }

  s.sourceview.clear();
  s.sourceview2.clear();
  s.textbox_status.clear();
  s.show(Part::status);
  s.show(Part::page_buffers);
  s.pages_count = s.links_count = s.skipped_count = 0;
  show_counters(s);
  s.host_count = 0;
  s.host_index.clear();

  status(s, "Loading");
  show_page(s, 0);

  // Socket1 is ready as its owner made it: the fetch sets host and ports for every request.

  load_engine_table(s);

  if (s.settings) {
    load_list(*s.settings, "prio", "a_prio", s.List1, s.List1_count_unread);
    load_list(*s.settings, "not", "a_not", s.List2, s.List2_count_unread);
    load_saved_options(s, *s.settings);
  }
  // Today's web searches the engines of today.
  web_mode_changed(s);
  s.show(Part::lists);
  s.show(Part::options);

  end_run(s);
  return !s.settings || flush_store(s);
}

bool save_options(Session& s) {
  if (!s.settings) return true;
  SettingsStore& store = *s.settings;
  store.delete_section(kOptionSection);
  write_saved_options(s, store);
  save_list(store, "prio", "a_prio", s.List1, s.List1_count_unread);
  save_list(store, "not", "a_not", s.List2, s.List2_count_unread);
  save_engine_flags(s);
  s.show(Part::lists);
  return flush_store(s);
}

bool save_web_mode(Session& s) {
  if (!s.settings) return true;
  write_saved_option(s, *s.settings, *saved_option_of_key("web"));
  return flush_store(s);
}

}  // namespace wd
