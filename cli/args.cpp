#include "cli/args.h"

#include "cli/options.h"

namespace wd::cli {

ParseResult parse_arguments(const std::vector<std::string>& argv) {
  ParseResult r;
  Arguments& a = r.args;
  size_t i = 1;
  auto fail = [&](std::string message) {
    r.error = std::move(message);
    return r;
  };

  // Options, up to the command word.
  for (; i < argv.size(); ++i) {
    const std::string& word = argv[i];
    if (word.empty() || word[0] != '-') break;
    const OptionRow* row = find_option(word);
    if (!row) return fail("unknown option " + word);
    std::string text;
    if (row->text) {
      if (i + 1 >= argv.size()) return fail("option " + word + " needs an argument");
      text = argv[++i];
    }
    if (row->choose) {
      std::string problem = row->choose(a, row->name, text);
      if (!problem.empty()) return fail(std::move(problem));
    }
    // --help, --version and --man read nothing after them.
    if (a.command != Command::none) return r;
    if (row->set) a.settings.push_back({row->name, std::move(text)});
  }

  if (i >= argv.size()) return fail("no command given (search, multi, open, read or save)");
  const std::string name = argv[i];
  for (const CommandRow& c : command_rows())
    if (name == c.word) a.command = c.command;
  if (a.command == Command::none) return fail("unknown command " + name);
  a.texts.assign(argv.begin() + static_cast<long>(i) + 1, argv.end());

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
    case Command::save:
      if (!a.texts.empty()) return fail("command save takes no argument");
      break;
    default:
      break;
  }
  return r;
}

}  // namespace wd::cli
