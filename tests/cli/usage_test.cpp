// --help and the manual page, both written from the option rows: each lists every row, and every
// option the README names is one of them.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <set>
#include <sstream>
#include <string>

#include "cli/options.h"
#include "cli_process.h"
#include "support/temp_dir.h"

namespace wd::cli {
namespace {

// How the row is spelled at the start of its entry: "--connect-to HOST:ADDR:PORT".
std::string spelled(const OptionRow& row) {
  std::string s = row.name;
  if (row.also) s += std::string(", ") + row.also;
  if (row.text) s += std::string(" ") + row.text;
  return s;
}

// Whether a line of text, without its indent, begins with entry followed by a blank or nothing.
bool has_entry(const std::string& text, const std::string& entry) {
  std::istringstream lines(text);
  for (std::string line; std::getline(lines, line);) {
    const size_t at = line.find_first_not_of(' ');
    if (at == std::string::npos || line.compare(at, entry.size(), entry) != 0) continue;
    const size_t end = at + entry.size();
    if (end == line.size() || line[end] == ' ') return true;
  }
  return false;
}

// The page as man shows it, in plain ASCII.
std::string rendered(const std::string& page) {
  test::TempDir dir;
  const std::string file = dir.write("wendrel-cli.1", page);
  const std::string command = "groff -man -Tascii -P-cbou '" + file + "' 2>&1";
  std::FILE* p = ::popen(command.c_str(), "r");
  if (!p) return {};
  std::string out;
  char buf[4096];
  for (size_t n; (n = std::fread(buf, 1, sizeof buf, p)) > 0;) out.append(buf, n);
  ::pclose(p);
  return out;
}

TEST(Usage, EveryOptionTheReadmeShowsForTheProgramIsARowListedByHelp) {
  const char* source = std::getenv("WENDREL_SOURCE_DIR");
  ASSERT_NE(source, nullptr);
  // The section of the README about wendrel-cli, up to the next heading of its level.
  std::string readme = test::read_file(std::string(source) + "/README.md");
  const size_t start = readme.find("\n## wendrel-cli");
  ASSERT_NE(start, std::string::npos);
  readme = readme.substr(start, readme.find("\n## ", start + 1) - start);
  // Each word that begins with "--" and a letter, up to its last letter or hyphen.
  std::set<std::string> named;
  const auto option_char = [](char c) { return (c >= 'a' && c <= 'z') || c == '-'; };
  for (size_t at = readme.find("--"); at != std::string::npos; at = readme.find("--", at + 2)) {
    if (at > 0 &&
        (option_char(readme[at - 1]) || std::isalnum(static_cast<unsigned char>(readme[at - 1]))))
      continue;
    size_t end = at + 2;
    if (end >= readme.size() || readme[end] < 'a' || readme[end] > 'z') continue;
    while (end < readme.size() && option_char(readme[end])) ++end;
    if (end > at + 2) named.insert(readme.substr(at, end - at));
  }
  ASSERT_TRUE(named.count("--connect-to") && named.count("--json")) << "the README was not read";
  const std::string help = usage_text();
  for (const std::string& name : named) {
    const OptionRow* row = find_option(name);
    // A word of a command's own synopsis ("engines [--test SLOT [TEXT]]") is no option row.
    const bool command_word =
        std::any_of(command_rows().begin(), command_rows().end(), [&](const CommandRow& c) {
          return has_entry(std::string(c.texts).substr(std::string(c.texts).find('[') + 1), name);
        });
    if (command_word) continue;
    ASSERT_NE(row, nullptr) << name << ": the README names an option that is no row";
    EXPECT_TRUE(has_entry(help, spelled(*row))) << name;
  }
}

TEST(Usage, HelpAndTheManualPageListEveryRow) {
  const std::string help = usage_text();
  const std::string page = rendered(manual_page());
  ASSERT_NE(page.find("WENDREL-CLI(1)"), std::string::npos) << page;
  ASSERT_EQ(page.find("warning"), std::string::npos) << page;
  for (const OptionRow& row : option_rows()) {
    EXPECT_TRUE(has_entry(help, spelled(row))) << row.name << " in --help";
    EXPECT_TRUE(has_entry(page, spelled(row))) << row.name << " in the manual page";
    // The first words of the help line, which the manual page may fill differently.
    const std::string first_line =
        std::string(row.help).substr(0, std::string(row.help).find('\n'));
    EXPECT_NE(help.find(first_line), std::string::npos) << row.name << " help in --help";
  }
  for (const CommandRow& c : command_rows()) {
    const std::string synopsis = std::string("wendrel-cli [OPTIONS] ") + c.word;
    EXPECT_TRUE(has_entry(help, synopsis)) << c.word;
    EXPECT_TRUE(has_entry(page, synopsis)) << c.word;
    EXPECT_NE(help.find(c.help), std::string::npos) << c.word;
  }
}

TEST(Usage, TheProgramPrintsTheManualPageAndTouchesNothing) {
  test::TempDir home;
  test::CliProcess cli(home);
  test::CliResult r = cli.run({"--man"});
  EXPECT_EQ(r.exit_code, 0);
  EXPECT_EQ(r.out, manual_page());
  EXPECT_EQ(r.err, "");
  EXPECT_FALSE(std::filesystem::exists(cli.store_file())) << "no start-up for --man";
}

}  // namespace
}  // namespace wd::cli
