// The engines dialog of the Options page: the rows of today's web listed with their slots, a row
// added and edited in the fields, moved and removed, the built-in rows restored with their keys
// and flags kept, the SearXNG address, and Save: the store file holds the row exactly as typed,
// also after Save options and a restart.
#include "ui/engines_dialog.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QTableWidget>
#include <QtTest>
#include <memory>
#include <string>

#include "core/status.h"
#include "fake_engines.h"
#include "platform/qt_settings_store.h"
#include "support/fakes.h"
#include "support/temp_dir.h"
#include "ui/main_window.h"

using namespace wd;

namespace {

// The lines of one section of an INI text, from its head to the next section.
std::string section_text(const std::string& ini, const std::string& name) {
  const size_t at = ini.find("[" + name + "]\n");
  if (at == std::string::npos) return {};
  const size_t end = ini.find("\n[", at);
  return ini.substr(at, end == std::string::npos ? std::string::npos : end + 1 - at);
}

}  // namespace

class EnginesDialogTest : public QObject {
  Q_OBJECT

 private slots:
  void initTestCase();
  void init();
  void cleanup();

  void lists_the_rows_of_todays_web_with_their_slots();
  void a_row_added_and_saved_stays_byte_for_byte_after_a_restart();
  void rows_move_and_go_and_cancel_keeps_the_store();
  void restore_built_in_keeps_keys_and_flags();
  void test_tries_a_row_as_it_stands_and_changes_nothing_else();
  void the_flags_and_key_of_the_window_not_saved_yet_are_kept();
  void the_ca_file_named_is_trusted_by_test_and_save_and_kept();

 private:
  void start_window();
  Session& s() { return window_->session(); }
  EnginesDialog* open_dialog();
  template <class T>
  T* in(const char* name) {
    T* w = dialog_ ? dialog_->findChild<T*>(QString::fromUtf8(name)) : nullptr;
    if (!w) qWarning("no control %s", name);
    return w;
  }
  // Types text into a field of the dialog as a user does, over what it held.
  void type(const char* field, const QString& text) {
    auto* e = in<QLineEdit>(field);
    e->selectAll();
    QTest::keyClick(e, Qt::Key_Delete);
    // Key events for ASCII; a letter beyond it as an input method puts it in.
    for (QChar c : text)
      if (c.unicode() < 128)
        QTest::keyClick(e, c.toLatin1());
      else
        e->insert(QString(c));
  }
  void click(const char* button) { QTest::mouseClick(in<QPushButton>(button), Qt::LeftButton); }
  QString cell(int row, int column) {
    QTableWidgetItem* item = in<QTableWidget>("engine_rows")->item(row, column);
    return item ? item->text() : QStringLiteral("(none)");
  }
  void choose_row(int row) { in<QTableWidget>("engine_rows")->setCurrentCell(row, 1); }
  std::string ini() const { return test::read_file(dir_->file("wd.conf")); }

  std::unique_ptr<test::TempDir> dir_;
  std::unique_ptr<test::ScopedCwd> cwd_;
  std::unique_ptr<QtSettingsStore> store_;
  test::RecordingLauncher launcher_;
  test::FixedClock clock_;
  std::unique_ptr<MainWindow> window_;
  QPointer<EnginesDialog> dialog_;
  std::unique_ptr<test::FakeEngines> engines_;
};

void EnginesDialogTest::initTestCase() {
  engines_ = std::make_unique<test::FakeEngines>();
  if (engines_->error().empty()) {
    qputenv("WENDREL_CONNECT_TO", engines_->connect_map());
    qputenv("WENDREL_CA_FILE", QByteArray::fromStdString(engines_->ca_file()));
  } else {
    qputenv("WENDREL_CONNECT_TO", "*:127.0.0.1:9");
  }
}

void EnginesDialogTest::init() {
  dir_ = std::make_unique<test::TempDir>();
  cwd_ = std::make_unique<test::ScopedCwd>(dir_->path());
  start_window();
}

void EnginesDialogTest::cleanup() {
  window_.reset();
  store_.reset();
  cwd_.reset();
  dir_.reset();
}

// A start of the program over the store file of the test's folder.
void EnginesDialogTest::start_window() {
  window_.reset();
  store_ = std::make_unique<QtSettingsStore>(dir_->file("wd.conf"));
  WindowOptions options;
  options.settings = store_.get();
  options.launcher = &launcher_;
  options.clock = &clock_;
  options.quit = [] {};
  window_ = std::make_unique<MainWindow>(options);
  window_->show();
}

