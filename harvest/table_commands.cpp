#include "harvest/table_commands.h"

#include <algorithm>
#include <utility>
#include <vector>

#include "core/status.h"
#include "core/text.h"

namespace wd {

// The launcher gets one command text and starts it without a shell (the desktop launcher in
// platform/ takes the part after "start " as one argument); nothing here quotes or splits the
// address, so a "&", ";" or "|" from a web page stays part of the address.
void open_in_browser(Session& s, const std::string& address) {
  if (s.launcher) s.launcher->run("start " + address);
}

namespace {

Table other(Table t) { return t == Table::links ? Table::skipped : Table::links; }

void move_current(Session& s, Table from) {
  ListBox& src = table(s, from);
  if (!src.has_current()) return;
  // The whole entry moves: its check, where it was found and its reason.
  Entry e = std::as_const(src.entries)[static_cast<size_t>(src.current)];
  table_remove(s, from, src.current);
  table_append(s, other(from), std::move(e), true);
}

// Every entry whose check equals prio moves, in table order, to the end of the other table.
// One pass gives the same result as rescanning from the first row after each move.
void move_all(Session& s, Table from, bool prio) {
  ListBox& src = table(s, from);
  for (int row = 0; row < src.count();) {
    if (src.checked(row) != prio) {
      ++row;
      continue;
    }
    Entry e = std::as_const(src.entries)[static_cast<size_t>(row)];
    table_append(s, other(from), std::move(e), true);
    table_remove(s, from, row);
  }
}

// Lower-cased texts compared byte by byte as unsigned codes; equal ones keep their order.
bool sorts_before(const Entry& a, const Entry& b) {
  std::string la = lcase(a.text), lb = lcase(b.text);
  return std::lexicographical_compare(la.begin(), la.end(), lb.begin(), lb.end(),
                                      [](char x, char y) { return code(x) < code(y); });
}

// The rows keep their ids: a row fase 2 has picked is the same row wherever the sort put it.
void sort_table(Session& s, Table t) {
  status(s, "Sorting");
  const std::vector<Entry> entries = table(s, t).entries;
  RowOrder order;
  order.rows.resize(entries.size());
  for (size_t k = 0; k < order.rows.size(); ++k) order.rows[k] = k;
  std::stable_sort(order.rows.begin(), order.rows.end(),
                   [&](size_t a, size_t b) { return sorts_before(entries[a], entries[b]); });
  table_reorder(s, t, order);
  end_run(s);
}

void text_new(Session& s, std::string& box, ListBox& list) {
  if (box.empty()) return;
  list.entries.push_back({box, true});
  list.current = list.count() - 1;
  box.clear();
  s.show(Part::lists);
  s.show(Part::options);
}

void text_del(Session& s, ListBox& list) {
  if (!list.has_current()) return;
  list.entries.remove_row(static_cast<size_t>(list.current));
  list.current = -1;
  s.show(Part::lists);
}

void open_current(Session& s, const ListBox& box) {
  open_in_browser(s, box.has_current() ? box.text(box.current) : std::string());
}

}  // namespace

void move_op(Session& s) { move_current(s, Table::skipped); }
void move_neer(Session& s) { move_current(s, Table::links); }
void move_op_prio(Session& s) { move_all(s, Table::skipped, true); }
void move_op_notto(Session& s) { move_all(s, Table::skipped, false); }
void move_neer_prio(Session& s) { move_all(s, Table::links, true); }
void move_neer_notto(Session& s) { move_all(s, Table::links, false); }
void sort_links(Session& s) { sort_table(s, Table::links); }
void sort_skipped(Session& s) { sort_table(s, Table::skipped); }
void clear_command(Session& s) { tables_clear(s); }
void clr_command(Session& s) { skipped_clear(s); }
void prio_new(Session& s) { text_new(s, s.textbox_prio_new, s.List1); }
void prio_del(Session& s) { text_del(s, s.List1); }
void notto_new(Session& s) { text_new(s, s.Textbox_notto_new, s.List2); }
void notto_del(Session& s) { text_del(s, s.List2); }
void open_links_in_browser(Session& s) { open_current(s, s.listbox_links); }
void open_skipped_in_browser(Session& s) { open_current(s, s.listbox_skipped); }

}  // namespace wd
