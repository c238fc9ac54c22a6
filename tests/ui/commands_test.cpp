// The command buttons of the window reach the core and the window shows what they did: Save
// options with what was typed, Clear, Clr, Sort, Export and the browser buttons.
#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTabWidget>
#include <QtTest>
#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "core/session.h"
#include "engines/engine_table.h"
#include "harvest/table_commands.h"
#include "platform/qt_settings_store.h"
#include "support/fakes.h"
#include "support/http_server.h"
#include "support/temp_dir.h"
#include "ui/main_window.h"

using namespace wd;

// Drives a real MainWindow with simulated clicks and keys, one new window in a new temporary
// folder for each test. A test types into the widgets, or changes the session directly and calls
// sync_from_session, since the widgets show such a change only after that call. It then compares
// widgets, session, stored files or the commands the launcher recorded. The launcher outlives the
// windows, which hold a pointer to it.
class CommandsTest : public QObject {
  Q_OBJECT

 private slots:
  void init();
  void cleanup();
  void save_options_stores_what_was_typed();
  void clear_and_clr_empty_the_tables();
  void each_row_tells_where_it_was_found_and_why();
  void sort_orders_the_selected_table();
  void export_writes_a_report();
  void the_browser_button_opens_the_current_row();
  void multi_runs_every_text_and_brings_the_placeholder_back();

 private:
  // findChild gives null unless both the type and the exact name match, and callers use the result
  // unchecked. Mind the mixed capitals: textbox_links, but Textbox_skipped.
  template <class T>
  T* get(const char* name) {
    return window_->findChild<T*>(QString::fromUtf8(name));
  }
  void click(const char* button) { QTest::mouseClick(get<QPushButton>(button), Qt::LeftButton); }
  Session& s() { return window_->session(); }
  void fill_tables() {
    // Out of order on purpose: sorting has work to do, and row 1 is a.test.
    for (const char* l : {"http://c.test/", "http://a.test/", "http://b.test/"})
      table_append(s(), Table::links, l, false, true);
    table_append(s(), Table::skipped, "http://skip.test/", true, false);
    // Set to match the rows, 3 and 1, so that a counter kept by a button differs from one reset to
    // 0.
    s().links_count = 3;
    s().skipped_count = 1;
    show_counters(s());
    window_->sync_from_session();
  }

  std::unique_ptr<test::TempDir> dir_;
  std::unique_ptr<test::ScopedCwd> cwd_;
  test::RecordingLauncher launcher_;
  std::unique_ptr<MainWindow> window_;
};

void CommandsTest::init() {
  dir_ = std::make_unique<test::TempDir>();
  cwd_ = std::make_unique<test::ScopedCwd>(dir_->path());
  // Set before the window is made: the options name no settings store, and the save test looks for
  // the file under this folder.
  qputenv("XDG_CONFIG_HOME", QByteArray::fromStdString(dir_->file("config")));
  // Maps every host to a loopback port, and replaces the map that the multi test leaves in the
  // environment.
  qputenv("WENDREL_CONNECT_TO", "*:127.0.0.1:9");
  // One test object serves all the slots, so commands of an earlier test would otherwise still be
  // here for back() to find.
  launcher_.commands.clear();
  WindowOptions options;
  options.launcher = &launcher_;
  options.quit = [] {};
  window_ = std::make_unique<MainWindow>(options);
  window_->show();
}

void CommandsTest::cleanup() {
  // The reverse of init: the window goes while its folder still exists, and cwd_ goes before the
  // folder it was made for.
  window_.reset();
  cwd_.reset();
  dir_.reset();
}

