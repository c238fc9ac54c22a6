// The command line of wendrel-cli: options before the command, the command and its texts.
#pragma once

#include <string>
#include <vector>

namespace wd::cli {

inline constexpr int kMaxMultiTexts = 10;
inline constexpr int kMaxTextSearchTerms = 5;
inline constexpr int kLastEngineSlot = 10;

enum class Command { none, search, multi, open, read, save, help, version, man };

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
  bool no_export = false;
  bool quiet = false;
  bool no_auto_export = false;
  // Whether the automatic export stays on after the options (it writes into output/ too).
  bool auto_export() const { return !no_auto_export; }
};

struct ParseResult {
  Arguments args;
  std::string error;  // one line naming the problem; empty when the line was understood
};

// argv[0] is the program's name and is not read. Options are read from their rows (options.h).
ParseResult parse_arguments(const std::vector<std::string>& argv);

}  // namespace wd::cli
