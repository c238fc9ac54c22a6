/*
 * Builds the five wizard steps as separate windows and moves the user between them.
 * show_wizard_step finds a step by object name among the main window's children or makes a new
 * one; go_to shows the next step before it closes the current one. The steps share the Session:
 * their handlers write a choice into it first and then call show(Part::options, true). A search
 * runs inside the button's handler, so the running flag blocks further commands and the step must
 * be checked for survival before it is touched again.
 */
#include "ui/wizard.h"

#include <QCloseEvent>
#include <QFont>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QShowEvent>
#include <QVBoxLayout>
#include <functional>
#include <string>

#include "core/services.h"
#include "core/small_handlers.h"
#include "harvest/table_commands.h"
#include "ui/dialogs.h"
#include "ui/main_window.h"
#include "ui/pictures.h"
#include "ui/text_convert.h"

namespace wd {

namespace {

constexpr const char* kBack = "<<  Back";
constexpr const char* kNext = "Next  >>";
constexpr const char* kNoSearchText = "Please enter a searchtext first";
constexpr const char* kNoSpecialText = "Please enter the searchtext first";

// Pads the number to two digits, so 3 gives "Wizard_03". The constructor names a step with this
// and show_wizard_step looks it up with it, so both must keep using the same function.
QString step_name(int n) { return QString("Wizard_%1").arg(n, 2, 10, QChar('0')); }

QLabel* add_label(QWidget* parent, const char* name, const QString& text) {
  auto* label = new QLabel(text, parent);
  label->setObjectName(name);
  return label;
}

// Option arrays carry the array's name, an underscore and the index, as the main window's do.
QRadioButton* add_option(QWidget* parent, int k, const QString& text) {
  // Radio buttons with the same parent exclude each other, so the options of one step form a
  // single group without a QButtonGroup.
  auto* option = new QRadioButton(text, parent);
  option->setObjectName(QString("Option1_%1").arg(k));
  return option;
}

QPushButton* add_button(QWidget* parent, const char* name, const QString& text) {
  auto* button = new QPushButton(text, parent);
  button->setObjectName(name);
  return button;
}

QHBoxLayout* button_row(std::initializer_list<QPushButton*> buttons) {
  auto* row = new QHBoxLayout;
  // The stretch comes first and takes the spare width, which pushes the buttons to the right edge.
  row->addStretch(1);
  for (QPushButton* b : buttons) row->addWidget(b);
  return row;
}

}  // namespace

WizardStep::WizardStep(const DialogHost& host, int number)
    : QWidget(host.window, Qt::Window), host_(host) {
  setObjectName(step_name(number));
  setWindowTitle("Scan wizard");
  // Closing frees the step, so a pointer to it must not be kept beyond that.
  setAttribute(Qt::WA_DeleteOnClose);

  auto* Picture1 = new QLabel(this);
  Picture1->setObjectName("Picture1");
  QPixmap picture = bitmap(1);
  // Without a picture the label stays empty and keeps its natural size.
  if (!picture.isNull()) {
    Picture1->setPixmap(picture);
    Picture1->setFixedSize(picture.size());
  }
  auto* Label6 = add_label(this, "Label6", "Wendrel");
  QFont title("MS Sans Serif", 18);
  title.setBold(true);
  title.setItalic(true);
  Label6->setFont(title);

  auto* top = new QHBoxLayout;
  top->addWidget(Picture1, 0, Qt::AlignTop | Qt::AlignLeft);
  top->addWidget(Label6, 1, Qt::AlignVCenter | Qt::AlignLeft);
  // body() casts the step's layout to QVBoxLayout without a check, so this must stay the layout
  // installed on the step.
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(top);
}

// The box deletes itself when closed, so the returned pointer is good only until then. Callers
// must return after the call, because it does not wait for the user.
QMessageBox* WizardStep::message(const QString& text) {
  auto* box =
      new QMessageBox(QMessageBox::NoIcon, kWizardMessageTitle, text, QMessageBox::Ok, this);
  box->setObjectName(kWizardMessageName);
  box->setAttribute(Qt::WA_DeleteOnClose);
  // Modal to the step only: the handler returns at once and the main window stays usable.
  box->open();
  return box;
}

// The search may process events, and the step can be destroyed while it runs. The QPointer turns
// null in that case, and it is tested before running_ is written, since that member would then be
// freed memory. With no search callback set, this returns true at once.
bool WizardStep::run_search_kept() {
  running_ = true;
  QPointer<WizardStep> self(this);
  if (host_.search) host_.search();
  if (!self) return false;
  running_ = false;
  return true;
}

void WizardStep::go_to(int n) {
  show_wizard_step(host_, n);
  close();
}

void WizardStep::keyPressEvent(QKeyEvent* event) {
  // A step is no dialog, so its buttons take Space only: Enter presses the button that has the
  // focus too.
  const bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
  // With the focus in a text field the cast gives null and Enter takes the normal path below.
  if (auto* button = qobject_cast<QPushButton*>(focusWidget()); enter && button) {
    button->click();
    return;
  }
  QWidget::keyPressEvent(event);
}

void WizardStep::closeEvent(QCloseEvent* event) {
  // A closed step under no name: showing it again makes a new one with the start values.
  if (accept_dialog_close(*this, event, running_)) QWidget::closeEvent(event);
}

namespace {

// Layout of a step's body under its title.
QVBoxLayout* body(QWidget* step) { return static_cast<QVBoxLayout*>(step->layout()); }

// Chooses the route: option 0 leads to step 2, option 1 to step 3 and option 2 to step 5. Step 4
// is not offered here; step 2 leads to it.
class Wizard01 : public WizardStep {
 public:
  explicit Wizard01(const DialogHost& host) : WizardStep(host, 1) {
    auto* Label2 = add_label(this, "Label2", "What do you want  to do with Wendrel ?");
    auto* search = add_option(this, 0, "Search ");
    QFont bold = search->font();
    bold.setBold(true);
    search->setFont(bold);
    auto* check = add_option(this, 1, "Check links on a website");
    auto* website = add_option(this, 2, "Wendrel website ");
    // One option is checked from the start and the group keeps one checked, so Next finds a match.
    search->setChecked(true);
    auto* Command1 = add_button(this, "Command1", kBack);
    auto* Command2 = add_button(this, "Command2", kNext);
    // The casts give the list a single element type, which the loop over a braced list needs. The
    // order here is the order on the screen.
    for (QWidget* w : {static_cast<QWidget*>(Label2), static_cast<QWidget*>(search),
                       static_cast<QWidget*>(check), static_cast<QWidget*>(website)})
      body(this)->addWidget(w);
    body(this)->addLayout(button_row({Command1, Command2}));

    connect(Command1, &QPushButton::clicked, this, [this] { close(); });
    connect(Command2, &QPushButton::clicked, this, [this, search, check, website] {
      if (search->isChecked())
        go_to(2);
      else if (check->isChecked())
        go_to(3);
      else if (website->isChecked())
        go_to(5);
    });
  }
};

// Takes the search text, then goes on to step 4 or the Open dialog, or searches at once with
// Finish.
class Wizard02 : public WizardStep {
 public:
  explicit Wizard02(const DialogHost& host) : WizardStep(host, 2) {
    auto* Label3 = add_label(this, "Label3", "The search text where we want to search for is:");
    Text1_ = new QLineEdit(this);
    Text1_->setObjectName("Text1");
    engines_ = add_option(this, 0, "Start on the searchengines");
    auto* website = add_option(this, 1, "Start on a known website");
    auto* file = add_option(this, 2, "Read a local file with links first");
    engines_->setChecked(true);
    auto* Command1 = add_button(this, "Command1", kBack);
    auto* Command2 = add_button(this, "Command2", kNext);
    auto* Command3 = add_button(this, "Command3", "Cancel");
    auto* Command4 = add_button(this, "Command4", "Finish");
    for (QWidget* w : {static_cast<QWidget*>(Label3), static_cast<QWidget*>(Text1_),
                       static_cast<QWidget*>(engines_), static_cast<QWidget*>(website),
                       static_cast<QWidget*>(file)})
      body(this)->addWidget(w);
    body(this)->addLayout(button_row({Command1, Command2, Command3, Command4}));

    // Every change reaches the main window at once, so it stays there when the wizard is
    // cancelled.
    connect(Text1_, &QLineEdit::textChanged, this, [this](const QString& text) {
      // The box starts empty and signals no change for that, so opening the step leaves an earlier
      // search text in the session alone until the user types.
      search_display_changed(session(), from_q(text));
      session().show(Part::options, true);
    });
    // While Finish runs its search the step stays on the screen; its commands wait for the end.
    connect(Command1, &QPushButton::clicked, this, [this] {
      if (!running()) go_to(1);
    });
    connect(Command3, &QPushButton::clicked, this, [this] {
      if (!running()) close();
    });
    connect(Command2, &QPushButton::clicked, this, [this] { next(); });
    connect(Command4, &QPushButton::clicked, this, [this] { finish(); });
  }

