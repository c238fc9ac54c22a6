// The saved options on the Options page, by their rows: each row's control is there under its
// name with its caption, shows the session's value, and what the user types or clicks reaches
// the session and, through Save options, the store under the row's key.
#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QtTest>
#include <memory>
#include <string>

#include "core/numbers.h"
#include "core/session.h"
#include "platform/qt_settings_store.h"
#include "run/option_registry.h"
#include "support/fakes.h"
#include "support/temp_dir.h"
#include "ui/main_window.h"

using namespace wd;

// Walks the rows of saved_options() and checks each one that names a control against a real main
// window. One test looks at the controls themselves, one sends values from the session to the
// controls, and the last goes from the controls to the session and on to the settings file.
// Expected values are not kept but recomputed by other_value from the row and its index, so the
// loops must number the rows alike. Each test gets its own temporary folder and window.
class SavedOptionsTest : public QObject {
  Q_OBJECT

 private slots:
  void init();
  void cleanup();
  void each_row_has_its_control_and_caption();
  void each_control_shows_the_sessions_value();
  void what_the_user_changes_is_saved_under_the_rows_key();

 private:
  // Callers first pass over rows whose control is null: that would make a null name, which
  // findChild takes as matching any widget.
  QWidget* control(const SavedOption& o) {
    return window_->findChild<QWidget*>(QString::fromUtf8(o.control));
  }
  Session& s() { return window_->session(); }
  // A value of the row that is not the one it starts with, for each row a different one where
  // the kind allows.
  static std::string other_value(const SavedOption& o, int index) {
    // A check has just two values, so the other one is the opposite of its first-run value.
    if (is_check(o)) return truth(!read_truth(o.first_run).value());
    if (!o.range) return "other" + std::to_string(index) + ".test";
    // The index keeps numbers apart, so a value landing in a neighbouring row is noticed: low 1 at
    // index 3 gives 1 + 100 + 21 = 122. The result must stay within the spin box's maximum, or the
    // box would clamp it.
    return std::to_string(o.range->low + 100 + 7 * index);
  }

  std::unique_ptr<test::TempDir> dir_;
  std::unique_ptr<test::ScopedCwd> cwd_;
  // The window's options hold a pointer to this, so it is declared before window_ and outlives it.
  test::RecordingLauncher launcher_;
  std::unique_ptr<MainWindow> window_;
};

void SavedOptionsTest::init() {
  dir_ = std::make_unique<test::TempDir>();
  cwd_ = std::make_unique<test::ScopedCwd>(dir_->path());
  // Must be set before the window is created; it puts the settings file inside the temporary
  // folder, where the save test reads it back.
  qputenv("XDG_CONFIG_HOME", QByteArray::fromStdString(dir_->file("config")));
  qputenv("WENDREL_CONNECT_TO", "*:127.0.0.1:9");
  WindowOptions options;
  options.launcher = &launcher_;
  options.quit = [] {};
  window_ = std::make_unique<MainWindow>(options);
  window_->show();
  // Widgets on a tab page that is not current report themselves as not visible, so the page with
  // the options is brought to the front.
  window_->findChild<QTabWidget*>(QStringLiteral("MultiPage1"))->setCurrentIndex(2);
}

void SavedOptionsTest::cleanup() {
  // The window goes first, then the working-folder guard, and the directory they both use last.
  window_.reset();
  cwd_.reset();
  dir_.reset();
}

void SavedOptionsTest::each_row_has_its_control_and_caption() {
  for (const SavedOption& o : saved_options()) {
    if (!o.control) continue;
    QWidget* w = control(o);
    QVERIFY2(w, o.control);
    QVERIFY2(w->isVisible(), o.control);
    const QString caption = QString::fromUtf8(o.caption);
    if (is_check(o)) {
      auto* box = qobject_cast<QCheckBox*>(w);
      QVERIFY2(box, o.control);
      QCOMPARE(box->text(), caption);
      continue;
    }
    QVERIFY2(
        is_text(o) ? qobject_cast<QLineEdit*>(w) != nullptr : qobject_cast<QSpinBox*>(w) != nullptr,
        o.control);
    // Its label, on the page, left of it on the same line.
    bool labelled = false;
    // geometry() is relative to the parent, so label and control must share one for this to hold.
    // Centres may differ by up to 4 pixels in height.
    for (QLabel* label : window_->findChildren<QLabel*>())
      labelled =
          labelled || (label->text() == caption && label->isVisible() &&
                       label->geometry().right() < w->geometry().left() &&
                       std::abs(label->geometry().center().y() - w->geometry().center().y()) <= 4);
    QVERIFY2(labelled, o.control);
    if (auto* spin = qobject_cast<QSpinBox*>(w)) {
      QCOMPARE(spin->minimum(), static_cast<int>(o.range->low));
      QCOMPARE(spin->maximum(), static_cast<int>(o.range->web_high));
    }
  }
}

void SavedOptionsTest::each_control_shows_the_sessions_value() {
  int index = 0;
  for (const SavedOption& o : saved_options()) {
    // Counted before the skip, so rows without a control use up a number too and a row has the
    // same index in each loop.
    ++index;
    if (!o.control) continue;
    const std::string value = other_value(o, index);
    if (is_check(o))
      set_option(s(), o, read_truth(value).value());
    else
      set_option(s(), o, value);
    window_->sync_from_session();
    QWidget* w = control(o);
    if (auto* e = qobject_cast<QLineEdit*>(w)) QCOMPARE(e->text().toStdString(), value);
    if (auto* b = qobject_cast<QCheckBox*>(w)) QCOMPARE(b->isChecked(), read_truth(value).value());
    if (auto* n = qobject_cast<QSpinBox*>(w)) QCOMPARE(std::to_string(n->value()), value);
  }
}

void SavedOptionsTest::what_the_user_changes_is_saved_under_the_rows_key() {
  int index = 0;
  for (const SavedOption& o : saved_options()) {
    ++index;
    if (!o.control) continue;
    const std::string value = other_value(o, index);
    QWidget* w = control(o);
    if (auto* e = qobject_cast<QLineEdit*>(w)) {
      // Without the selection the typed keys would be added to the present text instead of
      // replacing it.
      e->selectAll();
      QTest::keyClicks(e, QString::fromStdString(value));
    } else if (auto* b = qobject_cast<QCheckBox*>(w)) {
      // Clicks 8 pixels from the left edge, on the box itself, because the middle of a wide widget
      // can lie outside its clickable area. The click toggles, so it gives the expected value only
      // from the first-run state.
      QTest::mouseClick(b, Qt::LeftButton, {}, QPoint(8, b->height() / 2));
    } else if (auto* n = qobject_cast<QSpinBox*>(w)) {
      n->setValue(std::stoi(value));
    }
    QCOMPARE(stored_text(s(), o), value);
  }
  // Today's web clicked on brings its engines.
  QCOMPARE(s().engine_table, EngineTable::web);
  QTest::mouseClick(window_->findChild<QPushButton*>(QStringLiteral("Commandbutton_save")),
                    Qt::LeftButton);
  // A second store opened on the file itself shows what was written, not what the session still
  // holds in memory.
  QtSettingsStore stored(dir_->file("config/wd/wd.conf"));
  index = 0;
  for (const SavedOption& o : saved_options()) {
    ++index;
    if (o.control) QCOMPARE(stored.read("option", o.key), other_value(o, index));
  }
}

QTEST_MAIN(SavedOptionsTest)
#include "saved_options_test.moc"
