// Today's web: every refusal of the admission says why (the skip text that matched, which host
// limit, a link that is no web address), and the skipped table has one row per address, which
// counts the times it was seen there through every table operation. The classic mode keeps its
// words and a row per sighting.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "core/session.h"
#include "harvest/admission.h"
#include "harvest/table_commands.h"
#include "support/fakes.h"
#include "support/list_texts.h"

namespace wd {
namespace {

constexpr const char* kPage = "https://site.test/dir/index.htm";

class WebReasons : public ::testing::Test {
 protected:
  WebReasons() : display(s) {
    s.display = &display;
    s.web_mode = true;
    s.current_url = kPage;
    s.current_protocol = "https://";
    s.current_host = "site.test";
    s.sourceview_origin = kPage;
    s.textbox_maxhost = "50";
    s.textbox_maxhost_prio = "60";
    s.Textbox_lengte = "200";
    s.Textbox_maxhits = "50";
  }

  // The links as the page's tokenizer gives them, found on the page.
  void admit_values(const std::vector<std::string>& values) {
    const ScanningPage page(s);
    for (const std::string& v : values) admit_page_link(s, v);
  }
  const Entry& last_skipped() const { return s.listbox_skipped.entries.back(); }
  int64_t seen(int row) const {
    return seen_count(s, Table::skipped, s.listbox_skipped.entries[static_cast<size_t>(row)]);
  }
  std::vector<std::string> skipped() const { return test::texts(s.listbox_skipped); }

