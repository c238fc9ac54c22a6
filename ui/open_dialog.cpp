/*
 * Builds a non-modal window in which the user picks a web address or a local file and starts a run
 * from it. The folder tree and the volume box both lead to set_folder, which records the folder in
 * folder_ and refills the file list. Both handlers set running_, hide the window, make the
 * blocking call and end in finish_run. closeEvent refuses to close while running_ is set, and
 * show_open_dialog finds an existing window by its object name, which an accepted close takes
 * away.
 */
#include "ui/open_dialog.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QFrame>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QShortcut>
#include <QStorageInfo>
#include <QTreeView>
#include <QVBoxLayout>

#include "run/open_commands.h"
#include "ui/dialogs.h"
#include "ui/main_window.h"
#include "ui/text_convert.h"

namespace wd {

namespace {

QFrame* divider(QWidget* parent) {
  auto* line = new QFrame(parent);
  line->setFrameShape(QFrame::HLine);
  line->setFrameShadow(QFrame::Sunken);
  return line;
}

std::string bytes_of_path(const QString& path) { return QFile::encodeName(path).toStdString(); }

}  // namespace

QString open_dialog_start_folder() {
  QDir output(QDir::current().absoluteFilePath("output"));
  if (output.exists()) return output.absolutePath();
  return QDir::current().absolutePath();
}

// The base class is initialised before host_, so host.window is read while host is still whole;
// the move comes after.
OpenDialog::OpenDialog(DialogHost host) : QWidget(host.window, Qt::Window), host_(std::move(host)) {
  setObjectName("Openfile");
  setWindowTitle("Open file ");
  setAttribute(Qt::WA_DeleteOnClose);

  auto* Label2 = new QLabel("Webpage on internet", this);
  Label2->setObjectName("Label2");
  Text1_ = new QLineEdit("http://www.", this);
  Text1_->setObjectName("Text1");
  auto* Label1 = new QLabel("File on local harddisk", this);
  Label1->setObjectName("Label1");

  dir_model_ = new QFileSystemModel(this);
  dir_model_->setFilter(QDir::AllDirs | QDir::NoDotAndDotDot | QDir::Drives);
  dir_model_->setRootPath(QDir::rootPath());
  Dir1_ = new QTreeView(this);
  Dir1_->setObjectName("Dir1");
  Dir1_->setModel(dir_model_);
  Dir1_->setHeaderHidden(true);
  for (int c = 1; c < dir_model_->columnCount(); ++c) Dir1_->hideColumn(c);

  // This system has no drive letters: the drive list offers the mounted volumes instead, and
  // choosing one moves the folder list to that volume's root.
  Drive1_ = new QComboBox(this);
  Drive1_->setObjectName("Drive1");

  File1_ = new QListWidget(this);
  File1_->setObjectName("File1");
  File1_->setSortingEnabled(true);

  auto* lists = new QHBoxLayout;
  auto* left = new QVBoxLayout;
  left->addWidget(Dir1_, 1);
  left->addWidget(Drive1_);
  lists->addLayout(left, 1);
  lists->addWidget(File1_, 1);

  auto* layout = new QVBoxLayout(this);
  layout->addWidget(Label2);
  layout->addWidget(Text1_);
  layout->addWidget(divider(this));
  layout->addWidget(divider(this));
  layout->addWidget(Label1);
  layout->addLayout(lists, 1);
  resize(480, 360);

  connect(Text1_, &QLineEdit::returnPressed, this, &OpenDialog::open_address);
  connect(File1_, &QListWidget::itemDoubleClicked, this,
          [this](QListWidgetItem* item) { open_file(item->text()); });
  // From the keyboard: Enter on the current file opens it as the double click does; Escape
  // closes the dialog.
  File1_->installEventFilter(this);
  auto* escape = new QShortcut(QKeySequence(Qt::Key_Escape), this);
  connect(escape, &QShortcut::activated, this, [this] { close(); });
  // Connected after setModel, since that call gives the view a new selection model and a
  // connection to the former one would go unheard.
  connect(Dir1_->selectionModel(), &QItemSelectionModel::currentChanged, this,
          [this](const QModelIndex& current) {
            if (current.isValid()) set_folder(dir_model_->filePath(current));
          });

  // The folder comes first because fill_drives reads folder_ to select the matching volume.
  set_folder(open_dialog_start_folder());
  fill_drives();
  connect(Drive1_, &QComboBox::activated, this, &OpenDialog::drive_chosen);
}

void OpenDialog::set_folder(const QString& path) {
  QString absolute = QDir(path).absolutePath();
  // Also ends a recursion: setCurrentIndex below emits currentChanged, whose slot calls set_folder
  // again for the same folder. folder_ is assigned before that, so the inner call returns here and
  // the files are listed once.
  if (absolute == folder_) return;
  folder_ = absolute;
  QModelIndex index = dir_model_->index(folder_);
  // The folder list shows the volume the folder lies on, from its root down.
  QString volume_root = QStorageInfo(folder_).rootPath();
  if (volume_root.isEmpty()) volume_root = QDir::rootPath();
  QModelIndex root = dir_model_->index(volume_root);
  if (root.isValid() && Dir1_->rootIndex() != root) Dir1_->setRootIndex(root);
  // When the user's own selection led here, the index is already current and the tree keeps its
  // expansion and scroll position.
  if (index.isValid() && Dir1_->currentIndex() != index) {
    Dir1_->setCurrentIndex(index);
    Dir1_->expand(index);
    Dir1_->scrollTo(index);
  }
  fill_files();
}

void OpenDialog::fill_files() {
  File1_->clear();
  // entryList gives bare names, so open_file has to pass folder_ along with the name.
  const QStringList names =
      QDir(folder_).entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name);
  File1_->addItems(names);
}

