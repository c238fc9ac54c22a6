// The windows that the main window opens: the Open dialog and the scan wizard. Each is shown
// without blocking the main window.
#pragma once

namespace wd {

class MainWindow;

// The Read command: shows the Open dialog `Openfile`.
void show_open_dialog(MainWindow& w);
// Commandbutton_wizard: shows the first wizard step `Wizard_01`.
void show_wizard(MainWindow& w);

}  // namespace wd