EnginesDialog* EnginesDialogTest::open_dialog() {
  show_page(s(), 2);
  window_->sync_from_session();
  auto* button = window_->findChild<QPushButton*>("Commandbutton_engines");
  if (!button || !button->isVisible()) return nullptr;
  QTest::mouseClick(button, Qt::LeftButton);
  dialog_ = window_->findChild<EnginesDialog*>("engines_dialog");
  return dialog_;
}

void EnginesDialogTest::lists_the_rows_of_todays_web_with_their_slots() {
  QVERIFY(open_dialog());
  QVERIFY(dialog_->isVisible());
  auto* table = in<QTableWidget>("engine_rows");
  QCOMPARE(table->rowCount(), 5);
  const char* const rows[][8] = {
      {"0", "Mojeek", "on", "html", "https://www.mojeek.com", "<a class=\"ob\" href=", "", ""},
      {"1", "DuckDuckGo", "on", "html", "https://html.duckduckgo.com",
       "class=\"result__a\" href=", "uddg", ""},
      {"2", "Wiby", "on", "json", "https://wiby.me", "[].URL", "", ""},
      {"3", "SearXNG", "off", "json", "", "results[].url", "", ""},
      {"4", "Brave", "off", "json", "https://api.search.brave.com", "web.results[].url", "", ""},
  };
  for (int r = 0; r < 5; ++r)
    for (int c = 0; c < 8; ++c) QCOMPARE(cell(r, c), QString::fromUtf8(rows[r][c]));
  // The key is a password field, and the table shows only that there is one.
  QCOMPARE(in<QLineEdit>("row_key")->echoMode(), QLineEdit::Password);
  choose_row(4);
  type("row_key", QStringLiteral("k3y"));
  QCOMPARE(cell(4, 7), QString(8, QChar(0x2022)));
  QCOMPARE(dialog_->rows()[4].key, std::string("k3y"));
  // The marker field serves html rows, the path field json rows.
  QVERIFY(!in<QLineEdit>("row_marker")->isEnabled());
  QVERIFY(in<QLineEdit>("row_json")->isEnabled());
  choose_row(0);
  QCOMPARE(in<QLineEdit>("row_marker")->text(), QStringLiteral("<a class=\"ob\" href="));
  QVERIFY(!in<QLineEdit>("row_json")->isEnabled());
  // Opening the dialog wrote nothing: the store holds no row of today's web yet.
  QCOMPARE(store_->read("web1", "name"), std::string());
}

void EnginesDialogTest::a_row_added_and_saved_stays_byte_for_byte_after_a_restart() {
  QVERIFY(open_dialog());
  click("engine_add");
  QCOMPARE(in<QTableWidget>("engine_rows")->rowCount(), 6);
  QCOMPARE(dialog_->current(), 5);
  type("row_name", QStringLiteral("Own engine"));
  type("row_address", QStringLiteral("https://own.engine.test"));
  type("row_query", QStringLiteral("/find?q=@@s@@&lang=en"));
  type("row_next_query", QString());
  type("row_counter_start", QStringLiteral("010"));
  type("row_counter_step", QStringLiteral("10"));
  type("row_marker", QStringLiteral("<a class=\"hit\" href="));
  type("row_unwrap", QStringLiteral("u"));
  type("row_header", QStringLiteral("X-Key"));
  // Characters an INI file gives meanings to, and one that is no ASCII.
  type("row_key", QStringLiteral("a=b;c#d \u00e9"));
  QCOMPARE(cell(5, 1), QStringLiteral("Own engine"));
  QCOMPARE(cell(5, 5), QStringLiteral("<a class=\"hit\" href="));
  if (engines_->error().empty()) {
    click("engine_test");
    const QString tried = in<QPlainTextEdit>("test_result")->toPlainText();
    QVERIFY2(tried.startsWith(QStringLiteral("Slot 5 (Own engine)\npages: 1  hits: 3  status: 200\n"
                                             "health: ok")),
             qPrintable(tried));
  }
  // The SearXNG row takes its address from its own field.
  type("searxng_address", QStringLiteral("https://searx.home.test"));
  QCOMPARE(cell(3, 4), QStringLiteral("https://searx.home.test"));
  // Enter in a field is Save, whichever row button had the focus before.
  QTest::keyClick(in<QLineEdit>("row_key"), Qt::Key_Return);
  QTRY_VERIFY(!dialog_);

  const std::string expected =
      "[web6]\nname=Own engine\nurlh=https://own.engine.test\nurl1=/find?q=@@s@@&lang=en\n"
      "url2=\nurl3=\nurl4=\nurl5=\ncsta=010\ncinc=10\nlink=<a class=\"hit\" href=\nnext=\n"
      "veri=\nkind=html\njson=\nunwrap=u\nhead=X-Key\nkey=a=b;c#d \xc3\xa9\nacti=True\n\n";
  QCOMPARE(section_text(ini(), "web6"), expected);
  QCOMPARE(store_->read("web4", "urlh"), std::string("https://searx.home.test"));
  QCOMPARE(store_->read("web7", "name"), std::string("end"));
  QCOMPARE(store_->read("web6", "key"), std::string("a=b;c#d \xc3\xa9"));

  // Today's web in use: the row is in the engine column; Save options keeps it as it is.
  auto* web = window_->findChild<QCheckBox*>("Checkbox_web");
  web->click();
  QCOMPARE(s().engine_name[5], std::string("Own engine"));
  QCOMPARE(s().engine_urlh[5], std::string("https://own.engine.test"));
  QTest::mouseClick(window_->findChild<QPushButton*>("Commandbutton_save"), Qt::LeftButton);
  const std::string saved = ini();
  QCOMPARE(section_text(saved, "web6"), expected);

  start_window();
  QVERIFY(s().web_mode);
  QCOMPARE(s().engine_name[5], std::string("Own engine"));
  QCOMPARE(section_text(ini(), "web6"), expected);
  QVERIFY(open_dialog());
  QCOMPARE(dialog_->rows().size(), size_t(6));
  QCOMPARE(cell(5, 1), QStringLiteral("Own engine"));
  choose_row(5);
  QCOMPARE(in<QLineEdit>("row_key")->text(), QStringLiteral("a=b;c#d \u00e9"));
  QCOMPARE(in<QLineEdit>("row_counter_start")->text(), QStringLiteral("010"));
  QCOMPARE(in<QLineEdit>("searxng_address")->text(), QStringLiteral("https://searx.home.test"));
}

