/*
 * Checks that settings survive the trip through an INI file byte for byte and that the file stays
 * private to its owner. Values are written and flushed by one store, then read by a second one on
 * the same path, because the first could answer from memory. The tests that touch a file work in a
 * TempDir of their own, so they need no order among themselves.
 */
#include "platform/qt_settings_store.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "support/temp_dir.h"

namespace wd {
namespace {

using test::TempDir;

const std::vector<std::string>& awkward_values() {
  // Values an INI file could misread: commas that look like lists, quotes, a leading "@", blanks
  // at the ends, bytes that are not UTF-8. The zero byte needs the explicit length 8 (3 + 1 + 4),
  // or the text would end at "nul".
  static const std::vector<std::string> values = {
      "a,b",
      "a, b ,c",
      ",",
      "\"quoted\"",
      "\"",
      "k=v",
      "=",
      "  ",
      " lead",
      "trail ",
      "\ttab",
      "back\\slash\\",
      "\\n",
      "caf\xC3\xA9",
      "caf\xE9",
      "\xFF\xFE\x80",
      "@ByteArray(x)",
      "@Variant(y)",
      "@",
      "semi;colon",
      "#hash",
      "[group]",
      "line\nbreak",
      "cr\rlf",
      std::string("nul\0byte", 8),
      "%22",
      "w@rez",
      "<a href=\"/?command=show_page",
      "",
  };
  return values;
}

TEST(QtSettingsStore, OnlyItsOwnerCanReadTheFile) {
  TempDir dir;
  const std::string file = dir.file("wd/wd.conf");
  // With this umask a file created in the ordinary way would get 0644, so the 0600 expected below
  // has to come from the store.
  const mode_t old_mask = ::umask(022);
  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE(round);  // a new file, then one that was left readable by all
    QtSettingsStore store(file);
    EXPECT_TRUE(store.write("web5", "key", "k3y"));
    EXPECT_TRUE(store.flush());
    struct stat st {};
    ASSERT_EQ(::stat(file.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    // Opens the file to all readers for the second round, where the store has to take those rights
    // back from an existing file.
    ASSERT_EQ(::chmod(file.c_str(), 0644), 0);
  }
  ::umask(old_mask);
}

TEST(QtSettingsStore, AwkwardValuesComeBackExactlyThroughANewStore) {
  TempDir dir;
  const std::string file = dir.file("wd/wd.conf");
  const auto& values = awkward_values();
  {
    QtSettingsStore store(file);
    for (size_t i = 0; i < values.size(); ++i)
      EXPECT_TRUE(store.write("prio", std::to_string(i + 1), values[i]));
    // The same object reads them back before the file is written, too.
    for (size_t i = 0; i < values.size(); ++i)
      EXPECT_EQ(store.read("prio", std::to_string(i + 1)), values[i]) << i;
    EXPECT_TRUE(store.flush());
  }
  QtSettingsStore again(file);
  for (size_t i = 0; i < values.size(); ++i)
    EXPECT_EQ(again.read("prio", std::to_string(i + 1)), values[i]) << "value " << i;
}

TEST(QtSettingsStore, ReadsAHandWrittenFile) {
  TempDir dir;
  // A comma makes the INI reader see a list; UTF-8 text is read as the same bytes.
  const std::string file = dir.write("wd.conf",
                                     "[prio]\n1=a,b\n2=caf\xC3\xA9\n3=\"  two \"\n"
                                     "[option]\nmaxhits=50\n");
  QtSettingsStore store(file);
  EXPECT_EQ(store.read("prio", "1"), "a,b");
  EXPECT_EQ(store.read("prio", "2"), "caf\xC3\xA9");
  EXPECT_EQ(store.read("prio", "3"), "  two ");
  EXPECT_EQ(store.read("option", "maxhits"), "50");
}

TEST(QtSettingsStore, MissingKeysAndSectionsReadEmptyAndDeletesOfNothingAreNoError) {
  TempDir dir;
  QtSettingsStore store(dir.file("wd.conf"));
  EXPECT_EQ(store.read("nosuch", "key"), "");
  store.write("a_prio", "1", "True");
  store.write("a_prio", "2", "False");
  store.write("prio", "1", "x");
  EXPECT_TRUE(store.delete_key("a_prio", "1"));
  EXPECT_EQ(store.read("a_prio", "1"), "");
  EXPECT_EQ(store.read("a_prio", "2"), "False");
  EXPECT_TRUE(store.delete_section("a_prio"));
  // The section is already gone, and the call still has to report success. The later check of
  // "prio" shows that deleting "a_prio" does not touch a section whose name is its ending.
  EXPECT_TRUE(store.delete_section("a_prio"));
  EXPECT_TRUE(store.delete_key("nosuch", "key"));
  EXPECT_EQ(store.read("a_prio", "2"), "");
  EXPECT_EQ(store.read("prio", "1"), "x");
  ASSERT_TRUE(store.flush());
  QtSettingsStore again(dir.file("wd.conf"));
  EXPECT_EQ(again.read("a_prio", "2"), "");
  EXPECT_EQ(again.read("prio", "1"), "x");
}

TEST(QtSettingsStore, TheFileIsNamedAfterXdgConfigHome) {
  const char* xdg = std::getenv("XDG_CONFIG_HOME");
  if (!xdg || !*xdg) GTEST_SKIP() << "runs under ctest, which sets XDG_CONFIG_HOME";
  EXPECT_EQ(settings_file_path(), std::string(xdg) + "/wd/wd.conf");
}

}  // namespace
}  // namespace wd
