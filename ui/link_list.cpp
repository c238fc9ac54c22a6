#include "ui/link_list.h"

#include <QSignalBlocker>

#include "ui/text_convert.h"

namespace wd {

namespace {
// Past this many changed rows a fresh fill is cheaper than row-by-row edits.
constexpr size_t kRebuildAbove = 2000;
// How far ahead a wanted row is looked for among the rows on screen: rows removed since the
// last showing (marked scanned, moved to the other table) are skipped over, up to this many in
// a row.
constexpr size_t kLookAhead = 64;
}  // namespace

LinkList::LinkList(QWidget* parent) : QListWidget(parent) {
  setUniformItemSizes(true);
  setSelectionMode(QAbstractItemView::SingleSelection);
  connect(this, &QListWidget::itemChanged, this, [this](QListWidgetItem* item) {
    int r = row(item);
    if (r < 0 || r >= static_cast<int>(shown_.size())) return;
    bool checked = item->checkState() == Qt::Checked;
    if (shown_[static_cast<size_t>(r)].checked == checked) return;
    shown_[static_cast<size_t>(r)].checked = checked;
    emit check_toggled(r, checked);
  });
  connect(this, &QListWidget::currentRowChanged, this,
          [this](int r) { emit current_row_chosen(r); });
}

void LinkList::set_row(int r, const Entry& e) {
  QListWidgetItem* it = item(r);
  QString text = to_q(e.text);
  if (it->text() != text) it->setText(text);
  Qt::CheckState state = e.checked ? Qt::Checked : Qt::Unchecked;
  if (it->checkState() != state) it->setCheckState(state);
  if (tip_) it->setToolTip(tip_(e));
}

void LinkList::insert_row(int r, const Entry& e) {
  auto* it = new QListWidgetItem(to_q(e.text));
  it->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable);
  it->setCheckState(e.checked ? Qt::Checked : Qt::Unchecked);
  if (tip_) it->setToolTip(tip_(e));
  insertItem(r, it);
}

void LinkList::show_box(const ListBox& box) {
  QSignalBlocker block(this);
  const Rows& want = box.entries;
  // One walk over both lists, editing the screen and its copy in step: rows [0, j) of the
  // screen equal want[0, j); screen rows that stand before the next wanted row were removed.
  size_t j = 0, edits = 0;
  bool rebuild = false;
  while (j < shown_.size() && j < want.size()) {
    if (shown_[j] == want[j]) {
      ++j;
      continue;
    }
    if (++edits > kRebuildAbove) {
      rebuild = true;
      break;
    }
    size_t removed = 0;
    for (size_t d = 1; d <= kLookAhead && j + d < shown_.size(); ++d)
      if (shown_[j + d] == want[j]) {
        removed = d;
        break;
      }
    if (removed > 0) {
      for (size_t k = 0; k < removed; ++k) delete takeItem(static_cast<int>(j));
      shown_.erase(shown_.begin() + static_cast<std::ptrdiff_t>(j),
                   shown_.begin() + static_cast<std::ptrdiff_t>(j + removed));
      edits += removed - 1;
    } else {
      set_row(static_cast<int>(j), want[j]);
      shown_[j] = want[j];
      ++j;
    }
  }
  if (rebuild) {
    clear();
    shown_.clear();
    j = 0;
  } else if (j == 0 && !shown_.empty()) {
    clear();
    shown_.clear();
  } else {
    while (shown_.size() > j) {
      delete takeItem(count() - 1);
      shown_.pop_back();
    }
  }
  for (; j < want.size(); ++j) {
    insert_row(static_cast<int>(j), want[j]);
    shown_.push_back(want[j]);
  }
  int cur = box.has_current() ? box.current : -1;
  if (currentRow() != cur) setCurrentRow(cur);
}

}  // namespace wd