void OpenDialog::fill_drives() {
  Drive1_->clear();
  QString here = QStorageInfo(folder_).rootPath();
  for (const QStorageInfo& volume : QStorageInfo::mountedVolumes()) {
    if (!volume.isValid() || !volume.isReady()) continue;
    Drive1_->addItem(volume.rootPath());
  }
  int at = Drive1_->findText(here);
  // The folder's volume may be absent from the mounted ones listed above. With two entries in the
  // box, the added root becomes the third and at is 3 - 1 = 2.
  if (at < 0 && !here.isEmpty()) {
    Drive1_->addItem(here);
    at = Drive1_->count() - 1;
  }
  Drive1_->setCurrentIndex(at);
}

void OpenDialog::drive_chosen(int index) {
  if (index < 0) return;
  set_folder(Drive1_->itemText(index));
}

void OpenDialog::open_address() {
  if (running_) return;
  running_ = true;
  // The dialog can be destroyed during the run, for example together with its parent; the pointer
  // then turns null and no member may be touched after the call.
  QPointer<OpenDialog> self(this);
  hide();
  open_web_address(*host_.session, from_q(Text1_->text()));
  if (!self) return;
  finish_run();
}

void OpenDialog::open_file(const QString& file_name) {
  if (running_) return;
  running_ = true;
  QPointer<OpenDialog> self(this);
  hide();
  open_work_file(*host_.session, bytes_of_path(folder_), bytes_of_path(file_name));
  if (!self) return;
  finish_run();
}

void OpenDialog::finish_run() {
  // Cleared before close(), because closeEvent would otherwise refuse and merely hide the window
  // again.
  running_ = false;
  if (host_.sync) host_.sync();
  close();
}

bool accept_dialog_close(QWidget& dialog, QCloseEvent* event, bool running) {
  if (running) {
    // An ignored close event also keeps WA_DeleteOnClose from deleting the dialog under its
    // running handler.
    event->ignore();
    dialog.hide();
    return false;
  }
  dialog.setObjectName(QString());
  return true;
}

bool OpenDialog::eventFilter(QObject* watched, QEvent* event) {
  if (watched == File1_ && event->type() == QEvent::KeyPress) {
    const int key = static_cast<QKeyEvent*>(event)->key();
    if ((key == Qt::Key_Return || key == Qt::Key_Enter) && File1_->currentItem()) {
      open_file(File1_->currentItem()->text());
      // Consumes the key so that the list does not act on it too. The dialog may be gone by now,
      // so no member is read here.
      return true;
    }
  }
  return QWidget::eventFilter(watched, event);
}

void OpenDialog::closeEvent(QCloseEvent* event) {
  // A closed dialog under no name: the Read command then makes a new one.
  if (accept_dialog_close(*this, event, running_)) QWidget::closeEvent(event);
}

// Without a host window there is nothing to search, so each call creates a parentless dialog. The
// dialog deletes itself once closed; the returned pointer must not be used after that.
OpenDialog* show_open_dialog(const DialogHost& host) {
  OpenDialog* dialog = nullptr;
  if (host.window)
    dialog = host.window->findChild<OpenDialog*>("Openfile", Qt::FindDirectChildrenOnly);
  if (!dialog) dialog = new OpenDialog(host);
  // A dialog whose run is going stays hidden until it closes.
  if (dialog->running()) return dialog;
  dialog->show();
  dialog->raise();
  dialog->activateWindow();
  return dialog;
}

// The callbacks and the session pointer refer into w, so w must outlive the host and its copies.
DialogHost dialog_host(MainWindow& w) {
  DialogHost host;
  host.window = &w;
  host.session = &w.session();
  host.search = [&w] { w.search_clicked(); };
  host.sync = [&w] { w.sync_from_session(); };
  host.use_ca_file = [&w](const std::string& file) { return w.use_ca_file(file); };
  return host;
}

void show_open_dialog(MainWindow& w) { show_open_dialog(dialog_host(w)); }

}  // namespace wd
