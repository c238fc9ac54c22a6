/*
 * Checks the rules that send a link to the selected table, to the skipped table or nowhere. Each
 * test sets option boxes and text lists in the session, passes links to admit_link one after
 * another and reads both tables back. The order of the links matters, as each is judged against
 * the rows and host counts left by those before it. The host counts outlast tables_clear, so tests
 * that loop over cases use new hosts, high limits or a reset by hand. The last tests add a fake
 * socket for links checked by fetching their page, and the rules of web mode.
 */
#include "harvest/admission.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "core/session.h"
#include "core/text.h"
#include "support/fakes.h"
#include "support/list_texts.h"

namespace wd {
namespace {

using test::texts;

// The check marks in row order, to be compared with the texts of the same table.
std::vector<bool> checks(const ListBox& box) {
  std::vector<bool> out;
  for (const Entry& e : box.entries) out.push_back(e.checked);
  return out;
}

// s is declared before display because the display is built from the session. The options set here
// are the starting point of each test: limit 5 per host, 10 in priority mode, 35 characters
// compared.
class Admission : public ::testing::Test {
 protected:
  Admission() : display(s) {
    s.display = &display;
    s.current_url = "http://start.example/dir/index.htm";
    s.current_host = "start.example";
    s.textbox_maxhost = "5";
    s.textbox_maxhost_prio = "10";
    s.Textbox_lengte = "35";
    s.Textbox_maxhits = "50";
  }

  void admit_all(const std::vector<std::string>& links) {
    for (const std::string& l : links) admit_link(s, l);
  }
  std::vector<std::string> selected() const { return texts(s.listbox_links); }
  std::vector<std::string> skipped() const { return texts(s.listbox_skipped); }
  // A text of List1 makes the links that contain it priority links, and their rows are then
  // checked. An unchecked text has no effect.
  void add_priority_text(const std::string& t, bool checked = true) {
    s.List1.entries.push_back({t, checked});
  }
  // A text of List2 keeps the links that contain it out of the selected table, apart from .zip and
  // .exe links.
  void add_skip_text(const std::string& t, bool checked = true) {
    s.List2.entries.push_back({t, checked});
  }

