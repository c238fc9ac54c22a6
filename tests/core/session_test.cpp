/*
 * Drives the link-table operations on a bare Session and checks that three things move together:
 * the selected table, its copy Listbox_links2 and the lookup index links_index. The tests seed
 * rows with table_append, run an operation such as remove, mark, reorder or clear, then compare
 * the rows with the copy and ask the index about kept and dropped texts. The counters and their
 * text boxes are separate state that a move or removal leaves alone. Steps inside a test build on
 * each other, so the expected row numbers depend on what the earlier calls left.
 */
#include "core/session.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "support/fakes.h"
#include "support/list_texts.h"

namespace wd {
namespace {

using test::texts;

class LinkTables : public ::testing::Test {
 protected:
  // The body runs once both members are built, so the session gets a pointer to a finished
  // display.
  LinkTables() : display_(s_) { s_.display = &display_; }

  // The copy holds the same texts, in the same order, as the selected table.
  void expect_copy_in_step() {
    // A differing count ends the helper here, before the loop asks the copy for rows it lacks.
    // Only texts are compared, not checks.
    ASSERT_EQ(s_.Listbox_links2.count(), s_.listbox_links.count());
    for (int i = 0; i < s_.listbox_links.count(); ++i)
      EXPECT_EQ(s_.Listbox_links2.text(i), s_.listbox_links.text(i)) << i;
  }
  // Rows go in unchecked and without becoming current; a test that needs either sets it
  // afterwards.
  void fill(std::initializer_list<const char*> links) {
    for (const char* l : links) table_append(s_, Table::links, l, false, false);
  }