void EnginesDialogTest::rows_move_and_go_and_cancel_keeps_the_store() {
  QVERIFY(open_dialog());
  click("engine_add");
  type("row_name", QStringLiteral("Sixth"));
  // Up twice: the new row stands in slot 3, SearXNG and Brave after it.
  click("engine_up");
  click("engine_up");
  QCOMPARE(dialog_->current(), 3);
  QCOMPARE(cell(3, 0), QStringLiteral("3"));
  QCOMPARE(cell(3, 1), QStringLiteral("Sixth"));
  QCOMPARE(cell(4, 1), QStringLiteral("SearXNG"));
  click("engine_down");
  QCOMPARE(cell(4, 1), QStringLiteral("Sixth"));
  QCOMPARE(cell(3, 1), QStringLiteral("SearXNG"));
  // The first row cannot go up, the last not down.
  choose_row(0);
  QVERIFY(!in<QPushButton>("engine_up")->isEnabled());
  choose_row(5);
  QVERIFY(!in<QPushButton>("engine_down")->isEnabled());
  // Cancel: nothing reaches the store.
  click("engines_cancel");
  QTRY_VERIFY(!dialog_);
  QCOMPARE(store_->read("web1", "name"), std::string());

  QVERIFY(open_dialog());
  QCOMPARE(in<QTableWidget>("engine_rows")->rowCount(), 5);
  choose_row(1);
  click("engine_remove");
  QCOMPARE(cell(1, 1), QStringLiteral("Wiby"));
  QCOMPARE(cell(1, 0), QStringLiteral("1"));
  click("engines_save");
  QTRY_VERIFY(!dialog_);
  const char* const names[] = {"Mojeek", "Wiby", "SearXNG", "Brave", "end"};
  for (int slot = 0; slot < 5; ++slot)
    QCOMPARE(store_->read(web_section(slot), "name"), std::string(names[slot]));
  // The section after the end is gone.
  QCOMPARE(section_text(ini(), "web6"), std::string());
  // Eleven rows at most: Add stops there.
  QVERIFY(open_dialog());
  for (int k = 0; k < 10; ++k) click("engine_add");
  QCOMPARE(in<QTableWidget>("engine_rows")->rowCount(), kEngineSlots);
  QVERIFY(!in<QPushButton>("engine_add")->isEnabled());
}