  Session s;
  test::RecordingDisplay display;
};

// Covers both ways a link text ends: at the closing quote, or at ">" when there is no quote.
// "GOLD" finds "gold" because both sides are lower-cased.
TEST_F(Admission, EntersTheSelectedTableWithCountersCurrentRowAndCheck) {
  add_priority_text("GOLD");
  admit_link(s, "\"http://a.example/gold.htm\" target=x");
  admit_link(s, "http://b.example/plain.htm>");

  EXPECT_EQ(selected(),
            (std::vector<std::string>{"http://a.example/gold.htm", "http://b.example/plain.htm"}));
  EXPECT_EQ(checks(s.listbox_links), (std::vector<bool>{true, false}));
  EXPECT_EQ(s.Listbox_links2.entries, s.listbox_links.entries);
  // Rows count from 0, so 1 is the second link, the one entered last.
  EXPECT_EQ(s.listbox_links.current, 1);
  EXPECT_EQ(s.Listbox_links2.current, 1);
  EXPECT_EQ(s.links_count, 2);
  EXPECT_EQ(s.textbox_links, "2");
  EXPECT_EQ(s.engine_hits, 2);
  EXPECT_TRUE(s.new_link_found);
  EXPECT_FALSE(s.link_priority);  // the last call's own value
  EXPECT_TRUE(s.listbox_skipped.empty());
}

TEST_F(Admission, ADuplicateInOtherCapitalsIsRefusedWithOrWithoutPriority) {
  for (bool priority : {false, true}) {
    SCOPED_TRACE(priority ? "priority" : "no priority");
    tables_clear(s);
    s.List1.entries.clear();
    if (priority) add_priority_text("example");
    const std::string host = priority ? "prio.example" : "plain.example";
    admit_link(s, "http://" + host + "/Page.htm");
    admit_link(s, "HTTP://" + lcase(host) + "/PAGE.HTM");
    EXPECT_EQ(s.listbox_links.count(), 1);
    // The refused link keeps its own spelling in the skipped table; capitals are ignored for the
    // comparison alone.
    EXPECT_EQ(skipped(), std::vector<std::string>{"HTTP://" + host + "/PAGE.HTM"});
    ASSERT_EQ(s.listbox_skipped.count(), 1);
    // A refused priority link carries its check mark along, so it is still marked if it is moved
    // up later.
    EXPECT_EQ(s.listbox_skipped.checked(0), priority);
    EXPECT_EQ(s.skipped_count, 1);
    EXPECT_EQ(s.Textbox_skipped, "1");
  }
}

// One value of the compare length box, and whether the second of two similar links gets in with
// it.
struct CompareCase {
  const char* lengte;
  bool priority;
  bool second_admitted;
};

TEST_F(Admission, CompareLengthDecidesForLinksWithoutPriorityOnly) {
  // The two addresses share their first 42 characters.
  const std::string first = "http://site.example/aaaaaaaaaaaaaaaaaaaaa/one.htm";
  const std::string second = "http://site.example/aaaaaaaaaaaaaaaaaaaaa/two.htm";
  ASSERT_EQ(first.substr(0, 42), second.substr(0, 42));
  // Index 42 is the 43rd character, the first that differs. Length 42 therefore sees two equal
  // beginnings and 43 sees the difference.
  ASSERT_NE(first[42], second[42]);
  const CompareCase cases[] = {
      {"35", false, false}, {"35", true, true},  {"0", false, false},
      {"0", true, true},    {"45", false, true}, {"1000", false, true},
      {"42", false, false}, {"43", false, true}, {"34.6", false, false},
  };
  for (const CompareCase& c : cases) {
    SCOPED_TRACE(std::string("lengte ") + c.lengte + (c.priority ? " priority" : ""));
    tables_clear(s);
    s.List1.entries.clear();
    if (c.priority) add_priority_text("site.example");
    s.Textbox_lengte = c.lengte;
    // The nine cases send 18 links to one host, and its count goes on over tables_clear. With the
    // usual limit of 5 the later cases would fail for the wrong reason.
    s.textbox_maxhost = "1000";
    s.textbox_maxhost_prio = "1000";
    admit_all({first, second});
    EXPECT_EQ(s.listbox_links.count(), c.second_admitted ? 2 : 1);
    EXPECT_EQ(s.listbox_skipped.count(), c.second_admitted ? 0 : 1);
  }
}

// With length 0 two empty beginnings are compared, and these are equal whatever the addresses are.
// The first link gets in because there is no row yet to compare it with.
TEST_F(Admission, CompareLengthZeroRefusesEveryLinkOnceATableHasARow) {
  s.Textbox_lengte = "0";
  admit_all({"http://a.example/", "http://b.example/", "http://c.example/x"});
  EXPECT_EQ(selected(), std::vector<std::string>{"http://a.example/"});
  EXPECT_EQ(s.listbox_skipped.count(), 2);
}

// The duplicate uses up a place: the links count 1 to 6, so "/4" is the fourth and passes, while
// "/5" makes 5 and meets the limit of 5. The last link shows that a host in capitals is the same
// host.
TEST_F(Admission, TheFifthLinkOfAHostIsRefusedEvenAfterADuplicate) {
  s.Textbox_lengte = "1000";
  admit_all({"http://h.example/1", "http://h.example/1", "http://h.example/3", "http://h.example/4",
             "http://h.example/5", "http://H.EXAMPLE/6"});
  EXPECT_EQ(selected(), (std::vector<std::string>{"http://h.example/1", "http://h.example/3",
                                                  "http://h.example/4"}));
  EXPECT_EQ(skipped(), (std::vector<std::string>{"http://h.example/1", "http://h.example/5",
                                                 "http://H.EXAMPLE/6"}));
  ASSERT_EQ(s.host_count, 1);
  EXPECT_EQ(s.host_table[1], "h.example");  // stored as first met
  // Refused links are counted too: three entered, three were skipped.
  EXPECT_EQ(s.host_hits[1], "6");
}

// A limit as typed into the box, and how many links it lets through.
struct LimitCase {
  const char* maxhost;
  int passed;  // of ten links to one host
};

// The first link of a host is stored without a test, so limits of 1 and less still pass one link,
// as 2 does. Halves go to the even number: "2.5" acts as 2 and passes one link, "3.5" acts as 4
// and passes three.
TEST_F(Admission, HostLimitNLetsNMinusOneLinksThrough) {
  const LimitCase cases[] = {{"1", 1},  {"2", 1},   {"3", 2},   {"5", 4},  {"0", 1},
                             {"-4", 1}, {"2.5", 1}, {"3.5", 3}, {"11", 10}};
  int host = 0;
  for (const LimitCase& c : cases) {
    SCOPED_TRACE(std::string("maxhost ") + c.maxhost);
    tables_clear(s);
    s.textbox_maxhost = c.maxhost;
    // A host of its own for each case, since the counts of the one before survive the clearing of
    // the tables. The addresses stay below 35 characters, so none of the ten is taken for a prefix
    // duplicate.
    const std::string base = "http://limit" + std::to_string(++host) + ".example/";
    for (int i = 0; i < 10; ++i) admit_link(s, base + std::to_string(i) + ".htm");
    EXPECT_EQ(s.listbox_links.count(), c.passed);
  }
}

// With the mode on, the limit 4 applies and three links pass; the limit 2 of the other box would
// have passed one.
TEST_F(Admission, PriorityModeTakesThePriorityLimit) {
  s.priority_mode = true;
  s.textbox_maxhost = "2";
  s.textbox_maxhost_prio = "4";
  for (int i = 0; i < 6; ++i) admit_link(s, "http://p.example/" + std::to_string(i));
  EXPECT_EQ(s.listbox_links.count(), 3);
}

// The limit of 100 plays no part: a numeric host has the limit 1, so its second link is refused
// although the address differs.
TEST_F(Admission, ANumericHostIsAdmittedOnce) {
  s.textbox_maxhost = "100";
  admit_all({"http://123.45.67.89/a.htm", "http://123.45.67.89/b.htm", "http://1.2.3.4/a",
             "http://1.2.3.4/b"});
  EXPECT_EQ(selected(),
            (std::vector<std::string>{"http://123.45.67.89/a.htm", "http://1.2.3.4/a"}));
}

TEST(HostIsNumeric, DigitsAtOneAndFiveMakeANumericHost) {
  // 10.0.0.1 holds ".0." from its fifth character on: no number, so the host is a name.
  const std::pair<const char*, bool> cases[] = {
      {"123.45.67.89", true}, {"1.2.3.4", true},     {"10.0.0.1", false},
      {"www.example", false}, {"1234", false},       {"", false},
      {"12a.45.6.7", false},  {"123.ab.6.7", false}, {"100.200.example", true},
  };
  for (const auto& [host, numeric] : cases) EXPECT_EQ(host_is_numeric(host), numeric) << host;
}

// Both files would be refused twice over if they were pages: the first link has used up the limit,
// and one of them holds a skip text. They are entered with a capital "H" as their mark.
TEST_F(Admission, ZipAndExeAreAdmittedMarkedWhateverSkipAndLimitSay) {
  add_skip_text("skipme");
  s.textbox_maxhost = "1";
  admit_all({"http://z.example/first.htm",     // the host's one link
             "http://z.example/skipme/a.ZIP",  // skipped and limited, still admitted
             "http://z.example/tool.exe"});
  EXPECT_EQ(selected(),
            (std::vector<std::string>{"http://z.example/first.htm", "Http://z.example/skipme/a.ZIP",
                                      "Http://z.example/tool.exe"}));
  // The capital letter is what makes is_unscanned say no, so a file does not count as a page that
  // still has to be scanned.
  EXPECT_FALSE(is_unscanned(s.listbox_links.text(1)));
}

TEST_F(Admission, ZipAsAPrefixDuplicateIsSkippedMarkedAndAsAnExactDuplicateUnmarked) {
  // All three addresses share these 18 characters, so the two files count as duplicates by their
  // beginning though none is an exact one.
  s.Textbox_lengte = "18";  // "http://zz.example/"
  admit_all(
      {"http://zz.example/one.htm", "http://zz.example/a.zip", "http://zz.example/one.htm.zip"});
  // Only the first enters; the prefix duplicates go to the skipped table with their mark.
  EXPECT_EQ(selected(), std::vector<std::string>{"http://zz.example/one.htm"});
  EXPECT_EQ(skipped(),
            (std::vector<std::string>{"Http://zz.example/a.zip", "Http://zz.example/one.htm.zip"}));

  // Now the whole address is compared, and the second file differs from the first in capitals
  // alone.
  tables_clear(s);
  s.Textbox_lengte = "1000";
  admit_all({"http://zz.example/b.zip", "http://ZZ.example/B.zip"});
  // The second is an exact duplicate of the marked first: no mark rule for it.
  EXPECT_EQ(selected(), std::vector<std::string>{"Http://zz.example/b.zip"});
  EXPECT_EQ(skipped(), std::vector<std::string>{"http://ZZ.example/B.zip"});
}

// The .png link shows that the word and the priority text do work; the other two fail because of
// their endings, in small or capital letters.
TEST_F(Admission, PicturesAreNeverAdmittedNotEvenBySearchWordsOrPriority) {
  s.search_words[0] = "photo";
  add_priority_text("photo");
  admit_all(
      {"http://g.example/photo.gif", "http://g.example/photo.JPG", "http://g.example/photo.png"});
  EXPECT_EQ(selected(), std::vector<std::string>{"http://g.example/photo.png"});
  EXPECT_EQ(skipped(),
            (std::vector<std::string>{"http://g.example/photo.gif", "http://g.example/photo.JPG"}));
  // The priority is found before the refusal, so the skipped pictures are checked.
  EXPECT_EQ(checks(s.listbox_skipped), (std::vector<bool>{true, true}));
}

// With limit 2 the first link makes 1 and enters, the second makes 2 and is refused. "egypt1"
// makes 3 but enters through the search word; the skip text and the exact duplicate then stop the
// last two.
TEST_F(Admission, ASearchWordBeatsTheHostLimitButNotASkipTextOrADuplicate) {
  s.textbox_maxhost = "2";
  s.Textbox_lengte = "1000";
  s.search_words[3] = "Egypt";  // words are compared lower-cased too
  add_skip_text("tomb");
  admit_all({"http://w.example/1", "http://w.example/2", "http://w.example/egypt1",
             "http://w.example/egypt-tomb", "http://w.example/EGYPT1"});
  EXPECT_EQ(selected(),
            (std::vector<std::string>{"http://w.example/1", "http://w.example/egypt1"}));
  EXPECT_EQ(skipped(),
            (std::vector<std::string>{"http://w.example/2", "http://w.example/egypt-tomb",
                                      "http://w.example/EGYPT1"}));
}

TEST_F(Admission, StayInHostSkipsWithoutCountingOrPriority) {
  s.Checkbox_stayhost = true;
  s.textbox_maxhost = "2";
  // An empty text would make every link a priority link, so the clear check marks below show that
  // the host test comes first.
  add_priority_text("");
  admit_all({"http://away.example/a", "http://away.example/b", "http://START.example/x"});
  EXPECT_EQ(selected(), std::vector<std::string>{"http://START.example/x"});
  EXPECT_EQ(skipped(),
            (std::vector<std::string>{"http://away.example/a", "http://away.example/b"}));
  EXPECT_EQ(checks(s.listbox_skipped), (std::vector<bool>{false, false}));
  // One host stored: the two links to the other host were refused before any counting. Capitals in
  // the host's name do not make it another host.
  ASSERT_EQ(s.host_count, 1);
  EXPECT_EQ(s.host_table[1], "START.example");
}

// A page from the net can name the user's own files: such a link goes to the skipped table,
// uncounted and unchecked, so nothing reads it unless the user moves it up. Pages opened from
// disk keep their local links.
TEST_F(Admission, AFileLinkOnAPageFromTheNetIsSkippedOneFromDiskIsTaken) {
  add_priority_text("");  // every link a priority link, were it taken
  struct Case {
    const char* page_protocol;
    const char* page_url;
    bool taken;
  } cases[] = {
      {"http://", "http://start.example/dir/index.htm", false},
      {"", "", false},  // nothing loaded yet: no page of the user's own
      {"file://", "file:///home/user/pages/index.htm", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.page_url);
    tables_clear(s);
    // tables_clear leaves the host table alone, so it is emptied by hand. Count and index have to
    // go together, or the index would still name entries that no longer count.
    s.host_count = 0;
    s.host_index.clear();
    s.current_protocol = c.page_protocol;
    s.current_url = c.page_url;
    admit_all({"\"file:///home/user/notes.htm\"", "file:///home/user/tools.zip",
               "http://start.example/a.htm"});
    if (c.taken) {
      // On a page from disk the file link passes through the ordinary rules, so the .zip gets its
      // mark: "File" with a capital letter.
      EXPECT_EQ(selected(), (std::vector<std::string>{"file:///home/user/notes.htm",
                                                      "File:///home/user/tools.zip",
                                                      "http://start.example/a.htm"}));
      EXPECT_TRUE(skipped().empty());
    } else {
      EXPECT_EQ(selected(), std::vector<std::string>{"http://start.example/a.htm"});
      // Here the .zip has no mark: the file rule refuses it before the rule for .zip and .exe can
      // admit it.
      EXPECT_EQ(skipped(), (std::vector<std::string>{"file:///home/user/notes.htm",
                                                     "file:///home/user/tools.zip"}));
      EXPECT_EQ(checks(s.listbox_skipped), (std::vector<bool>{false, false}));
      EXPECT_EQ(s.host_count, 1);  // only the page's own host was counted
    }
  }
}

// An empty text occurs in any address, so being checked or not is all that decides. The first two
// links are priority links through List1, while the empty text in List2 is still unchecked.
TEST_F(Admission, EmptyCheckedTextsMatchEveryLinkUncheckedOnesNone) {
  add_priority_text("");
  add_skip_text("", false);
  add_skip_text("nowhere");
  admit_all({"http://e1.example/", "http://e2.example/x"});
  EXPECT_EQ(checks(s.listbox_links), (std::vector<bool>{true, true}));

  // Checking the empty skip text refuses the next link although it is a priority link as well:
  // priority does not outweigh a skip.
  s.List2.entries[0].checked = true;
  admit_link(s, "http://e3.example/");
  EXPECT_EQ(skipped(), std::vector<std::string>{"http://e3.example/"});
}

// With Checkbox_clear off a duplicate and a picture are refused without being recorded, and the
// skipped counter stays at 0.
TEST_F(Admission, WithShowSkippedClearRefusedLinksLeaveNoTrace) {
  s.Checkbox_clear = false;
  admit_all({"http://n.example/a", "http://n.example/a", "http://n.example/p.gif"});
  EXPECT_EQ(selected(), std::vector<std::string>{"http://n.example/a"});
  EXPECT_TRUE(s.listbox_skipped.empty());
  EXPECT_EQ(s.skipped_count, 0);
  EXPECT_EQ(s.Textbox_skipped, "0");
}

// The three links are equal and refused as pictures. The duplicate test looks at the selected
// table, so each of them gets a row.
TEST_F(Admission, TheSkippedTableIsNeverTestedForDuplicates) {
  admit_all({"http://d.example/a.gif", "http://d.example/a.gif", "http://d.example/a.gif"});
  EXPECT_EQ(s.listbox_skipped.count(), 3);
}

// The thousand hosts use one hit each and fill the table. A later host cannot be stored, so its
// five links all pass despite limit 2, which makes 1005 rows. h7 is stored, and its second link
// makes 2 and is refused.
TEST_F(Admission, AfterAThousandHostsFurtherHostsMeetNoLimit) {
  s.textbox_maxhost = "2";
  for (int i = 1; i <= 1000; ++i) admit_link(s, "http://h" + std::to_string(i) + ".example/");
  ASSERT_EQ(s.host_count, 1000);
  for (int i = 0; i < 5; ++i) admit_link(s, "http://late.example/" + std::to_string(i));
  admit_link(s, "http://h7.example/again");  // a stored host keeps its limit
  EXPECT_EQ(s.host_count, 1000);
  EXPECT_EQ(s.listbox_links.count(), 1005);
  EXPECT_EQ(skipped(), std::vector<std::string>{"http://h7.example/again"});
}

// The count of 1 from before the clearing still stands, so the next link makes 2 and meets the
// limit of 2 although the table is empty.
TEST_F(Admission, TheHostTableOutlivesClear) {
  s.textbox_maxhost = "2";
  admit_link(s, "http://keep.example/1");
  tables_clear(s);
  admit_link(s, "http://keep.example/2");
  EXPECT_TRUE(s.listbox_links.empty());
  EXPECT_EQ(s.listbox_skipped.count(), 1);
}

// The index has to be right after each kind of change, so admissions are mixed with a mark, a
// removal, a reorder, two new compare lengths and a clearing. A stale index would refuse links
// that are gone or let in ones that are there.
TEST_F(Admission, TheDuplicateIndexFollowsMarksRemovalsReordersAndCompareLengthChanges) {
  s.Textbox_lengte = "1000";
  s.textbox_maxhost = "1000";
  admit_all({"http://x.example/a", "http://x.example/b", "http://x.example/c"});
  table_mark_scanned(s, 0);  // b, c, Http://x.example/a
  // Refused: the marked row differs from this address just in its capital "H", which the
  // comparison ignores.
  admit_link(s, "http://x.example/a");
  table_remove(s, Table::links, 0);  // b leaves
  table_reorder(s, Table::links,
                {s.listbox_links.entries.rbegin(), s.listbox_links.entries.rend()});
  admit_link(s, "http://x.example/b");  // gone from the table: no duplicate any more
  admit_link(s, "http://x.example/c");  // still there
  EXPECT_EQ(selected(), (std::vector<std::string>{"Http://x.example/a", "http://x.example/c",
                                                  "http://x.example/b"}));
  EXPECT_EQ(skipped(), (std::vector<std::string>{"http://x.example/a", "http://x.example/c"}));

  s.Textbox_lengte = "17";  // "http://x.example/" for every row
  admit_link(s, "http://x.example/d");
  // The index has to follow the box both ways. With 17 "d" was refused for its beginning; back at
  // 1000 "e" is compared whole and enters.
  s.Textbox_lengte = "1000";
  admit_link(s, "http://x.example/e");
  EXPECT_EQ(s.listbox_skipped.count(), 3);
  EXPECT_EQ(s.listbox_links.count(), 4);
  EXPECT_EQ(texts(s.Listbox_links2), selected());

  tables_clear(s);
  // The index must be cleared together with the table, or "a" would be refused as a duplicate of a
  // row that is gone.
  admit_link(s, "http://x.example/a");
  EXPECT_EQ(s.listbox_links.count(), 1);
}

// "many" is no number and -3 is no usable length. The boxes are read again for each link, so one
// status line for six links shows that the message is not repeated.
TEST_F(Admission, UnreadableOptionBoxesFallBackToTheirDefaultsWithOneMessage) {
  s.textbox_maxhost = "many";
  s.Textbox_lengte = "-3";
  for (int i = 0; i < 6; ++i) admit_link(s, "http://u.example/" + std::to_string(i));
  EXPECT_EQ(s.listbox_links.count(), 4);  // the default limit 5
  int maxhost_lines = 0, lengte_lines = 0;
  for (const std::string& line : display.statuses) {
    // find gives npos when the phrase is missing, so each comparison adds 1 for a line that holds
    // it and 0 otherwise.
    maxhost_lines += line.find("Maximum links per host") != std::string::npos;
    lengte_lines += line.find("Compare length hyperlinks") != std::string::npos;
  }
  EXPECT_EQ(maxhost_lines, 1);
  EXPECT_EQ(lengte_lines, 1);

  s.priority_mode = true;
  s.textbox_maxhost_prio = "";
  for (int i = 0; i < 12; ++i) admit_link(s, "http://v.example/" + std::to_string(i));
  // The four rows from before plus nine new ones: the tenth link of the new host makes 10 and is
  // refused, as are the two after it.
  EXPECT_EQ(s.listbox_links.count(), 4 + 9);  // the default priority limit 10
}

// 32767 is the largest signed 16-bit number. One more link leaves the counters there instead of
// turning them negative, and the text box shows the same value.
TEST_F(Admission, CountersStopAtTheEndOfTheirRange) {
  s.links_count = 32767;
  s.engine_hits = 32767;
  admit_link(s, "http://c.example/");
  EXPECT_EQ(s.links_count, 32767);
  EXPECT_EQ(s.engine_hits, 32767);
  EXPECT_EQ(s.textbox_links, "32767");
}

TEST_F(Admission, ARelativeLinkIsResolvedAgainstTheCurrentPage) {
  admit_all({"\"next.htm\"", " spaced"});
  // A blank ends the text at once: the folder of the current page itself.
  EXPECT_EQ(selected(), (std::vector<std::string>{"http://start.example/dir/next.htm",
                                                  "http://start.example/dir/"}));
}

// Answers each request with the page named by its path; at_end once the page is given.
class PageSocket : public Socket {
 public:
  std::map<std::string, std::string> pages;  // request line -> page
  std::vector<std::string> requests;
  bool set_host(const std::string& host) override { return !host.empty(); }
  void set_ports(const std::string&, const std::string&) override {}
  void open_connection() override { connected_ = true; }
  bool is_connected() override { return connected_; }
  // Looks the request up as a whole, line end included. An unknown request is answered with an
  // empty page, for which at_end is true at once.
  int send_text(const std::string& text) override {
    requests.push_back(text);
    auto it = pages.find(text);
    pending_ = it == pages.end() ? std::string() : it->second;
    return static_cast<int>(text.size());
  }
  bool at_end() override { return pending_.empty(); }
  // Hands out at most max bytes and removes them from the waiting text, so a page longer than max
  // comes in several pieces and at_end turns true after the last.
  int receive_chunk(std::string& chunk, int max) override {
    chunk = pending_.substr(0, static_cast<size_t>(max));
    pending_.erase(0, chunk.size());
    return static_cast<int>(chunk.size());
  }
  void close_connection() override { connected_ = false; }

