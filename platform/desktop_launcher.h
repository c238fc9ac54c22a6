// The launcher on the desktop: "start X" opens X with the program the desktop associates with
// it. An address (with a scheme, "mailto:" too) is opened as it is; anything else is a file name
// in the working folder. "start wordpad readme.doc" opens the program's readme. Never through a
// shell: the whole address reaches the opener as one argument.
#pragma once

#include <QString>
#include <QUrl>
#include <functional>
#include <string>

#include "core/services.h"

namespace wd {

class DesktopLauncher : public Launcher {
 public:
  using Opener = std::function<void(const QUrl&)>;
  // The absolute path of the readme to open (made when it is missing).
  using ReadmePath = std::function<QString()>;

  // Without an opener: "xdg-open" with the address as its one argument.
  explicit DesktopLauncher(Opener open = {}, ReadmePath readme = {});
  void run(const std::string& command) override;

  // What the command opens: an empty QUrl for a command that opens nothing (no "start ", an
  // empty address, the readme without a readme path).
  static QUrl target(const std::string& command, const ReadmePath& readme);

 private:
  Opener open_;
  ReadmePath readme_;
};

}  // namespace wd