void EnginesDialogTest::restore_built_in_keeps_keys_and_flags() {
  QVERIFY(open_dialog());
  choose_row(0);
  type("row_marker", QStringLiteral("<a class=\"changed\" href="));
  type("row_address", QStringLiteral("https://elsewhere.test"));
  choose_row(2);
  in<QCheckBox>("row_on")->click();  // Wiby off
  choose_row(4);
  type("row_key", QStringLiteral("k3y"));
  in<QCheckBox>("row_on")->click();  // Brave on
  click("engine_add");
  type("row_name", QStringLiteral("Mine"));

  click("engine_restore");
  const auto& rows = dialog_->rows();
  QCOMPARE(rows.size(), size_t(6));
  const auto& builtin = builtin_web_engines();
  for (size_t r = 0; r < builtin.size(); ++r) {
    WebRowEdit want{builtin[r], {}};
    want.key = r == 4 ? "k3y" : "";
    want.w.active = r != 2 && (builtin[r].active || r == 4);
    QVERIFY2(rows[r] == want, builtin[r].row.name.c_str());
  }
  QCOMPARE(rows[5].w.row.name, std::string("Mine"));
  QCOMPARE(cell(0, 5), QStringLiteral("<a class=\"ob\" href="));
  QCOMPARE(cell(2, 2), QStringLiteral("off"));
  QCOMPARE(cell(4, 2), QStringLiteral("on"));
  click("engines_save");
  QTRY_VERIFY(!dialog_);
  QCOMPARE(store_->read("web1", "link"), std::string("<a class=\"ob\" href="));
  QCOMPARE(store_->read("web1", "urlh"), std::string("https://www.mojeek.com"));
  QCOMPARE(store_->read("web3", "acti"), std::string("False"));
  QCOMPARE(store_->read("web5", "key"), std::string("k3y"));
  QCOMPARE(store_->read("web5", "acti"), std::string("True"));
  QCOMPARE(store_->read("web6", "name"), std::string("Mine"));
}

void EnginesDialogTest::test_tries_a_row_as_it_stands_and_changes_nothing_else() {
  if (!engines_->error().empty()) QSKIP(engines_->error().c_str());
  // The classic mode's table in the session, a row in the table and a counter.
  QCOMPARE(s().engine_name[0], std::string("Yahoo"));
  QVERIFY(table_append(s(), Table::links, "http://kept.test/", true, false));
  const int64_t pages = s().pages_count;
  const std::string status_line = s().textbox_status;
  const std::string before = ini();
  QVERIFY(open_dialog());
  click("engine_add");
  type("row_name", QStringLiteral("Own engine"));
  type("row_address", QStringLiteral("https://own.engine.test"));
  type("row_query", QStringLiteral("/find?q=@@s@@"));
  type("row_marker", QStringLiteral("<a class=\"hit\" href="));
  type("test_text", QStringLiteral("ancient egypt"));
  click("engine_test");
  QCOMPARE(in<QPlainTextEdit>("test_result")->toPlainText(),
           QStringLiteral("Slot 5 (Own engine)\npages: 1  hits: 3  status: 200\n"
                          "health: ok (looked for marker <a class=\"hit\" href=)\n"
                          "first addresses:\n  http://first.hit.test/a.htm\n"
                          "  http://second.hit.test/b.htm\n  http://third.hit.test/c.htm"));
  const std::string log = engines_->nginx().access_log();
  QVERIFY2(log.find("/find?q=ancient+egypt") != std::string::npos, log.c_str());

  // Nothing else changed: the tables, the counters, the status line, the store, the table of
  // the classic mode.
  QCOMPARE(s().listbox_links.count(), 1);
  QCOMPARE(s().listbox_skipped.count(), 0);
  QCOMPARE(s().pages_count, pages);
  QCOMPARE(s().textbox_status, status_line);
  QCOMPARE(ini(), before);
  QCOMPARE(s().engine_table, EngineTable::builtin);
  QCOMPARE(s().engine_name[0], std::string("Yahoo"));
  QCOMPARE(s().engine_name[5], std::string(builtin_engines()[5].name));

  // A row that cannot be searched is not tried, and says why.
  type("row_address", QString());
  click("engine_test");
  QCOMPARE(in<QPlainTextEdit>("test_result")->toPlainText(),
           QStringLiteral("Slot 5 (Own engine): not tried: off, no address (urlh)\n"
                          "looked for marker <a class=\"hit\" href="));
  // A built-in row of today's web, as its fake answers it.
  choose_row(0);
  click("engine_test");
  const QString mojeek = in<QPlainTextEdit>("test_result")->toPlainText();
  QVERIFY2(mojeek.startsWith(QStringLiteral("Slot 0 (Mojeek)\npages: ")), qPrintable(mojeek));
  QVERIFY2(mojeek.contains(QStringLiteral("health: ok (looked for marker <a class=\"ob\" href=)")),
           qPrintable(mojeek));
  QVERIFY2(mojeek.contains(QStringLiteral("\n  http://www.egypt1.test/history/")),
           qPrintable(mojeek));
}

