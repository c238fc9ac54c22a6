/*
 * Checks how the table of web engines travels between the settings store and the session. Rows are
 * written to the sections web1, web2 and so on, closed by a row named "end"; load_engines copies
 * them into the engine columns and the check marks of List3, toggle_engine changes the marks, and
 * save_engine_flags carries marks and keys back. A test has to write the rows before it can load
 * them. The last test loads the built-in table as well, to show that the two tables do not mix.
 */
#include "engines/web_engines.h"

#include <gtest/gtest.h>

#include <string>

#include "core/text.h"
#include "support/fakes.h"

namespace wd {
namespace {

using test::MemoryStore;

// s_ stands before display_ because members are built in that order and the display takes the
// session in its constructor. The session gets plain pointers to the store and the display, so it
// must not be used after the fixture is gone.
class WebEngines : public ::testing::Test {
 protected:
  WebEngines() : display_(s_) {
    s_.settings = &store_;
    s_.display = &display_;
  }
  MemoryStore store_;
  Session s_;
  test::RecordingDisplay display_;
};

TEST_F(WebEngines, TheFirstUseWritesTheBuiltInRows) {
  write_web_engine_rows(s_);
  const char* names[] = {"Mojeek", "DuckDuckGo", "Wiby", "SearXNG", "Brave"};
  const char* kinds[] = {"html", "html", "json", "json", "json"};
  const char* acti[] = {"True", "True", "True", "False", "False"};
  for (int i = 0; i < 5; ++i) {
    // Sections count from 1 while the arrays count from 0: i = 0 is web1, i = 4 is web5.
    const std::string section = "web" + std::to_string(i + 1);
    SCOPED_TRACE(section);
    EXPECT_EQ(store_.read(section, "name"), names[i]);
    EXPECT_EQ(store_.read(section, "kind"), kinds[i]);
    EXPECT_EQ(store_.read(section, "acti"), acti[i]);
    // Every key is written, the empty ones too.
    for (const char* key : {"urlh", "url1", "url2", "url3", "url4", "url5", "csta", "cinc", "link",
                            "next", "veri", "json", "unwrap", "key", "head"})
      EXPECT_EQ(store_.sections[section].count(key), 1u) << key;
    EXPECT_EQ(store_.read(section, "key"), "");
  }
  // The row after the fifth holds no engine, just the name that ends the list.
  EXPECT_EQ(store_.read("web6", "name"), "end");
  EXPECT_EQ(store_.read("web1", "urlh"), "https://www.mojeek.com");
  EXPECT_EQ(store_.read("web1", "link"), "<a class=\"ob\" href=");
  EXPECT_EQ(store_.read("web2", "unwrap"), "uddg");
  EXPECT_EQ(store_.read("web2", "url2"), "");  // the first page only
  EXPECT_EQ(store_.read("web3", "json"), "[].URL");
  EXPECT_EQ(store_.read("web4", "urlh"), "");
  EXPECT_EQ(store_.read("web4", "json"), "results[].url");
  EXPECT_EQ(store_.read("web5", "json"), "web.results[].url");
  EXPECT_EQ(store_.read("web5", "head"), "X-Subscription-Token");
  // Markers are compared with lower-cased text: the built-in ones are lower case and short
  // enough to match at all.
  for (const WebEngineRow& w : builtin_web_engines()) {
    EXPECT_EQ(w.row.link, lcase(w.row.link)) << w.row.name;
    EXPECT_LE(w.row.link.size(), 30u) << w.row.name;
    EXPECT_EQ(w.row.url1.front(), '/') << w.row.name;
    EXPECT_NE(w.row.url1.find("@@s@@"), std::string::npos) << w.row.name;
  }
  // The built-in table is not touched.
  EXPECT_EQ(store_.sections.count("1"), 0u);
}

TEST_F(WebEngines, ALaterUseLeavesTheRowsAsTheUserHasThem) {
  write_web_engine_rows(s_);
  store_.write("web1", "link", "<a class=\"title\" href=");
  store_.write("web4", "urlh", "https://searx.home.test");
  // A row of the user's own takes the place of the end marker, which moves to web7. A second write
  // that put the marker back into web6 would cut this row off.
  store_.write("web6", "name", "Mine");
  store_.write("web7", "name", "end");
  write_web_engine_rows(s_);
  EXPECT_EQ(store_.read("web1", "link"), "<a class=\"title\" href=");
  EXPECT_EQ(store_.read("web4", "urlh"), "https://searx.home.test");
  EXPECT_EQ(store_.read("web6", "name"), "Mine");
}

TEST_F(WebEngines, RestoreBringsTheBuiltInValuesBackButKeepsFlagsKeysAndLaterRows) {
  write_web_engine_rows(s_);
  store_.write("web1", "link", "broken");
  store_.write("web1", "acti", "False");
  store_.write("web5", "key", "k3y");
  store_.write("web5", "acti", "True");
  store_.write("web2", "extra", "x");
  store_.write("web3", "name", "end");  // rows cut off by the user
  restore_web_engine_rows(s_);
  EXPECT_EQ(store_.read("web1", "link"), "<a class=\"ob\" href=");
  EXPECT_EQ(store_.read("web1", "acti"), "False");
  EXPECT_EQ(store_.read("web5", "key"), "k3y");
  EXPECT_EQ(store_.read("web5", "acti"), "True");
  // A key that is no part of a row does not outlast the restore.
  EXPECT_EQ(store_.read("web2", "extra"), "");
  EXPECT_EQ(store_.read("web3", "name"), "Wiby");
  EXPECT_EQ(store_.read("web6", "name"), "end");

  // Once web6 has a name of its own the restore must leave it, or the user's row would be lost.
  store_.write("web6", "name", "Mine");
  restore_web_engine_rows(s_);
  EXPECT_EQ(store_.read("web6", "name"), "Mine");
}

TEST_F(WebEngines, LoadFillsTheColumnsAndLeavesRowsThatCannotBeSearchedOff) {
  write_web_engine_rows(s_);
  store_.write("web4", "acti", "True");  // no instance address yet
  store_.write("web5", "acti", "True");  // no key yet
  store_.write("web2", "kind", "JSON");
  store_.write("web3", "kind", "xml");
  load_engines(s_, true);
  EXPECT_EQ(s_.engine_table, EngineTable::web);
  // A row that cannot be searched is still listed, just unchecked, so list rows and column indexes
  // keep step: web4 stays at index 3.
  ASSERT_EQ(s_.List3.count(), 5);
  EXPECT_EQ(s_.engine_name[0], "Mojeek");
  EXPECT_EQ(s_.engine_url2[0], "/search?q=@@s@@&s=@@c@@");
  EXPECT_EQ(s_.engine_csta[0], 10);
  EXPECT_EQ(s_.engine_cinc[0], 10);
  // The store holds "JSON"; the kind is lower-cased on loading.
  EXPECT_EQ(s_.engine_kind[1], "json");
  EXPECT_EQ(s_.engine_kind[2], "xml");  // a kind it does not know: the row stays off
  EXPECT_FALSE(s_.List3.checked(2));
  EXPECT_EQ(s_.engine_unwrap[1], "uddg");
  EXPECT_EQ(s_.engine_json[4], "web.results[].url");
  EXPECT_TRUE(s_.List3.checked(0));
  EXPECT_FALSE(s_.List3.checked(3));
  EXPECT_FALSE(s_.List3.checked(4));
  // The end marker is not loaded as an engine: the slot after the fifth row has an empty name.
  EXPECT_EQ(s_.engine_name[5], "");

  // Switched on only once they can be searched.
  toggle_engine(s_, 3);
  toggle_engine(s_, 4);
  EXPECT_FALSE(s_.List3.checked(3));
  EXPECT_FALSE(s_.List3.checked(4));
  // Set in the session, not in the store: toggle_engine judges a row by the loaded columns, so no
  // reload is needed.
  s_.engine_urlh[3] = "https://searx.home.test";
  s_.engine_key[4] = "k3y";
  toggle_engine(s_, 3);
  toggle_engine(s_, 4);
  EXPECT_TRUE(s_.List3.checked(3));
  EXPECT_TRUE(s_.List3.checked(4));
  // Switching off always works.
  s_.engine_key[4].clear();
  toggle_engine(s_, 4);
  EXPECT_FALSE(s_.List3.checked(4));
}

TEST_F(WebEngines, SaveWritesFlagsAndKeysIntoTheWebSections) {
  write_web_engine_rows(s_);
  load_engines(s_, true);
  // The key has to be there before the toggle, which would otherwise refuse to switch this row on.
  s_.engine_key[4] = "k3y";
  toggle_engine(s_, 0);
  toggle_engine(s_, 4);
  save_engine_flags(s_);
  EXPECT_EQ(store_.read("web1", "acti"), "False");
  EXPECT_EQ(store_.read("web5", "acti"), "True");
  EXPECT_EQ(store_.read("web5", "key"), "k3y");
  EXPECT_EQ(store_.sections.count("1"), 0u);  // nothing of the built-in table
  load_engines(s_, true);
  EXPECT_EQ(s_.engine_key[4], "k3y");
  // This needs both values back from the store: with the flag alone, the row would have been left
  // off for want of a key.
  EXPECT_TRUE(s_.List3.checked(4));
  EXPECT_FALSE(s_.List3.checked(0));
}

TEST_F(WebEngines, TheBuiltInTableLoadsAsBeforeAndClearsTheWebColumns) {
  write_web_engine_rows(s_);
  // Loading the web table first fills the columns that the later load has to clear.
  load_engines(s_, true);
  rewrite_engine_rows(s_);
  load_engines(s_, false);
  EXPECT_EQ(s_.engine_table, EngineTable::builtin);
  EXPECT_EQ(s_.engine_name[0], "Yahoo");
  EXPECT_EQ(s_.List3.count(), 8);
  for (int i = 0; i < kEngineSlots; ++i) {
    const size_t k = static_cast<size_t>(i);
    // The joined text is empty just when all five columns are.
    EXPECT_EQ(s_.engine_kind[k] + s_.engine_json[k] + s_.engine_unwrap[k] + s_.engine_key[k] +
                  s_.engine_head[k],
              "");
  }
  // A built-in row without a server address still switches as it always did.
  s_.engine_urlh[0].clear();
  toggle_engine(s_, 0);
  EXPECT_FALSE(s_.List3.checked(0));
  // Save options writes the built-in flags, not the web rows.
  store_.write("web1", "acti", "True");
  // The table loaded last picks the sections: row 0 goes to "1", while web1 keeps its flag.
  save_engine_flags(s_);
  EXPECT_EQ(store_.read("1", "acti"), "False");
  EXPECT_EQ(store_.read("web1", "acti"), "True");
}

}  // namespace
}  // namespace wd
