// Pictures of the window: a small search against a loopback site, then the main window on each
// of its seven pages and the first wizard step, as PNG files. They go to WENDREL_SCREENSHOT_DIR
// when it is set (the documentation's pictures), else to a temporary folder.
#include <QApplication>
#include <QDir>
#include <QImage>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QtTest>
#include <memory>

#include "core/status.h"
#include "engines/engine_table.h"
#include "fake_engines.h"
#include "support/fakes.h"
#include "support/http_server.h"
#include "support/temp_dir.h"
#include "ui/dialogs.h"
#include "ui/engines_dialog.h"
#include "ui/main_window.h"

using namespace wd;

class ScreenshotTest : public QObject {
  Q_OBJECT

 private slots:
  void the_window_on_every_page();
  // The question after a search no engine answered and the engines dialog; run with
  // QT_SCALE_FACTOR=2 too, whose pictures are named NAME@2x.png.
  void the_new_dialogs();
};

void ScreenshotTest::the_window_on_every_page() {
  test::TempDir dir;
  test::ScopedCwd cwd(dir.path());
  qputenv("XDG_CONFIG_HOME", QByteArray::fromStdString(dir.file("config")));
  QTemporaryDir fallback;
  QString out = qEnvironmentVariable("WENDREL_SCREENSHOT_DIR", fallback.path());
  QDir().mkpath(out);

  test::HttpServer server;
  std::string page = "<ul>";
  for (const char* l : {"http://www.egypt.test/pyramids.htm", "http://maya.test/calendar.htm",
                        "http://site.test/history/giza.htm", "http://site.test/maps/nile.htm",
                        "http://search.yahoo.com/help.htm"})
    page += std::string("<li><a href=\"") + l + "\">" + l + "</a>";
  test::Response r;
  r.bytes = page + "</ul>";
  server.set_default(r);
  qputenv("WENDREL_CONNECT_TO",
          QByteArray::fromStdString(server.rule("search.yahoo.com") + "," +
                                    server.rule("www.egypt.test") + "," + server.rule("maya.test") +
                                    "," + server.rule("site.test") + "," + test::closed_rule()));
  test::RecordingLauncher launcher;
  WindowOptions options;
  options.launcher = &launcher;
  options.quit = [] {};
  MainWindow window(options);
  window.show();
  Session& s = window.session();
  for (int k = 1; k < 8; ++k) toggle_engine(s, k);
  auto* box = window.findChild<QLineEdit*>(QStringLiteral("textbox_search_text_display"));
  QTest::keyClicks(box, QStringLiteral("ancient egypt"));
  window.search_clicked();
  QVERIFY(s.listbox_links.count() > 0);
  // The last fetched page stays in the buffer for the Status page.
  s.sourceview = page;
  s.textbox_search_text_display = "ancient egypt";
  s.Textbox_multisearch[0] = "maya calendar";
  s.Commandbutton_multisearch_visible = true;
  window.sync_from_session();

  auto* tabs = window.findChild<QTabWidget*>(QStringLiteral("MultiPage1"));
  for (int p = 0; p < 7; ++p) {
    tabs->setCurrentIndex(p);
    QTest::qWait(p == 4 ? 600 : 50);  // the page buffers come on screen at their own pace
    QImage shot = window.grab().toImage();
    QCOMPARE(shot.size(), QSize(608, 421));
    QString file = QDir(out).filePath(QStringLiteral("main_window_page%1.png").arg(p));
    QVERIFY(shot.save(file));
  }
  // The window in the middle of fase 2, as a run shows it.
  tabs->setCurrentIndex(0);
  busy(s, true);
  s.Page2_tab_visible = false;
  s.Picturebox_form3_visible = true;
  s.Label_fase2_visible = true;
  s.Picture1_visible = false;
  s.Picture2 = 22;
  s.ProgressBar1.set_max(40);
  s.ProgressBar1.set_value(25);
  status(s, "Scanning link http://site.test/history/giza.htm");
  window.sync_from_session();
  QTest::qWait(50);
  QVERIFY(window.grab().save(QDir(out).filePath(QStringLiteral("main_window_fase2.png"))));

  show_wizard(window);
  QTest::qWait(50);
  for (QWidget* w : QApplication::topLevelWidgets())
    if (w != &window && w->isVisible() && w->objectName().startsWith(QStringLiteral("Wizard")))
      QVERIFY(w->grab().save(QDir(out).filePath(QStringLiteral("wizard_step1.png"))));
}

void ScreenshotTest::the_new_dialogs() {
  test::TempDir dir;
  test::ScopedCwd cwd(dir.path());
  qputenv("XDG_CONFIG_HOME", QByteArray::fromStdString(dir.file("config")));
  QTemporaryDir fallback;
  QString out = qEnvironmentVariable("WENDREL_SCREENSHOT_DIR", fallback.path());
  QDir().mkpath(out);
  const QString scale = qApp->devicePixelRatio() > 1.5 ? QStringLiteral("@2x") : QString();
  auto save = [&](QWidget* w, const char* name) {
    QTest::qWait(50);
    const QImage shot = w->grab().toImage();
    QVERIFY(!shot.isNull());
    QVERIFY(shot.save(QDir(out).filePath(QString::fromUtf8(name) + scale + ".png")));
  };

  // A Test against a fake Mojeek on loopback, when nginx can serve one.
  test::FakeEngines fakes;
  if (fakes.error().empty()) {
    qputenv("WENDREL_CONNECT_TO", fakes.connect_map());
    qputenv("WENDREL_CA_FILE", QByteArray::fromStdString(fakes.ca_file()));
  }
  test::RecordingLauncher launcher;
  WindowOptions options;
  options.launcher = &launcher;
  options.quit = [] {};
  MainWindow window(options);
  window.show();

  QMessageBox* question = switch_question(&window);
  question->open();
  save(question, "switch_question");
  question->close();

  EnginesDialog* engines = show_engines_dialog(dialog_host(window));
  QVERIFY(engines);
  save(engines, "engines_dialog");
  if (fakes.error().empty()) {
    engines->findChild<QLineEdit*>("test_text")->setText(QStringLiteral("ancient egypt"));
    engines->test_row();
    QVERIFY(engines->findChild<QPlainTextEdit*>("test_result")->toPlainText().contains("hits: "));
    save(engines, "engine_test");
  }
  engines->close();
}

QTEST_MAIN(ScreenshotTest)
#include "screenshot_test.moc"