void EnginesDialogTest::the_flags_and_key_of_the_window_not_saved_yet_are_kept() {
  window_->findChild<QCheckBox*>("Checkbox_web")->click();
  // Mojeek switched off in the engine column, Brave's key typed on the Options page: neither
  // saved yet.
  QTest::mouseClick(window_->findChild<QWidget*>("Picture1_0"), Qt::LeftButton);
  QVERIFY(!s().List3.checked(0));
  QTest::keyClicks(window_->findChild<QLineEdit*>("textbox_engine_key"), "k3y");
  QCOMPARE(s().engine_key[4], std::string("k3y"));
  QCOMPARE(store_->read("web1", "acti"), std::string("True"));
  QVERIFY(open_dialog());
  QCOMPARE(cell(0, 2), QStringLiteral("off"));
  QCOMPARE(dialog_->rows()[4].key, std::string("k3y"));
  // SearXNG has no address: the column's off says nothing of its stored flag.
  QCOMPARE(cell(3, 2), QStringLiteral("off"));
  click("engines_save");
  QTRY_VERIFY(!dialog_);
  QCOMPARE(store_->read("web1", "acti"), std::string("False"));
  QCOMPARE(store_->read("web5", "key"), std::string("k3y"));
  QVERIFY(!s().List3.checked(0));
  QCOMPARE(s().engine_key[4], std::string("k3y"));
}

void EnginesDialogTest::the_ca_file_named_is_trusted_by_test_and_save_and_kept() {
  if (!engines_->error().empty()) QSKIP(engines_->error().c_str());
  // Only the store names the authority of the fakes from now on.
  const QByteArray ca = qgetenv("WENDREL_CA_FILE");
  qunsetenv("WENDREL_CA_FILE");
  start_window();
  auto result = [&] { return in<QPlainTextEdit>("test_result")->toPlainText(); };
  QVERIFY(open_dialog());
  QCOMPARE(in<QLineEdit>("ca_file")->text(), QString());
  choose_row(0);
  click("engine_test");
  QVERIFY2(result().contains(QStringLiteral("hits: 0")), qPrintable(result()));

  // A file that cannot be used is said, and nothing is saved.
  type("ca_file", QString::fromStdString(dir_->file("none.pem")));
  click("engine_test");
  QVERIFY2(result().startsWith(QStringLiteral("Not tried: ")), qPrintable(result()));
  click("engines_save");
  QVERIFY(dialog_);
  QVERIFY2(result().startsWith(QStringLiteral("Not saved: ")), qPrintable(result()));
  QCOMPARE(store_->read("option", "cafile"), std::string());

  type("ca_file", QString::fromUtf8(ca));
  click("engine_test");
  QVERIFY2(result().contains(QStringLiteral("health: ok")), qPrintable(result()));
  click("engines_save");
  QTRY_VERIFY(!dialog_);
  QCOMPARE(store_->read("option", "cafile"), ca.toStdString());
  QCOMPARE(s().web_ca_file, ca.toStdString());

  // After a restart the stored file is trusted.
  start_window();
  QCOMPARE(s().web_ca_file, ca.toStdString());
  QVERIFY(open_dialog());
  QCOMPARE(in<QLineEdit>("ca_file")->text(), QString::fromUtf8(ca));
  choose_row(0);
  click("engine_test");
  QVERIFY2(result().contains(QStringLiteral("health: ok")), qPrintable(result()));
  // An emptied field trusts none again, and the store forgets it.
  type("ca_file", QString());
  click("engines_save");
  QTRY_VERIFY(!dialog_);
  QCOMPARE(store_->read("option", "cafile"), std::string());
  QVERIFY(open_dialog());
  choose_row(0);
  click("engine_test");
  QVERIFY2(result().contains(QStringLiteral("hits: 0")), qPrintable(result()));
  // A stored file gone since is said at the start, and not used.
  dialog_->reject();
  store_->write("option", "cafile", dir_->file("gone.pem"));
  QVERIFY(store_->flush());
  start_window();
  const QString status = window_->findChild<QLineEdit*>("textbox_status")->text();
  QVERIFY2(status.endsWith(QStringLiteral(" (option/cafile), not used")) &&
               status.contains(QStringLiteral("gone.pem")),
           qPrintable(status));
  qputenv("WENDREL_CA_FILE", ca);
}

QTEST_MAIN(EnginesDialogTest)
#include "engines_dialog_test.moc"
