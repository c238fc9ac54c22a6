// The Open dialog `Openfile`: a web address or a local work file to start a run from. Both of its
// handlers end in the Search command and then close the dialog, so the whole run happens inside
// the handler.
#pragma once

#include <QPointer>
#include <QString>
#include <QWidget>
#include <functional>

#include "core/session.h"

class QCloseEvent;
class QComboBox;
class QFileSystemModel;
class QLineEdit;
class QListWidget;
class QListWidgetItem;
class QTreeView;

namespace wd {

class MainWindow;

// What the dialogs need of the main window, so that they do not depend on its class.
struct DialogHost {
  QWidget* window = nullptr;  // parent of the dialogs; holds the option controls by name
  Session* session = nullptr;
  std::function<void()> search;  // the Search command exactly as its button runs it
  std::function<void()> sync;    // shows the whole session state on the window's controls
  // Today's web trusts the certificates of this file from now on (empty: none beside the
  // system's); the file's problem when it cannot be used, which leaves the one before.
  std::function<std::string(const std::string&)> use_ca_file;
};

// The close of a dialog window whose handler may be in a run. While running, the close is
// refused and the window only hidden: the handler is still on the stack and closes the window
// itself when the run returns. Otherwise the window gives up its name, so that it waits for its
// deletion unfound and showing it again makes a new one. Returns whether the close goes ahead.
bool accept_dialog_close(QWidget& dialog, QCloseEvent* event, bool running);

class OpenDialog : public QWidget {
  Q_OBJECT

 public:
  explicit OpenDialog(DialogHost host);

  // The folder the file list shows (absolute, as the folder list holds it).
  QString folder() const { return folder_; }
  bool running() const { return running_; }
  // Moves the folder list, and with it the file list, to path.
  void set_folder(const QString& path);
  // The two handlers, also reached from the keyboard and the mouse.
  void open_address();
  void open_file(const QString& file_name);

 protected:
  void closeEvent(QCloseEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void fill_files();
  void fill_drives();
  void drive_chosen(int index);
  void finish_run();

  DialogHost host_;
  QString folder_;
  bool running_ = false;  // a handler's run is going; the dialog must outlive it
  QLineEdit* Text1_ = nullptr;
  QTreeView* Dir1_ = nullptr;
  QFileSystemModel* dir_model_ = nullptr;
  QListWidget* File1_ = nullptr;
  QComboBox* Drive1_ = nullptr;
};

// Shows the dialog without making it modal. A dialog already open is brought to the front
// instead of a second one: the form exists once, as the Read command always found it.
OpenDialog* show_open_dialog(const DialogHost& host);

// The main window as the dialogs see it.
DialogHost dialog_host(MainWindow& w);

// The folder list's start: the output folder under the working folder; the working folder when
// the output folder is missing (start-up makes it, a user may have removed it since).
QString open_dialog_start_folder();

}  // namespace wd
