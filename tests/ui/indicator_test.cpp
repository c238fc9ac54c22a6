// The status line, the activity indicator with its timers, the busy light, the bars and the
// controls that only the run shows or hides, as the window puts them on screen.
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>
#include <QSlider>
#include <QTimer>
#include <QtTest>
#include <memory>

#include "core/status.h"
#include "harvest/table_commands.h"
#include "support/fakes.h"
#include "support/temp_dir.h"
#include "ui/main_window.h"
#include "ui/picture_box.h"

using namespace wd;

// Sets state in the Session, directly or through core functions, and checks what the window makes
// of it: running timers, pictures, visible buttons, bar ranges and texts. State reaches the
// widgets in two ways: through an explicit sync_from_session, after which the tests compare at
// once, or by the window's own doing after net_put and status, where nearly all comparisons wait
// with a timeout. The auto export and new text tests go the other way, from clicks and keys to
// timer, session and lists. Each test gets a fresh window, made in init after the directory and
// the environment.
class IndicatorTest : public QObject {
  Q_OBJECT

 private slots:
  void init();
  void cleanup();
  void the_timers_run_exactly_while_their_flags_are_set();
  void the_animation_cycles_and_rests();
  void auto_export_switches_timer4();
  void busy_swaps_the_commands_for_placeholders();
  void a_refused_maximum_leaves_the_bar_as_it_was();
  void the_run_shows_fase2_slider_and_decoration();
  void the_status_line_holds_the_last_message();
  void enter_in_the_new_text_boxes_adds_the_text();
  void a_search_text_set_by_a_command_reaches_the_hidden_box();

 private:
  template <class T>
  T* get(const char* name) {
    return window_->findChild<T*>(QString::fromUtf8(name));
  }
  QTimer* timer(const char* name) { return window_->findChild<QTimer*>(QString::fromUtf8(name)); }
  Session& s() { return window_->session(); }

  std::unique_ptr<test::TempDir> dir_;
  std::unique_ptr<test::ScopedCwd> cwd_;
  test::RecordingLauncher launcher_;
  std::unique_ptr<MainWindow> window_;
};

void IndicatorTest::init() {
  dir_ = std::make_unique<test::TempDir>();
  cwd_ = std::make_unique<test::ScopedCwd>(dir_->path());
  qputenv("XDG_CONFIG_HOME", QByteArray::fromStdString(dir_->file("config")));
  qputenv("WENDREL_CONNECT_TO", "*:127.0.0.1:9");
  WindowOptions options;
  options.launcher = &launcher_;
  options.quit = [] {};
  window_ = std::make_unique<MainWindow>(options);
  window_->show();
}

void IndicatorTest::cleanup() {
  window_.reset();
  cwd_.reset();
  dir_.reset();
}

void IndicatorTest::the_timers_run_exactly_while_their_flags_are_set() {
  QVERIFY(!timer("Timer1")->isActive() && !timer("Timer2")->isActive() &&
          !timer("Timer3")->isActive());
  QCOMPARE(timer("Timer1")->interval(), 250);
  QCOMPARE(timer("Timer2")->interval(), 250);
  QCOMPARE(timer("Timer3")->interval(), 125);
  QCOMPARE(timer("Timer4")->interval(), 60000);
  QVERIFY(timer("Timer4")->isActive());  // automatic export is on after start-up
  // The order of the rows matters: 21 must leave running what the row before it, 24, has started,
  // so it expects Timer3 again. The last row, 17, stops all three.
  const struct {
    int waarde;
    bool t1, t2, t3;
  } cases[] = {{18, true, false, false},
               {19, false, true, false},
               {24, false, false, true},
               {21, false, false, true},  // no state: nothing changes
               {17, false, false, false}};
  for (const auto& c : cases) {
    net_put(s(), c.waarde);
    QTRY_COMPARE_WITH_TIMEOUT(timer("Timer1")->isActive(), c.t1, 5000);
    QTRY_COMPARE_WITH_TIMEOUT(timer("Timer2")->isActive(), c.t2, 5000);
    QTRY_COMPARE_WITH_TIMEOUT(timer("Timer3")->isActive(), c.t3, 5000);
  }
}

