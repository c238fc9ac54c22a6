// A list box with a check box per row, kept in step with a ListBox of the session. Each showing
// changes only the rows that differ from what is on screen, so that a table of tens of
// thousands of rows that grows by one row, or loses one and gains one at its end (a row marked
// scanned), costs a few widget calls.
#pragma once

#include <QListWidget>
#include <QString>
#include <functional>
#include <vector>

#include "core/list_box.h"

namespace wd {

class LinkList : public QListWidget {
  Q_OBJECT

 public:
  explicit LinkList(QWidget* parent = nullptr);
  void show_box(const ListBox& box);
  // Each row shown from now on gets the tool tip this gives for its entry.
  void set_row_tip(std::function<QString(const Entry&)> tip) { tip_ = std::move(tip); }
  // The rows on screen, as last shown.
  const std::vector<Entry>& shown() const { return shown_; }

 signals:
  // The user set or cleared the check of a row.
  void check_toggled(int row, bool checked);
  // The user made a row current.
  void current_row_chosen(int row);

 private:
  void set_row(int row, const Entry& e);
  void insert_row(int row, const Entry& e);
  std::vector<Entry> shown_;
  std::function<QString(const Entry&)> tip_;
};

}  // namespace wd
