// The small handlers that keep the controls in step, as the window and the command line both
// call them: each case is a state, one change, and the controls it leaves.
#include "core/small_handlers.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <string>

#include "support/fakes.h"

namespace wd {
namespace {

// The controls the handlers may change.
struct Controls {
  // These defaults are where each case begins. A case edits them in before, and the loop at the
  // end writes the result into the session.
  std::string display, search;
  std::array<std::string, 5> terms;
  bool text_search = false;
  std::array<std::string, 10> multi;
  bool multi_visible = false;
  // In the states built here exactly one of the two is checked, and the handlers have to keep it
  // so.
  bool or_checked = true, and_checked = false;
  // Comparing all fields means that a handler fails its case when it changes a control it should
  // have left alone.
  bool operator==(const Controls&) const = default;
};

// The values are matched to the fields of Controls by position. Neighbours of the same type, such
// as the two search texts or the two checks at the end, could be swapped without a compile error,
// so keep both orders equal.
Controls controls(const Session& s) {
  return {s.textbox_search_text_display,
          s.textbox_search_text,
          s.Textbox_text_search,
          s.Checkbox_text_search,
          s.Textbox_multisearch,
          s.Commandbutton_multisearch_visible,
          s.Checkbox_or,
          s.Checkbox_and};
}

// GoogleTest finds this function by argument-dependent lookup, so it must stay in the namespace of
// Controls. With it, a failed comparison prints readable fields instead of raw bytes.
void PrintTo(const Controls& c, std::ostream* os) {
  *os << "display '" << c.display << "' search '" << c.search << "' terms";
  for (const std::string& t : c.terms) *os << " '" << t << "'";
  *os << " text_search " << c.text_search << " multi";
  for (const std::string& t : c.multi) *os << " '" << t << "'";
  *os << " visible " << c.multi_visible << " or " << c.or_checked << " and " << c.and_checked;
}

// One row of the table. The expected result is not written out in full: after is applied to a copy
// of the starting state, so it names only the differences.
struct Case {
  const char* what;
  std::function<void(Controls&)> before;  // the state the change finds
  std::function<void(Session&)> change;
  std::function<void(Controls&)> after;  // what differs from the state before
  // Holds the exact number of reports for each part. An empty map means that the display must hear
  // nothing at all.
  std::map<Part, int> shown;             // the parts the display is told about
};

TEST(SmallHandlers, EachChangeLeavesTheControlsInStep) {
  const auto nothing = [](Controls&) {};
  const Case cases[] = {
      {"a search text typed is copied into the hidden box",
       nothing,
       [](Session& s) { search_display_changed(s, "ancient egypt"); },
       [](Controls& c) { c.display = c.search = "ancient egypt"; },
       {{Part::options, 1}}},
      {"an emptied search box empties the hidden box",
       [](Controls& c) { c.display = c.search = "x"; },
       [](Session& s) { search_display_changed(s, ""); },
       [](Controls& c) { c.display = c.search = ""; },
       {{Part::options, 1}}},
      {"a term in any box switches text search on",
       nothing,
       [](Session& s) { text_search_term_changed(s, 3, "gold"); },
       [](Controls& c) {
         // One filled box out of five is enough for the flag.
         c.terms[3] = "gold";
         c.text_search = true;
       },
       {{Part::options, 1}}},
      {"emptying the last term switches it off",
       [](Controls& c) {
         // The term and its flag are both set by hand, because before edits plain data and no
         // handler runs to derive one from the other.
         c.terms[4] = "gold";
         c.text_search = true;
       },
       [](Session& s) { text_search_term_changed(s, 4, ""); },
       [](Controls& c) {
         c.terms[4] = "";
         c.text_search = false;
       },
       {{Part::options, 1}}},
      {"emptying one of two terms leaves it on",
       [](Controls& c) {
         c.terms[0] = "gold";
         // This second term is what keeps the flag on once box 0 is emptied.
         c.terms[2] = "silver";
         c.text_search = true;
       },
       [](Session& s) { text_search_term_changed(s, 0, ""); },
       [](Controls& c) { c.terms[0] = ""; },
       {{Part::options, 1}}},
      {"a check set by hand is decided again by the next change of a term",
       [](Controls& c) { c.text_search = true; },
       [](Session& s) { text_search_term_changed(s, 1, ""); },
       [](Controls& c) { c.text_search = false; },
       {{Part::options, 1}}},
      {"a term box outside 0..4 changes nothing",
       nothing,
       [](Session& s) {
         // The nearest wrong index on each side of the five boxes.
         text_search_term_changed(s, 5, "x");
         text_search_term_changed(s, -1, "x");
       },
       nothing,
       {}},
      {"a text in any multi-search box shows Multi",
       nothing,
       [](Session& s) { multisearch_changed(s, 9, "x"); },
       [](Controls& c) {
         // The last of the ten boxes, so a scan that stopped early would miss it.
         c.multi[9] = "x";
         c.multi_visible = true;
       },
       {{Part::visibility, 1}}},
      {"emptying the last multi-search text shows the placeholder",
       [](Controls& c) {
         c.multi[0] = "x";
         c.multi_visible = true;
       },
       [](Session& s) { multisearch_changed(s, 0, ""); },
       [](Controls& c) {
         c.multi[0] = "";
         c.multi_visible = false;
       },
       {{Part::visibility, 1}}},
      {"emptying one of two multi-search texts keeps Multi",
       [](Controls& c) {
         c.multi[2] = "x";
         // Box 7 is emptied by the change, so the text in box 2 alone has to keep Multi visible.
         c.multi[7] = "y";
         c.multi_visible = true;
       },
       [](Session& s) { multisearch_changed(s, 7, ""); },
       [](Controls& c) { c.multi[7] = ""; },
       {{Part::visibility, 1}}},
      {"a multi-search box outside 0..9 changes nothing",
       nothing,
       [](Session& s) {
         // One step past each end of the ten boxes. Neither call may store the text or report to
         // the display.
         multisearch_changed(s, 10, "x");
         multisearch_changed(s, -1, "x");
       },
       nothing,
       {}},
      {"\"and\" checked clears \"or\"",
       nothing,
       [](Session& s) { and_clicked(s, true); },
       [](Controls& c) {
         c.and_checked = true;
         c.or_checked = false;
       },
       {{Part::options, 1}}},
      {"\"or\" checked clears \"and\"",
       [](Controls& c) {
         c.and_checked = true;
         c.or_checked = false;
       },
       [](Session& s) { or_clicked(s, true); },
       [](Controls& c) {
         c.or_checked = true;
         c.and_checked = false;
       },
       {{Part::options, 1}}},
      {"the checked \"or\" clicked: \"and\" takes over",
       nothing,
       [](Session& s) { or_clicked(s, false); },
       [](Controls& c) {
         // Unchecking the active box hands the check to the other one, so the pair is not left
         // with both off.
         c.or_checked = false;
         c.and_checked = true;
       },
       {{Part::options, 1}}},
      {"the checked \"and\" clicked: \"or\" takes over",
       [](Controls& c) {
         c.and_checked = true;
         c.or_checked = false;
       },
       [](Session& s) { and_clicked(s, false); },
       [](Controls& c) {
         c.and_checked = false;
         c.or_checked = true;
       },
       {{Part::options, 1}}},
  };
  for (const Case& c : cases) {
    Controls start;
    c.before(start);
    Session s;
    s.textbox_search_text_display = start.display;
    s.textbox_search_text = start.search;
    s.Textbox_text_search = start.terms;
    s.Checkbox_text_search = start.text_search;
    s.Textbox_multisearch = start.multi;
    s.Commandbutton_multisearch_visible = start.multi_visible;
    s.Checkbox_or = start.or_checked;
    s.Checkbox_and = start.and_checked;
    // Guards the copying above: a control missed there would let the case run from a different
    // state than it describes. Being fatal, it ends the whole test, not just this row.
    ASSERT_EQ(controls(s), start) << c.what;
    // Attached only after the session is filled, so that the recorded changes come from the
    // handler alone.
    test::RecordingDisplay display(s);
    s.display = &display;
    c.change(s);
    // The expectation grows from the starting state, not from the session, so an unwanted change
    // cannot slip into it.
    Controls want = start;
    c.after(want);
    EXPECT_EQ(controls(s), want) << c.what;
    // The maps must be equal, so a missing report, a second report for one part or a report for
    // another part fails the case.
    EXPECT_EQ(display.changes, c.shown) << c.what;
  }
}

}  // namespace
}  // namespace wd
