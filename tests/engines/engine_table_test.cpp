/*
 * Checks the built-in engine table and its way through the settings store: rewriting the rows,
 * loading them into the session, toggling an engine and saving its flag. The fixture joins one
 * session to an in-memory store and a recording display, so a test writes sections, calls the
 * functions and reads both sides back. Sections count from "1" while slots count from 0, so
 * section "4" is slot 3. A toggle works on the loaded list and leaves the store alone; the flags
 * get there through the save.
 */
#include "engines/engine_table.h"

#include <gtest/gtest.h>

#include <string>

#include "support/fakes.h"

namespace wd {
namespace {

using test::MemoryStore;
using test::RecordingDisplay;

TEST(BuiltinEngines, HoldTheEightRows) {
  const auto& rows = builtin_engines();
  // An assertion rather than an expectation, because the loops below index eight rows and must not
  // run past a shorter table.
  ASSERT_EQ(rows.size(), 8u);
  const char* names[] = {"Yahoo", "Webcrawler", "Hotbot", "Altavista",
                         "Ilse",  "Infoseek",   "Lycos",  "Excite"};
  const char* csta[] = {"21", "0", "0", "10", "0", "20", "11", "0"};
  const char* cinc[] = {"20", "0", "0", "10", "0", "10", "10", "10"};
  for (size_t i = 0; i < 8; ++i) {
    EXPECT_EQ(rows[i].name, names[i]);
    EXPECT_EQ(rows[i].csta, csta[i]) << names[i];
    EXPECT_EQ(rows[i].cinc, cinc[i]) << names[i];
    // Searching backwards from position 0 can match only at the very start, so this is a prefix
    // test.
    EXPECT_TRUE(rows[i].urlh.rfind("http://", 0) == 0) << names[i];
    // The address is joined from urlh and a path without a separator. No slash at the end here and
    // one at the front of url1 give exactly one between them.
    EXPECT_NE(rows[i].urlh.back(), '/') << names[i];
    EXPECT_EQ(rows[i].url1.front(), '/') << names[i];
    EXPECT_NE(rows[i].url1.find("@@s@@"), std::string::npos) << names[i];
    EXPECT_EQ(rows[i].url4, "");
    EXPECT_EQ(rows[i].url5, "");
  }
  EXPECT_EQ(rows[0].url2, "/bin/query?p=@@s@@&b=@@c@@&hc=1&hs=3");
  EXPECT_EQ(rows[0].link, "<li><a href=");
  EXPECT_EQ(rows[2].link, "/a></b><a href=");
  EXPECT_EQ(rows[5].url3, "/Titles?qt=@@s@@&rf=11&lk=noframes&st=@@c@@&rf=11");
  EXPECT_EQ(rows[5].link, "<b><a href=");
  EXPECT_EQ(rows[6].url2, "/cgi-bin/pursuit?cat=lycos&first=@@c@@&bq=2&br=0&query=@@s@@&ad");
  EXPECT_EQ(rows[4].next, "<a href=\"/?command=show_page");
  // The opening quote belongs to the marker: 9 characters up to and including it, then 19 for the
  // command text, makes 28.
  EXPECT_EQ(rows[4].next.size(), 28u);
  EXPECT_EQ(rows[4].veri, "pagenum");
  for (size_t i = 0; i < 8; ++i) {
    if (i == 4) continue;
    // The joined text is empty only when both parts are, so row 4 is the one built-in row with a
    // next-page marker.
    EXPECT_EQ(rows[i].next + rows[i].veri, "") << names[i];
  }
}

class EngineTable : public ::testing::Test {
 protected:
  // Members are built in the order of their declaration, so s_ exists before display_ takes it.
  // The session keeps pointers to its neighbours in the fixture, which live as long as the test.
  EngineTable() : display_(s_) {
    s_.settings = &store_;
    s_.display = &display_;
  }
  MemoryStore store_;
  Session s_;
  RecordingDisplay display_;
};

TEST_F(EngineTable, RewriteRestoresTheRowsAndKeepsOnlyTheFlag) {
  store_.write("3", "acti", "False");
  store_.write("3", "urlh", "http://changed.example");
  store_.write("3", "extra", "x");
  store_.write("4", "acti", "0");
  store_.write("5", "acti", "garbage");
  store_.write("6", "acti", "TRUE");
  store_.write("9", "name", "changed");
  store_.write("9", "urlh", "kept");
  rewrite_engine_rows(s_);
  // The thirteen keys are name, urlh, url1 to url5, csta, cinc, link, next, veri and acti. A
  // surviving "extra" would make fourteen, so the count proves that the old section was replaced,
  // not merged.
  EXPECT_EQ(store_.sections["3"].size(), 13u);
  EXPECT_EQ(store_.read("3", "urlh"), "http://www.hotbot.com");
  EXPECT_EQ(store_.read("3", "acti"), "False");
  // The flag is read by its meaning and written back in one spelling: "0" becomes "False" and
  // "TRUE" becomes "True".
  EXPECT_EQ(store_.read("4", "acti"), "False");
  EXPECT_EQ(store_.read("5", "acti"), "True");  // unreadable: active
  EXPECT_EQ(store_.read("6", "acti"), "True");
  EXPECT_EQ(store_.read("1", "acti"), "True");  // never saved: active
  EXPECT_EQ(store_.read("1", "csta"), "21");
  // The built-in url5 is empty, and a missing key also reads as an empty text, so only the count
  // shows that the key was written.
  EXPECT_TRUE(store_.sections["1"].count("url5"));
  EXPECT_EQ(store_.read("9", "name"), "end");
  EXPECT_EQ(store_.read("9", "urlh"), "kept");  // section "9" is not rewritten, only its name
  EXPECT_EQ(store_.sections.count("10"), 0u);
}

TEST_F(EngineTable, LoadStopsAtTheEndRowAndShowsTheLogos) {
  rewrite_engine_rows(s_);
  store_.write("1", "acti", "False");
  store_.write("8", "acti", "False");
  load_engine_table(s_);
  ASSERT_EQ(s_.List3.count(), 8);
  // Logos come in pairs: slot n shows 81 + 2n when active and 82 + 2n when inactive. Slot 7
  // switched off gives 82 + 14 = 96, slot 1 left on gives 83.
  EXPECT_EQ(s_.Picture1[0], 82);
  EXPECT_EQ(s_.Picture1[7], 96);
  EXPECT_EQ(s_.Picture1[1], 83);
  EXPECT_EQ(s_.Picture1[8], 0);
  EXPECT_EQ(s_.Picture1[11], 0);
  EXPECT_FALSE(s_.List3.checked(0));
  EXPECT_TRUE(s_.List3.checked(1));
  EXPECT_EQ(s_.List3.text(4), "Ilse");
  EXPECT_EQ(s_.engine_name[4], "Ilse");
  EXPECT_EQ(s_.engine_urlh[7], "http://search.excite.com");
  EXPECT_EQ(s_.engine_csta[0], 21);
  EXPECT_EQ(s_.engine_cinc[0], 20);
  EXPECT_EQ(s_.engine_url3[5], builtin_engines()[5].url3);
  EXPECT_EQ(s_.engine_next[4], builtin_engines()[4].next);
  EXPECT_EQ(s_.engine_veri[4], "pagenum");
  EXPECT_EQ(s_.engine_link[2], "/a></b><a href=");
  EXPECT_EQ(s_.engine_name[8], "");
  EXPECT_GT(display_.changes[Part::engines], 0);
}

TEST_F(EngineTable, LoadTakesAtMostElevenSlots) {
  // No row is named "end" here, so the number of slots alone must stop the load, after section
  // "11".
  for (int i = 1; i <= 20; ++i) {
    store_.write(std::to_string(i), "name", "E" + std::to_string(i));
    store_.write(std::to_string(i), "csta", "not a number");
    store_.write(std::to_string(i), "acti", "True");
  }
  load_engine_table(s_);
  ASSERT_EQ(s_.List3.count(), kEngineSlots);
  EXPECT_EQ(s_.engine_name[10], "E11");
  EXPECT_EQ(s_.engine_csta[10], 0);
  EXPECT_EQ(s_.Picture1[10], logo_bitmap(10, true));
  EXPECT_EQ(s_.Picture1[11], 0);
  // A second load gives the same table, not a longer one.
  load_engine_table(s_);
  EXPECT_EQ(s_.List3.count(), kEngineSlots);
}

// An empty name does not end the list as "end" does. The row keeps its place, so slot and section
// numbers stay in step, but it has no logo and cannot be toggled.
TEST_F(EngineTable, ARowWithoutANameHoldsNoEngine) {
  store_.write("1", "name", "");
  store_.write("1", "acti", "True");
  store_.write("2", "name", "Two");
  store_.write("3", "name", "end");
  load_engine_table(s_);
  ASSERT_EQ(s_.List3.count(), 2);
  EXPECT_EQ(s_.Picture1[0], 0);
  EXPECT_EQ(s_.Picture1[1], 84);  // no "acti": inactive
  toggle_engine(s_, 0);
  EXPECT_EQ(s_.Picture1[0], 0);
  EXPECT_TRUE(s_.List3.checked(0));
}

TEST_F(EngineTable, ToggleSwitchesTheFlagAndTheLogo) {
  rewrite_engine_rows(s_);
  load_engine_table(s_);
  toggle_engine(s_, 3);
  EXPECT_FALSE(s_.List3.checked(3));
  EXPECT_EQ(s_.Picture1[3], 88);
  // A double click comes as a click and a double-click event: the engine is as it was.
  toggle_engine(s_, 0);
  toggle_engine(s_, 0);
  EXPECT_TRUE(s_.List3.checked(0));
  EXPECT_EQ(s_.Picture1[0], 81);
  // Not saved until Save options.
  EXPECT_EQ(store_.read("4", "acti"), "True");
}

TEST_F(EngineTable, AClickOnABoxWithoutAnEngineChangesNothing) {
  rewrite_engine_rows(s_);
  load_engine_table(s_);
  const auto logos = s_.Picture1;
  const auto list = s_.List3.entries;
  const int before = display_.changes[Part::engines];
  // Slots 8 to 10 exist but were left empty by the load; the other values lie outside the engine
  // slots, on both sides.
  for (int slot : {8, 9, 10, 11, -1, 12, 1000}) toggle_engine(s_, slot);
  EXPECT_EQ(s_.Picture1, logos);
  EXPECT_EQ(s_.List3.entries, list);
  EXPECT_EQ(display_.changes[Part::engines], before);
}

TEST_F(EngineTable, SaveWritesTheFlagsOfNamedSlotsUpToNine) {
  for (int i = 1; i <= 11; ++i) store_.write(std::to_string(i), "name", "E" + std::to_string(i));
  load_engine_table(s_);
  toggle_engine(s_, 1);
  toggle_engine(s_, 9);
  toggle_engine(s_, 10);
  // Slot 1 was loaded before this write, so the save must take the flag from the session and
  // overwrite what the store holds.
  store_.write("2", "acti", "stale");
  save_engine_flags(s_);
  EXPECT_EQ(store_.read("1", "acti"), "False");
  EXPECT_EQ(store_.read("2", "acti"), "True");
  EXPECT_EQ(store_.read("10", "acti"), "True");
  EXPECT_EQ(store_.read("11", "acti"), "");  // slot 10 is never saved
}

}  // namespace
}  // namespace wd