 private:
  bool connected_ = false;
  std::string pending_;
};

// Adds a socket that serves one good page and one whose title reports an error. Requests are
// recorded, so a test can also tell which links were not fetched.
class AdmissionWithCheck : public Admission {
 protected:
  AdmissionWithCheck() {
    auto socket = std::make_unique<PageSocket>();
    // The plain pointer is taken before the socket moves into the session, which owns it from then
    // on. It is valid as long as s.Socket2 holds that socket.
    pages = socket.get();
    pages->pages["GET /good.htm\r\n"] = "<html><title>Egypt</title>The pyramids of Giza</html>";
    pages->pages["GET /bad.htm\r\n"] = "<html><title>404 Not Found</title></html>";
    s.Socket2 = std::move(socket);
    add_priority_text("good");
  }
  PageSocket* pages = nullptr;
};

// Both pages are fetched; the title "404 Not Found" is what refuses the second. The check mark of
// the first comes from the text "good" in List1.
TEST_F(AdmissionWithCheck, CheckLinksRefusesAPageThatReportsAnError) {
  s.Checkbox_check = true;
  admit_all(
      {"http://c.example/good.htm", "http://c.example/bad.htm", "http://c.example/bad.htm.gif"});
  EXPECT_EQ(selected(), std::vector<std::string>{"http://c.example/good.htm"});
  EXPECT_EQ(skipped(),
            (std::vector<std::string>{"http://c.example/bad.htm", "http://c.example/bad.htm.gif"}));
  EXPECT_EQ(checks(s.listbox_links), std::vector<bool>{true});
  // A link refused before the check is never fetched.
  EXPECT_EQ(pages->requests, (std::vector<std::string>{"GET /good.htm\r\n", "GET /bad.htm\r\n"}));
}

// good.htm is checked because its page holds "pyramids", compared without regard to capitals.
// other.htm gets an empty answer: that is no error, so it enters, but without a check mark.
TEST_F(AdmissionWithCheck, WithTextSearchThePriorityComesFromThePageAlone) {
  s.Checkbox_text_search = true;
  s.Textbox_text_search[0] = "PYRAMIDS";
  add_priority_text("other");
  admit_all(
      {"http://c.example/good.htm", "http://c.example/bad.htm", "http://c.example/other.htm"});
  // "other" in List1 plays no part; the page text gives the check.
  EXPECT_EQ(selected(),
            (std::vector<std::string>{"http://c.example/good.htm", "http://c.example/other.htm"}));
  EXPECT_EQ(checks(s.listbox_links), (std::vector<bool>{true, false}));
  EXPECT_EQ(skipped(), std::vector<std::string>{"http://c.example/bad.htm"});
}

// Today's web: links that are no web address (other schemes, a file named by a page read over
// the web) go to the skipped table, counted for no host, and the rest of the chain is the same
// (the host limit counts the host without its port).
TEST_F(Admission, TodaysWebAdmitsPagesOnlyAndNoFileFromARemotePage) {
  s.web_mode = true;
  // The port stays in the addresses built from this page but is left out of the host name that is
  // counted.
  s.current_url = "https://start.example:8443/dir/index.htm";
  s.current_protocol = "https://";
  s.current_host = "start.example";
  s.textbox_maxhost = "3";  // the third link of the host is over the limit
  admit_all({"\"javascript:void(0)\"", "mailto:me@start.example", "tel:123", "data:text/html,x",
             "\"a.htm#top\"", "'/b.htm'", "file:///etc/passwd>", "//start.example:8443/c.htm"});
  EXPECT_EQ(selected(), (std::vector<std::string>{"https://start.example:8443/dir/a.htm",
                                                  "https://start.example:8443/b.htm"}));
  EXPECT_EQ(skipped(),
            (std::vector<std::string>{"javascript:void(0)", "mailto:me@start.example", "tel:123",
                                      "data:text/html,x", "file:///etc/passwd",
                                      "https://start.example:8443/c.htm"}));
  ASSERT_EQ(s.host_count, 1);
  EXPECT_EQ(s.host_table[1], "start.example");
  // a.htm, b.htm and c.htm make the count 3, and c.htm meets the limit of 3. The five links that
  // are no web pages added nothing, or b.htm would have been refused already.
  EXPECT_EQ(s.host_hits[1], "3");
}

// The page itself comes from disk, so its file link is taken in web mode too, and the relative
// link becomes a file address in the same folder.
TEST_F(Admission, TodaysWebKeepsTheFileLinksOfAPageFromDisk) {
  s.web_mode = true;
  s.current_url = "file:///home/u/links.htm";
  s.current_protocol = "file://";
  s.current_host = "/home/u/";
  admit_all({"file:///home/u/other.htm", "next.htm"});
  EXPECT_EQ(selected(),
            (std::vector<std::string>{"file:///home/u/other.htm", "file:///home/u/next.htm"}));
  EXPECT_TRUE(skipped().empty());
}

}  // namespace
}  // namespace wd
