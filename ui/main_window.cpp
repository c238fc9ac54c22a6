#include "ui/main_window.h"

#include <unistd.h>

#include <QCheckBox>
#include <QCloseEvent>
#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QLineEdit>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QSlider>
#include <QSpinBox>
#include <QTabWidget>
#include <algorithm>
#include <cstdio>
#include <type_traits>
#include <utility>

#include "core/small_handlers.h"
#include "core/status.h"
#include "engines/engine_table.h"
#include "engines/web_engines.h"
#include "harvest/table_commands.h"
#include "platform/desktop_launcher.h"
#include "platform/event_yield.h"
#include "platform/qt_settings_store.h"
#include "report/report.h"
#include "report/site_report.h"
#include "run/run.h"
#include "run/startup.h"
#include "ui/dialogs.h"
#include "ui/engines_dialog.h"
#include "ui/link_list.h"
#include "ui/picture_box.h"
#include "ui/pictures.h"
#include "ui/text_convert.h"

namespace wd {

namespace {

// Parts told without "at once" are shown together at most this often; a run's status line
// and tables change far faster than anyone reads them.
constexpr int kRepaintIntervalMs = 40;

// The store is made durable first: what start-up and Save options wrote must survive, and only
// that; nothing of the window is saved. Then the process ends at once, also from the middle of
// a run that lives in a click handler's yield.
void end_program(Session& s) {
  if (s.settings) s.settings->flush();
  // `_exit` does not flush stdio, so buffered output would be lost without this. It also skips
  // exit handlers and destructors, so nothing unwinds through a run still on the stack.
  std::fflush(nullptr);
  _exit(0);
}

}  // namespace

MainWindow::MainWindow(WindowOptions options)
    : options_(std::move(options)), services_(ServiceChoices{{}, options_.clock}) {
  build_controls();
  for (QTimer** t : {&Timer1_, &Timer2_, &Timer3_, &Timer4_}) *t = new QTimer(this);
  Timer1_->setObjectName(QStringLiteral("Timer1"));
  Timer1_->setInterval(250);
  Timer2_->setObjectName(QStringLiteral("Timer2"));
  Timer2_->setInterval(250);
  Timer3_->setObjectName(QStringLiteral("Timer3"));
  Timer3_->setInterval(125);
  Timer4_->setObjectName(QStringLiteral("Timer4"));
  Timer4_->setInterval(60000);
  flush_timer_.setSingleShot(true);
  flush_timer_.setInterval(kRepaintIntervalMs);
  connect(&flush_timer_, &QTimer::timeout, this, [this] { flush(); });
  buffers_timer_.setSingleShot(true);
  connect(&buffers_timer_, &QTimer::timeout, this, [this] { show_page_buffers(); });
  buffers_shown_.start();
  set_up_services();
  connect_handlers();

  // The icon and the pictures of the controls come first; the core's start-up does the rest.
  QString icon = QDir::current().absoluteFilePath(QStringLiteral("wd.ico"));
  QIcon from_file(icon);
  bool readable = QFileInfo(icon).isReadable() && !from_file.pixmap(32).isNull();
  setWindowIcon(readable ? from_file : builtin_icon());
  put_pictures();
  if (options_.run_start_up) {
    start_up(s_);
    // The CA file the store names, unless WENDREL_CA_FILE names one.
    if (std::string problem = use_ca_file(s_.web_ca_file); !problem.empty())
      status(s_, problem + " (option/cafile), not used");
  }
  sync_from_session();
  textbox_search_text_display_->setFocus();  // the user types the search text first
}

// Timers stop first so that no repaint starts during teardown. The session's pointers are then
// cleared while the objects behind them still exist; a store or launcher that came in through the
// options is only let go of, not deleted.
MainWindow::~MainWindow() {
  flush_timer_.stop();
  buffers_timer_.stop();
  s_.display = nullptr;
  services_.detach();
  s_.settings = nullptr;
  s_.launcher = nullptr;
}

// A store or launcher given in the options is used as it is and stays the caller's. Otherwise the
// window makes its own, keeps it in a `unique_ptr` and gives the session the bare pointer.
void MainWindow::set_up_services() {
  if (options_.settings) {
    s_.settings = options_.settings;
  } else {
    own_settings_ = std::make_unique<QtSettingsStore>();
    s_.settings = own_settings_.get();
  }
  if (options_.launcher) {
    s_.launcher = options_.launcher;
  } else {
    own_launcher_ = std::make_unique<DesktopLauncher>(
        [](const QUrl& url) { QDesktopServices::openUrl(url); }, readme_file);
    s_.launcher = own_launcher_.get();
  }
  s_.display = this;
  services_.attach(s_);
  // Set after `attach`, so this yield and the wait slice below are the ones in force.
  s_.yield = make_throttled_yield();
  // The window stays responsive while today's web waits: one wait sleeps a short slice.
  s_.web_wait_slice_ms = kWindowWaitSliceMs;
}

void MainWindow::put_pictures() {
  Commandbutton_ie_links_->setIcon(QIcon(bitmap(3)));
  // The icon size is set to the picture's own, as a button otherwise draws a larger icon scaled
  // down to the style's default size.
  Commandbutton_ie_links_->setIconSize(bitmap(3).size());
  Commandbutton_ie_skipped_->setIcon(QIcon(bitmap(3)));
  Commandbutton_ie_skipped_->setIconSize(bitmap(3).size());
  Picturebox_neer_->set_bitmap(4);
  Picturebox_neer_notto_->set_bitmap(5);
  Picturebox_neer_prio_->set_bitmap(6);
  Picturebox_op_->set_bitmap(7);
  Picturebox_op_notto_->set_bitmap(8);
  Picturebox_op_prio_->set_bitmap(9);
  Commandbutton_wizard_->setIcon(QIcon(bitmap(14)));
  Commandbutton_wizard_->setIconSize(bitmap(14).size());
  QPalette pal = palette();
  QPixmap back = bitmap(15);
  // Without a background picture the palette keeps its usual window brush.
  if (!back.isNull()) pal.setBrush(QPalette::Window, QBrush(back));
  setPalette(pal);
  setAutoFillBackground(true);
  Picturebox_form2_->set_bitmap(16);
  Picturebox_form3_->set_bitmap(16);
  Picture2_->set_bitmap(kIndicatorAtRest);
  Picturebox_status_->set_bitmap(13);
}

// `findChild` looks only at descendants, so the window's own name is compared first. An unknown
// name gives null.
QWidget* MainWindow::control(const QString& name) const {
  if (objectName() == name) return const_cast<MainWindow*>(this);
  return findChild<QWidget*>(name);
}

// ---- Commands

void MainWindow::after_command() { sync_from_session(); }

void MainWindow::search_clicked() {
  // The search box is cleared by the run: its text is kept for a search again.
  const std::string text = s_.textbox_search_text_display;
  const bool ran = search_command(s_);
  after_command();
  if (ran && !text.empty() && no_engine_answered(s_))
    offer_todays_web([this, text] {
      search_display_changed(s_, text);
      search_clicked();
    });
}

void MainWindow::offer_todays_web(std::function<void()> again) {
  status(s_, kNoEngineAnsweredStatus);
  after_command();
  if (switch_asked_) return;
  switch_asked_ = true;
  QMessageBox* box = switch_question(this);
  // The search runs after the box has gone: a run serves the event loop, which must not delete
  // the box while its click is still being handled.
  connect(box, &QMessageBox::accepted, this, [this, again = std::move(again)] {
    QTimer::singleShot(0, this, [this, again] {
      // The box of today's web as a click sets it, and that one option saved.
      s_.web_mode = true;
      web_mode_changed(s_);
      save_web_mode(s_);
      after_command();
      again();
    });
  });
  box->open();
}

void MainWindow::multi_clicked() {
  // Multi empties each box it has run: the texts are kept for a search again.
  const auto texts = s_.Textbox_multisearch;
  const bool ran = multi_command(s_);
  after_command();
  const bool any = std::any_of(texts.begin(), texts.end(), [](auto& t) { return !t.empty(); });
  if (ran && any && no_engine_answered(s_))
    offer_todays_web([this, texts] {
      for (size_t k = 0; k < texts.size(); ++k)
        multisearch_changed(s_, static_cast<int>(k), texts[k]);
      after_command();
      multi_clicked();
    });
}

void MainWindow::break_clicked() {
  break_command(s_);
  after_command();
}

void MainWindow::read_clicked() { show_open_dialog(*this); }
void MainWindow::wizard_clicked() { show_wizard(*this); }
void MainWindow::engines_clicked() { show_engines_dialog(*this); }

// With a `quit` option this returns to the caller; without one `end_program` never returns.
void MainWindow::quit_clicked() {
  if (options_.quit)
    options_.quit();
  else
    end_program(s_);
}

void MainWindow::closeEvent(QCloseEvent* event) {
  // Accepted before quitting, because the next call may not come back.
  event->accept();
  quit_clicked();
}

namespace {

// A command of the core a control starts; the window then shows the new state.
using Command = void (*)(Session&);

void save_command(Session& s) { save_options(s); }  // it tells the status line itself
// Export: the report, and after a check of a site in today's web its site-check report too.
void export_now(Session& s) {
  export_command(s);
  export_site_check(s);
}

}  // namespace

void MainWindow::connect_handlers() {
  // Buttons and pictures: each runs its command.
  auto on_click = [this](QWidget* control, auto command) {
    auto run = [this, command] {
      if constexpr (std::is_same_v<decltype(command), Command>) {
        command(s_);
        after_command();
      } else {
        (this->*command)();
      }
    };
    if (auto* b = qobject_cast<QPushButton*>(control))
      connect(b, &QPushButton::clicked, this, run);
    else if (auto* p = qobject_cast<PictureBox*>(control))
      connect(p, &PictureBox::clicked, this, run);
    else
      qFatal("a command row names no button or picture");  // every window test starts here
  };
  auto by_name = [this](const char* name) { return findChild<QWidget*>(name); };
  const std::pair<const char*, void (MainWindow::*)()> window_commands[] = {
      {"commandbutton_search", &MainWindow::search_clicked},
      {"Commandbutton_multisearch", &MainWindow::multi_clicked},
      {"Commandbutton_break", &MainWindow::break_clicked},
      {"Commandbutton_read", &MainWindow::read_clicked},
      {"Commandbutton_wizard", &MainWindow::wizard_clicked},
      {"Commandbutton_engines", &MainWindow::engines_clicked},
      {"Commandbutton_quit", &MainWindow::quit_clicked},
  };
  for (const auto& [name, command] : window_commands) on_click(by_name(name), command);
  const std::pair<const char*, Command> commands[] = {
      {"Commandbutton_clear", clear_command},
      {"Commandbutton_export", export_now},
      {"Commandbutton_save", save_command},
      {"Commandbutton_ie_links", open_links_in_browser},
      {"Commandbutton_ie_skipped", open_skipped_in_browser},
      {"Commandbutton_sort_links", sort_links},
      {"Commandbutton_sort_skipped", sort_skipped},
      {"Commandbutton_clr", clr_command},
      {"Commandbutton_prio_new", prio_new},
      {"Commandbutton_prio_del", prio_del},
      {"Commandbutton_notto_new", notto_new},
      {"Commandbutton_notto_del", notto_del},
      {"Picturebox_op", move_op},
      {"Picturebox_neer", move_neer},
      {"Picturebox_op_prio", move_op_prio},
      {"Picturebox_op_notto", move_op_notto},
      {"Picturebox_neer_prio", move_neer_prio},
      {"Picturebox_neer_notto", move_neer_notto},
  };
  for (const auto& [name, command] : commands) on_click(by_name(name), command);

  // Enter in a text box.
  const std::pair<QLineEdit*, void (*)(Session&)> on_enter[] = {
      {textbox_prio_new_, prio_new},
      {Textbox_notto_new_, notto_new},
  };
  connect(textbox_search_text_display_, &QLineEdit::returnPressed, this,
          [this] { search_clicked(); });
  for (const auto& [box, command] : on_enter)
    connect(box, &QLineEdit::returnPressed, this, [this, command = command] {
      command(s_);
      after_command();
    });

  for (int k = 0; k < kEngineLogos; ++k) {
    PictureBox* logo = Picture1_[static_cast<size_t>(k)];
    auto toggle = [this, k] {
      toggle_engine(s_, k);
      after_command();
    };
    connect(logo, &PictureBox::clicked, this, toggle);
    connect(logo, &PictureBox::double_clicked, this, toggle);
  }

  connect(MultiPage1_, &QTabWidget::currentChanged, this, [this](int index) {
    show_page(s_, index);
    after_command();
  });

  // Tables and lists: the user's checks and current rows.
  connect(listbox_links_, &LinkList::check_toggled, this,
          [this](int row, bool on) { table_set_check(s_, Table::links, row, on); });
  connect(listbox_skipped_, &LinkList::check_toggled, this,
          [this](int row, bool on) { table_set_check(s_, Table::skipped, row, on); });
  connect(listbox_links_, &LinkList::current_row_chosen, this, [this](int row) {
    s_.listbox_links.current = row;
    s_.Listbox_links2.current = row;
  });
  connect(listbox_skipped_, &LinkList::current_row_chosen, this,
          [this](int row) { s_.listbox_skipped.current = row; });
  for (auto [widget, box] : {std::pair{List1_, &s_.List1}, std::pair{List2_, &s_.List2}}) {
    ListBox* list = box;
    connect(widget, &LinkList::check_toggled, this, [list](int row, bool on) {
      if (row >= 0 && row < list->count()) list->entries[static_cast<size_t>(row)].checked = on;
    });
    connect(widget, &LinkList::current_row_chosen, this, [list](int row) { list->current = row; });
  }

  // The saved options' controls, by their rows; today's web brings its engines.
  saved_options_.connect_to(this, s_, [this] { after_command(); });

  // Text boxes: what the user types goes into the session at once.
  connect(textbox_search_text_display_, &QLineEdit::textEdited, this, [this](const QString& t) {
    search_display_changed(s_, from_q(t));
    show_options();
  });
  const std::pair<QLineEdit*, std::string Session::*> edits[] = {
      {textbox_prio_new_, &Session::textbox_prio_new},
      {Textbox_notto_new_, &Session::Textbox_notto_new},
  };
  for (const auto& [box, field] : edits)
    connect(box, &QLineEdit::textEdited, this,
            [this, field = field](const QString& t) { s_.*field = from_q(t); });
  connect(textbox_engine_key_, &QLineEdit::textEdited, this, [this](const QString& t) {
    const int slot = keyed_engine_slot(s_);
    if (slot >= 0) s_.engine_key[static_cast<size_t>(slot)] = from_q(t);
  });
  for (int k = 0; k < 5; ++k)
    connect(Textbox_text_search_[static_cast<size_t>(k)], &QLineEdit::textEdited, this,
            [this, k](const QString& t) {
              text_search_term_changed(s_, k, from_q(t));
              show_options();
            });
  for (int k = 0; k < 10; ++k)
    connect(Textbox_multisearch_[static_cast<size_t>(k)], &QLineEdit::textEdited, this,
            [this, k](const QString& t) {
              multisearch_changed(s_, k, from_q(t));
              show_visibility();
            });

  // Check boxes.
  const std::pair<QCheckBox*, bool Session::*> checks[] = {
      {Checkbox_follow_, &Session::Checkbox_follow},
      {Checkbox_check_, &Session::Checkbox_check},
      {Checkbox_stayhost_, &Session::Checkbox_stayhost},
      {Checkbox_clear_, &Session::Checkbox_clear},
      {Checkbox_text_search_, &Session::Checkbox_text_search},
      {Checkbox_export_title_, &Session::Checkbox_export_title},
      {Checkbox_export_meta_, &Session::Checkbox_export_meta},
      {Checkbox_export_href_, &Session::Checkbox_export_href},
      {Checkbox_export_img_, &Session::Checkbox_export_img},
      {Checkbox_export_prio_, &Session::Checkbox_export_prio},
  };
  for (const auto& [box, field] : checks)
    connect(box, &QCheckBox::clicked, this, [this, field = field](bool on) { s_.*field = on; });
  // Check boxes whose change the core hands on.
  const std::pair<QCheckBox*, void (*)(Session&, bool)> handled[] = {
      {Checkbox_or_, or_clicked},
      {Checkbox_and_, and_clicked},
      {Checkbox_auto_,
       [](Session& s, bool on) {
         s.Checkbox_auto = on;
         auto_export_changed(s);
       }},
  };
  for (const auto& [box, command] : handled)
    connect(box, &QCheckBox::clicked, this, [this, command = command](bool on) {
      command(s_, on);
      after_command();
    });

  // Timers: each ticks exactly while its flag is set.
  const std::pair<QTimer*, Command> timers[] = {
      {Timer1_, timer1_tick}, {Timer2_, timer2_tick}, {Timer3_, timer3_tick}};
  for (const auto& [timer, tick] : timers)
    connect(timer, &QTimer::timeout, this, [this, tick = tick] {
      tick(s_);
      show_indicator();
    });
  connect(Timer4_, &QTimer::timeout, this, [this] {
    timer4_tick(s_);
    after_command();
  });
}

}  // namespace wd
