// The scan wizard on the offscreen platform, over a real main window: the texts of its steps,
// its paths, what each step writes into the main window, and its messages.
#include "ui/wizard.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QtTest>
#include <memory>

#include "support/fakes.h"
#include "support/temp_dir.h"
#include "ui/dialogs.h"
#include "ui/main_window.h"
#include "ui/open_dialog.h"
#include "ui/pictures.h"
#include "window_fixture.h"

using namespace wd;

// Opens the wizard's steps over a shown main window, presses their buttons and checks where the
// effect lands: in the next step, in the session and the main window's controls, or in the
// launcher's commands. A step is a direct child of the window with a numbered name, so step(n)
// tells which steps are open, and show_step(n) opens one without walking there. Tests that count
// searches, or look at the step during one, put a lambda into the host's search, which then runs
// inside the click on the button. Every data row gets a fresh window.
class WizardTest : public QObject, protected test::WindowFixture {
  Q_OBJECT

 private slots:
  void initTestCase();
  void init();
  void cleanup();

  // Qt Test pairs a slot ending in _data with the slot of the same name without it, and calls that
  // one once for each row added.
  void every_step_shows_its_texts_data();
  void every_step_shows_its_texts();
  void first_step_leads_to_the_chosen_step_data();
  void first_step_leads_to_the_chosen_step();
  void back_goes_to_the_step_before_data();
  void back_goes_to_the_step_before();
  void typed_search_text_stays_after_cancel();
  void empty_search_text_is_refused_data();
  void empty_search_text_is_refused();
  void finish_runs_the_search_with_the_step_on_screen();
  void closing_the_step_during_its_run_keeps_it_until_the_run_returns();
  void known_website_leads_to_the_open_dialog();
  void link_check_path_sets_the_options_then_opens_the_dialog();
  void link_check_options_stay_after_back();
  void back_from_kind_of_search_starts_search_text_step_afresh();
  void one_letter_switches_text_search_on_and_off();
  void special_information_without_text_falls_back();
  void kind_of_search_next_and_finish_search_at_once_data();
  void kind_of_search_next_and_finish_search_at_once();
  void website_step_hands_its_target_to_the_launcher_data();
  void website_step_hands_its_target_to_the_launcher();

 private:
  QWidget* step(int n) const;
  // Goes straight to step n with the window's own host; tests that replace the search build a host
  // themselves.
  QWidget* show_step(int n) { return show_wizard_step(dialog_host(*window_), n); }
  // A null parent, a wrong name or a wrong type gives null and a warning that names the control.
  template <class T>
  static T* in(QWidget* parent, const char* name) {
    T* found = parent ? parent->findChild<T*>(name) : nullptr;
    if (!found) qWarning("no control %s", name);
    return found;
  }
  // The click is delivered before this returns, so its effects can be checked on the next line.
  // QVERIFY leaves only this helper: the failure is recorded, but the calling test goes on.
  static void click(QWidget* parent, const char* name) {
    auto* b = in<QPushButton>(parent, name);
    QVERIFY(b);
    QTest::mouseClick(b, Qt::LeftButton);
  }
  // The step's message box, closed again so that the step takes input.
  static QString take_message(QWidget* parent);
};

void WizardTest::initTestCase() { qputenv("WENDREL_CONNECT_TO", "*:127.0.0.1:9"); }

void WizardTest::init() {
  set_up_window();
  // set_up_window() empties the list before it builds the window, so what the window launches on
  // being shown has to be dropped here. The website step's test relies on it when it expects
  // exactly one command.
  launcher_.commands.clear();  // the first run's readme
}

void WizardTest::cleanup() { tear_down_window(); }

// Pads the number to two digits, so 5 looks for Wizard_05. Null means that the step is not open,
// and the tests use it in that sense.
QWidget* WizardTest::step(int n) const {
  return window_->findChild<QWidget*>(QString("Wizard_%1").arg(n, 2, 10, QChar('0')),
                                      Qt::FindDirectChildrenOnly);
}