  Session s_;
  test::RecordingDisplay display_;
};

TEST_F(LinkTables, AppendGoesToTheEndAndIntoTheCopyWithItsCheck) {
  table_append(s_, Table::links, "http://a/", true, true);
  table_append(s_, Table::links, "http://b/", false, true);
  EXPECT_EQ(texts(s_.listbox_links), (std::vector<std::string>{"http://a/", "http://b/"}));
  EXPECT_EQ(s_.listbox_links.current, 1);
  EXPECT_EQ(s_.Listbox_links2.entries, s_.listbox_links.entries);
  table_append(s_, Table::links, "http://c/", false, false);
  EXPECT_EQ(s_.listbox_links.current, 1);  // an append without make_current leaves the row
  table_append(s_, Table::skipped, "http://s/", false, true);
  // The skipped table has a current row of its own, and its texts enter neither the copy nor
  // links_index.
  EXPECT_EQ(s_.listbox_skipped.current, 0);
  EXPECT_EQ(s_.Listbox_links2.count(), 3);
  // The index finds the text whatever its capitals.
  EXPECT_TRUE(s_.links_index.has_exact("HTTP://C/"));
  EXPECT_FALSE(s_.links_index.has_exact("http://s/"));
  // Appends change no counter: only the admission rules count.
  EXPECT_EQ(s_.links_count, 0);
  EXPECT_EQ(s_.skipped_count, 0);
}

TEST_F(LinkTables, RemoveMovesTheRowsBehindUpInBothAndKeepsTheCurrentEntry) {
  fill({"http://a/", "http://b/", "http://c/", "http://d/"});
  s_.listbox_links.current = 3;
  table_remove(s_, Table::links, 1);
  EXPECT_EQ(texts(s_.listbox_links),
            (std::vector<std::string>{"http://a/", "http://c/", "http://d/"}));
  expect_copy_in_step();
  // Removing row 1 moves the current row from 3 to 2, so it still points at the same entry.
  EXPECT_EQ(s_.listbox_links.text(s_.listbox_links.current), "http://d/");
  EXPECT_FALSE(s_.links_index.has_exact("http://b/"));
  // Row 2 is now the current one. Removing it leaves no current row instead of choosing a
  // neighbour.
  table_remove(s_, Table::links, 2);
  EXPECT_FALSE(s_.listbox_links.has_current());
  // Rows that are not there change nothing.
  table_remove(s_, Table::links, 5);
  table_remove(s_, Table::links, -1);
  // The skipped table is empty here, so even row 0 does not exist.
  table_remove(s_, Table::skipped, 0);
  EXPECT_EQ(s_.listbox_links.count(), 2);
  expect_copy_in_step();
}

TEST_F(LinkTables, MarkingMovesTheEntryToTheEndWithACapital) {
  fill({"http://a/", "http://b/", "http://c/"});
  table_set_check(s_, Table::links, 0, true);
  table_mark_scanned(s_, 0);
  EXPECT_EQ(texts(s_.listbox_links),
            (std::vector<std::string>{"http://b/", "http://c/", "Http://a/"}));
  // The check set on row 0 has to travel with the entry to row 2.
  EXPECT_TRUE(s_.listbox_links.checked(2));
  expect_copy_in_step();
  EXPECT_FALSE(is_unscanned(s_.listbox_links.text(2)));
  EXPECT_TRUE(s_.links_index.has_exact("http://a/"));  // the duplicate test ignores the mark
  table_mark_scanned(s_, 7);                           // no such row
  EXPECT_EQ(s_.listbox_links.count(), 3);
}

// A first character above code 96 counts as unscanned: "a" is 97 and "~" is 126, while "1" is 49
// and "H" is 72. Marking lowers the code by 32, so "h" (104) becomes "H" (72) and "~" becomes "^"
// (94), both below the limit. An empty text has no first character and stays empty.
TEST(ScannedMark, FirstCharacterDecides) {
  EXPECT_TRUE(is_unscanned("~user/x"));
  EXPECT_TRUE(is_unscanned("a"));
  EXPECT_FALSE(is_unscanned("`x"));  // code 96
  EXPECT_FALSE(is_unscanned("1.htm"));
  EXPECT_FALSE(is_unscanned("Http://x/"));
  EXPECT_FALSE(is_unscanned(""));
  EXPECT_EQ(marked("http://x/"), "Http://x/");
  EXPECT_EQ(marked("~x"), "^x");
  EXPECT_EQ(marked(""), "");
}

TEST_F(LinkTables, ClearEmptiesBothTablesAndTheCountersButNotTheHostTable) {
  fill({"http://a/", "http://b/"});
  table_append(s_, Table::skipped, "http://s/", false, true);
  s_.links_count = 2;
  s_.skipped_count = 1;
  s_.pages_count = 4;
  s_.sourceview = "<a href=x>";
  // Host entries start at index 1, so a count of 1 goes with slot 1.
  s_.host_count = 1;
  s_.host_table[1] = "a";
  s_.host_hits[1] = "5";
  tables_clear(s_);
  EXPECT_TRUE(s_.listbox_links.empty());
  EXPECT_TRUE(s_.Listbox_links2.empty());
  EXPECT_TRUE(s_.listbox_skipped.empty());
  EXPECT_FALSE(s_.links_index.has_exact("http://a/"));
  EXPECT_EQ(s_.sourceview, "");
  EXPECT_EQ(s_.textbox_pages + s_.textbox_links + s_.Textbox_skipped, "000");
  EXPECT_EQ(s_.pages_count + s_.links_count + s_.skipped_count, 0);
  EXPECT_EQ(s_.host_count, 1);
  EXPECT_EQ(s_.host_hits[1], "5");
}

TEST_F(LinkTables, ClrEmptiesOnlyTheSkippedTable) {
  fill({"http://a/"});
  table_append(s_, Table::skipped, "http://s/", false, true);
  s_.skipped_count = 1;
  skipped_clear(s_);
  EXPECT_TRUE(s_.listbox_skipped.empty());
  // The counter is not derived from the rows: it keeps its 1 with the table empty.
  EXPECT_EQ(s_.skipped_count, 1);
  EXPECT_EQ(s_.listbox_links.count(), 1);
}

TEST_F(LinkTables, MovesBetweenTheTablesChangeNoCounter) {
  for (const char* l : {"http://x/", "http://y/", "http://z/"})
    table_append(s_, Table::skipped, l, false, true);
  s_.skipped_count = 3;
  s_.links_count = 0;
  show_counters(s_);
  for (int i = 0; i < 3; ++i) {
    // The entry is copied before its row is removed, because a reference into entries would not
    // outlive the removal. Index 0 serves every round, as the remaining rows move up.
    Entry e = s_.listbox_skipped.entries[0];
    table_remove(s_, Table::skipped, 0);
    table_append(s_, Table::links, e.text, false, true);
  }
  EXPECT_EQ(s_.links_count, 0);
  EXPECT_EQ(s_.skipped_count, 3);
  EXPECT_EQ(s_.textbox_links, "0");
  EXPECT_EQ(s_.Textbox_skipped, "3");
  expect_copy_in_step();
}

TEST_F(LinkTables, ReorderRebuildsTheCopyInTheSameOrder) {
  fill({"http://a/", "http://b/", "http://c/"});
  table_reorder(s_, Table::links,
                {{"http://c/", true}, {"http://a/", false}, {"http://b/", false}});
  EXPECT_EQ(texts(s_.listbox_links),
            (std::vector<std::string>{"http://c/", "http://a/", "http://b/"}));
  // This form of the reorder takes whole entries, so the check comes from the new list; fill had
  // added the row unchecked.
  EXPECT_TRUE(s_.listbox_links.checked(0));
  expect_copy_in_step();
  EXPECT_TRUE(s_.links_index.has_exact("http://b/"));
  // After a reorder that dropped a row, the index no longer holds it.
  table_reorder(s_, Table::links, {{"http://c/", true}});
  EXPECT_FALSE(s_.links_index.has_exact("http://a/"));
  expect_copy_in_step();
}

TEST_F(LinkTables, ACheckIsSetOnTheVisibleTableOnly) {
  fill({"http://a/"});
  table_set_check(s_, Table::links, 0, true);
  EXPECT_TRUE(s_.listbox_links.checked(0));
  EXPECT_FALSE(s_.Listbox_links2.checked(0));
  table_set_check(s_, Table::links, 3, true);  // no such row
  // This still holds although the checks now differ, since the helper looks at texts alone.
  expect_copy_in_step();
}

TEST_F(LinkTables, CounterBoxesShowTheirCountersAtOnce) {
  s_.pages_count = 32767;
  s_.links_count = -1;
  s_.skipped_count = 12;
  show_counters(s_);
  EXPECT_EQ(s_.textbox_pages, "32767");
  EXPECT_EQ(s_.textbox_links, "-1");
  EXPECT_EQ(s_.Textbox_skipped, "12");
  // How often the display is told is left open; once is enough.
  EXPECT_GT(display_.changes[Part::counters], 0);
}

// The rows keep their ids through the table operations that keep them; the copy stays in step.
TEST_F(LinkTables, RowsKeepTheirIdsThroughRemovalsMarksAndReorders) {
  fill({"http://a/", "http://b/", "http://c/", "http://d/"});
  // A reference, so it follows the later changes, while the four ids are taken by value before the
  // first one.
  const Rows& rows = s_.listbox_links.entries;
  const RowId a = rows.id(0), b = rows.id(1), c = rows.id(2), d = rows.id(3);
  table_remove(s_, Table::links, 1);
  EXPECT_EQ(rows.row_of(b), -1);
  EXPECT_EQ(rows.row_of(c), 1);

  // The rows are now a, c, d. Marking row 0 sends a to the end, which moves d from 2 to 1, and the
  // current row must follow it.
  s_.listbox_links.current = 2;  // d
  table_mark_scanned(s_, 0);
  EXPECT_EQ(texts(s_.listbox_links),
            (std::vector<std::string>{"http://c/", "http://d/", "Http://a/"}));
  EXPECT_EQ(rows.row_of(a), 2);
  EXPECT_EQ(rows.row_of(d), 1);
  EXPECT_EQ(s_.listbox_links.current, 1);  // still d
  EXPECT_TRUE(s_.links_index.has_exact("Http://a/"));
  expect_copy_in_step();

  // RowOrder lists old row numbers in their new order: old row 2 (a) comes first, then 0 (c) and 1
  // (d).
  table_reorder(s_, Table::links, RowOrder{{2, 0, 1}});
  EXPECT_EQ(texts(s_.listbox_links),
            (std::vector<std::string>{"Http://a/", "http://c/", "http://d/"}));
  EXPECT_EQ(rows.row_of(a), 0);
  EXPECT_EQ(rows.row_of(c), 1);
  EXPECT_EQ(rows.row_of(d), 2);
  expect_copy_in_step();
  // A reorder may leave a row out: it is gone, from the index too.
  table_reorder(s_, Table::links, RowOrder{{2, 0}});
  EXPECT_EQ(rows.row_of(c), -1);
  EXPECT_EQ(rows.row_of(a), 1);
  EXPECT_FALSE(s_.links_index.has_exact("http://c/"));
  expect_copy_in_step();
  // A row named twice would put one id in two places, so the order is refused.
  EXPECT_THROW(table_reorder(s_, Table::links, RowOrder{{0, 0}}), std::invalid_argument);

  // Clear: every row gone; a row appended after it has an id none had before.
  tables_clear(s_);
  fill({"http://a/"});
  // The new row has the same text as the first one had, yet the old id must not find it: ids
  // belong to rows, not texts.
  for (RowId id : {a, b, c, d}) EXPECT_EQ(rows.row_of(id), -1) << id;
  EXPECT_EQ(rows.row_of(rows.id(0)), 0);
}

}  // namespace
}  // namespace wd
