// The command line: what is refused (and how the refusal is worded), and what a good line
// becomes.
#include "cli/args.h"

#include <string>
#include <vector>

#include "cli/options.h"
#include "core/session.h"
#include "gtest/gtest.h"

namespace wd::cli {
namespace {

// Checks parse_arguments alone, as a plain function from words to a ParseResult; no program is
// started. A refused line shows up as a non-empty error, and an accepted one as an empty error
// with the outcome in args. Word lists pass through this helper first, which puts the program name
// in front because the parser skips the first word. Accepted options end up either in fields of
// their own or, in the order typed, in args.settings, whose entries can later be applied to a
// Session through find_option.
std::vector<std::string> line(std::vector<std::string> words) {
  // The list is taken by value, so the caller's copy stays as it was. An empty list becomes just
  // the program name, which is how the "no command given" case arises.
  words.insert(words.begin(), "wendrel-cli");
  return words;
}

// The words leave out the program name; the message is compared whole, so any change of wording in
// the parser must be made here too.
struct Refused {
  std::vector<std::string> words;
  std::string message;
};

// The words are read from left to right. An option lacking its argument is reported before the
// missing command is, as with --json alone, while after save the same kind of word counts as an
// argument of the command: "save --maxhits" is refused for taking no argument.
TEST(Arguments, RefusesWithAMessageNamingTheProblem) {
  // Slots are plain digits from 0 to 10, so '+3' and the empty text fail like 11. For --engine-set
  // the shape is judged before the range: 'x urlh=y' is not SLOT KEY=VALUE, but slot 11 is well
  // formed and out of range. Keys are case-sensitive: Name is refused although name is listed.
  const std::vector<Refused> cases = {
      {{}, "no command given (search, multi, open, read or save)"},
      {{"--bogus", "save"}, "unknown option --bogus"},
      {{"--maxhits=5", "save"}, "unknown option --maxhits=5"},
      {{"fetch", "x"}, "unknown command fetch"},
      {{"search"}, "command search needs one argument"},
      {{"search", "a", "b"}, "command search takes one argument, not more"},
      {{"open"}, "command open needs one argument"},
      {{"read"}, "command read needs one argument"},
      {{"save", "x"}, "command save takes no argument"},
      {{"multi"}, "command multi needs at least one text"},
      {{"multi", "1", "2", "3", "4", "5", "6", "7", "8", "9", "10", "11"},
       "command multi takes at most ten texts"},
      {{"--maxhits"}, "option --maxhits needs an argument"},
      {{"save", "--maxhits"}, "command save takes no argument"},
      {{"--json"}, "option --json needs an argument"},
      {{"--log", "", "save"}, "option --log needs a file name"},
      {{"--csv", "", "save"}, "option --csv needs a file name (- for standard output)"},
      {{"--csv"}, "option --csv needs an argument"},
      {{"--engine-on", "11", "save"}, "option --engine-on: slot '11' is outside 0..10"},
      {{"--engine-off", "-1", "save"}, "option --engine-off: slot '-1' is outside 0..10"},
      {{"--engine-off", "+3", "save"}, "option --engine-off: slot '+3' is outside 0..10"},
      {{"--engine-on", "", "save"}, "option --engine-on: slot '' is outside 0..10"},
      {{"--engine-set", "3"}, "option --engine-set needs two arguments"},
      {{"--engine-set", "3", "urlh", "save"},
       "option --engine-set: '3 urlh' is not SLOT KEY=VALUE"},
      {{"--engine-set", "x", "urlh=y", "save"},
       "option --engine-set: 'x urlh=y' is not SLOT KEY=VALUE"},
      {{"--engine-set", "11", "urlh=y", "save"}, "option --engine-set: slot '11' is outside 0..10"},
      {{"--engine-set", "0", "Name=y", "save"},
       "option --engine-set: unknown key 'Name' (name, urlh, url1, url2, url3, url4, url5, csta, "
       "cinc, link, next, veri, kind, json, unwrap, head, key, acti)"},
      {{"--engine-set", "0", "link=<a\nhref=", "save"},
       "option --engine-set: the value of link holds a line break"},
      {{"engines", "3"}, "command engines takes nothing, or --test SLOT [TEXT]"},
      {{"engines", "--test"}, "command engines takes nothing, or --test SLOT [TEXT]"},
      {{"engines", "--test", "1", "a", "b"},
       "command engines takes nothing, or --test SLOT [TEXT]"},
      {{"engines", "--test", "+1"}, "command engines --test: slot '+1' is outside 0..10"},
      {{"engines", "--test", "1", ""}, "command engines --test: the text is empty"},
      {{"--connect-to", "host:127.0.0.1", "save"},
       "malformed --connect-to rule 'host:127.0.0.1' (expected HOST:ADDR:PORT)"},
      {{"--connect-to", "host:localhost:80", "save"},
       "malformed --connect-to rule 'host:localhost:80' (expected HOST:ADDR:PORT)"},
      {{"--connect-to", "host:127.0.0.1:99999", "save"},
       "malformed --connect-to rule 'host:127.0.0.1:99999' (expected HOST:ADDR:PORT)"},
      {{"--text-search", "a", "--text-search", "b", "--text-search", "c", "--text-search", "d",
        "--text-search", "e", "--text-search", "f", "save"},
       "more than five --text-search terms"},
  };
  for (const Refused& c : cases) {
    ParseResult r = parse_arguments(line(c.words));
    // EXPECT lets the remaining rows run after a mismatch, and the printed words tell which row
    // failed.
    EXPECT_EQ(r.error, c.message) << ::testing::PrintToString(c.words);
  }
}

TEST(Arguments, KeepsTheOptionsInTheirOrderAndTheTextsAsGiven) {
  // The command word ends the options here: --and after multi is a text, and so is the empty last
  // word. An empty --text-search is accepted, unlike an empty --log.
  ParseResult r = parse_arguments(line({"--proxy",
                                        "-3",
                                        "--no-follow",
                                        "--follow",
                                        "--engine-off",
                                        "10",
                                        "--text-search",
                                        "",
                                        "--connect-to",
                                        "A.test:127.0.0.1:81",
                                        "--connect-to",
                                        "*:127.0.0.1:9",
                                        "--json",
                                        "-",
                                        "--log",
                                        "l.txt",
                                        "--quiet",
                                        "--no-export",
                                        "--no-auto-export",
                                        "multi",
                                        "--and",
                                        "two words",
                                        ""}));
  ASSERT_EQ(r.error, "");
  const Arguments& a = r.args;
  EXPECT_EQ(a.command, Command::multi);
  EXPECT_EQ(a.texts, (std::vector<std::string>{"--and", "two words", ""}));
  // Of the twelve options given, six land in settings; both --connect-to rules, --json, --log,
  // --quiet and --no-export have fields of their own. The ASSERT also guards the indexing below.
  ASSERT_EQ(a.settings.size(), 6u);
  EXPECT_EQ(a.settings[0].name, "--proxy");
  EXPECT_EQ(a.settings[0].text, "-3");  // a value may look like an option
  // Opposite options are both kept, not merged, so that applying them in order decides the result.
  EXPECT_EQ(a.settings[1].name, "--no-follow");
  EXPECT_EQ(a.settings[2].name, "--follow");
  EXPECT_EQ(a.settings[3].name, "--engine-off");
  EXPECT_EQ(a.settings[3].text, "10");
  EXPECT_EQ(a.settings[4].name, "--text-search");
  EXPECT_EQ(a.settings[5].name, "--no-auto-export");
  // Rules keep their order and their letter case: A.test is not lowered.
  EXPECT_EQ(a.connect_rules, (std::vector<std::string>{"A.test:127.0.0.1:81", "*:127.0.0.1:9"}));
  EXPECT_EQ(a.json_path, "-");
  EXPECT_EQ(a.log_path, "l.txt");
  EXPECT_TRUE(a.quiet);
  EXPECT_TRUE(a.no_export);
  EXPECT_FALSE(a.auto_export());
}

TEST(Arguments, TheSiteCheckOptions) {
  const ParseResult r = parse_arguments(line(
      {"--check-external", "--csv", "t.csv", "--fail-on-broken", "--no-check-external", "save"}));
  ASSERT_EQ(r.error, "");
  EXPECT_EQ(r.args.csv_path, "t.csv");
  EXPECT_TRUE(r.args.fail_on_broken);
  EXPECT_FALSE(parse_arguments(line({"save"})).args.fail_on_broken);
  // The box is a control, set in the order given: the last one wins.
  ASSERT_EQ(r.args.settings.size(), 2u);
  // One Session serves the whole loop, so each setting acts on what the one before left: the box
  // is true after --check-external and false after --no-check-external.
  Session s;
  for (const Setting& setting : r.args.settings) {
    find_option(setting.name)->set(s, setting.text);
    EXPECT_EQ(s.Checkbox_chkext, setting.name == "--check-external") << setting.name;
  }
}

TEST(Arguments, TheEnginesCommandAndARowChangedForTheRun) {
  struct Case {
    std::vector<std::string> words;
    // -1 when no engine test is asked for, as with plain engines or save.
    int slot;
    std::string text;
    // The two words of --engine-set are joined by one space: "4" and "key=a b=c" give "4 key=a
    // b=c". The value may hold spaces and further equals signs, or be empty as in "urlh=".
    std::vector<std::string> settings;  // the texts of --engine-set, in order
  };
  const Case cases[] = {
      {{"engines"}, -1, "", {}},
      {{"engines", "--test", "3"}, 3, "", {}},
      {{"--engine-set", "0", "link=<a class=\"r\" href=", "--engine-set", "4", "key=a b=c",
        "engines", "--test", "10", "ancient egypt"},
       10,
       "ancient egypt",
       {"0 link=<a class=\"r\" href=", "4 key=a b=c"}},
      {{"--engine-set", "3", "urlh=", "save"}, -1, "", {"3 urlh="}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.words));
    const ParseResult r = parse_arguments(line(c.words));
    ASSERT_EQ(r.error, "");
    EXPECT_EQ(r.args.engine_test_slot, c.slot);
    EXPECT_EQ(r.args.engine_test_text, c.text);
    std::vector<std::string> settings;
    for (const Setting& s : r.args.settings) {
      EXPECT_EQ(s.name, "--engine-set");
      settings.push_back(s.text);
    }
    // Comparing whole lists checks the count and the order too; rows without --engine-set expect
    // an empty list.
    EXPECT_EQ(settings, c.settings);
  }
}

TEST(Arguments, HelpAndVersionNeedNoCommand) {
  EXPECT_EQ(parse_arguments(line({"--version"})).args.command, Command::version);
  EXPECT_EQ(parse_arguments(line({"--help"})).args.command, Command::help);
  // --help ends the reading, so --bogus behind it is not refused, while --maxhits before it still
  // takes its 3.
  EXPECT_EQ(parse_arguments(line({"--maxhits", "3", "--help", "--bogus"})).args.command,
            Command::help);
  // Ten texts are the most that multi accepts; the refusal table holds the case with eleven.
  ParseResult ten =
      parse_arguments(line({"multi", "1", "2", "3", "4", "5", "6", "7", "8", "9", "10"}));
  EXPECT_EQ(ten.error, "");
  EXPECT_EQ(ten.args.texts.size(), 10u);
  EXPECT_TRUE(parse_arguments(line({"save"})).args.auto_export());
}

}  // namespace
}  // namespace wd::cli
