// The saved options, one row each: the session field, the store key, the first-run value, the
// numbers taken, the command-line name, the help, the caption and the window's control. Start-up
// loads them, Save options writes them, wendrel-cli's option rows, --help and the manual page
// are made from them, and the Options page paints its controls and takes their changes by them:
// a new saved option is one more row.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>

#include "core/services.h"
#include "core/session.h"

namespace wd {

// The whole numbers a number option takes, in decimal digits only ("7", not "+7", " 7" or
// "7.0"): from low to high, in today's web to web_high. An empty text only where the box reads
// it as a value of its own (no delay, no proxy port).
struct NumberRange {
  int64_t low;
  int64_t high;
  int64_t web_high;
  bool empty_ok = false;
};

// The store section every saved option is written in.
inline constexpr const char* kOptionSection = "option";

struct SavedOption {
  // Where the session holds it: a text box (stored as typed), a check box (stored "True" or
  // "False"), or a count (stored in decimal; a limit of requests in flight).
  std::variant<std::string Session::*, bool Session::*, int Session::*> field;
  const char* key;  // in kOptionSection
  // The value a first run gives it. With written_at_first_run the first run writes it and
  // start-up reads the key as it stands, an empty or missing one included; else a key missing,
  // empty or unreadable loads as this value.
  const char* first_run;
  bool written_at_first_run = false;
  // An empty value is no key in the store (a file named only when there is one).
  bool written_when_empty = true;
  std::optional<NumberRange> range = {};  // the numbers a text or a count takes on the command line
  // "--maxhits"; a check box has "--no-..." too. None: its option is a row of its own in
  // cli/options.cpp, a choice of the run that is checked before it is used (--ca-file).
  const char* cli;
  const char* cli_text = nullptr;  // what its text is called in the help ("N"); check boxes none
  const char* help = "";           // for --help and the manual page; "\n" begins a further line
  // After the range in the help (", 0 no limit"); a count's help then says its first-run value.
  const char* range_note = "";
  const char* no_help = "";       // a check box's "--no-" form
  const char* caption = "";       // its text on the Options page
  const char* control = nullptr;  // the name of its control on the Options page, or none
  // What the window does after the control changed (its other controls kept in step), or none.
  void (*changed)(Session& s) = nullptr;
};

std::span<const SavedOption> saved_options();

// The row of a command-line name, either form of a check box's; nullptr when none. negated
// tells whether name was the "--no-" form.
const SavedOption* find_saved_option(std::string_view cli_name, bool* negated = nullptr);

// The row of a store key, or nullptr.
const SavedOption* saved_option_of_key(std::string_view key);
// The row of a control of the Options page by its name, or nullptr.
const SavedOption* saved_option_of_control(std::string_view control);

// The row's "--no-" form ("--no-web"); an empty text for a row that is no check box.
std::string negated_name(const SavedOption& o);

bool is_text(const SavedOption& o);
bool is_check(const SavedOption& o);
bool is_count(const SavedOption& o);

// The text the store holds for the session's value.
std::string stored_text(const Session& s, const SavedOption& o);
// The session's value from the store's text, as start-up reads it.
void load_option(Session& s, const SavedOption& o, const std::string& stored);
// The value given on the command line or typed into its control: a text as typed, a count read
// as a limit (its first-run value when it is none); then the row's changed().
void set_option(Session& s, const SavedOption& o, const std::string& text);
void set_option(Session& s, const SavedOption& o, bool on);

// Every row's value from the store / into it, in the rows' order; the first run's values.
void load_saved_options(Session& s, SettingsStore& store);
void write_saved_options(const Session& s, SettingsStore& store);
void write_first_run_options(SettingsStore& store);
// One row's value into the store, the others left as they are; an empty value of a row not
// written_when_empty removes its key.
void write_saved_option(const Session& s, SettingsStore& store, const SavedOption& o);

}  // namespace wd
