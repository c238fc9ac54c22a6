// Start-up steps of the window (the icon, the readme) and the two ways out: Quit and closing
// the window end the program at once, also from inside a run, with nothing saved. The ways out
// are tried in a child process, this program started again with a mode argument.
#include <QApplication>
#include <QFile>
#include <QFileInfo>
#include <QImageWriter>
#include <QProcess>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>
#include <cstdio>
#include <memory>
#include <string>

#include "core/session.h"
#include "engines/engine_table.h"
#include "platform/qt_settings_store.h"
#include "support/fakes.h"
#include "support/http_server.h"
#include "support/temp_dir.h"
#include "ui/main_window.h"
#include "ui/pictures.h"

using namespace wd;

namespace {

QByteArray connect_map_for(const test::HttpServer& server) {
  return QByteArray::fromStdString(server.rule("search.yahoo.com") + "," + test::closed_rule());
}

}  // namespace

class StartAndQuitTest : public QObject {
  Q_OBJECT

 private slots:
  void init();
  void cleanup();
  void the_icon_comes_from_the_working_folder_when_readable();
  void the_readme_is_written_once_into_the_working_folder();
  void a_malformed_connect_map_keeps_the_program_from_starting();
  void quit_during_a_run_ends_the_program();
  void closing_the_window_during_a_run_ends_the_program();

 private:
  void make_window() {
    WindowOptions options;
    options.launcher = &launcher_;
    options.quit = [] {};
    window_ = std::make_unique<MainWindow>(options);
    window_->show();
  }

  std::unique_ptr<test::TempDir> dir_;
  std::unique_ptr<test::ScopedCwd> cwd_;
  test::RecordingLauncher launcher_;
  std::unique_ptr<MainWindow> window_;
};

void StartAndQuitTest::init() {
  dir_ = std::make_unique<test::TempDir>();
  cwd_ = std::make_unique<test::ScopedCwd>(dir_->path());
  qputenv("XDG_CONFIG_HOME", QByteArray::fromStdString(dir_->file("config")));
  qputenv("WENDREL_CONNECT_TO", QByteArray::fromStdString(test::closed_rule()));
}

void StartAndQuitTest::cleanup() {
  window_.reset();
  cwd_.reset();
  dir_.reset();
}

void StartAndQuitTest::the_icon_comes_from_the_working_folder_when_readable() {
  QImage red(32, 32, QImage::Format_ARGB32);
  red.fill(QColor(255, 0, 0));
  QVERIFY(QImageWriter(QStringLiteral("wd.ico"), "ico").write(red));
  make_window();
  QImage shown = window_->windowIcon().pixmap(32).toImage();
  QCOMPARE(QColor(shown.pixel(16, 16)), QColor(255, 0, 0));
  window_.reset();
  // A file that is no icon: the built-in icon.
  QFile f(QStringLiteral("wd.ico"));
  QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
  f.write("not an icon");
  f.close();
  make_window();
  shown = window_->windowIcon().pixmap(32).toImage();
  QVERIFY(!shown.isNull());
  QCOMPARE(shown, builtin_icon().pixmap(32).toImage());
}

void StartAndQuitTest::the_readme_is_written_once_into_the_working_folder() {
  QString path = readme_file();
  QCOMPARE(path, QDir::current().absoluteFilePath(QStringLiteral("readme.txt")));
  QFile f(path);
  QVERIFY(f.open(QIODevice::ReadOnly));
  QByteArray text = f.readAll();
  f.close();
  QVERIFY(text.startsWith("Wendrel v1.24"));
  QCOMPARE(text, builtin_readme());
  // A readme the user keeps there is opened as it is.
  QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
  f.write("mine");
  f.close();
  QCOMPARE(readme_file(), path);
  QVERIFY(f.open(QIODevice::ReadOnly));
  QCOMPARE(f.readAll(), QByteArray("mine"));
}

namespace {

// The child: a window whose Quit is the real one, a run against a page that never ends, and
// Quit (or closing the window) from inside that run. Reaching the line after the run means
// the program did not end.
int quit_child(bool by_closing) {
  test::HttpServer server;
  server.set_default(test::Response::hang());
  qputenv("WENDREL_CONNECT_TO", connect_map_for(server));
  test::RecordingLauncher launcher;
  WindowOptions options;
  options.launcher = &launcher;
  MainWindow window(options);
  window.show();
  Session& s = window.session();
  for (int k = 1; k < 8; ++k) toggle_engine(s, k);
  s.textbox_search_text_display = s.textbox_search_text = "egypt";
  s.Textbox_maxhits = "7";  // changed, never saved
  QTimer::singleShot(500, &window, [&] {
    std::printf("running %d\n", s.run_in_progress ? 1 : 0);
    std::fflush(stdout);
    if (by_closing)
      window.close();
    else
      QTest::mouseClick(window.findChild<QPushButton*>("Commandbutton_quit"), Qt::LeftButton);
  });
  window.search_clicked();
  std::printf("the run went on\n");
  return 3;
}

void run_quit_child(const char* mode) {
  QTemporaryDir home;
  QProcess child;
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert(QStringLiteral("XDG_CONFIG_HOME"), home.filePath(QStringLiteral("config")));
  child.setProcessEnvironment(env);
  child.setWorkingDirectory(home.path());
  child.start(QCoreApplication::applicationFilePath(), {QString::fromUtf8(mode)});
  QVERIFY(child.waitForFinished(60000));
  QByteArray out = child.readAllStandardOutput();
  QCOMPARE(child.exitStatus(), QProcess::NormalExit);
  QVERIFY2(out.contains("running 1"), out.constData());
  QVERIFY2(!out.contains("the run went on"), out.constData());
  QCOMPARE(child.exitCode(), 0);
  // What start-up wrote is kept; the changed box is not.
  QtSettingsStore store(home.filePath(QStringLiteral("config/wd/wd.conf")).toStdString());
  QCOMPARE(store.read("option", "maxhits"), std::string("50"));
}

}  // namespace

void StartAndQuitTest::a_malformed_connect_map_keeps_the_program_from_starting() {
  QString program = qEnvironmentVariable("WENDREL_BUILD_DIR") + QStringLiteral("/wendrel");
  if (!QFileInfo(program).isExecutable()) QSKIP("the program is not built");
  QTemporaryDir home;
  QProcess child;
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert(QStringLiteral("XDG_CONFIG_HOME"), home.filePath(QStringLiteral("config")));
  // The last rule names no address: it would be dropped, and every host with it.
  env.insert(QStringLiteral("WENDREL_CONNECT_TO"), QStringLiteral("a.test:127.0.0.1:9,*:nohost:9"));
  child.setProcessEnvironment(env);
  child.setWorkingDirectory(home.path());
  child.start(program, {});
  QVERIFY(child.waitForFinished(60000));
  QCOMPARE(child.exitCode(), 2);
  QVERIFY(child.readAllStandardError().contains("WENDREL_CONNECT_TO"));
  QVERIFY(!QFileInfo::exists(home.filePath(QStringLiteral("config/wd/wd.conf"))));
}

void StartAndQuitTest::quit_during_a_run_ends_the_program() { run_quit_child("--quit-child"); }

void StartAndQuitTest::closing_the_window_during_a_run_ends_the_program() {
  run_quit_child("--close-child");
}

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  if (argc > 1 && std::string(argv[1]) == "--quit-child") return quit_child(false);
  if (argc > 1 && std::string(argv[1]) == "--close-child") return quit_child(true);
  StartAndQuitTest test;
  return QTest::qExec(&test, argc, argv);
}

#include "start_and_quit_test.moc"