// Gives title and text joined by a bar, as in "Wendrel|Please enter a searchtext first", or an
// empty string when no box is visible.
QString WizardTest::take_message(QWidget* parent) {
  auto* box = parent ? parent->findChild<QMessageBox*>(kWizardMessageName) : nullptr;
  if (!box || !box->isVisible()) return QString();
  QString text = box->windowTitle() + "|" + box->text();
  // The name goes first, so that a later lookup cannot find this box again while it still exists.
  box->setObjectName(QString());
  box->accept();
  return text;
}

void WizardTest::every_step_shows_its_texts_data() {
  QTest::addColumn<int>("n");
  QTest::addColumn<QString>("name");
  QTest::addColumn<QString>("text");
  struct Row {
    int n;
    const char* name;
    const char* text;
  };
  // Texts are compared character for character, so doubled and trailing blanks count. Text1 with
  // an empty text means that the field starts empty.
  const Row rows[] = {
      {1, "Label2", "What do you want  to do with Wendrel ?"},
      {1, "Option1_0", "Search "},
      {1, "Option1_1", "Check links on a website"},
      {1, "Option1_2", "Wendrel website "},
      {1, "Command1", "<<  Back"},
      {1, "Command2", "Next  >>"},
      {2, "Label3", "The search text where we want to search for is:"},
      {2, "Text1", ""},
      {2, "Option1_0", "Start on the searchengines"},
      {2, "Option1_1", "Start on a known website"},
      {2, "Option1_2", "Read a local file with links first"},
      {2, "Command1", "<<  Back"},
      {2, "Command2", "Next  >>"},
      {2, "Command3", "Cancel"},
      {2, "Command4", "Finish"},
      {3, "Label2", "Ok, all parameters are set, you can enter your website at the"},
      {3, "Label3", "next screen. Press  \"Next\" "},
      {3, "Command1", "<<  Back"},
      {3, "Command2", "Next  >>"},
      {4, "Option1_0", "Find a lot of sites"},
      {4, "Option1_1", "Find just a few sites with special information"},
      {4, "Label2", "Look in those sites for:"},
      {4, "Text1", ""},
      {4, "Command1", "<<  Back"},
      {4, "Command2", "Next  >>"},
      {4, "Command4", "Finish"},
      {5, "Label2", "The Wendrel website"},
      {5, "Option1_0", "Visite website for latest information"},
      {5, "Option1_1", "Download latest version of Wendrel"},
      {5, "Option1_2", "Feedback / support"},
      {5, "Option1_3", "Show the readme.txt "},
      {5, "Command1", "<<  Back"},
      {5, "Command2", "Next  >>"},
  };
  // Control names repeat from step to step, so the row's name carries the number too, as in "2
  // Text1".
  for (const Row& r : rows)
    QTest::addRow("%d %s", r.n, r.name) << r.n << QString(r.name) << QString(r.text);
}

void WizardTest::every_step_shows_its_texts() {
  QFETCH(int, n);
  QFETCH(QString, name);
  QFETCH(QString, text);
  QWidget* s = show_step(n);
  QVERIFY(s);
  // One digit is enough here, since the steps run from 1 to 5.
  QCOMPARE(s->objectName(), QString("Wizard_0%1").arg(n));
  QCOMPARE(s->windowTitle(), QString("Scan wizard"));
  QVERIFY(s->isVisible());
  QCOMPARE(s->windowModality(), Qt::NonModal);
  auto* Picture1 = s->findChild<QLabel*>("Picture1");
  QVERIFY(Picture1);
  // Bitmap 1 of the resources, or an empty box where the resources have none.
  QCOMPARE(Picture1->pixmap().isNull(), bitmap(1).isNull());
  auto* Label6 = s->findChild<QLabel*>("Label6");
  QVERIFY(Label6);
  QCOMPARE(Label6->text(), QString("Wendrel"));
  QVERIFY(Label6->font().bold() && Label6->font().italic());
  QCOMPARE(Label6->font().pointSize(), 18);

  QWidget* control = s->findChild<QWidget*>(name);
  QVERIFY2(control, qPrintable(name));
  // Read as a property, because labels, buttons and line edits all have "text" and need no cast to
  // their own type this way.
  QCOMPARE(control->property("text").toString(), text);
  // The first option of every step is selected at start, and only it.
  if (name.startsWith("Option1_"))
    QCOMPARE(control->property("checked").toBool(), name == "Option1_0");
}

