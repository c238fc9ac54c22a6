// The today's-web rows in the window: their names in the engine column, switched by clicks; the
// key of the row that takes one on the Options page, as a password field; the engines' health on
// the Status page. With the built-in rows none of it shows.
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QtTest>

#include "core/status.h"
#include "engines/web_engines.h"
#include "run/startup.h"
#include "ui/main_window.h"
#include "ui/picture_box.h"
#include "window_fixture.h"

using namespace wd;

// Drives a shown main window and checks that the session and the controls agree as engine rows
// change. Tests reach the session through the window, alter it directly or by clicks, and call
// sync_from_session() after a direct change so that the controls follow. Each test gets a fresh
// window, store and working folder from the fixture, so no test depends on another. QObject stays
// the first base because moc requires it.
class WebRowsWindowTest : public QObject, protected test::WindowFixture {
  Q_OBJECT

 private slots:
  // Runs once, before the first window exists: the star rule sends every host to port 9 on
  // loopback, so no test reaches a real engine.
  void initTestCase() { qputenv("WENDREL_CONNECT_TO", "*:127.0.0.1:9"); }
  void init() { set_up_window(); }
  void cleanup() { tear_down_window(); }

  void the_column_shows_the_names_and_clicks_switch_them();
  void the_key_is_a_password_field_that_lets_its_row_be_switched_on();
  void the_status_page_lists_how_each_engine_fared();
  void the_built_in_rows_show_their_logos_and_nothing_of_the_web_rows();
  void the_todays_web_box_changes_the_engine_column();

 private:
  // The window owns this session, so the reference is good only until cleanup() destroys the
  // window.
  Session& s() { return window_->session(); }
  template <class T>
  T* get(const char* name) {
    // findChild gives null for a wrong name or type; the warning names the control before a caller
    // dereferences the null.
    T* w = window_->findChild<T*>(QString::fromUtf8(name));
    if (!w) qWarning("no control %s", name);
    return w;
  }
  PictureBox* logo(int k) {
    // Rows count from 0, so logo(4) looks up "Picture1_4". The temporary byte array lives until
    // get() returns, which keeps the pointer valid.
    return get<PictureBox>(("Picture1_" + QByteArray::number(k)).constData());
  }
  void use_web_rows() {
    load_engines(s(), true);
    window_->sync_from_session();
  }
};

void WebRowsWindowTest::the_column_shows_the_names_and_clicks_switch_them() {
  use_web_rows();
  const char* names[] = {"Mojeek", "DuckDuckGo", "Wiby", "SearXNG", "Brave"};
  const bool on[] = {true, true, true, false, false};
  for (int k = 0; k < 5; ++k) {
    QCOMPARE(logo(k)->text(), QString::fromUtf8(names[k]));
    QCOMPARE(logo(k)->on(), on[k]);
    QVERIFY(logo(k)->pixmap().isNull());
  }
  // Five web rows fill logos 0 to 4; the places after them must hold no text.
  for (int k = 5; k < kEngineLogos; ++k) QCOMPARE(logo(k)->text(), QString());

  QTest::mouseClick(logo(0), Qt::LeftButton);
  QVERIFY(!s().List3.checked(0));
  QVERIFY(!logo(0)->on());
  // A double click through the window system is a click and a double click: as it was.
  QTest::mouseDClick(window_->windowHandle(), Qt::LeftButton, {},
                     logo(1)->mapTo(window_.get(), logo(1)->rect().center()));
  // Row 1 began switched on, so the two toggles take it off and on again.
  QVERIFY(s().List3.checked(1));
  QVERIFY(logo(1)->on());
  // Without an instance address and without a key these stay off.
  QTest::mouseClick(logo(3), Qt::LeftButton);
  QTest::mouseClick(logo(4), Qt::LeftButton);
  QVERIFY(!s().List3.checked(3));
  QVERIFY(!s().List3.checked(4));
  QVERIFY(!logo(4)->on());
}

