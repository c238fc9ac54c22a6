// The window showing the session: which part is put on screen when.
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QSignalBlocker>
#include <QSlider>
#include <QSpinBox>
#include <QTabWidget>

#include "engines/engine_health.h"
#include "engines/web_engines.h"
#include "ui/buffer_view.h"
#include "ui/link_list.h"
#include "ui/main_window.h"
#include "ui/picture_box.h"
#include "ui/text_convert.h"

namespace wd {

namespace {

// The page buffers can hold megabytes; they are put on screen only while the Status page is
// shown, and at most this often.
constexpr int kPageBufferIntervalMs = 500;
// Page numbers count from 0 and are tab indexes: the session's shown_page, the index into
// page_controls_ and the page argument of the layout's helpers all use the same numbers.
constexpr int kStatusPage = 4;
constexpr int kOptionsPage = 2;
// sourceview2's height, and its height above the engines' health.
constexpr int kBufferHeight = 118;
// sourceview2 starts at y 252, so at this height it ends at 308, four pixels above the engines'
// box at 312. A change here has to go with kEnginesTop in the layout.
constexpr int kBufferHeightAboveEngines = 56;

// QLineEdit::setText moves the cursor to the end and drops the selection and the undo history,
// even for an equal text. Comparing first leaves a box alone while the user types in it and the
// session already holds the same text.
void set_text(QLineEdit* e, const std::string& bytes) {
  QString t = to_q(bytes);
  if (e->text() != t) e->setText(t);
}

void set_check(QCheckBox* c, bool on) {
  if (c->isChecked() != on) c->setChecked(on);
}

void set_bar(QProgressBar* b, const ProgressBar& p) {
  // A maximum the bar refuses leaves the previous one.
  int max = static_cast<int>(p.max);
  // The maximum goes first, because the value below is limited by it. A maximum of 0 over a
  // minimum of 0 would turn a QProgressBar into a busy indicator, so only positive ones are passed
  // on.
  if (max > 0 && b->maximum() != max) b->setMaximum(max);
  int value = static_cast<int>(p.value);
  // QProgressBar ignores a value above its maximum and would keep the old one. Limited here, a
  // value of 130 on a bar of 100 shows as full.
  if (value > b->maximum()) value = b->maximum();
  if (b->value() != value) b->setValue(value);
}

// isVisible() is false for every child while the window itself is hidden, so it can't tell whether
// a child still has to be changed. isVisibleTo the parent gives the child's own state, also before
// the window first appears.
void set_visible(QWidget* w, bool on) {
  if (w->isVisibleTo(w->parentWidget()) != on) w->setVisible(on);
}

// sync_from_session shows just the parts in this list, in this order. A new Part needs an entry
// here as well as a case in show_part, or a full sync leaves it out.
constexpr Part kAllParts[] = {Part::status,     Part::counters,  Part::tables,   Part::lists,
                              Part::visibility, Part::indicator, Part::progress, Part::page_buffers,
                              Part::options,    Part::engines};

}  // namespace

void MainWindow::changed(Part part, bool at_once) {
  // At once: the control holds the new value now and is painted at the next turn of the event
  // loop, which during a run is the next yield, a few milliseconds away. A painting of its own
  // for every admitted link would cost the run more than the whole admission.
  if (at_once) {
    // A mark the part already has in dirty_ stays, so the next flush shows it once more with the
    // state of that moment.
    show_part(part);
    return;
  }
  // The set keeps one mark for each part: a thousand changes of the counters between two flushes
  // cost one showing.
  dirty_.insert(part);
  schedule_flush();
}

void MainWindow::schedule_flush() {
  // start() on a running timer begins its interval anew, so a steady stream of changes would keep
  // putting the flush off. The first change sets the moment and later ones join it.
  if (!flush_timer_.isActive()) flush_timer_.start();
}

void MainWindow::flush() {
  std::set<Part> parts;
  // The marks are taken out before anything is shown. A part marked during the loop lands in the
  // emptied dirty_ and waits for the next flush, and the set being walked doesn't change.
  parts.swap(dirty_);
  for (Part p : parts) show_part(p);
}

void MainWindow::sync_from_session() {
  // Everything is shown right below, so marks still waiting have nothing left to tell.
  dirty_.clear();
  for (Part p : kAllParts) show_part(p);
}

void MainWindow::show_part(Part part) {
  switch (part) {
    case Part::status:
      show_status();
      break;
    case Part::counters:
      show_counters_now();
      break;
    case Part::tables:
      show_tables();
      break;
    case Part::lists:
      show_lists();
      break;
    case Part::visibility:
      show_visibility();
      break;
    case Part::indicator:
      show_indicator();
      break;
    case Part::progress:
      show_progress();
      break;
    case Part::page_buffers:
      show_page_buffers();
      break;
    case Part::options:
      show_options();
      break;
    case Part::engines:
      show_engines();
      break;
  }
}

void MainWindow::show_status() {
  if (windowTitle() != to_q(s_.caption)) setWindowTitle(to_q(s_.caption));
  set_text(textbox_status_, s_.textbox_status);
}

void MainWindow::show_counters_now() {
  set_text(textbox_pages_, s_.textbox_pages);
  set_text(textbox_links_, s_.textbox_links);
  set_text(Textbox_skipped_, s_.Textbox_skipped);
}

void MainWindow::show_tables() {
  listbox_links_->show_box(s_.listbox_links);
  listbox_skipped_->show_box(s_.listbox_skipped);
}

void MainWindow::show_lists() {
  List1_->show_box(s_.List1);
  List2_->show_box(s_.List2);
  List3_->show_box(s_.List3);
}

void MainWindow::show_visibility() {
  {
    // Setting the index or hiding a tab can make QTabWidget emit currentChanged, which would look
    // like the user choosing a tab. The block ends with this scope.
    QSignalBlocker block(MultiPage1_);
    int p = s_.shown_page;
    if (p >= 0 && p < 7 && MultiPage1_->currentIndex() != p) MultiPage1_->setCurrentIndex(p);
    if (MultiPage1_->isTabVisible(1) != s_.Page2_tab_visible)
      MultiPage1_->setTabVisible(1, s_.Page2_tab_visible);
  }
  // Hide every page's controls first, then show the one page's.
  for (int k = 0; k < 7; ++k)
    if (k != s_.shown_page)
      for (QWidget* w : page_controls_[static_cast<size_t>(k)]) set_visible(w, false);
  // With a shown_page outside 0..6, such as -1, the loop above has hidden the controls of all
  // seven pages, the tab stays where it was and nothing is shown here.
  if (s_.shown_page >= 0 && s_.shown_page < 7)
    for (QWidget* w : page_controls_[static_cast<size_t>(s_.shown_page)]) set_visible(w, true);

  // In each pair one button is on screen: the command itself or its flat disabled placeholder.
  // Multi has a flag of its own below, and Break and Export take no part in the exchange.
  const bool cmd = s_.commands_shown;
  for (auto [command, dummy] : {std::pair{commandbutton_search_, Commanddummy_search_},
                                std::pair{Commandbutton_clear_, Commanddummy_clear_},
                                std::pair{Commandbutton_read_, Commanddummy_read_},
                                std::pair{Commandbutton_save_, Commanddummy_save_},
                                std::pair{Commandbutton_wizard_, Commanddummy_wizard_}}) {
    set_visible(command, cmd);
    set_visible(dummy, !cmd);
  }
  set_visible(Commandbutton_multisearch_, s_.Commandbutton_multisearch_visible);
  set_visible(Commanddummy_multisearch_, !s_.Commandbutton_multisearch_visible);
  set_visible(Picturebox_form3_, s_.Picturebox_form3_visible);
  set_visible(Label_fase2_, s_.Label_fase2_visible);
  for (PictureBox* logo : Picture1_) set_visible(logo, s_.Picture1_visible);
  set_visible(Slider1_, s_.Slider1.visible);
  // These controls are on no page's list, so the loops above pass them by. They depend on the page
  // and on the engine table, which is why show_engines makes the same call.
  show_web_row_controls();
  // The Status page may just have come on screen.
  if (s_.shown_page == kStatusPage) show_page_buffers();
}

void MainWindow::show_indicator() {
  Picture2_->set_bitmap(s_.Picture2);
  Picturebox_status_->set_bitmap(s_.Picturebox_status);
  for (auto [timer, on] : {std::pair{Timer1_, s_.Timer1}, std::pair{Timer2_, s_.Timer2},
                           std::pair{Timer3_, s_.Timer3}, std::pair{Timer4_, s_.Timer4}}) {
    // A running timer is left alone, since another start() would restart its interval and delay
    // the next tick with every showing.
    if (on && !timer->isActive()) timer->start();
    if (!on && timer->isActive()) timer->stop();
  }
}

void MainWindow::show_progress() {
  set_bar(ProgressBar1_, s_.ProgressBar1);
  set_bar(ProgressBar2_, s_.ProgressBar2);
  if (Slider1_->value() != s_.Slider1.value) Slider1_->setValue(s_.Slider1.value);
}

void MainWindow::show_page_buffers() {
  // Off the Status page they are put on screen when the page comes (show_visibility).
  if (s_.shown_page != kStatusPage) return;
  bool same = s_.sourceview == sourceview_->shown() && s_.sourceview2 == sourceview2_->shown();
  if (same) return;
  // If the buffers were last shown 120 ms ago, 380 ms are left to wait. A timer already running
  // keeps its moment, so frequent changes don't postpone the showing.
  qint64 wait = kPageBufferIntervalMs - buffers_shown_.elapsed();
  if (wait > 0) {
    if (!buffers_timer_.isActive()) buffers_timer_.start(static_cast<int>(wait));
    return;
  }
  sourceview_->show_bytes(s_.sourceview);
  sourceview2_->show_bytes(s_.sourceview2);
  buffers_shown_.restart();
}

void MainWindow::show_options() {
  // The visible box comes before the hidden one: when its text differs, the session's hidden text
  // is overwritten, and the next set_text shows that new value. When it doesn't differ, the hidden
  // text keeps its own value.
  QString display = to_q(s_.textbox_search_text_display);
  if (textbox_search_text_display_->text() != display) {
    textbox_search_text_display_->setText(display);
    // A change of the search box, however made, reaches the hidden box.
    s_.textbox_search_text = s_.textbox_search_text_display;
  }
  set_text(textbox_search_text_, s_.textbox_search_text);
  saved_options_.show(s_);
  set_text(textbox_prio_new_, s_.textbox_prio_new);
  set_text(Textbox_notto_new_, s_.Textbox_notto_new);
  for (size_t k = 0; k < Textbox_text_search_.size(); ++k)
    set_text(Textbox_text_search_[k], s_.Textbox_text_search[k]);
  for (size_t k = 0; k < Textbox_multisearch_.size(); ++k)
    set_text(Textbox_multisearch_[k], s_.Textbox_multisearch[k]);
  set_check(Checkbox_follow_, s_.Checkbox_follow);
  set_check(Checkbox_check_, s_.Checkbox_check);
  set_check(Checkbox_stayhost_, s_.Checkbox_stayhost);
  set_check(Checkbox_clear_, s_.Checkbox_clear);
  set_check(Checkbox_text_search_, s_.Checkbox_text_search);
  set_check(Checkbox_or_, s_.Checkbox_or);
  set_check(Checkbox_and_, s_.Checkbox_and);
  set_check(Checkbox_export_title_, s_.Checkbox_export_title);
  set_check(Checkbox_export_meta_, s_.Checkbox_export_meta);
  set_check(Checkbox_export_href_, s_.Checkbox_export_href);
  set_check(Checkbox_export_img_, s_.Checkbox_export_img);
  set_check(Checkbox_export_prio_, s_.Checkbox_export_prio);
  set_check(Checkbox_auto_, s_.Checkbox_auto);
}

void MainWindow::show_engines() {
  // The today's-web rows have no logos: their names stand in the column.
  const bool names = s_.engine_table == EngineTable::web;
  for (size_t k = 0; k < Picture1_.size(); ++k) {
    if (!names) {
      Picture1_[k]->set_bitmap(s_.Picture1[k]);
      continue;
    }
    const int slot = static_cast<int>(k);
    // The column may have more pictures than there are engine slots, so the slot is checked before
    // engine_name is read. A slot beyond the last, or without a name, gets an empty, unchecked
    // caption.
    const bool named = slot < kEngineSlots && !s_.engine_name[k].empty();
    Picture1_[k]->set_caption(named ? to_q(s_.engine_name[k]) : QString(),
                              named && slot < s_.List3.count() && s_.List3.checked(slot));
  }
  const std::vector<std::string> lines = engine_health_lines(s_);
  std::string text;
  for (const std::string& line : lines) text += (text.empty() ? "" : "\n") + line;
  // setPlainText resets the cursor and the scroll position, so an unchanged text is left in place
  // for a user who is reading it.
  if (textbox_engines_->toPlainText() != to_q(text)) textbox_engines_->setPlainText(to_q(text));
  // A negative slot means that no row takes a key. The label and the box then keep their old
  // texts, and show_web_row_controls hides them.
  const int keyed = keyed_engine_slot(s_);
  if (keyed >= 0) {
    const QString label = QStringLiteral("API key of ") + to_q(s_.engine_name[keyed]);
    if (label_engine_key_->text() != label) label_engine_key_->setText(label);
    set_text(textbox_engine_key_, s_.engine_key[keyed]);
  }
  show_web_row_controls();
}

void MainWindow::show_web_row_controls() {
  const bool web = s_.engine_table == EngineTable::web;
  const bool status_page = s_.shown_page == kStatusPage;
  set_visible(textbox_engines_, web && status_page);
  // The height follows the engine table alone, whatever page is shown, so sourceview2 already has
  // the right size when the Status page comes.
  const int height = web ? kBufferHeightAboveEngines : kBufferHeight;
  if (sourceview2_->height() != height)
    sourceview2_->setGeometry(sourceview2_->x(), sourceview2_->y(), sourceview2_->width(), height);
  const bool key = keyed_engine_slot(s_) >= 0 && s_.shown_page == kOptionsPage;
  set_visible(label_engine_key_, key);
  set_visible(textbox_engine_key_, key);
}

}  // namespace wd