 private:
  void next() {
    if (running()) return;
    // Only a text of length zero is refused; a single space passes.
    if (Text1_->text().isEmpty()) {
      message(kNoSearchText);
      return;
    }
    if (engines_->isChecked()) {
      go_to(4);
      return;
    }
    // A known website and a local file both lead to the Open dialog, which offers both.
    show_open_dialog(host_);
    close();
  }

  void finish() {
    if (running()) return;
    if (Text1_->text().isEmpty()) {
      message(kNoSearchText);
      return;
    }
    // False means this object is gone, so close() must not be called then. After true, running_ is
    // already reset and the close is no longer held back by the run.
    if (run_search_kept()) close();
  }

  QLineEdit* Text1_ = nullptr;
  QRadioButton* engines_ = nullptr;
};

class Wizard03 : public WizardStep {
 public:
  explicit Wizard03(const DialogHost& host) : WizardStep(host, 3) {
    body(this)->addWidget(
        add_label(this, "Label2", "Ok, all parameters are set, you can enter your website at the"));
    body(this)->addWidget(add_label(this, "Label3", "next screen. Press  \"Next\" "));
    auto* Command1 = add_button(this, "Command1", kBack);
    auto* Command2 = add_button(this, "Command2", kNext);
    body(this)->addLayout(button_row({Command1, Command2}));
    connect(Command1, &QPushButton::clicked, this, [this] { go_to(1); });
    connect(Command2, &QPushButton::clicked, this, [this] {
      show_open_dialog(host_);
      close();
    });
  }

