// The command line of wendrel-cli: options before the command, the command and its texts.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "run/option_registry.h"

namespace wd::cli {

inline constexpr int kMaxMultiTexts = 10;
inline constexpr int kMaxTextSearchTerms = 5;
inline constexpr int kLastEngineSlot = 10;
inline constexpr int kDefaultProgressSeconds = 10;

enum class Command { none, search, multi, open, check, read, save, engines, help, version, man };

// One option that sets a control of the window; applied to the session in the order given.
struct Setting {
  std::string name;  // the option's row ("--maxhits")
  std::string text;  // the option's text; empty for an option that takes none
};

struct Arguments {
  Command command = Command::none;
  std::vector<std::string> texts;  // the command's texts
  std::vector<Setting> settings;   // in the order given
  std::vector<std::string> connect_rules;
  std::string json_path;  // "-" for standard output; empty: no JSON
  std::string log_path;   // empty: no log
  std::string ca_file;    // extra certificates for today's web; empty: WENDREL_CA_FILE's
  std::string csv_path;   // "-" for standard output; empty: no CSV
  bool fail_on_broken = false;
  // Permanent redirects of the checked sites' own links count as findings (exit 3).
  bool fail_on_redirect = false;
  // The site-check report (HTML) and its Markdown form; empty: check writes the report under
  // output/ by its own name, other commands none; no Markdown.
  std::string report_path;
  std::string markdown_path;
  bool no_export = false;
  bool quiet = false;
  bool no_auto_export = false;
  // --progress: the seconds between two progress lines off a terminal, 0 for none; -1 when not
  // given (check shows its progress every kDefaultProgressSeconds, other commands none).
  int progress_seconds = -1;
  // engines --test SLOT [TEXT]: the slot of the today's-web row tried (-1: the rows are listed)
  // and the text it is tried with.
  int engine_test_slot = -1;
  std::string engine_test_text;
  // Whether the automatic export stays on after the options (it writes into output/ too).
  bool auto_export() const { return !no_auto_export; }
};

struct ParseResult {
  Arguments args;
  std::string error;  // one line naming the problem; empty when the line was understood
};

// The range of a numeric option by its row's name ("--maxhits"), or nullptr.
const NumberRange* number_range(std::string_view option);
// "1 to 32767", or "0 to 32767 (to 2147483647 with --web)" where today's web takes more.
std::string range_text(const NumberRange& range);
// What is wrong with text as the number of option in the mode (web: today's web), in one line;
// empty when it is in range or option takes no number.
std::string number_problem(std::string_view option, const std::string& text, bool web);
// The first number of the line out of range in the mode the run uses, known after start-up and
// the options (--maxhost 40000 is in range only in today's web); empty when none is.
std::string numbers_problem(const Arguments& a, bool web);

// argv[0] is the program's name and is not read. Options are read from their rows (options.h).
ParseResult parse_arguments(const std::vector<std::string>& argv);

}  // namespace wd::cli