void WizardTest::first_step_leads_to_the_chosen_step_data() {
  QTest::addColumn<QString>("option");
  QTest::addColumn<int>("next");
  QTest::newRow("search") << "Option1_0" << 2;
  QTest::newRow("check links") << "Option1_1" << 3;
  QTest::newRow("website") << "Option1_2" << 5;
}

// Enters through the main window's wizard button instead of show_step(), so the way a user gets to
// the first step is covered as well.
void WizardTest::first_step_leads_to_the_chosen_step() {
  QFETCH(QString, option);
  QFETCH(int, next);
  auto* wizard = window_->control("Commandbutton_wizard");
  QVERIFY(wizard);
  QTest::mouseClick(wizard, Qt::LeftButton);
  QWidget* first = step(1);
  QVERIFY(first && first->isVisible());
  // Becomes null by itself when the widget is destroyed, which a plain pointer would not tell.
  QPointer<QWidget> gone(first);
  first->findChild<QRadioButton*>(option)->setChecked(true);
  click(first, "Command2");
  QVERIFY(step(next) && step(next)->isVisible());
  // The step must be out of reach by name at once, while its destruction below may take a few
  // turns of the event loop.
  QVERIFY(!step(1));
  QTRY_VERIFY_WITH_TIMEOUT(!gone, 5000);
  // Step 1 is already checked, so the loop starts at 2 and makes sure that no second step was
  // opened beside the chosen one.
  for (int n = 2; n <= 5; ++n)
    if (n != next) QVERIFY(!step(n));
}

// Back follows the path and not the number: steps 3 and 5 are both reached from step 1 and return
// there, and 4 returns to 2.
void WizardTest::back_goes_to_the_step_before_data() {
  QTest::addColumn<int>("from");
  QTest::addColumn<int>("to");  // 0: the wizard ends
  QTest::newRow("1") << 1 << 0;
  QTest::newRow("2") << 2 << 1;
  QTest::newRow("3") << 3 << 1;
  QTest::newRow("4") << 4 << 2;
  QTest::newRow("5") << 5 << 1;
}

void WizardTest::back_goes_to_the_step_before() {
  QFETCH(int, from);
  QFETCH(int, to);
  QWidget* s = show_step(from);
  // The main window stays usable while a step is open.
  QVERIFY(!QApplication::activeModalWidget());
  click(s, "Command1");
  QVERIFY(!step(from));
  // Exactly the expected step may be open. With to at 0 no n matches, so all five must be gone.
  for (int n = 1; n <= 5; ++n) QCOMPARE(step(n) != nullptr, n == to);
  if (to) QVERIFY(step(to)->isVisible());
}

void WizardTest::typed_search_text_stays_after_cancel() {
  QWidget* s = show_step(2);
  QTest::keyClicks(in<QLineEdit>(s, "Text1"), "tulip");
  click(s, "Command3");
  QVERIFY(!step(2));
  Session& session = window_->session();
  // Cancel closes the step but does not take back the typed text: both session fields and the main
  // window's own field keep it.
  QCOMPARE(session.textbox_search_text_display, std::string("tulip"));
  QCOMPARE(session.textbox_search_text, std::string("tulip"));
  auto* shown = qobject_cast<QLineEdit*>(window_->control("textbox_search_text_display"));
  QVERIFY(shown);
  QCOMPARE(shown->text(), QString("tulip"));
  // Cancel must not have started a search.
  QVERIFY(!session.run_in_progress);
}

void WizardTest::empty_search_text_is_refused_data() {
  QTest::addColumn<QString>("command");
  QTest::newRow("next") << "Command2";
  QTest::newRow("finish") << "Command4";
}