 protected:
  // The options of a link check of one website, set before the user does anything; going back
  // leaves them set.
  void showEvent(QShowEvent* event) override {
    WizardStep::showEvent(event);
    // Spontaneous show events come from the window system, for instance when a minimised window is
    // restored. Handling them would overwrite options the user changed in the main window
    // meanwhile.
    if (event->spontaneous()) return;
    Session& s = session();
    s.Checkbox_follow = true;
    s.textbox_maxhost = "5000";
    s.textbox_maxhost_prio = "5000";
    s.Checkbox_check = true;
    // One refresh after the four writes, so the window shows them together.
    s.show(Part::options, true);
  }
};

// Narrows the search with an optional text. The two options and the text box drive each other
// through their signals, so the order of the calls in the handlers matters.
class Wizard04 : public WizardStep {
 public:
  explicit Wizard04(const DialogHost& host) : WizardStep(host, 4) {
    lot_ = add_option(this, 0, "Find a lot of sites");
    few_ = add_option(this, 1, "Find just a few sites with special information");
    // Checked before the handlers are connected, so building the step does not switch the
    // session's text search off.
    lot_->setChecked(true);
    auto* Label2 = add_label(this, "Label2", "Look in those sites for:");
    Text1_ = new QLineEdit(this);
    Text1_->setObjectName("Text1");
    auto* Command1 = add_button(this, "Command1", kBack);
    auto* Command2 = add_button(this, "Command2", kNext);
    auto* Command4 = add_button(this, "Command4", "Finish");
    for (QWidget* w : {static_cast<QWidget*>(lot_), static_cast<QWidget*>(few_),
                       static_cast<QWidget*>(Label2), static_cast<QWidget*>(Text1_)})
      body(this)->addWidget(w);
    body(this)->addLayout(button_row({Command1, Command2, Command4}));

    // A change of option fires toggled on both buttons, once with false and once with true; each
    // handler acts only on true.
    connect(lot_, &QRadioButton::toggled, this, [this](bool on) {
      if (on) set_text_search(false);
    });
    connect(few_, &QRadioButton::toggled, this, [this](bool on) {
      if (!on) return;
      if (Text1_->text().isEmpty()) {
        message(kNoSpecialText);
        // Checking lot_ unchecks few_, whose handler then returns at its first test, so the two do
        // not call each other in a loop.
        lot_->setChecked(true);
        set_text_search(false);
        return;
      }
      set_text_search(true);
    });
    connect(Text1_, &QLineEdit::textChanged, this, [this](const QString& text) {
      // Text1 already holds the new text here. Typing "a" while lot_ is checked therefore passes
      // the empty test in few_'s handler and shows no message.
      few_->setChecked(true);
      // The main window's own rule for the five term boxes decides the text search at each of
      // these changes, so it ends on exactly while Text1 holds a text.
      Session& s = session();
      text_search_term_changed(s, 0, from_q(text));
      // Terms 1 to 4 are emptied, so only the text typed here remains: "ab" gives term 0 "ab" and
      // four empty ones.
      for (int k = 1; k < 5; ++k) text_search_term_changed(s, k, std::string());
      s.show(Part::options, true);
    });
    connect(Command1, &QPushButton::clicked, this, [this] { go_to(2); });
    // No further step follows, so Next and Finish do the same.
    connect(Command2, &QPushButton::clicked, this, [this] { start(); });
    connect(Command4, &QPushButton::clicked, this, [this] { start(); });
  }

