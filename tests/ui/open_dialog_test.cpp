// The Open dialog on the offscreen platform: its controls, its start folder, and its two handlers,
// each of which runs the Search command of a real main window.
#include "ui/open_dialog.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFileSystemModel>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPointer>
#include <QStorageInfo>
#include <QTreeView>
#include <QtTest>
#include <filesystem>
#include <memory>

#include "core/text.h"
#include "support/fakes.h"
#include "support/temp_dir.h"
#include "ui/dialogs.h"
#include "ui/main_window.h"
#include "window_fixture.h"

using namespace wd;

class OpenDialogTest : public QObject, protected test::WindowFixture {
  Q_OBJECT

 private slots:
  void initTestCase();
  void init();
  void cleanup();

  void shows_its_controls_and_starts_in_the_output_folder();
  void folder_and_drive_lists_move_the_file_list();
  void starts_in_the_working_folder_without_an_output_folder();
  void read_twice_shows_one_dialog();
  void enter_fetches_the_unchanged_address_text_and_searches();
  void double_click_loads_the_work_file_and_searches();

 private:
  OpenDialog* open();
  QString output() const {
    return QDir(QString::fromStdString(dir_->file("output"))).absolutePath();
  }
};

void OpenDialogTest::initTestCase() {
  // Every host goes to a closed loopback port: no test reaches another machine.
  qputenv("WENDREL_CONNECT_TO", "*:127.0.0.1:9");
}

void OpenDialogTest::init() { set_up_window(); }

void OpenDialogTest::cleanup() { tear_down_window(); }

OpenDialog* OpenDialogTest::open() {
  show_open_dialog(*window_);
  return window_->findChild<OpenDialog*>("Openfile");
}

void OpenDialogTest::shows_its_controls_and_starts_in_the_output_folder() {
  dir_->write("output/report.htm", "<html>");
  dir_->write("output/links.txt", "http://a.test/");
  std::filesystem::create_directories(dir_->file("output/older"));

  OpenDialog* dialog = open();
  QVERIFY(dialog);
  QCOMPARE(dialog->windowTitle(), QString("Open file "));
  QVERIFY(dialog->isVisible());
  QCOMPARE(dialog->windowModality(), Qt::NonModal);
  QVERIFY(dialog->isWindow());

  auto* Text1 = dialog->findChild<QLineEdit*>("Text1");
  QVERIFY(Text1);
  QCOMPARE(Text1->text(), QString("http://www."));
  QCOMPARE(dialog->findChild<QLabel*>("Label2")->text(), QString("Webpage on internet"));
  QCOMPARE(dialog->findChild<QLabel*>("Label1")->text(), QString("File on local harddisk"));

  auto* Dir1 = dialog->findChild<QTreeView*>("Dir1");
  QVERIFY(Dir1);
  auto* model = qobject_cast<QFileSystemModel*>(Dir1->model());
  QVERIFY(model);
  QCOMPARE(model->filePath(Dir1->currentIndex()), output());
  QCOMPARE(dialog->folder(), output());

  // All files, sorted, and no folders.
  auto* File1 = dialog->findChild<QListWidget*>("File1");
  QVERIFY(File1);
  QStringList names;
  for (int i = 0; i < File1->count(); ++i) names << File1->item(i)->text();
  QCOMPARE(names, QStringList({"links.txt", "report.htm"}));

  // No drive letters here: the drive list offers the mounted volumes, the output folder's own
  // volume chosen.
  auto* Drive1 = dialog->findChild<QComboBox*>("Drive1");
  QVERIFY(Drive1);
  QVERIFY(Drive1->isEnabled());
  QCOMPARE(Drive1->currentText(), QStorageInfo(output()).rootPath());

  // The main window stays usable: nothing of it is blocked by the dialog.
  QVERIFY(!QApplication::activeModalWidget());
}

void OpenDialogTest::folder_and_drive_lists_move_the_file_list() {
  dir_->write("output/top.txt", "x");
  dir_->write("output/deeper/inner.txt", "x");
  OpenDialog* dialog = open();
  auto* Dir1 = dialog->findChild<QTreeView*>("Dir1");
  auto* File1 = dialog->findChild<QListWidget*>("File1");
  auto* model = qobject_cast<QFileSystemModel*>(Dir1->model());

  QModelIndex deeper = model->index(output() + "/deeper");
  QVERIFY(deeper.isValid());
  Dir1->setCurrentIndex(deeper);
  QCOMPARE(dialog->folder(), output() + "/deeper");
  QCOMPARE(File1->count(), 1);
  QCOMPARE(File1->item(0)->text(), QString("inner.txt"));

  // Choosing a volume moves the folder list to its root.
  auto* Drive1 = dialog->findChild<QComboBox*>("Drive1");
  int root = Drive1->findText(QDir::rootPath());
  QVERIFY(root >= 0);
  Drive1->setCurrentIndex(root);
  emit Drive1->activated(root);
  QCOMPARE(dialog->folder(), QDir::rootPath());
  QCOMPARE(model->filePath(Dir1->currentIndex()), QDir::rootPath());
  QCOMPARE(Dir1->rootIndex(), model->index(QDir::rootPath()));
}

