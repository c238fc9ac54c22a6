// The settings file keeps what a person wrote: a line the program does not change goes back
// byte for byte, in its place; what the program writes reads back exactly.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QByteArray>
#include <QSettings>
#include <QString>
#include <filesystem>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "engines/engine_table.h"
#include "platform/ini_store.h"
#include "platform/qt_settings_store.h"
#include "run/startup.h"
#include "support/fakes.h"
#include "support/temp_dir.h"

namespace wd {
namespace {

namespace fs = std::filesystem;
using test::read_file;
using test::TempDir;

const std::string kForm = std::string(kFormLine) + "\n";

std::string engines_doc() {
  const char* src = std::getenv("WENDREL_SOURCE_DIR");
  const fs::path root = src ? fs::path(src) : fs::path(__FILE__).parent_path() / "../..";
  const std::string path = (root / "docs/ENGINES.md").string();
  EXPECT_TRUE(fs::exists(path)) << path;
  return read_file(path);
}

// The doc's example of a mended row: its ```ini block that sets a link marker.
std::string doc_row() {
  const std::string doc = engines_doc();
  for (size_t at = doc.find("```ini\n"); at != std::string::npos;
       at = doc.find("```ini\n", at + 1)) {
    const size_t begin = at + 7;
    const std::string block = doc.substr(begin, doc.find("```", begin) - begin);
    if (block.find("\nlink=") != std::string::npos) return block;
  }
  ADD_FAILURE() << "docs/ENGINES.md shows no row with a link marker";
  return {};
}

struct Written {
  const char* name;
  std::string line_value;  // after "key=" (or "key*=")
  bool starred;
  std::string in_this_form;   // the value read from a file that begins with kFormLine
  std::string in_older_form;  // from a file without it, written by an earlier version
};

TEST(SettingsFile, AValueIsTheTextAfterItsEqualsSign) {
  const std::vector<Written> cases = {
      {"a marker with quotes", "<a class=\"ob\" href=", false,
       "<a class=\"ob\" href=", "<a class=\"ob\" href="},
      {"backslashes", "C:\\dir\\new", false, "C:\\dir\\new", "C:\\dir\\new"},
      {"Latin-1 bytes", "b\xE9ta", false, "b\xE9ta", "b\xE9ta"},
      {"a comma", "a,b", false, "a,b", "a,b"},
      {"blanks at either end", " lead trail ", false, " lead trail ", " lead trail "},
      {"an unbalanced quote", "<a href=\"/?command=show_page", false,
       "<a href=\"/?command=show_page", "<a href=\"/?command=show_page"},
      // The earlier versions' form of text with blanks, of bytes and of a quote in quotes.
      {"quotes QSettings put", "\"  two \"", false, "\"  two \"", "  two "},
      {"a byte array", "@ByteArray(b\\xe9ta)", false, "@ByteArray(b\\xe9ta)", "b\xE9ta"},
      {"an escaped quote", "\"<a href=\\\"/x\"", false, "\"<a href=\\\"/x\"", "<a href=\"/x"},
      {"a line break under key*", "one\\ntwo\\\\three\\q", true, "one\ntwo\\three\\q",
       "one\ntwo\\three\\q"},
  };
  for (const Written& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string body = "; mine\n[web1]\nname=x\nlink" + std::string(c.starred ? "*" : "") +
                             "=" + c.line_value + "\n";
    for (const bool marked : {true, false}) {
      SCOPED_TRACE(marked ? "this form" : "the older form");
      const std::string file = (marked ? kForm : "") + body;
      IniText text(file);
      EXPECT_FALSE(text.corrupt());
      EXPECT_EQ(text.value("web1", "link"), marked ? c.in_this_form : c.in_older_form);
      // Read, nothing written: the file stays as it is.
      EXPECT_FALSE(text.changed());
      text.set("web1", "name", "x");
      EXPECT_FALSE(text.changed());
      if (marked) {
        EXPECT_EQ(text.text(), file);
      }
    }
  }
}

// Save options deletes a section and writes its keys again, in the program's order.
TEST(SettingsFile, LinesNotChangedStayAsWrittenAndInTheirPlace) {
  const std::string file = kForm +
                           "; my notes\n"
                           "\n"
                           "[option]\n"
                           "; the proxy of the office\n"
                           "proxy=pr\xF6xy.test\n"
                           "maxhits=50\n"
                           "\n"
                           "# engines\n"
                           "[web1]\n"
                           "link=<a class=\"ob\" href=\n"
                           "acti=True\n"
                           "\n"
                           "[prio]\n"
                           "; gone with its section\n"
                           "1=x\n";
  IniText text(file);
  text.erase_section("option");
  EXPECT_EQ(text.value("option", "maxhits"), std::nullopt);
  for (const char* key : {"maxhits", "proxy"})
    text.set("option", key, key == std::string("proxy") ? "pr\xF6xy.test" : "50");
  EXPECT_EQ(text.text(), file);
  EXPECT_FALSE(text.changed());

  text.set("option", "maxhits", "7");
  text.set("option", "web", "False");  // a new key, after the section's last
  text.set("web1", "acti", "False");
  text.erase_key("web1", "link");
  text.set("web1", "link", "<a class=\"ob\" href=");  // written again as it was
  text.erase_section("prio");
  text.set("new", "key", "v");
  const std::string expected = kForm +
                               "; my notes\n"
                               "\n"
                               "[option]\n"
                               "; the proxy of the office\n"
                               "proxy=pr\xF6xy.test\n"
                               "maxhits=7\n"
                               "web=False\n"
                               "\n"
                               "# engines\n"
                               "[web1]\n"
                               "link=<a class=\"ob\" href=\n"
                               "acti=False\n"
                               "\n"
                               "[new]\n"
                               "key=v\n";
  EXPECT_EQ(text.text(), expected);
  EXPECT_TRUE(text.changed());
  text.written();
  EXPECT_FALSE(text.changed());
  // What was written reads the same.
  IniText again(expected);
  EXPECT_EQ(again.value("option", "proxy"), "pr\xF6xy.test");
  EXPECT_EQ(again.value("web1", "acti"), "False");
  EXPECT_EQ(again.value("prio", "1"), std::nullopt);
}

TEST(SettingsFile, ValuesThatCannotStandOnALineRoundTripUnderAStarredKey) {
  TempDir dir;
  const std::string file = dir.file("wd/wd.conf");
  const std::map<std::string, std::string> values = {
      {"lf", "one\ntwo"},
      {"crlf", "one\r\ntwo\r\n"},
      {"nul", std::string("nul\0byte", 8)},
      {"mixed", "back\\slash\nnext\\"},
      {"plain", "\\n stays two signs"},
      {"star*", "a key that ends in a star"},
  };
  {
    QtSettingsStore store(file);
    for (const auto& [key, value] : values) EXPECT_TRUE(store.write("s", key, value));
    ASSERT_TRUE(store.flush());
  }
  const std::string bytes = read_file(file);
  EXPECT_NE(bytes.find("\nlf*=one\\ntwo\n"), std::string::npos) << bytes;
  EXPECT_NE(bytes.find("\ncrlf*=one\\r\\ntwo\\r\\n\n"), std::string::npos) << bytes;
  EXPECT_NE(bytes.find("\nnul*=nul\\0byte\n"), std::string::npos) << bytes;
  EXPECT_NE(bytes.find("\nmixed*=back\\\\slash\\nnext\\\\\n"), std::string::npos) << bytes;
  EXPECT_NE(bytes.find("\nplain=\\n stays two signs\n"), std::string::npos) << bytes;
  EXPECT_NE(bytes.find("\nstar**=a key that ends in a star\n"), std::string::npos) << bytes;
  EXPECT_EQ(bytes.find('\r'), std::string::npos);
  EXPECT_EQ(bytes.find('\0'), std::string::npos);
  QtSettingsStore again(file);
  for (const auto& [key, value] : values) EXPECT_EQ(again.read("s", key), value) << key;
}

// The earlier versions wrote the file through QSettings: what they wrote reads as it did, and
// the first write turns the file into this form without changing a value.
TEST(SettingsFile, AFileQSettingsWroteReadsAsBeforeAndIsWrittenInThisForm) {
  const std::vector<std::string> values = {
      "plain",
      "a,b",
      " lead",
      "trail ",
      "\"quoted\"",
      "k=v",
      "semi;colon",
      "back\\slash\\",
      "\\n",
      "\ttab",
      "line\nbreak",
      "cr\rlf",
      "caf\xC3\xA9",
      "caf\xE9",
      "caf\xE9"
      "1",
      "\xFF\xFE\x80",
      "@ByteArray(x)",
      "@Variant(y)",
      "@",
      std::string("nul\0byte", 8),
      "\x01"
      "a",
      "%22",
      "<a href=\"/?command=show_page",
      "",
      "True",
  };
  TempDir dir;
  const std::string file = dir.file("wd.conf");
  {
    QSettings old(QString::fromStdString(file), QSettings::IniFormat);
    for (size_t i = 0; i < values.size(); ++i) {
      const QByteArray bytes(values[i].data(), qsizetype(values[i].size()));
      const QString text = QString::fromUtf8(bytes);
      old.setValue(QString("prio/%1").arg(i),
                   text.toUtf8() == bytes ? QVariant(text) : QVariant(bytes));
    }
  }
  // The form QSettings gave each value is the form the reader takes for it.
  std::istringstream lines(read_file(file));
  for (std::string line; std::getline(lines, line);) {
    const size_t eq = line.find('=');
    if (line.starts_with('[') || eq == std::string::npos) continue;
    const std::string& value = values.at(std::stoul(line.substr(0, eq)));
    EXPECT_EQ(qsettings_form(value), line.substr(eq + 1)) << line;
    EXPECT_EQ(qsettings_written_value(line.substr(eq + 1)).value_or(line.substr(eq + 1)), value)
        << line;
  }
  auto expect_values = [&](QtSettingsStore& store) {
    for (size_t i = 0; i < values.size(); ++i)
      EXPECT_EQ(store.read("prio", std::to_string(i)), values[i]) << "value " << i;
  };
  {
    QtSettingsStore store(file);
    expect_values(store);
    EXPECT_TRUE(store.write("option", "maxhits", "50"));
    ASSERT_TRUE(store.flush());
  }
  const std::string converted = read_file(file);
  EXPECT_TRUE(converted.starts_with(kForm)) << converted;
  EXPECT_NE(converted.find("=caf\xE9\n"), std::string::npos) << converted;
  QtSettingsStore again(file);
  expect_values(again);
}

class ThroughStartUp : public ::testing::TestWithParam<bool> {
 protected:
  ThroughStartUp() : cwd_(dir_.path()) {}