void WizardTest::empty_search_text_is_refused() {
  QFETCH(QString, command);
  int searches = 0;
  DialogHost host = dialog_host(*window_);
  // Counts instead of searching, so a refusal can be told from a run.
  host.search = [&] { ++searches; };
  QWidget* s = show_wizard_step(host, 2);
  click(s, qPrintable(command));
  QCOMPARE(take_message(s), QString("Wendrel|Please enter a searchtext first"));
  QCOMPARE(searches, 0);
  // The very same widget stays open, not a new step in its place.
  QCOMPARE(step(2), s);
  QVERIFY(s->isVisible());
  // Neither place that follows step 2 may have opened: the kind of search or the open dialog.
  QVERIFY(!step(4) && !window_->findChild<OpenDialog*>("Openfile"));
}

void WizardTest::finish_runs_the_search_with_the_step_on_screen() {
  bool visible_during_run = false;
  int searches = 0;
  DialogHost host = dialog_host(*window_);
  // Declared ahead of the lambda, which captures it by reference, and set below. The lambda runs
  // only on the Finish click, when it points to the step.
  QWidget* s = nullptr;
  host.search = [&] {
    ++searches;
    visible_during_run = s->isVisible();
    // A second Finish while the run goes starts nothing.
    click(s, "Command4");
  };
  s = show_wizard_step(host, 2);
  // Some text is needed, as Finish refuses an empty field.
  QTest::keyClicks(in<QLineEdit>(s, "Text1"), "x");
  click(s, "Command4");
  // Still one, although the lambda pressed Finish again; a second run would have entered the
  // lambda once more.
  QCOMPARE(searches, 1);
  QVERIFY(visible_during_run);
  // The step goes away only after the search has returned, since it was still visible during it.
  QVERIFY(!step(2));
}

void WizardTest::closing_the_step_during_its_run_keeps_it_until_the_run_returns() {
  DialogHost host = dialog_host(*window_);
  // A guarded pointer, because the test asks whether the step still exists after deletions were
  // served.
  QPointer<QWidget> s;
  bool alive_after_events = false;
  host.search = [&] {
    // Closes the step in two ways during its own run, by the window's close and by Cancel. Neither
    // may destroy it, as the Finish click that started the run has yet to return into it.
    s->close();
    click(s, "Command3");
    // The run serves the event loop, deferred deletions included.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::processEvents();
    // Hidden but not destroyed is the state wanted here. It is noted inside the run and checked
    // after it.
    alive_after_events = !s.isNull() && !s->isVisible();
  };
  s = show_wizard_step(host, 2);
  QTest::keyClicks(in<QLineEdit>(s, "Text1"), "x");
  click(s, "Command4");
  QVERIFY(alive_after_events);
  // Once the run is over the step must really be destroyed, not just stay hidden.
  QTRY_VERIFY_WITH_TIMEOUT(s.isNull(), 5000);
}

void WizardTest::known_website_leads_to_the_open_dialog() {
  QWidget* s = show_step(2);
  QTest::keyClicks(in<QLineEdit>(s, "Text1"), "roses");
  // The third choice, the local file with links, leads to the open dialog in place of step 4.
  in<QRadioButton>(s, "Option1_2")->setChecked(true);
  click(s, "Command2");
  auto* dialog = window_->findChild<OpenDialog*>("Openfile");
  QVERIFY(dialog && dialog->isVisible());
  QVERIFY(!step(2));
  // The text is kept for the search even though this path leaves the wizard.
  QCOMPARE(window_->session().textbox_search_text, std::string("roses"));
}

