// The command line of the saved options, made from their rows: a check box set and cleared by
// its two forms, a text or a count taken as given and checked against its range, every check
// box of the window with a "--no-" form, and --help and the manual page naming each row once.
#include <gtest/gtest.h>

#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "cli/apply.h"
#include "cli/args.h"
#include "cli/options.h"
#include "core/numbers.h"
#include "run/option_registry.h"
#include "run/startup.h"
#include "support/fakes.h"

namespace wd::cli {
namespace {

class SavedOptionsCli : public ::testing::Test {
 protected:
  void SetUp() override {
    s.settings = &store;
    start_up(s);
  }
  // The words before "save", parsed and applied as wendrel-cli does; the parser's problem.
  std::string apply(const std::vector<std::string>& words) {
    std::vector<std::string> argv = {"wendrel-cli"};
    argv.insert(argv.end(), words.begin(), words.end());
    argv.push_back("save");
    last = parse_arguments(argv);
    if (last.error.empty())
      for (const Setting& setting : last.args.settings) apply_setting(s, setting);
    return last.error;
  }
  test::MemoryStore store;
  Session s;
  ParseResult last;
};

TEST_F(SavedOptionsCli, ACheckBoxRowIsSetByItsNameAndClearedByItsNoFormTheLastOneWinning) {
  for (const SavedOption& o : saved_options()) {
    if (!is_check(o)) continue;
    const std::string on = o.cli, off = negated_name(o);
    SCOPED_TRACE(on);
    ASSERT_EQ(apply({off}), "");
    EXPECT_EQ(stored_text(s, o), "False");
    ASSERT_EQ(apply({off, on}), "");
    EXPECT_EQ(stored_text(s, o), "True");
    ASSERT_EQ(apply({on, off}), "");
    EXPECT_EQ(stored_text(s, o), "False");
    ASSERT_EQ(apply({on}), "");
    EXPECT_EQ(stored_text(s, o), "True");
    // What the line left is what Save options keeps.
    ASSERT_TRUE(save_options(s));
    EXPECT_EQ(store.read("option", o.key), "True");
  }
  // Today's web switched from the line brings its engines, as the window's box does.
  ASSERT_EQ(apply({"--no-web"}), "");
  EXPECT_EQ(s.engine_table, EngineTable::builtin);
  ASSERT_EQ(apply({"--web"}), "");
  EXPECT_EQ(s.engine_table, EngineTable::web);
}

TEST_F(SavedOptionsCli, ATextOrCountRowTakesItsTextWithinItsRange) {
  for (const SavedOption& o : saved_options()) {
    if (is_check(o) || !o.cli) continue;
    SCOPED_TRACE(o.cli);
    if (!o.range) {
      ASSERT_EQ(apply({o.cli, "given.test"}), "");
      EXPECT_EQ(stored_text(s, o), "given.test");
      continue;
    }
    const NumberRange& r = *o.range;
    for (const int64_t value : {r.low, r.web_high}) {
      ASSERT_EQ(apply({o.cli, std::to_string(value)}), "");
      EXPECT_EQ(stored_text(s, o), std::to_string(value));
    }
    const std::string past = std::to_string(r.web_high + 1);
    EXPECT_EQ(apply({o.cli, past}), "option " + std::string(o.cli) + ": '" + past +
                                        "' is not a whole number from " + range_text(r));
    if (r.low > 0) {
      EXPECT_NE(apply({o.cli, std::to_string(r.low - 1)}), "");
    }
    EXPECT_EQ(apply({o.cli, ""}) == "", r.empty_ok);
    EXPECT_NE(apply({o.cli, "+1"}), "");
  }
}

// The check boxes of the window that are not saved: each pair of forms sets and clears its box.
TEST_F(SavedOptionsCli, EveryOtherCheckBoxHasBothFormsToo) {
  struct Pair {
    const char* on;
    const char* off;
    bool Session::*box;
  } pairs[] = {
      {"--follow", "--no-follow", &Session::Checkbox_follow},
      {"--check", "--no-check", &Session::Checkbox_check},
      {"--stay-in-host", "--no-stay-in-host", &Session::Checkbox_stayhost},
      {"--show-skipped", "--no-show-skipped", &Session::Checkbox_clear},
      {"--and", "--no-and", &Session::Checkbox_and},
      {"--export-title", "--no-export-title", &Session::Checkbox_export_title},
      {"--export-meta", "--no-export-meta", &Session::Checkbox_export_meta},
      {"--export-href", "--no-export-href", &Session::Checkbox_export_href},
      {"--export-img", "--no-export-img", &Session::Checkbox_export_img},
      {"--no-export-all", "--export-all", &Session::Checkbox_export_prio},
      {"--auto-export", "--no-auto-export", &Session::Checkbox_auto},
  };
  for (const Pair& p : pairs) {
    SCOPED_TRACE(p.on);
    ASSERT_EQ(apply({p.on, p.off}), "");
    EXPECT_FALSE(s.*p.box);
    ASSERT_EQ(apply({p.off, p.on}), "");
    EXPECT_TRUE(s.*p.box);
  }
  // The boxes kept in step with them.
  EXPECT_FALSE(s.Checkbox_or) << "--and clears Or";
  ASSERT_EQ(apply({"--no-and"}), "");
  EXPECT_TRUE(s.Checkbox_or);
  EXPECT_TRUE(s.Timer4) << "--auto-export starts the export's timer";
  EXPECT_TRUE(last.args.auto_export());
  ASSERT_EQ(apply({"--auto-export", "--no-auto-export"}), "");
  EXPECT_FALSE(s.Timer4);
  EXPECT_FALSE(last.args.auto_export());
}

// Every row that sets a box and takes no text has its other form: "--x" and "--no-x".
TEST(SavedOptionsRows, EveryOptionThatSetsABoxHasItsNoForm) {
  const std::set<std::string> actions = {"--restore-web-engines"};  // a command, not a box
  for (const OptionRow& row : option_rows()) {
    if (row.text || !row.set || actions.count(row.name)) continue;
    const std::string name = row.name;
    const std::string other =
        name.rfind("--no-", 0) == 0 ? "--" + name.substr(5) : "--no-" + name.substr(2);
    EXPECT_NE(find_option(other), nullptr) << name << " has no " << other;
  }
}

// How often a line of text, without its indent, begins with entry followed by a blank or
// nothing.
int entries(const std::string& text, const std::string& entry) {
  int n = 0;
  std::istringstream lines(text);
  for (std::string line; std::getline(lines, line);) {
    const size_t at = line.find_first_not_of(' ');
    if (at == std::string::npos || line.compare(at, entry.size(), entry) != 0) continue;
    const size_t end = at + entry.size();
    if (end == line.size() || line[end] == ' ') ++n;
  }
  return n;
}

// The manual page's roff for a name: its hyphens escaped.
std::string roff_name(const std::string& name) {
  std::string out;
  for (char c : name) out += c == '-' ? std::string("\\-") : std::string(1, c);
  return out;
}

TEST(SavedOptionsRows, HelpAndTheManualPageNameEachRowOnceAndNoNameIsTwoRows) {
  const std::string help = usage_text();
  const std::string man = manual_page();
  std::set<std::string> names;
  for (const OptionRow& row : option_rows()) {
    EXPECT_TRUE(names.insert(row.name).second) << row.name << " is two rows";
    if (row.also) {
      EXPECT_TRUE(names.insert(row.also).second) << row.also << " is two rows";
    }
    std::string spelled = row.name;
    if (row.also) spelled += std::string(", ") + row.also;
    if (row.text) spelled += std::string(" ") + row.text;
    EXPECT_EQ(entries(help, spelled), 1) << spelled;
    // ".TP" and the name in bold, then a blank (its text), a comma (its other spelling) or the
    // line's end.
    const std::string entry = ".TP\n\\fB" + roff_name(row.name) + "\\fR";
    int n = 0;
    for (size_t at = man.find(entry); at != std::string::npos; at = man.find(entry, at + 1)) {
      const char after = at + entry.size() < man.size() ? man[at + entry.size()] : '\n';
      if (after == '\n' || after == ' ' || after == ',') ++n;
    }
    EXPECT_EQ(n, 1) << row.name << " in the manual page";
  }
}

}  // namespace
}  // namespace wd::cli
