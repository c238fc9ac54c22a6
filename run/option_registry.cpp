#include "run/option_registry.h"

#include <cstdint>
#include <string>

#include "core/numbers.h"
#include "core/options.h"
#include "engines/web_engines.h"

namespace wd {

namespace {

// Where the ranges come from: what the option's box is read as at the moment of use
// (core/options.cpp) without falling back to its default.
// - The hit limit is compared with an engine's hits, which the classic mode counts to 32767;
//   fewer than one hit is no limit of hits.
// - The host limits are Integers in the classic mode; in today's web a long, 0 being no limit.
// - The compare length and the delay are longs of 0 or more; an empty delay box is no delay.
// - The proxy port is a port; an empty box is port 80.
// - The limits of requests in flight are read_flight_limit's.
constexpr int64_t kInteger = INT16_MAX;
constexpr int64_t kLong = INT32_MAX;

// The order is the store's: Save options writes the keys in it.
const SavedOption kSavedOptions[] = {
    {.field = &Session::Textbox_maxhits,
     .key = "maxhits",
     .first_run = "50",
     .written_at_first_run = true,
     .range = NumberRange{1, kInteger, kInteger},
     .cli = "--maxhits",
     .cli_text = "N",
     .help = "Maximum hits per search engine",
     .caption = "Maximum hits per search engine",
     .control = "Textbox_maxhits"},
    {.field = &Session::textbox_maxhost,
     .key = "maxhost",
     .first_run = "5",
     .written_at_first_run = true,
     .range = NumberRange{0, kInteger, kLong},
     .cli = "--maxhost",
     .cli_text = "N",
     .help = "Maximum links per host",
     .range_note = ", 0 no limit",
     .caption = "Maximum links per host",
     .control = "textbox_maxhost"},
    {.field = &Session::textbox_maxhost_prio,
     .key = "maxhost_prio",
     .first_run = "10",
     .written_at_first_run = true,
     .range = NumberRange{0, kInteger, kLong},
     .cli = "--maxhost-prio",
     .cli_text = "N",
     .help = "Maximum priority links per host",
     .range_note = ", 0 no limit",
     .caption = "Maximum priority links per host",
     .control = "textbox_maxhost_prio"},
    {.field = &Session::Textbox_lengte,
     .key = "lengte",
     .first_run = "35",
     .written_at_first_run = true,
     .range = NumberRange{0, kLong, kLong},
     .cli = "--compare-length",
     .cli_text = "N",
     .help = "Compare length",
     .caption = "Compare length hyperlinks",
     .control = "Textbox_lengte"},
    {.field = &Session::Textbox_proxyserver,
     .key = "proxy",
     .first_run = "",
     .written_at_first_run = true,
     .cli = "--proxy",
     .cli_text = "TEXT",
     .help = "Proxy server",
     .caption = "Proxy server",
     .control = "Textbox_proxyserver"},
    {.field = &Session::Textbox_proxyport,
     .key = "port",
     .first_run = "",
     .written_at_first_run = true,
     .range = NumberRange{1, 65535, 65535, true},
     .cli = "--proxy-port",
     .cli_text = "PORT",
     .help = "Proxy port",
     .range_note = ", or empty",
     .caption = "Proxy port",
     .control = "Textbox_proxyport"},
    {.field = &Session::web_mode,
     .key = "web",
     .first_run = "False",
     .cli = "--web",
     .help = "Today's web (HTTPS, redirects) set: every fetch speaks HTTP/1.1 or HTTP/2,\n"
             "over TLS too, follows redirects and decodes the page; a limit that\n"
             "stopped taking links is told (JSON complete, limits); Ctrl-C writes the\n"
             "outputs and exits with 130",
     .no_help = "Today's web clear: the one-line request on port 80",
     .caption = "Today's web (HTTPS, redirects)",
     .control = "Checkbox_web",
     // The engine column shows the mode's engines.
     .changed = web_mode_changed},
    {.field = &Session::Checkbox_chkext,
     .key = "chkext",
     .first_run = "False",
     .cli = "--check-external",
     .help = "Check links to other hosts set: with --check and --stay-in-host a link\n"
             "to another host is checked (and stays skipped, never followed)",
     .no_help = "Check links to other hosts clear",
     .caption = "Check links to other hosts",
     .control = "Checkbox_chkext"},
    {.field = &Session::web_per_host,
     .key = "perhost",
     .first_run = "6",
     .range = NumberRange{1, kMostInFlight, kMostInFlight},
     .cli = "--per-host",
     .cli_text = "N",
     .help = "today's web: at most N requests in flight to one host",
     .caption = "Per host",
     .control = "Spinbox_perhost"},
    {.field = &Session::web_in_flight,
     .key = "inflight",
     .first_run = "32",
     .range = NumberRange{1, kMostInFlight, kMostInFlight},
     .cli = "--in-flight",
     .cli_text = "N",
     .help = "today's web: at most N requests in flight in all, and N pages of fase 2\n"
             "fetched ahead; 1 follows one page at a time",
     .caption = "In flight",
     .control = "Spinbox_inflight"},
    {.field = &Session::web_robots,
     .key = "robots",
     .first_run = "True",
     .cli = "--robots",
     .help = "today's web reads each site's robots.txt and keeps to it (the default)",
     .no_help = "today's web ignores robots.txt (for the user's own sites)",
     .caption = "Keep to robots.txt",
     .control = "Checkbox_robots"},
    {.field = &Session::web_soft404,
     .key = "soft404",
     .first_run = "False",
     .cli = "--soft-404",
     .help = "today's web: a checked page that answers 2xx but says error, sorry, invalid or\n"
             "not found in its title or a meta tag's content is broken (a soft 404)",
     .no_help = "today's web judges a checked page by its answer alone (the default)",
     .caption = "Pages that say error are broken (soft 404)",
     .control = "Checkbox_soft404"},
    {.field = &Session::web_check_anchors,
     .key = "anchors",
     .first_run = "False",
     .cli = "--check-anchors",
     .help = "today's web: a link page#frag into a page the run read needs an element\n"
             "with id=\"frag\" or an <a name=\"frag\"> there, else it is broken (anchor not found)",
     .no_help = "today's web judges no link by its #anchor (the default)",
     .caption = "Check #anchors",
     .control = "Checkbox_anchors"},
    {.field = &Session::Textbox_delay,
     .key = "delay",
     .first_run = "0",
     .range = NumberRange{0, kLong, kLong, true},
     .cli = "--delay",
     .cli_text = "MS",
     .help = "today's web: MS milliseconds between two requests to one host",
     .range_note = ", or empty: none",
     .caption = "Delay per host (ms)",
     .control = "Textbox_delay"},
    // The command line's --ca-file is checked as a file before the run uses it and is kept
    // only by save; the engines dialog has its field.
    {.field = &Session::web_ca_file,
     .key = "cafile",
     .first_run = "",
     .written_when_empty = false,
     .cli = nullptr,
     .help = "PEM certificates today's web trusts beside the system's",
     .caption = "CA file"},
};

// A count's value from a text: a limit, else the row's first-run value.
int count_of(const SavedOption& o, const std::string& text) {
  return read_flight_limit(text).value_or(read_flight_limit(o.first_run).value_or(1));
}

}  // namespace

std::span<const SavedOption> saved_options() { return kSavedOptions; }

const SavedOption* find_saved_option(std::string_view cli_name, bool* negated) {
  for (const SavedOption& o : kSavedOptions) {
    if (!o.cli) continue;
    const bool no = is_check(o) && cli_name == negated_name(o);
    if (cli_name != o.cli && !no) continue;
    if (negated) *negated = no;
    return &o;
  }
  return nullptr;
}

const SavedOption* saved_option_of_key(std::string_view key) {
  for (const SavedOption& o : kSavedOptions)
    if (key == o.key) return &o;
  return nullptr;
}

const SavedOption* saved_option_of_control(std::string_view control) {
  for (const SavedOption& o : kSavedOptions)
    if (o.control && control == o.control) return &o;
  return nullptr;
}

std::string negated_name(const SavedOption& o) {
  if (!is_check(o)) return {};
  return "--no-" + std::string(o.cli).substr(2);
}

bool is_text(const SavedOption& o) { return o.field.index() == 0; }
bool is_check(const SavedOption& o) { return o.field.index() == 1; }
bool is_count(const SavedOption& o) { return o.field.index() == 2; }

std::string stored_text(const Session& s, const SavedOption& o) {
  if (is_text(o)) return s.*std::get<0>(o.field);
  if (is_check(o)) return truth(s.*std::get<1>(o.field));
  return std::to_string(s.*std::get<2>(o.field));
}

void load_option(Session& s, const SavedOption& o, const std::string& stored) {
  if (is_text(o)) {
    // A key the first run writes is read as it stands; another one missing is its default.
    s.*std::get<0>(o.field) = stored.empty() && !o.written_at_first_run ? o.first_run : stored;
  } else if (is_check(o)) {
    s.*std::get<1>(o.field) = read_truth(stored).value_or(read_truth(o.first_run).value_or(false));
  } else {
    s.*std::get<2>(o.field) = count_of(o, stored);
  }
}

void set_option(Session& s, const SavedOption& o, const std::string& text) {
  if (is_text(o))
    s.*std::get<0>(o.field) = text;
  else if (is_count(o))
    s.*std::get<2>(o.field) = count_of(o, text);
  else
    return;
  if (o.changed) o.changed(s);
}

void set_option(Session& s, const SavedOption& o, bool on) {
  if (!is_check(o)) return;
  s.*std::get<1>(o.field) = on;
  if (o.changed) o.changed(s);
}

void load_saved_options(Session& s, SettingsStore& store) {
  for (const SavedOption& o : kSavedOptions) load_option(s, o, store.read(kOptionSection, o.key));
}

void write_saved_option(const Session& s, SettingsStore& store, const SavedOption& o) {
  const std::string text = stored_text(s, o);
  if (text.empty() && !o.written_when_empty)
    store.delete_key(kOptionSection, o.key);
  else
    store.write(kOptionSection, o.key, text);
}

void write_saved_options(const Session& s, SettingsStore& store) {
  for (const SavedOption& o : kSavedOptions) write_saved_option(s, store, o);
}

void write_first_run_options(SettingsStore& store) {
  for (const SavedOption& o : kSavedOptions)
    if (o.written_at_first_run) store.write(kOptionSection, o.key, o.first_run);
}

}  // namespace wd
