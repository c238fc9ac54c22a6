// What the tests of the dialogs share: a fresh working folder with a settings home of its own,
// and a shown main window over a settings store in memory, a recording launcher and a fixed clock.
// A test class derives from it after QObject and calls set_up_window() in init() and
// tear_down_window() in cleanup().
#pragma once

#include <QByteArray>
#include <QtGlobal>
#include <memory>

#include "support/fakes.h"
#include "support/temp_dir.h"
#include "ui/main_window.h"

namespace wd::test {

class WindowFixture {
 protected:
  void set_up_window() {
    dir_ = std::make_unique<TempDir>();
    cwd_ = std::make_unique<ScopedCwd>(dir_->path());
    qputenv("XDG_CONFIG_HOME", QByteArray::fromStdString(dir_->file("config")));
    store_ = MemoryStore();
    launcher_.commands.clear();
    WindowOptions options;
    options.settings = &store_;
    options.launcher = &launcher_;
    options.clock = &clock_;
    options.quit = [] {};
    window_ = std::make_unique<MainWindow>(options);
    window_->show();
  }

  // The window first, then the old working folder back, then the folder removed.
  void tear_down_window() {
    window_.reset();
    cwd_.reset();
    dir_.reset();
  }

  std::unique_ptr<TempDir> dir_;
  std::unique_ptr<ScopedCwd> cwd_;
  MemoryStore store_;
  RecordingLauncher launcher_;
  FixedClock clock_;
  std::unique_ptr<MainWindow> window_;
};

}  // namespace wd::test