void WizardTest::link_check_path_sets_the_options_then_opens_the_dialog() {
  Session& session = window_->session();
  // All four options start with values other than those step 3 sets, so each change can be seen.
  session.Checkbox_follow = false;
  session.Checkbox_check = false;
  session.textbox_maxhost = "3";
  session.textbox_maxhost_prio = "4";
  // Brings the old values into the controls first; otherwise the check of the controls below would
  // not prove a change.
  window_->sync_from_session();

  show_wizard(*window_);
  QWidget* first = step(1);
  in<QRadioButton>(first, "Option1_1")->setChecked(true);
  click(first, "Command2");
  QWidget* third = step(3);
  QVERIFY(third);
  // The options are set on arrival at step 3, before its Next is pressed.
  QVERIFY(session.Checkbox_follow && session.Checkbox_check);
  QCOMPARE(session.textbox_maxhost, std::string("5000"));
  QCOMPARE(session.textbox_maxhost_prio, std::string("5000"));
  // The main window shows them at once.
  QCOMPARE(window_->control("textbox_maxhost")->property("text").toString(), QString("5000"));
  QVERIFY(window_->control("Checkbox_check")->property("checked").toBool());

  click(third, "Command2");
  auto* dialog = window_->findChild<OpenDialog*>("Openfile");
  QVERIFY(dialog && dialog->isVisible());
  QVERIFY(!step(3));
}

void WizardTest::link_check_options_stay_after_back() {
  Session& session = window_->session();
  session.Checkbox_follow = false;
  session.Checkbox_check = false;
  session.textbox_maxhost = "3";
  session.textbox_maxhost_prio = "4";
  // Opening step 3 directly must set the options as well, without passing through step 1.
  QWidget* third = show_step(3);
  click(third, "Command1");
  QVERIFY(step(1) && !step(3));
  // Back does not restore what was there before: the limits stay at 5000 and do not return to 3
  // and 4.
  QVERIFY(session.Checkbox_follow && session.Checkbox_check);
  QCOMPARE(session.textbox_maxhost, std::string("5000"));
  QCOMPARE(session.textbox_maxhost_prio, std::string("5000"));
}

void WizardTest::back_from_kind_of_search_starts_search_text_step_afresh() {
  QWidget* second = show_step(2);
  QTest::keyClicks(in<QLineEdit>(second, "Text1"), "daisy");
  // Switches away and back, so the first option is chosen again by hand before Next leads to step
  // 4.
  in<QRadioButton>(second, "Option1_1")->setChecked(true);
  in<QRadioButton>(second, "Option1_0")->setChecked(true);
  click(second, "Command2");
  QWidget* fourth = step(4);
  QVERIFY(fourth && !step(2));
  click(fourth, "Command1");
  QVERIFY(!step(4));
  QWidget* again = step(2);
  // Back builds a new step 2 and does not bring the old one back.
  QVERIFY(again && again != second);
  QCOMPARE(in<QLineEdit>(again, "Text1")->text(), QString());
  QVERIFY(in<QRadioButton>(again, "Option1_0")->isChecked());
  // The session still holds the word, although the new step's field is empty.
  QCOMPARE(window_->session().textbox_search_text_display, std::string("daisy"));
  // Finish judges by the field on the step and not by the text kept in the session, so "daisy"
  // does not let it through.
  click(again, "Command4");
  QCOMPARE(take_message(again), QString("Wendrel|Please enter a searchtext first"));
}

void WizardTest::one_letter_switches_text_search_on_and_off() {
  Session& session = window_->session();
  // All five fields are filled, so it shows that typing replaces the whole set and not just the
  // first entry.
  session.Textbox_text_search = {"old0", "old1", "old2", "old3", "old4"};
  session.Checkbox_text_search = false;
  QWidget* fourth = show_step(4);
  auto* Text1 = in<QLineEdit>(fourth, "Text1");
  QTest::keyClicks(Text1, "k");
  // Typing alone selects the second option; nobody clicked it.
  QVERIFY(in<QRadioButton>(fourth, "Option1_1")->isChecked());
  QVERIFY(!in<QRadioButton>(fourth, "Option1_0")->isChecked());
  std::array<std::string, 5> one = {"k", "", "", "", ""};
  QVERIFY(session.Textbox_text_search == one);
  QVERIFY(session.Checkbox_text_search);
  // The control's number counts from zero: number 1 is the second field, which held "old1" and is
  // now empty.
  QCOMPARE(window_->control("Textbox_text_search_1")->property("text").toString(), QString());
  QVERIFY(window_->control("Checkbox_text_search")->property("checked").toBool());

  // Removing the last letter switches the text search off but leaves the second option selected,
  // and without a message. That differs from choosing the option while the field is empty.
  QTest::keyClick(Text1, Qt::Key_Backspace);
  std::array<std::string, 5> none = {"", "", "", "", ""};
  QVERIFY(session.Textbox_text_search == none);
  QVERIFY(!session.Checkbox_text_search);
  QVERIFY(in<QRadioButton>(fourth, "Option1_1")->isChecked());
  QCOMPARE(take_message(fourth), QString());
}

