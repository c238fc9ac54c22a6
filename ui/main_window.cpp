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
#include <cstdio>

#include "core/small_handlers.h"
#include "core/status.h"
#include "engines/engine_table.h"
#include "engines/web_engines.h"
#include "harvest/table_commands.h"
#include "platform/desktop_launcher.h"
#include "platform/event_yield.h"
#include "platform/qt_settings_store.h"
#include "report/report.h"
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
  if (options_.run_start_up) start_up(s_);
  sync_from_session();
  textbox_search_text_display_->setFocus();  // the user types the search text first
}

MainWindow::~MainWindow() {
  flush_timer_.stop();
  buffers_timer_.stop();
  s_.display = nullptr;
  services_.detach();
  s_.settings = nullptr;
  s_.launcher = nullptr;
}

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
  s_.yield = make_throttled_yield();
  // The window stays responsive while today's web waits: one wait sleeps a short slice.
  s_.web_wait_slice_ms = kWindowWaitSliceMs;
}

void MainWindow::put_pictures() {
  Commandbutton_ie_links_->setIcon(QIcon(bitmap(3)));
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
  if (!back.isNull()) pal.setBrush(QPalette::Window, QBrush(back));
  setPalette(pal);
  setAutoFillBackground(true);
  Picturebox_form2_->set_bitmap(16);
  Picturebox_form3_->set_bitmap(16);
  Picture2_->set_bitmap(kIndicatorAtRest);
  Picturebox_status_->set_bitmap(13);
}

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
  if (ran && !text.empty() && no_engine_answered(s_)) offer_todays_web(text);
}

void MainWindow::offer_todays_web(const std::string& text) {
  status(s_, kNoEngineAnsweredStatus);
  after_command();
  if (switch_asked_) return;
  switch_asked_ = true;
  QMessageBox* box = switch_question(this);
  // The search runs after the box has gone: a run serves the event loop, which must not delete
  // the box while its click is still being handled.
  connect(box, &QMessageBox::accepted, this,
          [this, text] { QTimer::singleShot(0, this, [this, text] { switch_and_search(text); }); });
  box->open();
}

void MainWindow::switch_and_search(const std::string& text) {
  // The box of today's web as a click sets it, and that one option saved.
  s_.web_mode = true;
  web_mode_changed(s_);
  save_web_mode(s_);
  search_display_changed(s_, text);
  after_command();
  search_clicked();
}

void MainWindow::multi_clicked() {
  multi_command(s_);
  after_command();
}

void MainWindow::break_clicked() {
  break_command(s_);
  after_command();
}

void MainWindow::quit_clicked() {
  if (options_.quit)
    options_.quit();
  else
    end_program(s_);
}

void MainWindow::closeEvent(QCloseEvent* event) {
  event->accept();
  quit_clicked();
}