void CommandsTest::save_options_stores_what_was_typed() {
  get<QTabWidget>("MultiPage1")->setCurrentIndex(2);
  auto* maxhits = get<QLineEdit>("Textbox_maxhits");
  // Typing then replaces the value already there. The proxy field is not selected first, so it has
  // to start empty.
  maxhits->selectAll();
  QTest::keyClicks(maxhits, QStringLiteral("12x"));  // saved as typed, nothing checked
  QTest::keyClicks(get<QLineEdit>("Textbox_proxyserver"), QStringLiteral("proxy.test"));
  click("Commandbutton_save");
  // What the file holds, read afresh each time.
  auto stored = [this](const char* key) {
    return QString::fromStdString(
        QtSettingsStore(dir_->file("config/wd/wd.conf")).read("option", key));
  };
  QCOMPARE(stored("maxhits"), QStringLiteral("12x"));
  QCOMPARE(stored("proxy"), QStringLiteral("proxy.test"));
  // A missing key reads as an empty string, so this shows that a switch is written even when it is
  // off.
  QCOMPARE(stored("web"), QStringLiteral("False"));
  // The box of today's web: clicked, it sets the switch, and Save stores it.
  auto* web = get<QCheckBox>("Checkbox_web");
  QVERIFY(!web->isChecked() && !s().web_mode);
  // A check box reacts only on its indicator and label. The centre of a wide box can miss both, so
  // the click goes 5 pixels from the left edge, at half height.
  QTest::mouseClick(web, Qt::LeftButton, {}, QPoint(5, web->height() / 2));
  QVERIFY(s().web_mode);
  click("Commandbutton_save");
  QCOMPARE(stored("web"), QStringLiteral("True"));
  // Check links to other hosts: off, then clicked on and saved.
  QCOMPARE(stored("chkext"), QStringLiteral("False"));
  auto* chkext = get<QCheckBox>("Checkbox_chkext");
  QVERIFY(!chkext->isChecked() && !s().Checkbox_chkext);
  QTest::mouseClick(chkext, Qt::LeftButton, {}, QPoint(5, chkext->height() / 2));
  QVERIFY(s().Checkbox_chkext);
  click("Commandbutton_save");
  QCOMPARE(stored("chkext"), QStringLiteral("True"));
  // Check #anchors: off, then clicked on and saved; the session's value is shown on a repaint.
  QCOMPARE(stored("anchors"), QStringLiteral("False"));
  auto* anchors = get<QCheckBox>("Checkbox_anchors");
  QVERIFY(!anchors->isChecked() && !s().web_check_anchors);
  QTest::mouseClick(anchors, Qt::LeftButton, {}, QPoint(5, anchors->height() / 2));
  QVERIFY(s().web_check_anchors);
  click("Commandbutton_save");
  QCOMPARE(stored("anchors"), QStringLiteral("True"));
  s().web_check_anchors = false;
  window_->sync_from_session();
  QVERIFY(!anchors->isChecked());
}

void CommandsTest::each_row_tells_where_it_was_found_and_why() {
  // The page's address becomes a number that both entries carry, and the tips below show it as the
  // address again.
  const uint32_t page = found_page(s(), "http://site.test/index.htm");
  table_append(s(), Table::links, Entry{"http://site.test/a.htm", false, Reason::none, 0, page},
               true);
  table_append(s(), Table::skipped,
               Entry{"http://site.test/gone.htm", false, Reason::error_page, 0, page}, true);
  // Added as plain text with no page number, so its tip says "not known" and has no reason line.
  table_append(s(), Table::skipped, "http://other.test/", false, true);
  window_->sync_from_session();
  auto* links = get<QListWidget>("listbox_links");
  auto* skipped = get<QListWidget>("listbox_skipped");
  QCOMPARE(links->item(0)->toolTip(), QStringLiteral("Found on: http://site.test/index.htm"));
  QCOMPARE(skipped->item(0)->toolTip(),
           QStringLiteral("Found on: http://site.test/index.htm\nReason: error page"));
  QCOMPARE(skipped->item(1)->toolTip(), QStringLiteral("Found on: (not known)"));
  // Moved up, the row keeps its tip.
  s().listbox_skipped.current = 0;
  // Takes no row number but works from the current row set above. Skipped row 0 goes behind the
  // one link already there, hence 2 rows and index 1 below.
  move_op(s());
  window_->sync_from_session();
  QCOMPARE(links->count(), 2);
  QCOMPARE(links->item(1)->toolTip(),
           QStringLiteral("Found on: http://site.test/index.htm\nReason: error page"));
}

void CommandsTest::clear_and_clr_empty_the_tables() {
  fill_tables();
  auto* links = get<QListWidget>("listbox_links");
  auto* skipped = get<QListWidget>("listbox_skipped");
  QCOMPARE(links->count(), 3);
  // No sync call follows the clicks in this test, so the buttons must refresh the lists and
  // counters themselves.
  click("Commandbutton_clr");
  QCOMPARE(skipped->count(), 0);
  QCOMPARE(links->count(), 3);
  QCOMPARE(get<QLineEdit>("Textbox_skipped")->text(), QStringLiteral("1"));  // Clr keeps it
  click("Commandbutton_clear");
  QCOMPARE(links->count(), 0);
  for (const char* box : {"textbox_pages", "textbox_links", "Textbox_skipped"})
    QCOMPARE(get<QLineEdit>(box)->text(), QStringLiteral("0"));
  QCOMPARE(get<QListWidget>("List1")->count(), 65);  // the text lists stay
}

