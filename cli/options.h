// The options and commands of wendrel-cli, each defined once by its row. The parser, the usage
// text of --help and the manual page of --man are all read from these rows: a new option is one
// more row. The saved options' rows are made from their own (run/option_registry.h), a check
// box's as two: "--web" and "--no-web".
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "cli/args.h"
#include "core/session.h"

namespace wd::cli {

struct OptionRow {
  const char* name;            // "--maxhits"
  const char* also = nullptr;  // a second spelling ("-h"), or none
  const char* text = nullptr;  // what its text is called in the help ("TEXT"); none: takes none
  // The text is two words of the line ("SLOT KEY=VALUE"), joined by a blank.
  bool two_words = false;
  const char* help = "";  // for --help and the manual page; "\n" begins a further line
  // A choice of the run, made as the line is read: the problem in one line, or an empty text.
  std::string (*choose)(Arguments& a, std::string_view name, const std::string& text) = nullptr;
  // A control of the window, set after start-up in the order the options were given.
  std::function<void(Session& s, const std::string& text)> set = nullptr;
};

struct CommandRow {
  const char* word;  // "search"
  Command command;
  const char* texts;  // its texts in the synopsis ("TEXT..."), or ""
  const char* help;
};

const std::vector<OptionRow>& option_rows();
const std::vector<CommandRow>& command_rows();

// The row of an option by either spelling, or nullptr.
const OptionRow* find_option(std::string_view name);

// What --help prints.
std::string usage_text();
// What --man prints: the manual page of wendrel-cli, in roff.
std::string manual_page();

}  // namespace wd::cli
