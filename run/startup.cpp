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
#include "run/run.h"

namespace wd {

namespace {

constexpr const char* kOutputFolder = "output";
constexpr const char* kWebKey = "web";               // today's web: "True" or "False"
constexpr const char* kCheckExternalKey = "chkext";  // "True" or "False"
// Today's web: the requests in flight to one host and in all, as whole numbers.
constexpr const char* kPerHostKey = "perhost";
constexpr const char* kInFlightKey = "inflight";
constexpr const char* kRobotsKey = "robots";  // today's web keeps to robots.txt: "True", "False"
// Today's web refuses a 2xx page that says it is an error page: "True", "False".
constexpr const char* kSoft404Key = "soft404";
// Today's web judges the links to #anchors of the pages it reads: "True" or "False".
constexpr const char* kAnchorsKey = "anchors";
constexpr const char* kDelayKey = "delay";  // today's web: ms between requests to one host
// Today's web: the CA file trusted beside the system's; written only when one is named.
constexpr const char* kCaFileKey = "cafile";

struct OptionKey {
  const char* key;
  std::string Session::*box;
  const char* first_run;
};

const OptionKey kOptions[] = {
    {"maxhits", &Session::Textbox_maxhits, "50"},
    {"maxhost", &Session::textbox_maxhost, "5"},
    {"maxhost_prio", &Session::textbox_maxhost_prio, "10"},
    {"lengte", &Session::Textbox_lengte, "35"},
    {"proxy", &Session::Textbox_proxyserver, ""},
    {"port", &Session::Textbox_proxyport, ""},
};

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

  if (s.settings && s.settings->read("option", "maxhits").empty()) {
    // The first run: the readme once, then the defaults that make the next start a second one.
    if (s.launcher) s.launcher->run(kReadmeCommand);
    for (const OptionKey& o : kOptions) s.settings->write("option", o.key, o.first_run);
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
    for (const OptionKey& o : kOptions) s.*(o.box) = s.settings->read("option", o.key);
    // Today's web is on only when the store says "True"; a missing key is the classic mode.
    s.web_mode = read_truth(s.settings->read("option", kWebKey)).value_or(false);
    // Check links to other hosts is on only when the store says "True"; missing, it is off.
    s.Checkbox_chkext = read_truth(s.settings->read("option", kCheckExternalKey)).value_or(false);
    // A missing or unreadable limit is the default.
    s.web_per_host =
        read_flight_limit(s.settings->read("option", kPerHostKey)).value_or(kDefaultPerHost);
    s.web_in_flight =
        read_flight_limit(s.settings->read("option", kInFlightKey)).value_or(kDefaultInFlight);
    // robots.txt is kept to unless the store says "False"; a missing delay is none.
    s.web_robots = read_truth(s.settings->read("option", kRobotsKey)).value_or(true);
    // Soft 404s are judged only when the store says "True".
    s.web_soft404 = read_truth(s.settings->read("option", kSoft404Key)).value_or(false);
    // The links to #anchors are judged only when the store says "True".
    s.web_check_anchors = read_truth(s.settings->read("option", kAnchorsKey)).value_or(false);
    s.Textbox_delay = s.settings->read("option", kDelayKey);
    if (s.Textbox_delay.empty()) s.Textbox_delay = "0";
    s.web_ca_file = s.settings->read("option", kCaFileKey);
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
  store.delete_section("option");
  for (const OptionKey& o : kOptions) store.write("option", o.key, s.*(o.box));
  store.write("option", kWebKey, truth(s.web_mode));
  store.write("option", kCheckExternalKey, truth(s.Checkbox_chkext));
  store.write("option", kPerHostKey, std::to_string(s.web_per_host));
  store.write("option", kInFlightKey, std::to_string(s.web_in_flight));
  store.write("option", kRobotsKey, truth(s.web_robots));
  store.write("option", kSoft404Key, truth(s.web_soft404));
  store.write("option", kAnchorsKey, truth(s.web_check_anchors));
  store.write("option", kDelayKey, s.Textbox_delay);
  if (!s.web_ca_file.empty()) store.write("option", kCaFileKey, s.web_ca_file);
  save_list(store, "prio", "a_prio", s.List1, s.List1_count_unread);
  save_list(store, "not", "a_not", s.List2, s.List2_count_unread);
  save_engine_flags(s);
  s.show(Part::lists);
  return flush_store(s);
}

bool save_web_mode(Session& s) {
  if (!s.settings) return true;
  s.settings->write("option", kWebKey, truth(s.web_mode));
  return flush_store(s);
}

}  // namespace wd