void CommandsTest::sort_orders_the_selected_table() {
  fill_tables();
  click("Commandbutton_sort_links");
  auto* links = get<QListWidget>("listbox_links");
  QCOMPARE(links->count(), 3);
  // c, a, b becomes a, b, c; with 3 rows and both ends checked, b is left for the middle.
  QCOMPARE(links->item(0)->text(), QStringLiteral("http://a.test/"));
  QCOMPARE(links->item(2)->text(), QStringLiteral("http://c.test/"));
  QCOMPARE(get<QLineEdit>("textbox_status")->text(), QStringLiteral("Ready"));
}

void CommandsTest::export_writes_a_report() {
  fill_tables();
  s().export_text = "egypt tombs";  // the search text of the last run
  click("Commandbutton_export");
  // The space of "egypt tombs" is dropped for the file name. The path is relative, so the report
  // lands in the test's temporary folder.
  QFile report(QStringLiteral("output/egypttombs.htm"));
  QVERIFY(report.open(QIODevice::ReadOnly));
  QVERIFY(report.readAll().contains("http://b.test/"));
  QCOMPARE(launcher_.commands.back(), std::string("start output/egypttombs.htm"));
  // 3 links and 1 skipped row make 4.
  QCOMPARE(get<QLineEdit>("textbox_status")->text(),
           QStringLiteral("4 links written"));  // both tables
}

void CommandsTest::the_browser_button_opens_the_current_row() {
  fill_tables();
  get<QListWidget>("listbox_links")->setCurrentRow(1);  // as the user's click on the row
  click("Commandbutton_ie_links");
  QCOMPARE(launcher_.commands.back(), std::string("start http://a.test/"));
  // Each table has its own current row, so choosing one here does not depend on the links row
  // chosen before.
  get<QListWidget>("listbox_skipped")->setCurrentRow(0);
  click("Commandbutton_ie_skipped");
  QCOMPARE(launcher_.commands.back(), std::string("start http://skip.test/"));
}

void CommandsTest::multi_runs_every_text_and_brings_the_placeholder_back() {
  test::HttpServer server;
  test::Response page;
  page.bytes = "<ul><li><a href=\"http://site.test/a.htm\">a</a></ul>";
  server.set_default(page);
  // The two named hosts go to the test server; the closed rule comes last, for the rest.
  qputenv("WENDREL_CONNECT_TO",
          QByteArray::fromStdString(server.rule("search.yahoo.com") + "," +
                                    server.rule("site.test") + "," + test::closed_rule()));
  // The window from init was made under the old map, so a new one is made now that the variable
  // has changed.
  window_.reset();
  WindowOptions options;
  options.launcher = &launcher_;
  options.quit = [] {};
  window_ = std::make_unique<MainWindow>(options);
  window_->show();
  // This flips rather than sets, so it relies on engines 1 to 7 starting switched on. Engine 0
  // stays as it was, and its host is mapped above.
  for (int k = 1; k < 8; ++k) toggle_engine(s(), k);
  get<QTabWidget>("MultiPage1")->setCurrentIndex(6);
  QTest::keyClicks(get<QLineEdit>("Textbox_multisearch_0"), QStringLiteral("maya"));
  // Fields 1 to 3 stay empty, so the run must pass over gaps instead of stopping at the first one.
  QTest::keyClicks(get<QLineEdit>("Textbox_multisearch_4"), QStringLiteral("inca"));
  click("Commandbutton_multisearch");
  // Read straight after the click with no wait, so both searches must be finished when the click
  // returns.
  std::vector<std::string> requests = server.requests();
  // Compares the whole request line with its line ending, in any position, so other requests and
  // their order do not matter.
  auto asked = [&](const std::string& line) {
    return std::find(requests.begin(), requests.end(), line) != requests.end();
  };
  QVERIFY(asked("GET /bin/query?p=maya&hc=1&hs=3&S=B\r\n"));
  QVERIFY(asked("GET /bin/query?p=inca&hc=1&hs=3&S=B\r\n"));
  QVERIFY(get<QLineEdit>("Textbox_multisearch_0")->text().isEmpty());
  QVERIFY(get<QLineEdit>("Textbox_multisearch_4")->text().isEmpty());
  // The real button gives way to the dummy once the run is over.
  QVERIFY(!get<QPushButton>("Commandbutton_multisearch")->isVisible());
  QVERIFY(get<QPushButton>("Commanddummy_multisearch")->isVisible());
  QCOMPARE(get<QLineEdit>("textbox_status")->text(), QStringLiteral("Ready"));
}

QTEST_MAIN(CommandsTest)
#include "commands_test.moc"
