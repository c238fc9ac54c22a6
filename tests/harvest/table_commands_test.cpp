/*
 * Runs the commands of the links and skipped tables on a bare Session, with a fake display and a
 * fake launcher that record what they are given. The tests fill the tables through table_append,
 * set the current row by hand, run a command and compare whole tables, checks and order included.
 * The links table has two followers, the copy Listbox_links2 and links_index, so tests that change
 * it check those as well. The counters are fields of their own: moves and Clr leave them alone,
 * Clear resets them.
 */
#include "harvest/table_commands.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/fakes.h"

namespace wd {
namespace {

class TableCommands : public ::testing::Test {
 protected:
  Session s;
  // Built from s, so s has to stay declared above it: members are initialized in the order of
  // their declaration.
  test::RecordingDisplay display{s};
  test::RecordingLauncher launcher;

  void SetUp() override {
    s.display = &display;
    s.launcher = &launcher;
  }

  // Rows go in through table_append and not straight into entries, so the copy and the duplicate
  // index are filled too. With false as its last argument the counters stay as they were:
  // MoveAllByStatusKeepsOrderOnBothSides still finds 0 after six rows.
  void links(const std::vector<Entry>& rows) {
    for (const Entry& e : rows) table_append(s, Table::links, e.text, e.checked, false);
  }
  void skipped(const std::vector<Entry>& rows) {
    for (const Entry& e : rows) table_append(s, Table::skipped, e.text, e.checked, false);
  }
  // The copy holds the same texts in the same order, and the duplicate index knows them.
  void expect_copy_in_step() {
    // An ASSERT, because with unequal counts the loop would ask the copy for rows it may not have.
    ASSERT_EQ(s.Listbox_links2.count(), s.listbox_links.count());
    for (int i = 0; i < s.listbox_links.count(); ++i) {
      EXPECT_EQ(s.Listbox_links2.text(i), s.listbox_links.text(i)) << i;
      EXPECT_TRUE(s.links_index.has_exact(s.listbox_links.text(i))) << i;
    }
  }
};

// Returns a copy, which can be compared with a plain vector and also serves as a snapshot that
// later commands do not change.
std::vector<Entry> rows(const ListBox& box) { return box.entries; }

TEST_F(TableCommands, SingleMovesKeepTheCheckAndMakeTheMovedEntryCurrent) {
  skipped({{"http://a/", false}, {"http://b/", true}, {"http://c/", false}});
  links({{"http://x/", false}});
  // Set by hand to match the rows. The skipped table goes from 3 rows to 2 and back, but the moves
  // themselves must not touch either number.
  s.links_count = 1;
  s.skipped_count = 3;

  s.listbox_skipped.current = 1;
  move_op(s);
  EXPECT_EQ(rows(s.listbox_skipped),
            (std::vector<Entry>{{"http://a/", false}, {"http://c/", false}}));
  EXPECT_EQ(rows(s.listbox_links), (std::vector<Entry>{{"http://x/", false}, {"http://b/", true}}));
  EXPECT_EQ(s.listbox_links.current, 1);
  EXPECT_TRUE(s.Listbox_links2.checked(1));
  expect_copy_in_step();

  // The last selected entry down: the copy loses its last entry too.
  s.listbox_links.current = 1;
  // A move appends at the end and does not restore the old place: skipped holds a, c, so b comes
  // back as row 2, though it started as row 1.
  move_neer(s);
  EXPECT_EQ(rows(s.listbox_links), (std::vector<Entry>{{"http://x/", false}}));
  EXPECT_EQ(s.listbox_skipped.entries.back(), (Entry{"http://b/", true}));
  EXPECT_EQ(s.listbox_skipped.current, 2);
  // Asked separately, since expect_copy_in_step looks up only texts still in the table and would
  // miss one left behind in the index.
  EXPECT_FALSE(s.links_index.has_exact("http://b/"));
  expect_copy_in_step();

  EXPECT_EQ(s.links_count, 1);
  EXPECT_EQ(s.skipped_count, 3);
}

TEST_F(TableCommands, SingleMoveWithoutCurrentRowChangesNothing) {
  skipped({{"http://a/", true}});
  links({{"http://x/", false}});
  s.listbox_skipped.current = -1;
  s.listbox_links.current = -1;
  move_op(s);
  move_neer(s);
  EXPECT_EQ(s.listbox_skipped.count(), 1);
  EXPECT_EQ(s.listbox_links.count(), 1);
  EXPECT_TRUE(display.statuses.empty());
}

TEST_F(TableCommands, MoveAllByStatusKeepsOrderOnBothSides) {
  links({{"http://p1/", true},
         {"http://n1/", false},
         {"http://p2/", true},
         {"http://n2/", false},
         {"http://n3/", false}});
  skipped({{"http://s/", true}});

  // Takes the unchecked rows down: n1, n2 and n3 land behind s in their old order, and the last of
  // them, row 3, becomes current.
  move_neer_notto(s);
  EXPECT_EQ(rows(s.listbox_links),
            (std::vector<Entry>{{"http://p1/", true}, {"http://p2/", true}}));
  EXPECT_EQ(rows(s.listbox_skipped), (std::vector<Entry>{{"http://s/", true},
                                                         {"http://n1/", false},
                                                         {"http://n2/", false},
                                                         {"http://n3/", false}}));
  EXPECT_EQ(s.listbox_skipped.current, 3);
  expect_copy_in_step();

  move_op_prio(s);
  EXPECT_EQ(rows(s.listbox_links),
            (std::vector<Entry>{{"http://p1/", true}, {"http://p2/", true}, {"http://s/", true}}));
  EXPECT_EQ(s.listbox_links.current, 2);
  EXPECT_TRUE(s.Listbox_links2.checked(2));
  expect_copy_in_step();

  // Nothing with the priority check is left in the skipped table: nothing moves.
  std::vector<Entry> before = rows(s.listbox_skipped);
  move_op_prio(s);
  EXPECT_EQ(rows(s.listbox_skipped), before);

  // The three unchecked rows go up behind p1, p2 and s, which makes 6; move_neer_prio then takes
  // the three checked ones down again.
  move_op_notto(s);
  EXPECT_TRUE(s.listbox_skipped.empty());
  EXPECT_EQ(s.listbox_links.count(), 6);
  move_neer_prio(s);
  EXPECT_EQ(
      rows(s.listbox_links),
      (std::vector<Entry>{{"http://n1/", false}, {"http://n2/", false}, {"http://n3/", false}}));
  expect_copy_in_step();
  EXPECT_EQ(s.links_count, 0);
  EXPECT_EQ(s.skipped_count, 0);
}

TEST_F(TableCommands, SortIsStableOnLowerCasedBytesAndEndsTheRun) {
  // The capital H matters: compared as written, "Http" would come before every "http", since H is
  // 72 and h is 104. Sorted in lower case, b falls between a and c, and the stored text keeps its
  // capital.
  links({{"http://h/c", false}, {"Http://h/b", true}, {"http://h/a", false}});
  s.sourceview = "<a href=x>";
  s.commands_shown = false;
  sort_links(s);
  EXPECT_EQ(
      rows(s.listbox_links),
      (std::vector<Entry>{{"http://h/a", false}, {"Http://h/b", true}, {"http://h/c", false}}));
  expect_copy_in_step();
  // Only the first and last status are fixed here, so a sort may report others in between.
  ASSERT_GE(display.statuses.size(), 2u);
  EXPECT_EQ(display.statuses.front(), "Sorting");
  EXPECT_EQ(display.statuses.back(), "Ready");
  EXPECT_TRUE(s.sourceview.empty());
  EXPECT_TRUE(s.commands_shown);

  // Equal lower-case forms keep their order; bytes past 127 sort after ASCII; a prefix first.
  skipped({{"http://X/", false},
           {"http://x/", true},
           {"http://\xe9/", false},
           {"http://z/", false},
           {"http://x", false}});
  // The byte 0xe9 has to compare as 233, behind z at 122. As a signed char it would be negative
  // and come first.
  sort_skipped(s);
  EXPECT_EQ(rows(s.listbox_skipped), (std::vector<Entry>{{"http://x", false},
                                                         {"http://X/", false},
                                                         {"http://x/", true},
                                                         {"http://z/", false},
                                                         {"http://\xe9/", false}}));
}

TEST_F(TableCommands, SortHasNoSizeLimitAndAnEmptyTableSaysSortingThenReady) {
  sort_skipped(s);
  EXPECT_EQ(display.statuses, (std::vector<std::string>{"Sorting", "Ready"}));

  // Filled in descending order, so the sort has to reverse the whole table. Adding 100000 gives
  // each number six digits, so byte order equals number order; without it "10" would come before
  // "9". The check follows the parity of i, which shows whether it travelled with its row.
  for (int i = 2999; i >= 0; --i)
    table_append(s, Table::links, "http://h/" + std::to_string(100000 + i), i % 2 == 0, false);
  sort_links(s);
  ASSERT_EQ(s.listbox_links.count(), 3000);
  for (int i = 0; i < 3000; ++i) {
    ASSERT_EQ(s.listbox_links.text(i), "http://h/" + std::to_string(100000 + i));
    ASSERT_EQ(s.listbox_links.checked(i), i % 2 == 0);
  }
  expect_copy_in_step();
}

TEST_F(TableCommands, ClearAndClrTouchOnlyWhatTheyName) {
  links({{"http://a/", false}});
  skipped({{"http://b/", false}});
  s.List1.entries = {{"prio", true}};
  s.host_table[1] = "a";
  s.host_hits[1] = "5";
  s.host_count = 1;
  s.sourceview2 = "kept";
  s.skipped_count = 7;

  clr_command(s);
  EXPECT_TRUE(s.listbox_skipped.empty());
  EXPECT_EQ(s.listbox_links.count(), 1);
  // Clr empties the table but keeps the count of what was skipped.
  EXPECT_EQ(s.skipped_count, 7);

  s.pages_count = 3;
  s.links_count = 4;
  s.sourceview = "page";
  // Shown with 3, 4 and 7, so a "0" in the boxes afterwards means that Clear reset the displayed
  // numbers.
  show_counters(s);
  clear_command(s);
  EXPECT_TRUE(s.listbox_links.empty());
  EXPECT_TRUE(s.Listbox_links2.empty());
  EXPECT_FALSE(s.links_index.has_exact("http://a/"));
  EXPECT_TRUE(s.sourceview.empty());
  EXPECT_EQ(s.textbox_pages, "0");
  EXPECT_EQ(s.textbox_links, "0");
  EXPECT_EQ(s.Textbox_skipped, "0");
  EXPECT_EQ(s.List1.count(), 1);
  EXPECT_EQ(s.host_count, 1);
  EXPECT_EQ(s.host_hits[1], "5");
  EXPECT_EQ(s.sourceview2, "kept");
}

TEST_F(TableCommands, NewAddsAsTypedAndActiveDelRemovesTheCurrentRow) {
  s.List1.entries = {{"one", false}};
  s.textbox_prio_new = "  ";
  prio_new(s);
  EXPECT_EQ(s.List1.entries.back(), (Entry{"  ", true}));
  EXPECT_EQ(s.List1.current, 1);
  EXPECT_TRUE(s.textbox_prio_new.empty());
  prio_new(s);  // the box is empty now
  EXPECT_EQ(s.List1.count(), 2);

  s.Textbox_notto_new = "one";  // no test for a text already there
  // The first call empties the box, so the second adds nothing; only after the text is typed again
  // does a second "one" appear.
  notto_new(s);
  notto_new(s);
  s.Textbox_notto_new = "one";
  notto_new(s);
  EXPECT_EQ(rows(s.List2), (std::vector<Entry>{{"one", true}, {"one", true}}));

  s.List1.current = 0;
  prio_del(s);
  EXPECT_EQ(rows(s.List1), (std::vector<Entry>{{"  ", true}}));
  // The delete left no row current, so a repeated press cannot take the row that moved up into the
  // gap.
  prio_del(s);  // no current row any more
  EXPECT_EQ(s.List1.count(), 1);
  s.List2.current = 1;
  notto_del(s);
  EXPECT_EQ(s.List2.count(), 1);
}

TEST_F(TableCommands, BrowserButtonsPassTheStoredTextAsOneCommand) {
  links({{"Http://h/a?x=1&y=2;rm -rf ~|cat", false}});
  skipped({{"http://h/$(id)`id`", false}});
  s.listbox_links.current = 0;
  open_links_in_browser(s);
  s.listbox_skipped.current = 0;
  open_skipped_in_browser(s);
  // Without a current row the command still goes out, with an empty text after "start ".
  s.listbox_skipped.current = -1;
  open_skipped_in_browser(s);
  EXPECT_EQ(launcher.commands, (std::vector<std::string>{"start Http://h/a?x=1&y=2;rm -rf ~|cat",
                                                         "start http://h/$(id)`id`", "start "}));
}

// A sort keeps each row's id; a row moved to the other table is a new row there, and a row
// moved back a new row again.
TEST_F(TableCommands, SortKeepsEachRowsIdAndAMoveMakesANewRow) {
  links({{"http://c/", false}, {"http://A/", true}, {"http://b/", false}});
  // A reference, not a copy: row_of must see the table as it is after each command. It hides the
  // helper of the same name in this test.
  const Rows& rows = s.listbox_links.entries;
  const RowId c = rows.id(0), a = rows.id(1), b = rows.id(2);
  sort_links(s);
  EXPECT_EQ(rows.row_of(a), 0);
  EXPECT_EQ(rows.row_of(b), 1);
  EXPECT_EQ(rows.row_of(c), 2);
  EXPECT_TRUE(s.listbox_links.checked(rows.row_of(a)));
  expect_copy_in_step();

  s.listbox_links.current = 1;
  move_neer(s);
  // An id whose row has left gives -1, while c keeps its id and moves from row 2 to row 1.
  EXPECT_EQ(rows.row_of(b), -1);
  EXPECT_EQ(rows.row_of(c), 1);
  const RowId down = s.listbox_skipped.entries.id(0);
  EXPECT_NE(down, b);
  // Needs no current row set by hand, because move_neer made the row it moved current in the
  // skipped table.
  move_op(s);
  EXPECT_EQ(s.listbox_links.text(2), "http://b/");
  EXPECT_NE(rows.id(2), b);
  EXPECT_EQ(s.listbox_skipped.entries.row_of(down), -1);
  expect_copy_in_step();
}

}  // namespace
}  // namespace wd