void OpenDialogTest::starts_in_the_working_folder_without_an_output_folder() {
  std::filesystem::remove_all(dir_->file("output"));
  dir_->write("here.txt", "x");
  OpenDialog* dialog = open();
  QCOMPARE(dialog->folder(), QDir::current().absolutePath());
  auto* File1 = dialog->findChild<QListWidget*>("File1");
  QVERIFY(!File1->findItems("here.txt", Qt::MatchExactly).isEmpty());
}

void OpenDialogTest::read_twice_shows_one_dialog() {
  auto* read = window_->control("Commandbutton_read");
  QVERIFY(read);
  QTest::mouseClick(read, Qt::LeftButton);
  QTest::mouseClick(read, Qt::LeftButton);
  QCOMPARE(window_->findChildren<OpenDialog*>("Openfile").size(), 1);

  // Closed by other means it loads nothing; the next Read brings a fresh dialog.
  OpenDialog* first = window_->findChild<OpenDialog*>("Openfile");
  first->findChild<QLineEdit*>("Text1")->setText("http://changed.test/");
  QPointer<OpenDialog> gone(first);
  first->close();
  QTRY_VERIFY_WITH_TIMEOUT(!gone, 5000);
  QCOMPARE(window_->session().export_text, std::string());
  OpenDialog* second = open();
  QCOMPARE(second->findChild<QLineEdit*>("Text1")->text(), QString("http://www."));
}

void OpenDialogTest::enter_fetches_the_unchanged_address_text_and_searches() {
  Session& s = window_->session();
  s.Checkbox_follow = false;
  OpenDialog* dialog = open();
  QPointer<OpenDialog> guard(dialog);
  auto* Text1 = dialog->findChild<QLineEdit*>("Text1");
  QTest::keyClick(Text1, Qt::Key_Return);

  // The closed port refuses the fetch at once; the Search command runs all the same and ends.
  QCOMPARE(s.export_text, std::string("http://www."));
  QCOMPARE(s.current_url, std::string("http://www."));
  QCOMPARE(s.current_protocol, std::string("http://"));
  QCOMPARE(s.current_host, std::string("www."));
  QVERIFY(!s.run_in_progress);
  QCOMPARE(s.textbox_status, std::string("Ready"));
  QTRY_VERIFY_WITH_TIMEOUT(!guard, 5000);
}

void OpenDialogTest::double_click_loads_the_work_file_and_searches() {
  Session& s = window_->session();
  s.Checkbox_follow = false;
  s.current_url = "http://before.test/page.html";
  dir_->write("output/links.txt",
              " <a href=\"http://alpha.test/one.html\">\n<a href=\"http://beta.test/two.html\">\n");
  dir_->write("output/other.txt", "nothing here");
  OpenDialog* dialog = open();
  QPointer<OpenDialog> guard(dialog);
  auto* File1 = dialog->findChild<QListWidget*>("File1");
  QList<QListWidgetItem*> found = File1->findItems("links.txt", Qt::MatchExactly);
  QCOMPARE(found.size(), 1);
  QRect rect = File1->visualItemRect(found.first());
  // A double click as the event loop sees one: a first click, then the double click.
  QTest::mouseClick(File1->viewport(), Qt::LeftButton, {}, rect.center());
  QTest::mouseDClick(File1->viewport(), Qt::LeftButton, {}, rect.center());

  std::string folder = output().toStdString();
  QCOMPARE(s.export_text, folder + "/links.txt");
  QCOMPARE(s.current_protocol, std::string("file://"));
  QCOMPARE(s.current_host, lcase(folder));
  QCOMPARE(s.current_url, std::string("http://before.test/page.html"));
  // The search scanned the loaded items: both links are selected.
  QCOMPARE(s.listbox_links.entries.size(), size_t(2));
  QCOMPARE(lcase(s.listbox_links.text(0)), std::string("http://alpha.test/one.html"));
  QCOMPARE(lcase(s.listbox_links.text(1)), std::string("http://beta.test/two.html"));
  QVERIFY(!s.run_in_progress);
  QTRY_VERIFY_WITH_TIMEOUT(!guard, 5000);
  // The window shows what the run left.
  auto* links = window_->control("textbox_links");
  QVERIFY(links);
  QCOMPARE(links->property("text").toString(), QString("2"));
}

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  OpenDialogTest test;
  return QTest::qExec(&test, argc, argv);
}

#include "open_dialog_test.moc"
