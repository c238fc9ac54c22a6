// The windows that the main window opens: the Open dialog and the scan wizard. Each is shown
// without blocking the main window.
#pragma once

#include <QString>

class QMessageBox;
class QWidget;

namespace wd {

// The question after a classic search that no engine answered, and its two buttons.
inline constexpr const char* kSwitchQuestion =
    "No search engine answered. The engines of this mode are no longer on the net; today's web "
    "(HTTPS) reaches Mojeek, DuckDuckGo and Wiby. Switch to today's web and search again?";
inline constexpr const char* kSwitchButton = "Switch and search";
inline constexpr const char* kNotNowButton = "Not now";
// The status line that goes with it.
inline constexpr const char* kNoEngineAnsweredStatus =
    "No search engine answered: today's web (HTTPS) reaches today's services";

// The question as a small window-modal dialog `switch_question`, not shown yet, deleted when
// closed: "Switch and search" (`switch_and_search`) accepts it, "Not now" (`not_now`, also
// Escape) rejects it.
QMessageBox* switch_question(QWidget* parent);

class MainWindow;

// The Read command: shows the Open dialog `Openfile`.
void show_open_dialog(MainWindow& w);
// Commandbutton_wizard: shows the first wizard step `Wizard_01`.
void show_wizard(MainWindow& w);

}  // namespace wd