void IndicatorTest::the_animation_cycles_and_rests() {
  auto* picture = get<PictureBox>("Picture2");
  QCOMPARE(picture->bitmap(), 17);
  net_put(s(), 19);
  // The first picture comes with the first tick, then the line runs back.
  QTRY_COMPARE_WITH_TIMEOUT(picture->bitmap(), 19, 5000);
  // The wait polls about every 50 ms while the timers tick at 250 or 125 ms, so a picture that
  // stands for one tick is not missed.
  QTRY_COMPARE_WITH_TIMEOUT(picture->bitmap(), 23, 5000);
  net_put(s(), 18);  // sending starts again from its first picture
  QTRY_COMPARE_WITH_TIMEOUT(picture->bitmap(), 18, 5000);
  QTRY_COMPARE_WITH_TIMEOUT(picture->bitmap(), 21, 5000);
  net_put(s(), 24);
  QTRY_COMPARE_WITH_TIMEOUT(picture->bitmap(), 25, 5000);
  net_put(s(), 17);  // at rest at once
  // Compared without waiting: net_put itself has to put the rest picture back, not a later tick.
  QCOMPARE(picture->bitmap(), 17);
  // 400 ms is longer than the longest of the three intervals, 250 ms, so a timer still running
  // would have changed the picture by then.
  QTest::qWait(400);
  QCOMPARE(picture->bitmap(), 17);
}

void IndicatorTest::auto_export_switches_timer4() {
  window_->findChild<QTabWidget*>(QStringLiteral("MultiPage1"))->setCurrentIndex(3);
  auto* box = get<QAbstractButton>("Checkbox_auto");
  // The position is on the indicator, as the middle of the widget may lie outside the part that
  // reacts. The box starts checked, so the first click switches automatic export off and the
  // second on again.
  QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(6, 10));
  QVERIFY(!s().Checkbox_auto);
  QVERIFY(!timer("Timer4")->isActive());
  QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(6, 10));
  QVERIFY(timer("Timer4")->isActive());
}

void IndicatorTest::busy_swaps_the_commands_for_placeholders() {
  // Each pair names the command first and its placeholder second. In either state exactly one of
  // the two is visible.
  const char* const swapped[][2] = {{"commandbutton_search", "Commanddummy_search"},
                                    {"Commandbutton_clear", "Commanddummy_clear"},
                                    {"Commandbutton_read", "Commanddummy_read"},
                                    {"Commandbutton_save", "Commanddummy_save"},
                                    {"Commandbutton_wizard", "Commanddummy_wizard"}};
  // Busy comes first, so that the second pass proves the swap is undone and not merely that the
  // start-up state is right.
  for (bool stand : {true, false}) {
    busy(s(), stand);
    window_->sync_from_session();
    QCOMPARE(get<PictureBox>("Picturebox_status")->bitmap(), stand ? 2 : 13);
    for (const auto& pair : swapped) {
      QVERIFY2(get<QPushButton>(pair[0])->isVisible() == !stand, pair[0]);
      QVERIFY2(get<QPushButton>(pair[1])->isVisible() == stand, pair[1]);
    }
    // Break and Export stay, their placeholders never show.
    QVERIFY(get<QPushButton>("Commandbutton_break")->isVisible());
    QVERIFY(get<QPushButton>("Commandbutton_export")->isVisible());
    QVERIFY(!get<QPushButton>("Commanddummy_break")->isVisible());
    QVERIFY(!get<QPushButton>("Commanddummy_export")->isVisible());
  }
}

void IndicatorTest::a_refused_maximum_leaves_the_bar_as_it_was() {
  auto* bar = get<QProgressBar>("ProgressBar1");
  s().ProgressBar1.max = 40;
  s().ProgressBar1.value = 10;
  window_->sync_from_session();
  QCOMPARE(bar->maximum(), 40);
  QCOMPARE(bar->value(), 10);
  // A QProgressBar whose minimum and maximum are both 0 turns into a busy indicator without steps.
  // The window therefore keeps the old maximum, 40, but still takes over the new value, 0.
  s().ProgressBar1.max = 0;  // a page buffer under a hundred characters
  s().ProgressBar1.value = 0;
  window_->sync_from_session();
  QCOMPARE(bar->maximum(), 40);
  QCOMPARE(bar->value(), 0);
}