 private:
  void set_text_search(bool on) {
    session().Checkbox_text_search = on;
    session().show(Part::options, true);
  }

  void start() {
    if (running()) return;
    // Hidden, not closed: closing would delete the step while its own handler is still running the
    // search. An empty text is no obstacle here, unlike in step 2.
    hide();
    if (run_search_kept()) close();
  }

  QRadioButton* lot_ = nullptr;
  QRadioButton* few_ = nullptr;
  QLineEdit* Text1_ = nullptr;
};

class Wizard05 : public WizardStep {
 public:
  explicit Wizard05(const DialogHost& host) : WizardStep(host, 5) {
    body(this)->addWidget(add_label(this, "Label2", "The Wendrel website"));
    // The order must match the indexes that launch() tests.
    const char* texts[] = {"Visite website for latest information",
                           "Download latest version of Wendrel", "Feedback / support",
                           "Show the readme.txt "};
    for (int k = 0; k < 4; ++k) {
      options_[k] = add_option(this, k, texts[k]);
      body(this)->addWidget(options_[k]);
    }
    options_[0]->setChecked(true);
    auto* Command1 = add_button(this, "Command1", kBack);
    auto* Command2 = add_button(this, "Command2", kNext);
    body(this)->addLayout(button_row({Command1, Command2}));
    connect(Command1, &QPushButton::clicked, this, [this] { go_to(1); });
    connect(Command2, &QPushButton::clicked, this, [this] {
      launch();
      close();
    });
  }

 private:
  // Opens the target of the checked option. The file names are appended to the address with no
  // separator added, so the address has to end with one. The readme option does nothing when the
  // session has no launcher.
  void launch() {
    Session& s = session();
    const std::string home = home_page_address;
    if (options_[0]->isChecked())
      open_in_browser(s, home + "wd.html");
    else if (options_[1]->isChecked())
      open_in_browser(s, home + "wd.zip");
    else if (options_[2]->isChecked())
      open_in_browser(s, std::string("mailto:") + support_mail_address);
    else if (options_[3]->isChecked() && s.launcher)
      s.launcher->run(kReadmeCommand);
  }

  QRadioButton* options_[4] = {};
};

}  // namespace

// Returns the step shown, or null for a number outside 1 to 5. Without a main window there is
// nothing to look in, so each call makes a new step with no parent to own it.
WizardStep* show_wizard_step(const DialogHost& host, int n) {
  WizardStep* step = nullptr;
  if (host.window)
    step = host.window->findChild<WizardStep*>(step_name(n), Qt::FindDirectChildrenOnly);
  // A step whose search still runs is returned as it is, neither shown nor raised. Step 4 hides
  // itself for its search and so stays hidden.
  if (step && step->running()) return step;
  if (!step) {
    switch (n) {
      case 1:
        step = new Wizard01(host);
        break;
      case 2:
        step = new Wizard02(host);
        break;
      case 3:
        step = new Wizard03(host);
        break;
      case 4:
        step = new Wizard04(host);
        break;
      case 5:
        step = new Wizard05(host);
        break;
      default:
        return nullptr;
    }
  }
  // On a step already visible show() changes nothing; the next two calls bring it to the front and
  // ask for the focus.
  step->show();
  step->raise();
  step->activateWindow();
  return step;
}

// The returned pointer is dropped because the step frees itself on closing.
void show_wizard(MainWindow& w) { show_wizard_step(dialog_host(w), 1); }

}  // namespace wd