void MainWindow::connect_handlers() {
  auto on_click = [this](QPushButton* b, void (*command)(Session&)) {
    connect(b, &QPushButton::clicked, this, [this, command] {
      command(s_);
      after_command();
    });
  };
  connect(commandbutton_search_, &QPushButton::clicked, this, [this] { search_clicked(); });
  connect(textbox_search_text_display_, &QLineEdit::returnPressed, this,
          [this] { search_clicked(); });
  connect(Commandbutton_multisearch_, &QPushButton::clicked, this, [this] { multi_clicked(); });
  connect(Commandbutton_break_, &QPushButton::clicked, this, [this] { break_clicked(); });
  on_click(Commandbutton_clear_, clear_command);
  connect(Commandbutton_export_, &QPushButton::clicked, this, [this] {
    export_command(s_);
    after_command();
  });
  connect(Commandbutton_read_, &QPushButton::clicked, this, [this] { show_open_dialog(*this); });
  on_click(Commandbutton_save_, [](Session& s) { save_options(s); });  // it tells the status line
  connect(Commandbutton_wizard_, &QPushButton::clicked, this, [this] { show_wizard(*this); });
  connect(findChild<QPushButton*>("Commandbutton_engines"), &QPushButton::clicked, this,
          [this] { show_engines_dialog(*this); });
  connect(Commandbutton_quit_, &QPushButton::clicked, this, [this] { quit_clicked(); });

  auto by_name = [this](const char* name) { return findChild<QPushButton*>(name); };
  on_click(Commandbutton_ie_links_, open_links_in_browser);
  on_click(Commandbutton_ie_skipped_, open_skipped_in_browser);
  on_click(by_name("Commandbutton_sort_links"), sort_links);
  on_click(by_name("Commandbutton_sort_skipped"), sort_skipped);
  on_click(by_name("Commandbutton_clr"), clr_command);
  on_click(by_name("Commandbutton_prio_new"), prio_new);
  on_click(by_name("Commandbutton_prio_del"), prio_del);
  on_click(by_name("Commandbutton_notto_new"), notto_new);
  on_click(by_name("Commandbutton_notto_del"), notto_del);
  connect(textbox_prio_new_, &QLineEdit::returnPressed, this, [this] {
    prio_new(s_);
    after_command();
  });
  connect(Textbox_notto_new_, &QLineEdit::returnPressed, this, [this] {
    notto_new(s_);
    after_command();
  });

  auto on_picture = [this](PictureBox* p, void (*command)(Session&)) {
    connect(p, &PictureBox::clicked, this, [this, command] {
      command(s_);
      after_command();
    });
  };
  on_picture(Picturebox_op_, move_op);
  on_picture(Picturebox_neer_, move_neer);
  on_picture(Picturebox_op_prio_, move_op_prio);
  on_picture(Picturebox_op_notto_, move_op_notto);
  on_picture(Picturebox_neer_prio_, move_neer_prio);
  on_picture(Picturebox_neer_notto_, move_neer_notto);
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

  // Text boxes: what the user types goes into the session at once.
  connect(textbox_search_text_display_, &QLineEdit::textEdited, this, [this](const QString& t) {
    search_display_changed(s_, from_q(t));
    show_options();
  });
  auto on_edit = [this](QLineEdit* e, std::string* field) {
    connect(e, &QLineEdit::textEdited, this, [field](const QString& t) { *field = from_q(t); });
  };
  on_edit(textbox_prio_new_, &s_.textbox_prio_new);
  on_edit(Textbox_notto_new_, &s_.Textbox_notto_new);
  on_edit(Textbox_maxhits_, &s_.Textbox_maxhits);
  on_edit(textbox_maxhost_, &s_.textbox_maxhost);
  on_edit(textbox_maxhost_prio_, &s_.textbox_maxhost_prio);
  on_edit(Textbox_lengte_, &s_.Textbox_lengte);
  on_edit(Textbox_proxyserver_, &s_.Textbox_proxyserver);
  on_edit(Textbox_proxyport_, &s_.Textbox_proxyport);
  connect(textbox_engine_key_, &QLineEdit::textEdited, this, [this](const QString& t) {
    const int slot = keyed_engine_slot(s_);
    if (slot >= 0) s_.engine_key[static_cast<size_t>(slot)] = from_q(t);
  });
  on_edit(Textbox_delay_, &s_.Textbox_delay);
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
  auto on_check = [this](QCheckBox* c, bool* field) {
    connect(c, &QCheckBox::clicked, this, [field](bool on) { *field = on; });
  };
  on_check(Checkbox_follow_, &s_.Checkbox_follow);
  on_check(Checkbox_check_, &s_.Checkbox_check);
  on_check(Checkbox_stayhost_, &s_.Checkbox_stayhost);
  connect(Checkbox_web_, &QCheckBox::clicked, this, [this](bool on) {
    s_.web_mode = on;
    web_mode_changed(s_);  // the engine column shows the mode's engines
    after_command();
  });
  for (auto [b, field] : {std::pair{Spinbox_perhost_, &s_.web_per_host},
                          std::pair{Spinbox_inflight_, &s_.web_in_flight}})
    connect(b, &QSpinBox::valueChanged, this, [field](int v) { *field = v; });
  on_check(Checkbox_robots_, &s_.web_robots);
  on_check(Checkbox_soft404_, &s_.web_soft404);
  on_check(Checkbox_clear_, &s_.Checkbox_clear);
  on_check(Checkbox_chkext_, &s_.Checkbox_chkext);
  on_check(Checkbox_text_search_, &s_.Checkbox_text_search);
  on_check(Checkbox_export_title_, &s_.Checkbox_export_title);
  on_check(Checkbox_export_meta_, &s_.Checkbox_export_meta);
  on_check(Checkbox_export_href_, &s_.Checkbox_export_href);
  on_check(Checkbox_export_img_, &s_.Checkbox_export_img);
  on_check(Checkbox_export_prio_, &s_.Checkbox_export_prio);
  connect(Checkbox_or_, &QCheckBox::clicked, this, [this](bool on) {
    or_clicked(s_, on);
    show_options();
  });
  connect(Checkbox_and_, &QCheckBox::clicked, this, [this](bool on) {
    and_clicked(s_, on);
    show_options();
  });
  connect(Checkbox_auto_, &QCheckBox::clicked, this, [this](bool on) {
    s_.Checkbox_auto = on;
    auto_export_changed(s_);
    after_command();
  });

  // Timers: each ticks exactly while its flag is set.
  connect(Timer1_, &QTimer::timeout, this, [this] {
    timer1_tick(s_);
    show_indicator();
  });
  connect(Timer2_, &QTimer::timeout, this, [this] {
    timer2_tick(s_);
    show_indicator();
  });
  connect(Timer3_, &QTimer::timeout, this, [this] {
    timer3_tick(s_);
    show_indicator();
  });
  connect(Timer4_, &QTimer::timeout, this, [this] {
    timer4_tick(s_);
    after_command();
  });
}

}  // namespace wd