void IndicatorTest::the_run_shows_fase2_slider_and_decoration() {
  s().Label_fase2_visible = true;
  // One flag governs the whole row of logos; the first and the last, 0 and 11, stand for the rest.
  s().Picture1_visible = false;
  s().Slider1.visible = true;
  s().Slider1.value = 5;
  s().Picturebox_form3_visible = true;
  window_->sync_from_session();
  QVERIFY(get<QLabel>("Label_fase2")->isVisible());
  QVERIFY(!get<PictureBox>("Picture1_0")->isVisible());
  QVERIFY(!get<PictureBox>("Picture1_11")->isVisible());
  QVERIFY(get<QSlider>("Slider1")->isVisible());
  QCOMPARE(get<QSlider>("Slider1")->value(), 5);
  QVERIFY(get<PictureBox>("Picturebox_form3")->isVisible());
  // Page switching leaves them alone.
  show_page(s(), 3);
  window_->sync_from_session();
  QVERIFY(get<QLabel>("Label_fase2")->isVisible());
  QVERIFY(get<QSlider>("Slider1")->isVisible());
}

void IndicatorTest::the_status_line_holds_the_last_message() {
  // Both messages are set before the event loop runs again, and no sync is called: the window has
  // to pick up the change by itself and show the later one.
  status(s(), "Searching Yahoo");
  status(s(), "Sorting");
  QTRY_COMPARE_WITH_TIMEOUT(get<QLineEdit>("textbox_status")->text(), QStringLiteral("Sorting"),
                            5000);
}

void IndicatorTest::enter_in_the_new_text_boxes_adds_the_text() {
  window_->findChild<QTabWidget*>(QStringLiteral("MultiPage1"))->setCurrentIndex(1);
  auto* list1 = get<QListWidget>("List1");
  // Rows count from 0, so the old count is also the index of the row that is added next.
  int before = list1->count();
  auto* box = get<QLineEdit>("textbox_prio_new");
  QTest::keyClicks(box, QStringLiteral("  "));  // two blanks are a text
  QTest::keyClick(box, Qt::Key_Return);
  QCOMPARE(list1->count(), before + 1);
  QCOMPARE(list1->item(before)->text(), QStringLiteral("  "));
  QCOMPARE(list1->item(before)->checkState(), Qt::Checked);
  QCOMPARE(list1->currentRow(), before);
  // The emptied box is what makes the second Return below a test of empty input.
  QVERIFY(box->text().isEmpty());
  QTest::keyClick(box, Qt::Key_Return);  // empty: nothing
  QCOMPARE(list1->count(), before + 1);
  auto* list2 = get<QListWidget>("List2");
  int skip_before = list2->count();
  QTest::keyClicks(get<QLineEdit>("Textbox_notto_new"), QStringLiteral("banner"));
  // Key_Enter is the key of the number pad, Key_Return the main one used above; both have to add
  // the text.
  QTest::keyClick(get<QLineEdit>("Textbox_notto_new"), Qt::Key_Enter);
  QCOMPARE(list2->count(), skip_before + 1);
  // Del removes the current row.
  QTest::mouseClick(get<QPushButton>("Commandbutton_notto_del"), Qt::LeftButton);
  QCOMPARE(list2->count(), skip_before);
}

void IndicatorTest::a_search_text_set_by_a_command_reaches_the_hidden_box() {
  s().textbox_search_text_display = "maya";
  window_->sync_from_session();
  QCOMPARE(get<QLineEdit>("textbox_search_text_display")->text(), QStringLiteral("maya"));
  QCOMPARE(s().textbox_search_text, std::string("maya"));
  // A command that writes only the hidden box keeps its text there.
  s().textbox_search_text = "inca";
  // The visible box still holds "maya". A sync that copied it again although it had not changed
  // would overwrite "inca".
  window_->sync_from_session();
  QCOMPARE(s().textbox_search_text, std::string("inca"));
}

QTEST_MAIN(IndicatorTest)
#include "indicator_test.moc"
