// A first search in the classic mode that no engine answers: the window says so and asks once
// whether to switch to today's web; "Switch and search" sets and saves that one option and
// searches the same text again, here against fake engines of today's web on loopback.
#include <QCheckBox>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QPushButton>
#include <QtTest>

#include "core/status.h"
#include "fake_engines.h"
#include "support/http_server.h"
#include "ui/dialogs.h"
#include "ui/main_window.h"
#include "window_fixture.h"

using namespace wd;

class FirstSearchTest : public QObject, protected test::WindowFixture {
  Q_OBJECT

 private slots:
  void initTestCase();
  void init();
  void cleanup() { tear_down_window(); }

  void no_engine_answers_and_switch_and_search_finds_todays_results();
  void not_now_keeps_everything_and_asks_again_only_after_a_restart();
  void an_engine_that_answers_raises_no_question();
  void multi_that_no_engine_answers_runs_every_text_again_after_the_switch();

 private:
  Session& s() { return window_->session(); }
  QMessageBox* question() { return window_->findChild<QMessageBox*>("switch_question"); }
  // Types the text into the search box and presses Search, as a user does.
  void search(const QString& text) {
    auto* box = window_->findChild<QLineEdit*>("textbox_search_text_display");
    box->clear();
    QTest::keyClicks(box, text);
    QTest::mouseClick(window_->findChild<QPushButton*>("commandbutton_search"), Qt::LeftButton);
  }
  QString status_line() { return window_->findChild<QLineEdit*>("textbox_status")->text(); }
  void new_window() {
    window_.reset();
    WindowOptions options;
    options.settings = &store_;
    options.launcher = &launcher_;
    options.clock = &clock_;
    options.quit = [] {};
    window_ = std::make_unique<MainWindow>(options);
    window_->show();
    s().Checkbox_follow = false;  // the result pages only, as a user unticks the box
  }

  std::unique_ptr<test::FakeEngines> engines_;
};

void FirstSearchTest::initTestCase() {
  engines_ = std::make_unique<test::FakeEngines>();
  if (!engines_->error().empty()) QSKIP(engines_->error().c_str());
  // The classic engines' hosts (port 80) reach only the closed port.
  qputenv("WENDREL_CONNECT_TO", engines_->connect_map());
  qputenv("WENDREL_CA_FILE", QByteArray::fromStdString(engines_->ca_file()));
}

void FirstSearchTest::init() {
  set_up_window();
  s().Checkbox_follow = false;
}

void FirstSearchTest::no_engine_answers_and_switch_and_search_finds_todays_results() {
  QVERIFY(!s().web_mode);
  // A box changed and not saved stays unsaved: only the mode is written.
  auto* maxhits = window_->findChild<QLineEdit*>("Textbox_maxhits");
  maxhits->setText(QString());
  QTest::keyClicks(maxhits, "7");
  QCOMPARE(s().Textbox_maxhits, std::string("7"));
  auto before = store_.sections;

  search(QStringLiteral("ancient egypt"));
  QVERIFY(s().pages_count > 0);
  QCOMPARE(s().listbox_links.count(), 0);
  QCOMPARE(status_line(), QString::fromUtf8(kNoEngineAnsweredStatus));
  QMessageBox* box = question();
  QVERIFY(box);
  QVERIFY(box->isVisible());
  QCOMPARE(box->text(), QString::fromUtf8(kSwitchQuestion));
  QCOMPARE(box->buttons().size(), 2);
  auto* go = box->findChild<QPushButton*>("switch_and_search");
  QCOMPARE(go->text(), QStringLiteral("Switch and search"));
  QCOMPARE(box->findChild<QPushButton*>("not_now")->text(), QStringLiteral("Not now"));
  QCOMPARE(store_.sections, before);
  QVERIFY(window_->findChild<QLineEdit*>("textbox_search_text_display")->text().isEmpty());

  QTest::mouseClick(go, Qt::LeftButton);
  // The search starts once the question has gone and runs inside that turn of the event loop.
  QTRY_VERIFY_WITH_TIMEOUT(s().web_mode && !s().run_in_progress, 60000);
  QVERIFY(!question());
  QVERIFY(window_->findChild<QCheckBox*>("Checkbox_web")->isChecked());
  QCOMPARE(s().engine_name[0], std::string("Mojeek"));
  QCOMPARE(store_.read("option", "web"), std::string("True"));
  // Nothing else was saved: the store is what it was, with today's web set and the rows of
  // today's web written at their first use.
  auto after = store_.sections;
  after["option"].erase("web");
  before["option"].erase("web");
  for (int slot = 0; slot < kEngineSlots + 1; ++slot) after.erase("web" + std::to_string(slot));
  QCOMPARE(after, before);
  QCOMPARE(store_.read("option", "maxhits"), std::string("50"));

  // The same text searched again: the engines of today's web fill the table.
  QCOMPARE(s().export_text, std::string("ancient egypt"));
  for (const char* address : {"http://www.egypt1.test/history/", "http://oldweb1.test/egypt.html",
                              "http://www.pyramids.test/giza/"}) {
    bool found = false;
    for (int r = 0; r < s().listbox_links.count(); ++r)
      found = found || s().listbox_links.text(r) == address;
    QVERIFY2(found, address);
  }
  auto* links = window_->findChild<QListWidget*>("listbox_links");
  QCOMPARE(links->count(), s().listbox_links.count());
  QCOMPARE(status_line(), QStringLiteral("Ready"));
}