void WebRowsWindowTest::the_key_is_a_password_field_that_lets_its_row_be_switched_on() {
  use_web_rows();
  auto* key = get<QLineEdit>("textbox_engine_key");
  auto* label = get<QLabel>("label_engine_key");
  // The field is checked on another page first, so its appearance below is due to the change to
  // page 2.
  show_page(s(), 0);
  window_->sync_from_session();
  QVERIFY(!key->isVisible());
  show_page(s(), 2);
  window_->sync_from_session();
  QVERIFY(key->isVisible());
  QCOMPARE(label->text(), QStringLiteral("API key of Brave"));
  QCOMPARE(key->echoMode(), QLineEdit::Password);
  QTest::keyClicks(key, "k3y");
  // Typing reaches the session with no sync call; the password echo hides only the display, and
  // the session holds the plain text.
  QCOMPARE(s().engine_key[4], std::string("k3y"));
  QTest::mouseClick(logo(4), Qt::LeftButton);
  QVERIFY(s().List3.checked(4));
  // Saved with the options, into its own row.
  save_options(s());
  // Sections count from 1 while the session counts from 0: row 4 is stored under "web5".
  QCOMPARE(store_.read("web5", "key"), std::string("k3y"));
  QCOMPARE(store_.read("web5", "acti"), std::string("True"));
}

void WebRowsWindowTest::the_status_page_lists_how_each_engine_fared() {
  use_web_rows();
  // Only rows 0 and 2 get figures. The expected text has no line for row 1, although DuckDuckGo is
  // switched on.
  s().engine_health[0] = {true, 3, 15, 200, true, false, "ok"};
  s().engine_health[2] = {true, 2, 0, 200, true, false, "markers matched nothing"};
  show_page(s(), 4);
  s().show(Part::engines);
  window_->sync_from_session();
  auto* box = get<QPlainTextEdit>("textbox_engines");
  QVERIFY(box->isVisible());
  QCOMPARE(box->toPlainText(),
           QStringLiteral("engine: Mojeek  pages: 3  hits: 15  status: 200  health: ok (looked "
                          "for marker <a class=\"ob\" href=)\n"
                          "engine: Wiby  pages: 2  hits: 0  status: 200  health: markers matched "
                          "nothing (looked for JSON path [].URL)"));
  // The lower page buffer makes room for it, without running into it.
  auto* buffer = window_->findChild<QWidget*>(QStringLiteral("sourceview2"));
  // QRect's bottom() is the last row inside the rectangle: a buffer with top 10 and height 20 ends
  // at 29, so the box may start at 30.
  QVERIFY(buffer->geometry().bottom() < box->geometry().top());
  show_page(s(), 0);
  window_->sync_from_session();
  QVERIFY(!box->isVisible());
}

void WebRowsWindowTest::the_built_in_rows_show_their_logos_and_nothing_of_the_web_rows() {
  // Starting from the web rows makes this a switch back, so a name left behind in the column would
  // be caught.
  use_web_rows();
  rewrite_engine_rows(s());
  load_engines(s(), false);
  show_page(s(), 4);
  window_->sync_from_session();
  QCOMPARE(logo(0)->bitmap(), 81);
  QVERIFY(!logo(0)->pixmap().isNull());
  QCOMPARE(logo(0)->text(), QString());
  QVERIFY(!get<QPlainTextEdit>("textbox_engines")->isVisible());
  // With the engines box hidden, the buffer has its full height of 118 again.
  QCOMPARE(window_->findChild<QWidget*>(QStringLiteral("sourceview2"))->height(), 118);
  show_page(s(), 2);
  window_->sync_from_session();
  QVERIFY(!get<QLineEdit>("textbox_engine_key")->isVisible());
}

void WebRowsWindowTest::the_todays_web_box_changes_the_engine_column() {
  show_page(s(), 2);
  window_->sync_from_session();
  auto* box = get<QCheckBox>("Checkbox_web");
  QCOMPARE(logo(0)->bitmap(), 81);
  // No sync call follows the click: the box's own handler has to reload the rows and refresh the
  // column and the key field.
  box->click();
  QCOMPARE(logo(0)->text(), QStringLiteral("Mojeek"));
  QVERIFY(get<QLineEdit>("textbox_engine_key")->isVisible());
  box->click();
  QCOMPARE(logo(0)->bitmap(), 81);
  QCOMPARE(logo(0)->text(), QString());
}

QTEST_MAIN(WebRowsWindowTest)
#include "web_rows_test.moc"
