// The dialogs of the window from the keyboard: Tab reaches every button of each, Space and Enter
// press the button that has the focus, and the Open dialog opens its current file on Enter and
// closes on Escape.
#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QSignalSpy>
#include <QTreeView>
#include <QtTest>
#include <functional>
#include <vector>

#include "ui/dialogs.h"
#include "ui/engines_dialog.h"
#include "ui/main_window.h"
#include "ui/open_dialog.h"
#include "ui/wizard.h"
#include "window_fixture.h"

using namespace wd;

// Opens each dialog from a list of callbacks once to count its usable buttons, then opens it again
// for every button, so that each press meets a newly opened dialog whatever the press before it
// did. tab_to moves the focus with Tab key events alone, and close_dialogs clears the screen
// between the rounds and after each test. The Open dialog has its own test, because there the keys
// must act on a file list.
class KeyboardTest : public QObject, protected test::WindowFixture {
  Q_OBJECT

 private slots:
  void initTestCase() { qputenv("WENDREL_CONNECT_TO", "*:127.0.0.1:9"); }
  void init() { set_up_window(); }
  // Dialogs go first, while window_ still exists: close_dialogs tells them apart from the main
  // window by that pointer.
  void cleanup() {
    close_dialogs();
    tear_down_window();
  }

  void tab_reaches_and_space_or_enter_presses_every_button_of_every_dialog();
  void the_open_dialog_is_used_from_the_keyboard_and_closes_on_escape();

 private:
  struct Dialog {
    const char* name;
    std::function<QWidget*()> show;
  };
  std::vector<Dialog> dialogs();
  // Tab, from the window's first focus, until target has the focus; false when a round of
  // presses never gets there.
  static bool tab_to(QWidget* window, QWidget* target) {
    window->activateWindow();
    if (!QTest::qWaitForWindowActive(window)) return false;
    // The focus is looked at before each press, so a target that has it already costs no Tab; the
    // return below looks once more after press 60.
    for (int press = 0; press < 60; ++press) {
      if (QApplication::focusWidget() == target) return true;
      QWidget* at = QApplication::focusWidget() ? QApplication::focusWidget() : window;
      QTest::keyClick(at, Qt::Key_Tab);
    }
    return QApplication::focusWidget() == target;
  }
  void close_dialogs() {
    for (QWidget* w : QApplication::topLevelWidgets())
      if (w != window_.get() && w->isVisible()) w->close();
    // Running the event loop lets dialogs that delete themselves on close really go before the
    // next one opens.
    QTest::qWait(10);
  }
};

std::vector<KeyboardTest::Dialog> KeyboardTest::dialogs() {
  std::vector<Dialog> out;
  static const char* const steps[] = {"wizard step 1", "wizard step 2", "wizard step 3",
                                      "wizard step 4", "wizard step 5"};
  // n is captured by value, because the callbacks run long after this loop has ended.
  for (int n = 1; n <= 5; ++n)
    out.push_back({steps[n - 1], [this, n] {
                     return static_cast<QWidget*>(show_wizard_step(dialog_host(*window_), n));
                   }});
  out.push_back({"the question of today's web", [this] {
                   QMessageBox* box = switch_question(window_.get());
                   // open() shows the box and returns at once; exec() would hold the callback
                   // until somebody answered.
                   box->open();
                   return static_cast<QWidget*>(box);
                 }});
  out.push_back({"the engines dialog", [this] {
                   return static_cast<QWidget*>(show_engines_dialog(dialog_host(*window_)));
                 }});
  return out;
}

void KeyboardTest::tab_reaches_and_space_or_enter_presses_every_button_of_every_dialog() {
  int pressed = 0;
  for (const Dialog& d : dialogs()) {
    QWidget* first = d.show();
    QVERIFY2(first, d.name);
    int buttons = 0;
    for (QPushButton* b : first->findChildren<QPushButton*>())
      if (b->isVisibleTo(first) && b->isEnabled()) ++buttons;
    close_dialogs();
    QVERIFY2(buttons > 0, d.name);
    for (int k = 0; k < buttons; ++k) {
      QWidget* dialog = d.show();
      std::vector<QPushButton*> shown;
      for (QPushButton* b : dialog->findChildren<QPushButton*>())
        if (b->isVisibleTo(dialog) && b->isEnabled()) shown.push_back(b);
      // k picks the same button in every round only while each opening offers the same number of
      // them.
      QCOMPARE(static_cast<int>(shown.size()), buttons);
      QPushButton* button = shown[static_cast<size_t>(k)];
      const QByteArray what = QByteArray(d.name) + ": " + button->text().toUtf8();
      QVERIFY2(tab_to(dialog, button), what.constData());
      // Watched only from here on, so that nothing the Tab presses do is counted.
      QSignalSpy clicks(button, &QPushButton::clicked);
      // Space and Enter in turn, so that each key presses buttons of every dialog.
      const Qt::Key key = k % 2 == 0 ? Qt::Key_Space : Qt::Key_Return;
      QTest::keyClick(button, key);
      QVERIFY2(clicks.count() == 1, (what + (key == Qt::Key_Space ? " (Space)" : " (Enter)")));
      ++pressed;
      close_dialogs();
    }
  }
  // Seven dialogs with one button each would give only 7 presses; the floor of 12 notices dialogs
  // that lose buttons.
  QVERIFY(pressed >= 12);
}

void KeyboardTest::the_open_dialog_is_used_from_the_keyboard_and_closes_on_escape() {
  Session& s = window_->session();
  s.Checkbox_follow = false;
  dir_->write("output/links.txt", "<a href=\"http://alpha.test/one.html\">\n");
  show_open_dialog(*window_);
  // QPointer becomes null when the dialog is destroyed, so the waits below are for its deletion,
  // not just its hiding.
  QPointer<OpenDialog> dialog = window_->findChild<OpenDialog*>("Openfile");
  QVERIFY(dialog);
  // Every control is reached in turn.
  for (const char* name : {"Text1", "Dir1", "Drive1", "File1"}) {
    auto* control = dialog->findChild<QWidget*>(name);
    QVERIFY2(tab_to(dialog, control), name);
  }
  // The loop ended on File1, so Escape has to work from inside the file list.
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
  QTRY_VERIFY(!dialog);
  QCOMPARE(s.listbox_links.count(), 0);

  show_open_dialog(*window_);
  dialog = window_->findChild<OpenDialog*>("Openfile");
  QVERIFY(dialog);
  auto* files = dialog->findChild<QListWidget*>("File1");
  QVERIFY(tab_to(dialog, files));
  files->setCurrentItem(files->findItems("links.txt", Qt::MatchExactly).value(0));
  QVERIFY(files->currentItem());
  QTest::keyClick(files, Qt::Key_Return);
  // "links.txt" has 9 characters; on a shorter text size() - 9 would wrap round and substr would
  // throw.
  QVERIFY(s.export_text.size() >= 9);
  QCOMPARE(s.export_text.substr(s.export_text.size() - 9), std::string("links.txt"));
  QCOMPARE(s.listbox_links.count(), 1);
  QTRY_VERIFY(!dialog);
}

QTEST_MAIN(KeyboardTest)
#include "keyboard_test.moc"
