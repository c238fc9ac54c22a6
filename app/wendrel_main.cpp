// The desktop program: the main window, and the event loop until Quit.
#include <QApplication>
#include <cstdio>

#include "net/connect_map.h"
#include "ui/main_window.h"

int main(int argc, char** argv) {
  // A rule the map cannot read would be dropped, and with it perhaps the rule that keeps every
  // other host on loopback: the program refuses to start, as the terminal program does.
  wd::ConnectMap probe;
  if (!probe.add_from_environment()) {
    std::fprintf(stderr,
                 "wendrel: malformed rule in WENDREL_CONNECT_TO (expected HOST:ADDR:PORT)\n");
    return 2;
  }
  QApplication app(argc, argv);
  wd::MainWindow window;
  window.show();
  return app.exec();
}