void WizardTest::special_information_without_text_falls_back() {
  Session& session = window_->session();
  // On beforehand, so the fallback can be seen switching it off.
  session.Checkbox_text_search = true;
  QWidget* fourth = show_step(4);
  // click() emits clicked() as a user's click does; setChecked() would not.
  in<QRadioButton>(fourth, "Option1_1")->click();
  QCOMPARE(take_message(fourth), QString("Wendrel|Please enter the searchtext first"));
  QVERIFY(in<QRadioButton>(fourth, "Option1_0")->isChecked());
  QVERIFY(!in<QRadioButton>(fourth, "Option1_1")->isChecked());
  QVERIFY(!session.Checkbox_text_search);
  // The step stays open, so the text can still be entered.
  QCOMPARE(step(4), fourth);
}

void WizardTest::kind_of_search_next_and_finish_search_at_once_data() {
  QTest::addColumn<QString>("command");
  QTest::newRow("next") << "Command2";
  QTest::newRow("finish") << "Command4";
}

void WizardTest::kind_of_search_next_and_finish_search_at_once() {
  QFETCH(QString, command);
  int searches = 0;
  bool hidden_during_run = false;
  DialogHost host = dialog_host(*window_);
  // Set after the lambda that captures it, and read only once the button is clicked.
  QWidget* fourth = nullptr;
  host.search = [&] {
    ++searches;
    // Unlike step 2, which stays on screen while its search runs, this step must already be hidden
    // by then.
    hidden_during_run = !fourth->isVisible();
  };
  fourth = show_wizard_step(host, 4);
  click(fourth, qPrintable(command));
  // Step 4 is the last on its path, so Next starts the search just as Finish does.
  QCOMPARE(searches, 1);
  QVERIFY(hidden_during_run);
  QVERIFY(!step(4));
}

void WizardTest::website_step_hands_its_target_to_the_launcher_data() {
  QTest::addColumn<QString>("option");
  QTest::addColumn<QString>("command");
  // The expected commands are built from the program's own address constants, so a changed address
  // needs no change here; the file names and the "start " in front are fixed.
  const QString home = home_page_address;
  QTest::newRow("home page") << "Option1_0"
                             << "start " + home + "wd.html";
  QTest::newRow("download") << "Option1_1"
                            << "start " + home + "wd.zip";
  QTest::newRow("feedback") << "Option1_2" << QString("start mailto:") + support_mail_address;
  QTest::newRow("readme") << "Option1_3"
                          << "start wordpad readme.doc";
}

void WizardTest::website_step_hands_its_target_to_the_launcher() {
  QFETCH(QString, option);
  QFETCH(QString, command);
  QWidget* fifth = show_step(5);
  in<QRadioButton>(fifth, qPrintable(option))->setChecked(true);
  click(fifth, "Command2");
  // Exactly one command: nothing left from the window's start and nothing launched twice.
  QCOMPARE(launcher_.commands.size(), size_t(1));
  QCOMPARE(QString::fromStdString(launcher_.commands.front()), command);
  QVERIFY(!step(5));
  // Next ends the wizard here and opens no other step.
  for (int n = 1; n <= 4; ++n) QVERIFY(!step(n));
}

// Written out because the platform has to be chosen before QApplication is constructed, which
// reads it then. A platform already set in the environment is kept, so the tests can also be
// watched on a real screen.
int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  WizardTest test;
  return QTest::qExec(&test, argc, argv);
}

#include "wizard_test.moc"
