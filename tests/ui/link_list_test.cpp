// The list box with a check per row: after any change of the table it shows exactly the
// table, and a growing or scanned table of tens of thousands of rows keeps its other rows.
#include "ui/link_list.h"

#include <QApplication>
#include <QSignalSpy>
#include <QtTest>
#include <random>
#include <string>

using namespace wd;

class LinkListTest : public QObject {
  Q_OBJECT

 private slots:
  void shows_the_table_after_random_changes();
  void appending_and_marking_keep_the_other_rows();
  void shows_bytes_that_are_no_utf8();
  void the_user_check_and_current_row_are_reported();
};

namespace {

void expect_shows(const LinkList& list, const ListBox& box) {
  QCOMPARE(list.count(), box.count());
  for (int r = 0; r < box.count(); ++r) {
    QCOMPARE(list.item(r)->text(), QString::fromStdString(box.text(r)));
    QCOMPARE(list.item(r)->checkState() == Qt::Checked, box.checked(r));
  }
  QCOMPARE(list.currentRow(), box.has_current() ? box.current : -1);
}

}  // namespace

void LinkListTest::shows_the_table_after_random_changes() {
  LinkList list;
  ListBox box;
  std::mt19937 rng(7);
  int serial = 0;
  // Few distinct texts, so that equal neighbours put the walk of the list to the test.
  auto text = [&] { return "http://h" + std::to_string(rng() % 6) + ".test/"; };
  for (int step = 0; step < 3000; ++step) {
    int n = box.count();
    switch (rng() % 9) {
      case 0:
      case 1:
        box.entries.push_back({text(), rng() % 2 == 0});
        break;
      case 2:
        if (n) box.entries.erase(box.entries.begin() + rng() % n);
        break;
      case 3:
        if (n) {  // marked scanned: removed and appended with a capital
          auto it = box.entries.begin() + rng() % n;
          Entry e = *it;
          box.entries.erase(it);
          e.text[0] = 'H';
          box.entries.push_back(e);
        }
        break;
      case 4:
        if (n) box.entries[rng() % n].checked ^= true;
        break;
      case 5:
        if (rng() % 20 == 0) box.entries.clear();
        break;
      case 6:
        std::shuffle(box.entries.begin(), box.entries.end(), rng);
        break;
      case 7:
        if (n)
          box.entries.insert(box.entries.begin() + rng() % n, {"x" + std::to_string(++serial)});
        break;
      case 8:
        for (int k = static_cast<int>(rng() % 4); k > 0 && !box.entries.empty(); --k)
          box.entries.erase(box.entries.begin() + rng() % box.entries.size());
        break;
    }
    box.current = box.empty() ? -1 : static_cast<int>(rng() % (box.count() + 1)) - 1;
    list.show_box(box);
    expect_shows(list, box);
    if (QTest::currentTestFailed()) {
      qWarning("step %d", step);
      return;
    }
  }
}

void LinkListTest::appending_and_marking_keep_the_other_rows() {
  LinkList list;
  ListBox box;
  for (int k = 0; k < 30000; ++k) box.entries.push_back({"http://h.test/" + std::to_string(k)});
  list.show_box(box);
  QListWidgetItem* first = list.item(0);
  QListWidgetItem* middle = list.item(15000);
  QListWidgetItem* before = list.item(9999);
  box.entries.push_back({"http://h.test/new", true});
  list.show_box(box);
  expect_shows(list, box);
  QCOMPARE(list.item(0), first);  // the rows already shown were not made again
  QCOMPARE(list.item(15000), middle);
  // Row 10000 scanned: it leaves its place and comes back at the end, capitalised.
  Entry e = box.entries[10000];
  box.entries.erase(box.entries.begin() + 10000);
  e.text[0] = 'H';
  box.entries.push_back(e);
  list.show_box(box);
  expect_shows(list, box);
  QCOMPARE(list.item(0), first);
  QCOMPARE(list.item(9999), before);
  QCOMPARE(list.item(14999), middle);
}

void LinkListTest::shows_bytes_that_are_no_utf8() {
  LinkList list;
  ListBox box;
  box.entries.push_back({"http://caf\xc3\xa9.test/"});
  box.entries.push_back({"http://caf\xe9.test/"});  // Latin-1
  list.show_box(box);
  QCOMPARE(list.item(0)->text(), QString::fromUtf8("http://caf\xc3\xa9.test/"));
  QCOMPARE(list.item(1)->text(), QString::fromUtf8("http://caf\xc3\xa9.test/"));
}

void LinkListTest::the_user_check_and_current_row_are_reported() {
  LinkList list;
  ListBox box;
  box.entries = {{"a", false}, {"b", true}};
  list.show_box(box);
  QSignalSpy checks(&list, &LinkList::check_toggled);
  QSignalSpy rows(&list, &LinkList::current_row_chosen);
  list.item(0)->setCheckState(Qt::Checked);
  QCOMPARE(checks.count(), 1);
  QCOMPARE(checks.at(0).at(0).toInt(), 0);
  QCOMPARE(checks.at(0).at(1).toBool(), true);
  list.setCurrentRow(1);
  QCOMPARE(rows.count(), 1);
  QCOMPARE(rows.at(0).at(0).toInt(), 1);
  // What the table itself changes is shown, not reported back.
  box.entries[1].checked = false;
  box.current = 0;
  list.show_box(box);
  QCOMPARE(checks.count(), 1);
  QCOMPARE(rows.count(), 1);
}

QTEST_MAIN(LinkListTest)
#include "link_list_test.moc"
