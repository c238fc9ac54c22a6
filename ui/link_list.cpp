#include "ui/link_list.h"

#include <QSignalBlocker>

#include "ui/text_convert.h"

namespace wd {

namespace {
// Past this share of changed rows a fresh fill is cheaper than row-by-row edits.
constexpr size_t kRebuildAbove = 2000;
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
}

void LinkList::insert_row(int r, const Entry& e) {
  auto* it = new QListWidgetItem(to_q(e.text));
  it->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable);
  it->setCheckState(e.checked ? Qt::Checked : Qt::Unchecked);
  insertItem(r, it);
}

void LinkList::show_box(const ListBox& box) {
  QSignalBlocker block(this);
  const std::vector<Entry>& want = box.entries;
  if (want != shown_) {
    // Walk both lists; a row on screen that the next wanted row follows was removed.
    size_t i = 0, j = 0, edits = 0;
    std::vector<Entry> now;
    now.reserve(want.size());
    bool rebuild = false;
    while (i < shown_.size() && j < want.size()) {
      if (shown_[i] == want[j]) {
        ++i, ++j;
        continue;
      }
      if (++edits > kRebuildAbove) {
        rebuild = true;
        break;
      }
      int screen_row = static_cast<int>(j);
      if (i + 1 < shown_.size() && shown_[i + 1] == want[j]) {
        delete takeItem(screen_row);
        ++i;
      } else {
        set_row(screen_row, want[j]);
        ++i, ++j;
      }
    }
    if (rebuild) {
      clear();
      for (size_t k = 0; k < want.size(); ++k) insert_row(static_cast<int>(k), want[k]);
    } else {
      if (j == 0)
        clear();
      else
        while (count() > static_cast<int>(j)) delete takeItem(count() - 1);
      for (; j < want.size(); ++j) insert_row(static_cast<int>(j), want[j]);
    }
    shown_ = want;
  }
  int cur = box.has_current() ? box.current : -1;
  if (currentRow() != cur) setCurrentRow(cur);
}

}  // namespace wd
