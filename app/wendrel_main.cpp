// The desktop program: the main window, and the event loop until Quit.
#include <QApplication>

#include "ui/main_window.h"

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  wd::MainWindow window;
  window.show();
  return app.exec();
}