  Session s;
  test::RecordingDisplay display;
};

struct ReasonCase {
  const char* name;
  std::function<void(Session&)> set_up;
  std::vector<std::string> links;  // the last one is refused
  std::string row;                 // its row in the skipped table
  std::string reason;              // the reason in words
};

TEST_F(WebReasons, EveryRefusalOfTheRulesSaysWhyInTheRowAndItsToolTip) {
  const auto none = [](Session&) {};
  const auto stay = [](Session& x) { x.Checkbox_stayhost = true; };
  const std::vector<ReasonCase> cases = {
      {"another host",
       stay,
       {"https://elsewhere.test/a.htm"},
       "https://elsewhere.test/a.htm",
       "other host"},
      {"mailto", none, {"mailto:me@site.test"}, "mailto:me@site.test", "not a web address"},
      {"tel", none, {" tel:+31-20-123 "}, "tel:+31-20-123", "not a web address"},
      {"javascript", none, {"javascript:void(0)"}, "javascript:void(0)", "not a web address"},
      {"data", none, {"data:text/plain,x"}, "data:text/plain,x", "not a web address"},
      {"another scheme",
       none,
       {"ftp://site.test/f.txt"},
       "ftp://site.test/f.txt",
       "not a web address"},
      {"a file", none, {"file:///etc/passwd"}, "file:///etc/passwd", "not a web address"},
      // A file names no host: it is no web address before it is another host.
      {"a file, stay in host",
       stay,
       {"file:///etc/passwd"},
       "file:///etc/passwd",
       "not a web address"},
      {"a file in one slash", stay, {"file:/etc/passwd"}, "file:/etc/passwd", "not a web address"},
      {"a skip text",
       [](Session& x) {
         x.List2.entries = {{"private", true}, {"secret", true}};
       },
       {"/secret/a.htm"},
       "https://site.test/secret/a.htm",
       "skip text: secret"},
      {"the first checked skip text that occurs",
       [](Session& x) {
         x.List2.entries = {{"secret", false}, {"CRET", true}, {"sec", true}};
       },
       {"/secret/a.htm"},
       "https://site.test/secret/a.htm",
       "skip text: CRET"},
      {"a picture", none, {"logo.gif"}, "https://site.test/dir/logo.gif", "picture"},
      {"a skip text before the picture",
       [](Session& x) {
         x.List2.entries = {{"logo", true}};
       },
       {"logo.jpg"},
       "https://site.test/dir/logo.jpg",
       "skip text: logo"},
      {"the host limit",
       [](Session& x) { x.textbox_maxhost = "2"; },
       {"a.htm", "b.htm"},
       "https://site.test/dir/b.htm",
       "host limit"},
      {"the priority host limit",
       [](Session& x) {
         x.priority_mode = true;
         x.textbox_maxhost_prio = "2";
       },
       {"a.htm", "b.htm"},
       "https://site.test/dir/b.htm",
       "priority host limit"},
      // A host in digits meets a limit of one, whichever limit the mode would apply.
      {"a host in digits in priority mode",
       [](Session& x) { x.priority_mode = true; },
       {"https://127.000.000.001/a.htm", "https://127.000.000.001/b.htm"},
       "https://127.000.000.001/b.htm",
       "host limit"},
      {"a duplicate", none, {"a.htm", "a.htm"}, "https://site.test/dir/a.htm", "duplicate"},
  };
  for (const ReasonCase& c : cases) {
    SCOPED_TRACE(c.name);
    tables_clear(s);
    s.host_count = 0;
    s.host_index.clear();
    s.List2.entries.clear();
    s.Checkbox_stayhost = false;
    s.priority_mode = false;
    s.textbox_maxhost = "50";
    s.textbox_maxhost_prio = "60";
    c.set_up(s);
    admit_values(c.links);
    ASSERT_EQ(s.listbox_skipped.count(), 1);
    EXPECT_EQ(last_skipped().text, c.row);
    EXPECT_FALSE(found_by_check(last_skipped().reason));
    EXPECT_EQ(reason_text(s, last_skipped()), c.reason);
    EXPECT_EQ(row_tool_tip(s, last_skipped()),
              std::string("Found on: ") + kPage + "\nReason: " + c.reason);
    EXPECT_EQ(s.links_count + s.skipped_count, static_cast<int64_t>(c.links.size()));
  }
}

// The texts after a link pattern (a result page's links) take the same way.
TEST_F(WebReasons, ALinkTextThatIsNoWebAddressIsSkippedAsSuch) {
  const ScanningPage page(s);
  admit_link(s, "\"mailto:me@site.test\" class=x");
  admit_link(s, "'javascript:go()'>");
  admit_link(s, "\"a.htm\"");
  EXPECT_EQ(skipped(), (std::vector<std::string>{"mailto:me@site.test", "javascript:go()"}));
  EXPECT_EQ(reason_text(s, last_skipped()), "not a web address");
  EXPECT_EQ(test::texts(s.listbox_links), std::vector<std::string>{"https://site.test/dir/a.htm"});
  // Counted for no host: only a.htm's.
  ASSERT_EQ(s.host_count, 1);
  EXPECT_EQ(s.host_hits[1], "1");
}

// A page read from disk has no net to keep its links from: its file links are taken, and its
// other schemes go nowhere, as before.
TEST_F(WebReasons, APageFromDiskKeepsItsFilesAndListsNoOtherScheme) {
  s.current_url = "file:///home/u/links.htm";
  s.current_protocol = "file://";
  s.current_host = "";
  admit_values({"mailto:me@site.test", "file:///home/u/other.htm"});
  EXPECT_TRUE(s.listbox_skipped.empty());
  EXPECT_EQ(test::texts(s.listbox_links), std::vector<std::string>{"file:///home/u/other.htm"});
}

// The texts a reason names are kept once each and keep their numbers, Clear or not.
TEST_F(WebReasons, TheSkipTextsNamedAreKeptOnceAndOutliveClear) {
  s.List2.entries = {{"one", true}, {"two", true}};
  admit_values({"/one/a.htm", "/two/a.htm", "/one/b.htm"});
  ASSERT_EQ(s.listbox_skipped.count(), 3);
  EXPECT_EQ(s.web_reason_texts, (std::vector<std::string>{"one", "two"}));
  const Entry first = s.listbox_skipped.entries[0];
  tables_clear(s);
  s.List2.entries = {{"two", true}, {"three", true}};
  admit_values({"/three/a.htm", "/two/c.htm"});
  EXPECT_EQ(s.web_reason_texts, (std::vector<std::string>{"one", "two", "three"}));
  EXPECT_EQ(reason_text(s, s.listbox_skipped.entries[0]), "skip text: three");
  EXPECT_EQ(reason_text(s, s.listbox_skipped.entries[1]), "skip text: two");
  EXPECT_EQ(reason_text(s, first), "skip text: one");
  // A status that names no kept text says what the rule was.
  EXPECT_EQ(reason_text(s, Entry{"x", false, Reason::skip_text, 9}), "skip text");
}

// The classic mode keeps its words: no skip text named, one host limit, a local file.
TEST_F(WebReasons, TheClassicModeKeepsItsReasons) {
  s.web_mode = false;
  s.current_url = "http://site.test/dir/index.htm";
  s.current_protocol = "http://";
  s.sourceview_origin = s.current_url;
  s.List2.entries = {{"secret", true}};
  s.priority_mode = true;
  s.textbox_maxhost_prio = "3";
  const ScanningPage page(s);
  for (const char* link : {"http://site.test/secret/a.htm", "file:///etc/passwd",
                           "http://site.test/a.htm", "http://site.test/b.htm"})
    admit_link(s, link);
  std::vector<std::string> reasons;
  for (const Entry& e : s.listbox_skipped.entries) {
    reasons.push_back(reason_text(s, e));
    EXPECT_EQ(e.status, 0) << e.text;
  }
  EXPECT_EQ(reasons, (std::vector<std::string>{"skip text", "local file", "host limit"}));
  EXPECT_TRUE(s.web_reason_texts.empty());
}

// ---- One row per address in the skipped table.

TEST_F(WebReasons, AnAddressSeenAgainCountsOnItsRow) {
  s.List2.entries = {{"secret", true}};
  std::vector<std::string> page;
  for (int i = 0; i < 5; ++i) page.insert(page.end(), {"/secret.htm", "mailto:x@site.test"});
  page.push_back("/other/secret.htm");
  admit_values(page);
  EXPECT_EQ(skipped(),
            (std::vector<std::string>{"https://site.test/secret.htm", "mailto:x@site.test",
                                      "https://site.test/other/secret.htm"}));
  EXPECT_EQ(seen(0), 5);
  EXPECT_EQ(seen(1), 5);
  EXPECT_EQ(seen(2), 1);
  EXPECT_EQ(s.skipped_count, 3);
  EXPECT_EQ(s.Textbox_skipped, "3");
  // The same address in other capitals is another address.
  admit_values({"/SECRET.htm"});
  EXPECT_EQ(s.listbox_skipped.count(), 4);
}

TEST_F(WebReasons, TheCountsFollowTheTableOperations) {
  s.List2.entries = {{"skip", true}};
  admit_values({"/skip/b.htm", "/skip/b.htm", "/skip/b.htm", "/skip/a.htm", "/skip/a.htm"});
  ASSERT_EQ(skipped(), (std::vector<std::string>{"https://site.test/skip/b.htm",
                                                 "https://site.test/skip/a.htm"}));

  // A sort moves the rows with their counts.
  sort_skipped(s);
  ASSERT_EQ(skipped(), (std::vector<std::string>{"https://site.test/skip/a.htm",
                                                 "https://site.test/skip/b.htm"}));
  EXPECT_EQ(seen(0), 2);
  EXPECT_EQ(seen(1), 3);

  // A row moved up leaves its count behind; moved down again it is one sighting.
  s.listbox_skipped.current = 1;
  move_op(s);
  ASSERT_EQ(test::texts(s.listbox_links), std::vector<std::string>{"https://site.test/skip/b.htm"});
  EXPECT_EQ(seen_count(s, Table::links, s.listbox_links.entries[0]), 1);
  s.listbox_links.current = 0;
  move_neer(s);
  ASSERT_EQ(s.listbox_skipped.count(), 2);
  EXPECT_EQ(seen(1), 1);

  // A row moved down onto its address adds to that row.
  table_append(s, Table::links, "https://site.test/skip/a.htm", true, true);
  move_neer(s);
  EXPECT_EQ(s.listbox_skipped.count(), 2);
  EXPECT_EQ(seen(0), 3);
  EXPECT_EQ(reason_text(s, s.listbox_skipped.entries[0]), "skip text: skip");

  // Clr and Clear forget the counts with the rows.
  skipped_clear(s);
  admit_values({"/skip/a.htm"});
  EXPECT_EQ(seen(0), 1);
  admit_values({"/skip/a.htm"});
  tables_clear(s);
  admit_values({"/skip/a.htm", "/skip/a.htm"});
  EXPECT_EQ(s.listbox_skipped.count(), 1);
  EXPECT_EQ(seen(0), 2);
  EXPECT_EQ(s.skipped_count, 1);
}

// A row that says only "duplicate" takes the reason of a later sighting that says more: the
// address fase 2 could not follow (robots.txt) keeps its one row, and every sighting counts.
TEST_F(WebReasons, ADuplicateRowTakesTheReasonThatSaysMore) {
  admit_values({"a.htm", "a.htm", "a.htm", "b.htm"});
  ASSERT_EQ(skipped(), std::vector<std::string>{"https://site.test/dir/a.htm"});
  EXPECT_EQ(reason_text(s, last_skipped()), "duplicate");
  EXPECT_EQ(seen(0), 2);
  refuse_row(s, 0, Reason::robots);
  EXPECT_EQ(test::texts(s.listbox_links), std::vector<std::string>{"https://site.test/dir/b.htm"});
  ASSERT_EQ(skipped(), std::vector<std::string>{"https://site.test/dir/a.htm"});
  EXPECT_EQ(reason_text(s, last_skipped()), "robots.txt");
  EXPECT_EQ(seen(0), 3);
  // A row that says nothing against it (moved down by the user) adds to the count and leaves
  // the reason.
  table_append(s, Table::links, "https://site.test/dir/a.htm", false, true);
  move_neer(s);
  EXPECT_EQ(s.listbox_skipped.count(), 1);
  EXPECT_EQ(reason_text(s, last_skipped()), "robots.txt");
  EXPECT_EQ(seen(0), 4);
  // Neither does one rule's reason give way to another's.
  s.List2.entries = {{"skip", true}};
  s.textbox_maxhost = "1";
  admit_values({"/skip/x.htm", "/skip/x.htm"});
  s.List2.entries.clear();
  admit_values({"/skip/x.htm"});
  EXPECT_EQ(reason_text(s, last_skipped()), "skip text: skip");
  EXPECT_EQ(seen(1), 3);
}

TEST_F(WebReasons, TheClassicModeKeepsARowPerSighting) {
  s.web_mode = false;
  s.current_url = "http://site.test/dir/index.htm";
  s.current_protocol = "http://";
  s.sourceview_origin = s.current_url;
  s.List2.entries = {{"secret", true}};
  for (int i = 0; i < 3; ++i) admit_link(s, "http://site.test/secret.htm");
  EXPECT_EQ(s.listbox_skipped.count(), 3);
  EXPECT_EQ(s.skipped_count, 3);
  EXPECT_TRUE(s.web_seen.empty());
  EXPECT_EQ(seen(2), 1);
}

}  // namespace
}  // namespace wd