void FirstSearchTest::not_now_keeps_everything_and_asks_again_only_after_a_restart() {
  const auto before = store_.sections;
  search(QStringLiteral("maya"));
  QMessageBox* box = question();
  QVERIFY(box);
  QTest::mouseClick(box->findChild<QPushButton*>("not_now"), Qt::LeftButton);
  QTRY_VERIFY(!question());
  QVERIFY(!s().web_mode);
  QVERIFY(!window_->findChild<QCheckBox*>("Checkbox_web")->isChecked());
  QCOMPARE(store_.sections, before);

  // Not again in this session; the status line still says what happened.
  search(QStringLiteral("maya"));
  QCOMPARE(status_line(), QString::fromUtf8(kNoEngineAnsweredStatus));
  QVERIFY(!question());

  // Escape is "Not now" too, after the next start.
  new_window();
  search(QStringLiteral("maya"));
  box = question();
  QVERIFY(box);
  QTest::keyClick(box, Qt::Key_Escape);
  QTRY_VERIFY(!question());
  QVERIFY(!s().web_mode);
  QCOMPARE(store_.read("option", "web"), std::string());
}

void FirstSearchTest::an_engine_that_answers_raises_no_question() {
  test::HttpServer server;
  test::Response page;
  page.bytes = "<ul><li><a href=\"http://site.test/one.htm\">one</a></ul>";
  server.set_default(page);
  const QByteArray map = qgetenv("WENDREL_CONNECT_TO");
  qputenv("WENDREL_CONNECT_TO",
          QByteArray::fromStdString(server.rule("search.yahoo.com") + ",") + map);
  new_window();
  qputenv("WENDREL_CONNECT_TO", map);
  search(QStringLiteral("egypt"));
  QVERIFY(!server.requests().empty());
  QVERIFY(s().listbox_links.count() > 0);
  QVERIFY(!question());
  QCOMPARE(status_line(), QStringLiteral("Ready"));
}

void FirstSearchTest::multi_that_no_engine_answers_runs_every_text_again_after_the_switch() {
  show_page(s(), 6);
  window_->sync_from_session();
  QTest::keyClicks(window_->findChild<QLineEdit*>("Textbox_multisearch_0"), "ancient egypt");
  QTest::keyClicks(window_->findChild<QLineEdit*>("Textbox_multisearch_1"), "maya");
  auto* multi = window_->findChild<QPushButton*>("Commandbutton_multisearch");
  QVERIFY(multi->isVisible());
  QTest::mouseClick(multi, Qt::LeftButton);
  QCOMPARE(s().Textbox_multisearch[0], std::string());
  QCOMPARE(status_line(), QString::fromUtf8(kNoEngineAnsweredStatus));
  QMessageBox* box = question();
  QVERIFY(box);
  const int asked_before = engines_->nginx().request_count();
  QTest::mouseClick(box->findChild<QPushButton*>("switch_and_search"), Qt::LeftButton);
  QTRY_VERIFY_WITH_TIMEOUT(s().web_mode && !s().run_in_progress, 60000);
  QVERIFY(engines_->nginx().request_count() > asked_before);
  const std::string log = engines_->nginx().access_log();
  for (const char* query : {"q=ancient+egypt", "q=maya"})
    QVERIFY2(log.find(query) != std::string::npos, query);
  // Each text ran again and its box was emptied, as Multi does.
  QCOMPARE(s().Textbox_multisearch[0], std::string());
  QCOMPARE(s().Textbox_multisearch[1], std::string());
  QVERIFY(s().listbox_links.count() > 0);
  QVERIFY(!question());
}

QTEST_MAIN(FirstSearchTest)
#include "first_search_test.moc"
