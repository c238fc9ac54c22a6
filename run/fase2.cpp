#include "run/fase2.h"

#include <cmath>
#include <string>

#include "harvest/page_scanner.h"
#include "net/fetch.h"

namespace wd {

namespace {

// start = n * r + 0.5 rounded down: the first and the last row are drawn half as often.
int draw_start(Session& s, int n) {
  double r = s.random();
  int start = static_cast<int>(std::floor(n * r + 0.5));
  if (start > n) start = n;  // a generator that gives 1.0 must not point past the table
  if (start < 0) start = 0;
  return start;
}

// The nearest unscanned priority row, looking at start + d before start - d for d = 0, 1, ...:
// of the last such row before start and the first one from start on, the nearer; the one
// after start at equal distance.
int nearest_priority_row(const Rows& rows, int start) {
  const int before = rows.unscanned_priority_before(static_cast<size_t>(start));
  const int after = rows.nth_unscanned_priority(before);
  const int prev = before > 0 ? rows.nth_unscanned_priority(before - 1) : -1;
  if (after < 0) return prev < 0 ? start : prev;
  if (prev < 0 || after - start <= start - prev) return after;
  return prev;
}

// The row that holds the followed text after the fetch. Commands run from the yields of the
// fetch and the scan (a move, a sort, Clear) may have moved it, or removed it; the row it
// stood at is tried first, then the whole table. An unscanned text matches only itself, so a
// row marked in the meantime is never taken for it. -1 when it is gone.
int find_followed(const ListBox& links, int row, const std::string& text) {
  if (row < links.count() && links.text(row) == text) return row;
  for (int i = 0; i < links.count(); ++i)
    if (links.text(i) == text) return i;
  return -1;
}

}  // namespace

void fase2(Session& s) {
  while (s.Checkbox_follow) {
    s.Label_fase2_visible = true;
    s.Picture1_visible = false;
    s.show(Part::visibility);
    if (s.multi_running || s.break_requested) return;

    const ListBox& links = s.listbox_links;
    const int n = links.count() - 1;
    int start = draw_start(s, n);

    // The survey of the table, from the counts the rows keep: is there an unscanned priority
    // row, and is every row scanned.
    s.priority_mode = links.entries.unscanned_priority() > 0;
    if (links.entries.unscanned() == 0) return;

    if (s.priority_mode) {
      start = nearest_priority_row(links.entries, start);
    } else {
      // Nothing yields between the survey and the fetch, so a new cycle that lands on a scanned
      // row would survey the same table again: drawing anew here gives the same rows in the
      // same order without the repeated survey. An unscanned row exists, and the generator
      // reaches every row, so this ends.
      while (!links.entries.unscanned_at(static_cast<size_t>(start))) start = draw_start(s, n);
    }

    const std::string followed = links.text(start);
    // A fetch refused at the host leaves the last page in the buffer: its links are not links
    // of this page, and scanning them again would enter every one of them once more.
    if (ophalen(s, followed)) scan_page_links(s);

    int row = find_followed(s.listbox_links, start, followed);
    if (row < 0) continue;
    s.link_priority = s.listbox_links.checked(row);
    table_mark_scanned(s, row);
  }
}

}  // namespace wd
