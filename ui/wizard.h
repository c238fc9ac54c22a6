// The scan wizard: five small windows `Wizard_01` .. `Wizard_05` that write the user's choices
// straight into the main window's options and end in the Search command, the Open dialog or the
// launcher. The wizard keeps no state of its own.
#pragma once

#include <QString>
#include <QWidget>

#include "ui/open_dialog.h"

class QMessageBox;

namespace wd {

// The title of the wizard's message boxes.
inline constexpr const char* kWizardMessageTitle = "Wendrel";
// The object name of a wizard message box, so that it can be found among a step's children.
inline constexpr const char* kWizardMessageName = "wizard_message";

// What every step has: the caption, the wizard picture, the title label, and the run guard.
class WizardStep : public QWidget {
  Q_OBJECT

 public:
  WizardStep(const DialogHost& host, int number);

  bool running() const { return running_; }

 protected:
  void closeEvent(QCloseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;

  Session& session() { return *host_.session; }
  // Shows the message with an OK button; the step stays open and the main window usable.
  QMessageBox* message(const QString& text);
  // Runs the Search command inside the handler. The step must outlive the run: a close asked
  // for meanwhile only hides it. false when the step was destroyed during the run.
  bool run_search_kept();
  // Shows step n of the wizard (1..5), then closes this one.
  void go_to(int n);

  DialogHost host_;

 private:
  bool running_ = false;
};

// Shows step n (1..5). A step already open is brought to the front: each step exists once, so
// that at most one of it is on the screen.
WizardStep* show_wizard_step(const DialogHost& host, int n);

}  // namespace wd
