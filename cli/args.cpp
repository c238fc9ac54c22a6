#include "cli/args.h"

#include <cstdint>

#include "cli/options.h"
#include "core/session.h"

namespace wd::cli {

namespace {

// The saved options' ranges are their rows'; the seconds between two progress lines: 0 is
// none.
constexpr int64_t kProgressMost = 86400;  // a day between two progress lines
struct NamedRange {
  const char* option;
  NumberRange range;
};
constexpr NamedRange kRanges[] = {
    {"--progress", {0, kProgressMost, kProgressMost}},
};

// Digits only, at most 18 of them (so that the value fits before it is compared).
bool read_digits(const std::string& text, int64_t& value) {
  if (text.empty() || text.size() > 18 || text.find_first_not_of("0123456789") != std::string::npos)
    return false;
  value = 0;
  for (char c : text) value = value * 10 + (c - '0');
  return true;
}

}  // namespace

const NumberRange* number_range(std::string_view option) {
  if (const SavedOption* o = find_saved_option(option); o && o->range) return &*o->range;
  for (const NamedRange& r : kRanges)
    if (option == r.option) return &r.range;
  return nullptr;
}

std::string range_text(const NumberRange& range) {
  std::string text = std::to_string(range.low) + " to " + std::to_string(range.high);
  if (range.web_high != range.high)
    text += " (to " + std::to_string(range.web_high) + " with --web)";
  return text;
}

std::string number_problem(std::string_view option, const std::string& text, bool web) {
  const NumberRange* range = number_range(option);
  if (!range || (text.empty() && range->empty_ok)) return {};
  int64_t value = 0;
  if (read_digits(text, value) && value >= range->low &&
      value <= (web ? range->web_high : range->high))
    return {};
  return "option " + std::string(option) + ": '" + text + "' is not a whole number from " +
         range_text(*range);
}

std::string numbers_problem(const Arguments& a, bool web) {
  for (const Setting& setting : a.settings) {
    std::string problem = number_problem(setting.name, setting.text, web);
    if (!problem.empty()) return problem;
  }
  return {};
}

ParseResult parse_arguments(const std::vector<std::string>& argv) {
  ParseResult r;
  Arguments& a = r.args;
  size_t i = 1;
  auto fail = [&](std::string message) {
    r.error = std::move(message);
    return r;
  };

  // The option at argv[i] and its text (i moves past them): the problem in one line, or an
  // empty text.
  auto read_option = [&]() -> std::string {
    const std::string& word = argv[i];
    const OptionRow* row = find_option(word);
    if (!row) return "unknown option " + word;
    std::string text;
    if (row->text) {
      if (i + 1 >= argv.size()) return "option " + word + " needs an argument";
      text = argv[++i];
      if (row->two_words) {
        if (i + 1 >= argv.size()) return "option " + word + " needs two arguments";
        text += " " + argv[++i];
      }
    }
    // A number out of every mode's range; the mode's own range is known after start-up.
    if (std::string problem = number_problem(row->name, text, true); !problem.empty())
      return problem;
    if (row->choose) {
      std::string problem = row->choose(a, row->name, text);
      if (!problem.empty()) return problem;
    }
    if (a.command == Command::none && row->set) a.settings.push_back({row->name, std::move(text)});
    return {};
  };

  // Options, up to the command word.
  for (; i < argv.size(); ++i) {
    const std::string& word = argv[i];
    if (word.empty() || word[0] != '-') break;
    if (std::string problem = read_option(); !problem.empty()) return fail(std::move(problem));
    // --help, --version and --man read nothing after them.
    if (a.command != Command::none) return r;
  }

  if (i >= argv.size()) return fail("no command given (search, multi, open, read or save)");
  const std::string name = argv[i];
  Command command = Command::none;
  for (const CommandRow& c : command_rows())
    if (name == c.word) command = c.command;
  if (command == Command::none) return fail("unknown command " + name);

  if (command == Command::check) {
    // Its addresses, and options among them that apply as if given before the command.
    for (++i; i < argv.size(); ++i) {
      const std::string& word = argv[i];
      if (word.empty() || word[0] != '-') {
        a.texts.push_back(word);
        continue;
      }
      if (std::string problem = read_option(); !problem.empty()) return fail(std::move(problem));
      if (a.command != Command::none)
        return fail("option " + word + " goes before the command, not after it");
    }
    // A site check writes no report, now or every five minutes, and answers with its status.
    a.no_export = true;
    a.no_auto_export = true;
    a.fail_on_broken = true;
  } else {
    a.texts.assign(argv.begin() + static_cast<long>(i) + 1, argv.end());
  }
  a.command = command;

  switch (a.command) {
    case Command::search:
    case Command::open:
    case Command::read:
      if (a.texts.empty()) return fail("command " + name + " needs one argument");
      if (a.texts.size() > 1) return fail("command " + name + " takes one argument, not more");
      break;
    case Command::multi:
      if (a.texts.empty()) return fail("command multi needs at least one text");
      if (a.texts.size() > static_cast<size_t>(kMaxMultiTexts))
        return fail("command multi takes at most ten texts");
      break;
    case Command::check:
      if (a.texts.empty()) return fail("command check needs at least one address");
      break;
    case Command::save:
      if (!a.texts.empty()) return fail("command save takes no argument");
      break;
    case Command::engines:
      if (a.texts.empty()) break;
      if (a.texts[0] != "--test" || a.texts.size() < 2 || a.texts.size() > 3)
        return fail("command engines takes nothing, or --test SLOT [TEXT]");
      if (a.texts[1].empty() || a.texts[1].size() > 2 ||
          a.texts[1].find_first_not_of("0123456789") != std::string::npos ||
          std::stoi(a.texts[1]) > kLastEngineSlot)
        return fail("command engines --test: slot '" + a.texts[1] + "' is outside 0..10");
      a.engine_test_slot = std::stoi(a.texts[1]);
      a.engine_test_text = a.texts.size() == 3 ? a.texts[2] : std::string();
      if (a.texts.size() == 3 && a.engine_test_text.empty())
        return fail("command engines --test: the text is empty");
      break;
    default:
      break;
  }
  return r;
}

}  // namespace wd::cli
