// The command line of wendrel-cli: options before the command, the command and its texts.
#pragma once

#include <string>
#include <vector>

namespace wd::cli {

inline constexpr int kMaxMultiTexts = 10;
inline constexpr int kMaxTextSearchTerms = 5;
inline constexpr int kLastEngineSlot = 10;

enum class Command { none, search, multi, open, read, save, help, version };

// One option that sets a control; applied to the session in the order given.
struct Setting {
  enum Kind {
    maxhits,
    maxhost,
    maxhost_prio,
    compare_length,
    proxy,
    proxy_port,
    follow,
    no_follow,
    check,
    stay_in_host,
    no_show_skipped,
    text_search,
    and_terms,
    export_title,
    export_meta,
    export_href,
    export_img,
    export_all,
    no_auto_export,
    engine_on,
    engine_off,
  };
  Kind kind;
  std::string text;  // the option's text, or the slot for engine_on/engine_off
  int slot = 0;
};

struct Arguments {
  Command command = Command::none;
  std::vector<std::string> texts;  // the command's texts
  std::vector<Setting> settings;   // in the order given
  std::vector<std::string> connect_rules;
  std::string json_path;  // "-" for standard output; empty: no JSON
  std::string log_path;   // empty: no log
  bool no_export = false;
  bool quiet = false;
  // Whether the automatic export stays on after the options (it writes into output/ too).
  bool auto_export() const;
};

struct ParseResult {
  Arguments args;
  std::string error;  // one line naming the problem; empty when the line was understood
};

// argv[0] is the program's name and is not read.
ParseResult parse_arguments(const std::vector<std::string>& argv);

const char* usage_text();

}  // namespace wd::cli