  // A file as a person left it: in this form, or in the earlier versions' form.
  void write_file(const std::string& body) {
    dir_.write("config/wd/wd.conf", (GetParam() ? kForm : "") + body);
  }
  template <typename Work>
  void session(Work work) {
    QtSettingsStore store(file_);
    Session s;
    s.settings = &store;
    s.launcher = &launcher_;
    start_up(s);
    work(s);
  }
  ino_t inode() const {
    struct stat st {};
    EXPECT_EQ(::stat(file_.c_str(), &st), 0);
    return st.st_ino;
  }

  TempDir dir_;
  test::ScopedCwd cwd_;
  std::string file_ = dir_.file("config/wd/wd.conf");
  test::RecordingLauncher launcher_;
};

INSTANTIATE_TEST_SUITE_P(Forms, ThroughStartUp, ::testing::Values(true, false),
                         [](const auto& info) { return info.param ? "ThisForm" : "OlderForm"; });

// The row of docs/ENGINES.md, as the doc shows it, is loaded by start-up and stays in the file
// byte for byte, comments and order with it, through start-up and Save options.
TEST_P(ThroughStartUp, TheDocsExampleRowIsUsedAndKeptByteForByte) {
  const std::string row = doc_row();
  ASSERT_NE(row.find("link=<a class=\"ob\" href=\n"), std::string::npos) << row;
  write_file(row + "\n[option]\nmaxhits=50\nweb=True\n");
  auto expect_row = [](Session& s) {
    EXPECT_EQ(s.engine_table, EngineTable::web);
    EXPECT_EQ(s.engine_name[0], "Mojeek");
    EXPECT_EQ(s.engine_link[0], "<a class=\"ob\" href=");
    EXPECT_EQ(s.engine_urlh[0], "https://www.mojeek.com");
    EXPECT_EQ(s.engine_url2[0], "/search?q=@@s@@&s=@@c@@");
    EXPECT_EQ(s.engine_csta[0], 10);
    EXPECT_EQ(s.engine_kind[0], "html");
    EXPECT_TRUE(s.List3.checked(0));
  };
  session(expect_row);
  EXPECT_NE(read_file(file_).find(row), std::string::npos) << read_file(file_);
  session([&](Session& s) {
    expect_row(s);
    save_options(s);
  });
  const std::string saved = read_file(file_);
  EXPECT_NE(saved.find(row), std::string::npos) << saved;
  EXPECT_TRUE(saved.starts_with(kForm));
  session(expect_row);
}

TEST_P(ThroughStartUp, ALatin1ValueKeepsItsBytesWithAndWithoutSave) {
  write_file(
      "[option]\nmaxhits=50\n[prio]\n0=2\n1=b\xE9ta\n; mine\n2=\xE9t\xE9\n[a_prio]\n1=True\n");
  auto expect_texts = [](Session& s) {
    ASSERT_EQ(s.List1.count(), 2);
    EXPECT_EQ(s.List1.text(0), "b\xE9ta");
    EXPECT_EQ(s.List1.text(1), "\xE9t\xE9");
  };
  const std::string lines = "[prio]\n0=2\n1=b\xE9ta\n; mine\n2=\xE9t\xE9\n";
  session(expect_texts);  // a start-up without Save
  std::string bytes = read_file(file_);
  EXPECT_NE(bytes.find(lines), std::string::npos) << bytes;
  EXPECT_EQ(bytes.find("@ByteArray"), std::string::npos) << bytes;
  // A start-up that changes nothing leaves the file alone.
  const ino_t before = inode();
  session(expect_texts);
  EXPECT_EQ(inode(), before);
  EXPECT_EQ(read_file(file_), bytes);
  session([](Session& s) { save_options(s); });
  bytes = read_file(file_);
  EXPECT_NE(bytes.find(lines), std::string::npos) << bytes;
  EXPECT_EQ(bytes.find("@ByteArray"), std::string::npos) << bytes;
  session(expect_texts);
}

// A new file is put beside the old one and renamed over it: none is left behind, the owner
// alone reads it, and a link to the file stays a link.
TEST_P(ThroughStartUp, TheFileIsReplacedWholeAndReadableByItsOwnerOnly) {
  write_file("[option]\nmaxhits=50\n");
  ASSERT_EQ(::chmod(file_.c_str(), 0644), 0);
  session([](Session& s) {
    s.Textbox_maxhits = "7";
    save_options(s);
  });
  EXPECT_NE(read_file(file_).find("\nmaxhits=7\n"), std::string::npos);
  struct stat st {};
  ASSERT_EQ(::stat(file_.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(dir_.file("config/wd")))
    names.push_back(entry.path().filename().string());
  EXPECT_EQ(names, std::vector<std::string>{"wd.conf"});

  const std::string real = dir_.file("dotfiles/wd.conf");
  fs::create_directories(dir_.file("dotfiles"));
  fs::rename(file_, real);
  fs::create_symlink(real, file_);
  session([](Session& s) {
    s.Textbox_maxhits = "8";
    save_options(s);
  });
  EXPECT_TRUE(fs::is_symlink(file_));
  QtSettingsStore store(real);
  EXPECT_EQ(store.read("option", "maxhits"), "8");
}

// The lines that make a file corrupt are kept beside it and left out of it; the other lines
// stay.
TEST_P(ThroughStartUp, ACorruptFileIsKeptBesideAndItsGoodLinesStay) {
  const std::string body =
      "[option]\nmaxhits=7\na line without its sign\n[prio\n0=3\n1=lost\n[not]\n0=1\n1=stat\n";
  write_file(body);
  const std::string bytes = read_file(file_);
  session([](Session& s) {
    EXPECT_EQ(s.Textbox_maxhits, "7");
    EXPECT_EQ(s.List1.count(), 0);  // under the broken section line
    ASSERT_EQ(s.List2.count(), 1);
    EXPECT_EQ(s.List2.text(0), "stat");
    save_options(s);
  });
  EXPECT_EQ(read_file(file_ + kCorruptCopySuffix), bytes);
  const std::string saved = read_file(file_);
  for (const char* gone : {"a line without", "[prio\n", "lost"})
    EXPECT_EQ(saved.find(gone), std::string::npos) << gone << " in " << saved;
  EXPECT_NE(saved.find("[option]\nmaxhits=7\n"), std::string::npos) << saved;
  EXPECT_NE(saved.find("[not]\n0=1\n1=stat\n"), std::string::npos) << saved;
  // Clean now: the next start keeps no copy.
  fs::remove(file_ + kCorruptCopySuffix);
  session([](Session&) {});
  EXPECT_FALSE(fs::exists(file_ + kCorruptCopySuffix));
}

}  // namespace
}  // namespace wd
