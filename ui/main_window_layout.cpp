// The controls of the main window: names, texts, tool tips and places. The geometry is fixed,
// as the window's size is.
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QSlider>
#include <QSpinBox>
#include <QTabWidget>

#include "ui/buffer_view.h"
#include "ui/link_list.h"
#include "ui/main_window.h"
#include "ui/picture_box.h"
#include "ui/row_tip.h"
#include "ui/saved_option_controls.h"
#include "ui/text_convert.h"

namespace wd {

namespace {

// A logo of 26 and a gap of 2 make the pitch of 28. The last of the twelve ends at 40 + 11 * 28 +
// 26 = 374, just above the status box at 384.
constexpr int kLogoTop = 40;
constexpr int kLogoPitch = 28;
constexpr int kLogoWidth = 64;
constexpr int kLogoHeight = 26;
constexpr int kEnginesTop = 312;  // the engines' health, below a shorter sourceview2

// Controls on no page.
constexpr int kNoPage = -1;

// The position in this array is the page number used everywhere else, so the order has to match
// the page constants of the build_page methods.
const char* const kTabCaptions[7] = {"Scan result", "Prio/skip",   "Options",    "Export",
                                     "Status ",     "Text search", "Multisearch"};
// These are object names, not indexes: "Page2" is page 1, and after "Page5" the names skip to
// "Page7" for page 5.
const char* const kPageNames[7] = {"Page1", "Page2", "Page3", "Page4", "Page5", "Page7", "Page8"};

}  // namespace

// The list only records the pointer, so that show_visibility can show and hide the control; the
// window stays its owner. A control on kNoPage is left out, and whoever creates it must see to its
// visibility. Until show_visibility has run, the controls of all seven pages count as shown and
// lie over each other.
void MainWindow::on_page(QWidget* w, int page) {
  if (page >= 0 && page < 7) page_controls_[static_cast<size_t>(page)].push_back(w);
}

// As in the other add_ helpers, the parent is the window and not the tab's own widget. Coordinates
// are therefore those of the window, also for controls on a page, and the window deletes the
// control. The object name is the key by which the control is looked up later.
QLabel* MainWindow::add_label(const char* name, const char* text, int x, int y, int w, int h,
                              int page) {
  auto* l = new QLabel(QString::fromUtf8(text), this);
  l->setObjectName(QString::fromUtf8(name));
  l->setGeometry(x, y, w, h);
  on_page(l, page);
  return l;
}

QLineEdit* MainWindow::add_box(const char* name, int x, int y, int w, int h, int page) {
  auto* e = new QLineEdit(this);
  e->setObjectName(QString::fromUtf8(name));
  e->setGeometry(x, y, w, h);
  on_page(e, page);
  return e;
}

QCheckBox* MainWindow::add_check(const char* name, const char* text, int x, int y, int w,
                                 int page) {
  auto* c = new QCheckBox(QString::fromUtf8(text), this);
  c->setObjectName(QString::fromUtf8(name));
  c->setGeometry(x, y, w, 20);
  on_page(c, page);
  return c;
}

QPushButton* MainWindow::add_button(const char* name, const char* text, const char* tip, int x,
                                    int y, int w, int h, int page) {
  auto* b = new QPushButton(QString::fromUtf8(text), this);
  b->setObjectName(QString::fromUtf8(name));
  // A null tip means no tool tip, as for the placeholders of the command row.
  if (tip) b->setToolTip(QString::fromUtf8(tip));
  b->setGeometry(x, y, w, h);
  // The button takes the keyboard focus by the Tab key but not by a click, so a click leaves the
  // cursor in the text box where the user was typing.
  b->setFocusPolicy(Qt::TabFocus);
  on_page(b, page);
  return b;
}

PictureBox* MainWindow::add_picture(const char* name, const char* tip, int x, int y, int w, int h,
                                    int page) {
  auto* p = new PictureBox(this);
  p->setObjectName(QString::fromUtf8(name));
  if (tip) p->setToolTip(QString::fromUtf8(tip));
  p->setGeometry(x, y, w, h);
  on_page(p, page);
  return p;
}

void MainWindow::build_controls() {
  setObjectName(QStringLiteral("start_screen"));
  // All places in this file are pixels in this fixed area and nothing is laid out again. The
  // lowest controls, the progress bars, end at y 417, and the right-hand edge of the content is x
  // 604.
  setFixedSize(608, 421);
  // A fixed single border without minimize and maximize.
  setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                 Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint |
                 Qt::MSWindowsFixedSizeDialogHint);
  build_pages();  // first, so that every control lies over the tab strip
  // Siblings are stacked in the order of their creation, the latest on top. Where two controls
  // share a place, the order of these calls and of the lines inside them decides which one is
  // seen.
  build_command_row();
  build_logo_column();
  build_page_scan_result();
  build_page_prio_skip();
  build_page_options();
  build_page_export();
  build_page_status();
  build_page_text_search();
  build_page_multisearch();
  build_bottom();
}

void MainWindow::build_command_row() {
  const char* search_tip = "Search text to search on the search engines.";
  textbox_search_text_display_ = add_box("textbox_search_text_display", 176, 8, 380, 22, kNoPage);
  textbox_search_text_display_->setToolTip(QString::fromUtf8(search_tip));
  // The hidden box has the same place as the visible one above. show_options copies the visible
  // text into it through the session when the visible text changes.
  textbox_search_text_ = add_box("textbox_search_text", 176, 8, 380, 22, kNoPage);
  textbox_search_text_->setToolTip(QString::fromUtf8(search_tip));
  textbox_search_text_->hide();
  Picture2_ = add_picture("Picture2", nullptr, 564, 2, 40, 32, kNoPage);

  // The placeholder has the x and width of its button and the same lower edge: 38 + 26 and 52 + 12
  // both give 64. When the two are exchanged, the low strip stands at the button's foot.
  const int y = 38, h = 26, dy = 52, dh = 12;
  // The first two fields point at the window's members, so that the loop below can create the
  // buttons and store them from one table.
  struct Cmd {
    QPushButton** button;
    QPushButton** dummy;
    const char* name;
    const char* dummy_name;
    const char* caption;
    const char* tip;
    int x, w;
  };
  const Cmd cmds[] = {
      {&commandbutton_search_, &Commanddummy_search_, "commandbutton_search", "Commanddummy_search",
       "Search",
       "Start search on the search engines. When the search-text is empty, fase 2 will be "
       "started. ",
       86, 58},
      {&Commandbutton_multisearch_, &Commanddummy_multisearch_, "Commandbutton_multisearch",
       "Commanddummy_multisearch", "Multi", "Start search with multiple input.", 172, 52},
      {&Commandbutton_break_, &Commanddummy_break_, "Commandbutton_break", "Commanddummy_break",
       "Break", "Interrupt the search after reading the current webpage", 228, 52},
      {&Commandbutton_clear_, &Commanddummy_clear_, "Commandbutton_clear", "Commanddummy_clear",
       "Clear", "Empty all links found until now. All the counters will be set to zero.", 284, 52},
      {&Commandbutton_export_, &Commanddummy_export_, "Commandbutton_export", "Commanddummy_export",
       "Export",
       "Export the current links to a HTML page. You may use this function on a running search "
       "without using the break-key to view the results so far.",
       340, 52},
      {&Commandbutton_read_, &Commanddummy_read_, "Commandbutton_read", "Commanddummy_read", "Read",
       "Read a HTML page from a local file or load an Internet page from Internet.", 396, 52},
      {&Commandbutton_save_, &Commanddummy_save_, "Commandbutton_save", "Commanddummy_save",
       "Save options", "Save current options.", 452, 84},
      {&Commandbutton_wizard_, &Commanddummy_wizard_, "Commandbutton_wizard", "Commanddummy_wizard",
       "", "Scan wizard for guidance through the scan parameters", 540, 40},
  };
  // Commands start shown and placeholders start hidden and disabled; show_visibility exchanges
  // them later for the commands that the session can withdraw.
  for (const Cmd& c : cmds) {
    // The placeholder first, so that the command lies over it.
    *c.dummy = add_button(c.dummy_name, "", nullptr, c.x, dy, c.w, dh, kNoPage);
    (*c.dummy)->setEnabled(false);
    (*c.dummy)->hide();
    *c.button = add_button(c.name, c.caption, c.tip, c.x, y, c.w, h, kNoPage);
  }
  // Fits the gap between Search, which ends at x 144, and Multi, which begins at 172.
  Picturebox_status_ = add_picture("Picturebox_status", nullptr, 146, 41, 24, 20, kNoPage);
}

void MainWindow::build_logo_column() {
  Slider1_ = new QSlider(Qt::Vertical, this);
  Slider1_->setObjectName(QStringLiteral("Slider1"));
  // One step for each logo: slot k of the session's slider stands beside Picture1_k. More logos
  // need a wider range here, as QSlider limits a value to its range.
  Slider1_->setRange(0, 11);
  Slider1_->setInvertedAppearance(true);  // slot 0 at the top, beside the first logo
  // The pitch times twelve less the last gap is 334, so the slider runs from the top of the first
  // logo to the foot of the last one.
  Slider1_->setGeometry(2, kLogoTop, 14, kLogoPitch * kEngineLogos - 2);
  Slider1_->setAttribute(Qt::WA_TransparentForMouseEvents);  // it shows, it is not a control
  Slider1_->setFocusPolicy(Qt::NoFocus);
  Slider1_->hide();
  for (int k = 0; k < kEngineLogos; ++k) {
    // The name's bytes have to live until add_picture has turned them into a QString, hence the
    // local variable. Logo 3, for example, is "Picture1_3" at y 40 + 3 * 28 = 124.
    QByteArray name = "Picture1_" + QByteArray::number(k);
    Picture1_[static_cast<size_t>(k)] =
        add_picture(name.constData(), "Click here to activate or deactivate this search engine.",
                    18, kLogoTop + kLogoPitch * k, kLogoWidth, kLogoHeight, kNoPage);
  }
  // Narrower than two letters, so that the caption stands one letter a line down the column.
  const int fase2_width = 30;
  // Centred on the logos: 18 + (64 - 30) / 2 puts its left edge at x 35. It is created after the
  // logos, so it lies over them, and the session has separate flags for showing the logos and this
  // label.
  Label_fase2_ = add_label("Label_fase2", "F a s e 2", 18 + (kLogoWidth - fase2_width) / 2,
                           kLogoTop, fase2_width, kLogoPitch * kEngineLogos, kNoPage);
  QFont f = Label_fase2_->font();
  f.setPointSize(22);
  f.setBold(true);
  f.setItalic(true);
  Label_fase2_->setFont(f);
  // The wrapping needs the spaces in the caption: Qt breaks the line there, once for each letter
  // that no longer fits the width.
  Label_fase2_->setWordWrap(true);
  Label_fase2_->setAlignment(Qt::AlignCenter);
  Label_fase2_->setStyleSheet(QStringLiteral("color: #1d3f7a;"));
  Label_fase2_->hide();
  // Listbox_links2 has no widget: it is never shown and only its texts are ever read.
  List3_ = new LinkList(this);
  // The list stays off screen although show_lists fills it like the other two. The checked state
  // that show_engines puts on the captions is read from the session's List3, not from this widget.
  List3_->setObjectName(QStringLiteral("List3"));
  List3_->hide();
}

void MainWindow::build_pages() {
  MultiPage1_ = new QTabWidget(this);
  MultiPage1_->setObjectName(QStringLiteral("MultiPage1"));
  // The strip and the pane span x 86 to 604 and y 70 to 378. The controls of the pages must stay
  // inside this area, because they are children of the window and the pane doesn't clip them.
  MultiPage1_->setGeometry(86, 70, 518, 308);
  // Seven tabs and the two decorations in the strip's width.
  QFont f = MultiPage1_->font();
  f.setPointSizeF(f.pointSizeF() * 0.85);
  MultiPage1_->tabBar()->setFont(f);
  // Tabs keep their natural width instead of filling the strip, which leaves its right end to the
  // two pictures created below.
  MultiPage1_->tabBar()->setExpanding(false);
  // Without scroll buttons there is no way to reach a tab pushed out of the strip. Longer
  // captions, a larger font or wider padding have to be weighed against the width of 518.
  MultiPage1_->setUsesScrollButtons(false);
  MultiPage1_->setStyleSheet(QStringLiteral(
      "QTabWidget::pane { border: 1px solid #8e9bb0; background: #f4f6fa; top: -1px; }"
      "QTabBar::tab { padding: 3px 7px; margin-right: 1px; border: 1px solid #8e9bb0;"
      " border-bottom: none; border-top-left-radius: 4px; border-top-right-radius: 4px;"
      " background: #dfe5ee; color: #1b2a44; }"
      "QTabBar::tab:selected { background: #f4f6fa; font-weight: bold; }"
      "QTabBar::tab:!selected { margin-top: 2px; }"));
  MultiPage1_->setFocusPolicy(Qt::TabFocus);
  for (int k = 0; k < 7; ++k) {
    // The page has no parent here because addTab takes it over. It stays empty: the tab widget
    // supplies the strip and the background, and the visible content lies over it as children of
    // the window.
    auto* page = new QWidget;
    page->setObjectName(QString::fromUtf8(kPageNames[k]));
    MultiPage1_->addTab(page, QString::fromUtf8(kTabCaptions[k]));
  }
  // The two pictures stand side by side at the right end of the tab strip, x 572 to 600 and 542 to
  // 570. They are created after the tab widget, or it would cover them.
  Picturebox_form2_ = add_picture("Picturebox_form2", nullptr, 572, 72, 28, 18, kNoPage);
  Picturebox_form3_ = add_picture("Picturebox_form3", nullptr, 542, 72, 28, 18, kNoPage);
  Picturebox_form3_->hide();
}

void MainWindow::build_page_scan_result() {
  const int p = 0;
  add_label("label_sel", "Selected hyperlinks", 92, 98, 200, 16, p);
  listbox_links_ = new LinkList(this);
  listbox_links_->setObjectName(QStringLiteral("listbox_links"));
  listbox_links_->setGeometry(92, 114, 460, 118);
  // A list has no add_ helper, so it must be put on its page by hand. Without this call
  // show_visibility wouldn't hide it and it would stay over the other pages.
  on_page(listbox_links_, p);
  add_label("label_skip", "Skipped hyperlinks", 92, 240, 180, 16, p);
  listbox_skipped_ = new LinkList(this);
  listbox_skipped_->setObjectName(QStringLiteral("listbox_skipped"));
  listbox_skipped_->setGeometry(92, 262, 460, 108);
  on_page(listbox_skipped_, p);
  // Each row tells where it was found and why it stands where it does.
  for (LinkList* list : {listbox_links_, listbox_skipped_})
    list->set_row_tip([this](const Entry& e) { return to_q(link_row_tip(s_, e)); });

  const char* open_tip = "Opens the selected url in your browser";
  Commandbutton_ie_links_ = add_button("Commandbutton_ie_links", "", open_tip, 556, 114, 40, 30, p);
  // The result is dropped because no member keeps this button. The window owns it, and it can be
  // found again by its object name.
  add_button("Commandbutton_sort_links", "Sort", "Sort all selected links.", 556, 148, 40, 22, p);
  Commandbutton_ie_skipped_ =
      add_button("Commandbutton_ie_skipped", "", open_tip, 556, 262, 40, 30, p);
  add_button("Commandbutton_sort_skipped", "Sort", "Sort all skipped links.", 556, 296, 40, 22, p);
  add_button("Commandbutton_clr", "Clr", "Remove all links from the tabel.", 556, 322, 40, 22, p);

  // The row of pictures fits between the two lists: the upper one ends at y 232 and the lower one
  // begins at 262, while the pictures take 236 to 258. Three that move links to the skipped table
  // come first, then a gap, then three for the opposite way.
  const int y = 236, w = 24, h = 22;
  Picturebox_neer_ = add_picture("Picturebox_neer",
                                 "Move one single selected item from \"selected\" to \"skipped\".",
                                 300, y, w, h, p);
  Picturebox_neer_prio_ = add_picture(
      "Picturebox_neer_prio",
      "Move all items with the priority status from \"selected\" to \"skipped\".", 326, y, w, h, p);
  Picturebox_neer_notto_ =
      add_picture("Picturebox_neer_notto",
                  "Move all items without the priority status from \"selected\" to \"skipped\".",
                  352, y, w, h, p);
  Picturebox_op_ = add_picture("Picturebox_op",
                               "Move one single selected item from \"skipped\" to \"selected\".",
                               400, y, w, h, p);
  Picturebox_op_prio_ = add_picture(
      "Picturebox_op_prio",
      "Move all items with the priority status from \"skipped\" to \"selected\".", 426, y, w, h, p);
  Picturebox_op_notto_ =
      add_picture("Picturebox_op_notto",
                  "Move all items without the priority status from \"skipped\" to \"selected\".",
                  452, y, w, h, p);
}

void MainWindow::build_page_prio_skip() {
  const int p = 1;
  add_label("label_prio", "Priority", 92, 98, 120, 16, p);
  List1_ = new LinkList(this);
  List1_->setObjectName(QStringLiteral("List1"));
  List1_->setToolTip(QStringLiteral(
      "These items will be given a priority status in the selected links tabel. Links with the "
      "priority status will be scanned first. "));
  List1_->setGeometry(92, 114, 246, 226);
  on_page(List1_, p);
  textbox_prio_new_ = add_box("textbox_prio_new", 92, 346, 150, 22, p);
  add_button("Commandbutton_prio_new", "New", "Add new priority text to the table.", 246, 346, 44,
             22, p);
  add_button("Commandbutton_prio_del", "Del", "Remove selected priority text from the table.", 294,
             346, 44, 22, p);

  // The right half repeats the left one 258 pixels further on: the list and the box go from x 92
  // to 350, New from 246 to 504 and Del from 294 to 552. Move both halves together.
  add_label("label_notto", "Skip", 350, 98, 120, 16, p);
  List2_ = new LinkList(this);
  List2_->setObjectName(QStringLiteral("List2"));
  List2_->setToolTip(QStringLiteral(
      "These items will be put in the skipped links tabel, without any further processing. This "
      "will be used to skip links, you don't want to see. "));
  List2_->setGeometry(350, 114, 246, 226);
  on_page(List2_, p);
  Textbox_notto_new_ = add_box("Textbox_notto_new", 350, 346, 150, 22, p);
  add_button("Commandbutton_notto_new", "New", "Add new skip-text to the table.", 504, 346, 44, 22,
             p);
  add_button("Commandbutton_notto_del", "Del", "Remove selected skip-text from the table.", 552,
             346, 44, 22, p);
}

void MainWindow::build_page_options() {
  const int p = 2;
  // One text box with its label to each row. The caption comes from saved_option_caption under the
  // control's own name, so the name in the table has to be one that function knows.
  struct Row {
    QLineEdit** box;
    const char* label;
    const char* name;
    const char* text;
    int w;
  };
  const Row rows[] = {
      {&Textbox_maxhits_, "label_maxhits", "Textbox_maxhits",
       saved_option_caption("Textbox_maxhits"), 80},
      {&textbox_maxhost_, "label_maxhost", "textbox_maxhost",
       saved_option_caption("textbox_maxhost"), 80},
      {&textbox_maxhost_prio_, "label_maxhost_prio", "textbox_maxhost_prio",
       saved_option_caption("textbox_maxhost_prio"), 80},
      {&Textbox_lengte_, "label_lengte", "Textbox_lengte", saved_option_caption("Textbox_lengte"),
       80},
      {&Textbox_proxyserver_, "label_proxyserver", "Textbox_proxyserver",
       saved_option_caption("Textbox_proxyserver"), 120},
      {&Textbox_proxyport_, "label_proxyport", "Textbox_proxyport",
       saved_option_caption("Textbox_proxyport"), 80},
      {&Textbox_delay_, "label_delay", "Textbox_delay", saved_option_caption("Textbox_delay"), 80},
  };
  // Rows 28 apart, so that three rows of check boxes fit below them.
  constexpr int kPitch = 28;
  // After seven rows from 106 at a pitch of 28, y is 302. The key's row and the check boxes below
  // it are placed from that value, so an added text row pushes them down, and the last one, at y +
  // 54, already ends at 376, two pixels above the pane's edge.
  int y = 106;
  for (const Row& r : rows) {
    // The label is 18 high and the box 22, so two pixels down centres one on the other.
    add_label(r.label, r.text, 100, y + 2, 206, 18, p);
    *r.box = add_box(r.name, 312, y, r.w, 22, p);
    y += kPitch;
  }
  Textbox_lengte_->setToolTip(QStringLiteral(
      "A new link as checked on presents in the \"selected link table\". This is the tested "
      "length from the beginning of the link."));
  Checkbox_follow_ = add_check("Checkbox_follow", "Follow links", 440, 106, 150, p);
  Checkbox_follow_->setToolTip(QStringLiteral(
      "When this box is set, all links that are selected are scanned to get deeper into the "
      "net."));
  Checkbox_check_ = add_check("Checkbox_check", "Check links", 440, 106 + kPitch, 150, p);
  Checkbox_check_->setToolTip(
      QStringLiteral("When this box is set, every link will be check on the internet."));
  Checkbox_stayhost_ =
      add_check("Checkbox_stayhost", "Stay in host", 440, 106 + 2 * kPitch, 150, p);
  Checkbox_stayhost_->setToolTip(
      QStringLiteral("When this box is set, in fase 2 the scan stays within the current host."));
  Checkbox_clear_ = add_check("Checkbox_clear", "Show skipped", 440, 106 + 3 * kPitch, 150, p);
  Checkbox_clear_->setToolTip(
      QStringLiteral("When this box is clear, there will appear no links in the skipped table."));
  // Shown only with the today's-web rows (show_visibility), so on no page's list.
  label_engine_key_ = add_label("label_engine_key", "API key", 100, y + 2, 206, 18, kNoPage);
  textbox_engine_key_ = add_box("textbox_engine_key", 312, y, 200, 22, kNoPage);
  // The characters typed are masked on screen only; text() still returns the real key, which is
  // what set_text compares with.
  textbox_engine_key_->setEchoMode(QLineEdit::Password);
  textbox_engine_key_->setToolTip(QStringLiteral(
      "The key this search engine's service gave you. It is kept in your settings and sent to "
      "that service only."));
  // Both start hidden, since no page list covers them. show_web_row_controls shows them when a row
  // takes a key and the Options page is up.
  label_engine_key_->hide();
  textbox_engine_key_->hide();
  // Below the text boxes and the key, side by side: the right-hand column is too narrow for
  // their captions.
  Checkbox_web_ =
      add_check("Checkbox_web", saved_option_caption("Checkbox_web"), 100, y + 30, 250, p);
  Checkbox_web_->setToolTip(QString::fromUtf8(kWebTip));
  Checkbox_chkext_ =
      add_check("Checkbox_chkext", saved_option_caption("Checkbox_chkext"), 360, y + 30, 240, p);
  Checkbox_chkext_->setToolTip(QStringLiteral(
      "When this box is set with \"Check links\" and \"Stay in host\", links to other hosts are "
      "checked on the internet too; they stay in the skipped table and are never followed."));
  const struct {
    QSpinBox** box;
    const char* label;
    const char* name;
    const char* text;
    const char* tip;
  } limits[] = {
      {&Spinbox_perhost_, "label_perhost", "Spinbox_perhost",
       saved_option_caption("Spinbox_perhost"),
       "Today's web: at most this many requests in flight to one host at once."},
      {&Spinbox_inflight_, "label_inflight", "Spinbox_inflight",
       saved_option_caption("Spinbox_inflight"),
       "Today's web: at most this many requests in flight at once, and this many pages of fase 2 "
       "fetched ahead; 1 follows one page at a time."},
  };
  // In the right-hand column under the check boxes.
  int limit_y = 106 + 4 * kPitch;
  // The rows continue the right-hand column after its four check boxes: the limits stand at 218
  // and 246, and limit_y leaves the loop at 274 for the robots check box.
  for (const auto& r : limits) {
    QLabel* label = add_label(r.label, r.text, 440, limit_y + 2, 86, 18, p);
    // The label carries the same tip as its box, so that pointing at the short caption explains
    // the limit too.
    label->setToolTip(QString::fromUtf8(r.tip));
    auto* b = new QSpinBox(this);
    b->setObjectName(QString::fromUtf8(r.name));
    b->setGeometry(528, limit_y, 70, 22);
    // Spin boxes have no add_ helper either, so the name, the place and the page are set by hand.
    on_page(b, p);
    // The range has to be set before a value is shown. A new QSpinBox runs from 0 to 99 and pulls
    // any value outside its range to the nearer end, so a larger saved limit would be shown and
    // read back changed.
    const auto [low, high] = saved_option_range(r.name);
    b->setRange(low, high);
    b->setToolTip(QString::fromUtf8(r.tip));
    *r.box = b;
    limit_y += kPitch;
  }
  // Under the limits of requests in flight, beside the delay it goes with.
  Checkbox_robots_ =
      add_check("Checkbox_robots", saved_option_caption("Checkbox_robots"), 440, limit_y, 160, p);
  Checkbox_robots_->setToolTip(
      QStringLiteral("With today's web, each site's robots.txt is read once per run and the "
                     "links it disallows are skipped. Clear it for your own sites."));
  // Under today's web, which it goes with: the right-hand column is too narrow for its caption.
  Checkbox_soft404_ =
      add_check("Checkbox_soft404", saved_option_caption("Checkbox_soft404"), 100, y + 54, 330, p);
  Checkbox_soft404_->setToolTip(QStringLiteral(
      "With today's web, a checked page is judged by its answer: a 2xx status is reachable. When "
      "this box is set, a page that says error, sorry, invalid or not found in its title or in a "
      "meta tag is broken too."));
  // Beside the soft 404s, under Check links to other hosts: the last row of the page.
  Checkbox_anchors_ =
      add_check("Checkbox_anchors", saved_option_caption("Checkbox_anchors"), 440, y + 54, 160, p);
  Checkbox_anchors_->setToolTip(QStringLiteral(
      "With today's web, a link to page#name into a page read in the run must find an element "
      "with id=\"name\" or an <a name=\"name\"> on that page; else it is broken (anchor not "
      "found)."));
  // Beside the key, which reaches to x 512 when it shows.
  add_button("Commandbutton_engines", "Engines\u2026",
             "The engines of today's web: their rows, each tried with a test query, and the "
             "address of your own SearXNG.",
             522, y, 74, 22, p);
  Textbox_delay_->setToolTip(
      QStringLiteral("With today's web, the least time in milliseconds between two requests to "
                     "one host (a site's Crawl-delay counts too)."));
  // Comes after the controls above exist, because it searches the finished window for those that
  // are saved options. show_options relies on what is found here when it calls
  // saved_options_.show.
  saved_options_.find(*this);
}

void MainWindow::build_page_export() {
  const int p = 3;
  add_label("label_export", "Export information selection", 100, 106, 400, 18, p);
  struct Row {
    QCheckBox** box;
    const char* name;
    const char* text;
  };
  const Row rows[] = {
      {&Checkbox_export_title_, "Checkbox_export_title",
       "Export information about the title of the websites"},
      {&Checkbox_export_meta_, "Checkbox_export_meta",
       "Export information about searchoptions of the websites"},
      {&Checkbox_export_href_, "Checkbox_export_href", "Export all links located on the website"},
      {&Checkbox_export_img_, "Checkbox_export_img",
       "Export all links to image files on the website"},
      {&Checkbox_export_prio_, "Checkbox_export_prio",
       "Export information for priority links only"},
      {&Checkbox_auto_, "Checkbox_auto", "Auto export every 5 minutes"},
  };
  // The first five boxes stand at 134, 162, 190, 218 and 246; the wider step after the priority
  // box puts the automatic export at 286.
  int y = 134;
  for (const Row& r : rows) {
    *r.box = add_check(r.name, r.text, 116, y, 470, p);
    y += r.box == &Checkbox_export_prio_ ? 40 : 28;  // the automatic export stands apart
  }
}

void MainWindow::build_page_status() {
  const int p = 4;
  add_label("label_pages", "Counters:      Engine pages", 92, 102, 172, 18, p);
  textbox_pages_ = add_box("textbox_pages", 266, 100, 50, 22, p);
  add_label("label_links", "Links", 330, 102, 36, 18, p);
  textbox_links_ = add_box("textbox_links", 368, 100, 50, 22, p);
  add_label("label_skipped", "Skipped", 432, 102, 56, 18, p);
  Textbox_skipped_ = add_box("Textbox_skipped", 490, 100, 50, 22, p);
  // The counters are output only: show_counters_now fills them from the session. Read-only still
  // lets the user select and copy a number.
  for (QLineEdit* e : {textbox_pages_, textbox_links_, Textbox_skipped_}) {
    e->setReadOnly(true);
    e->setAlignment(Qt::AlignRight);
  }
  // Both buffers differ only in name and y. The height of 118 has to agree with kBufferHeight in
  // the display code, which gives sourceview2 that height back when the today's-web rows are left.
  auto buffer = [&](const char* name, int y) {
    auto* t = new BufferView(this);
    t->setObjectName(QString::fromUtf8(name));
    t->setGeometry(92, y, 504, 118);
    on_page(t, p);
    return t;
  };
  sourceview_ = buffer("sourceview", 128);
  sourceview2_ = buffer("sourceview2", 252);
  // Shown only with the today's-web rows (show_visibility), so on no page's list.
  textbox_engines_ = new QPlainTextEdit(this);
  textbox_engines_->setObjectName(QStringLiteral("textbox_engines"));
  // The height is 370 - 312 = 58, so the box ends where a full-height sourceview2 would, at 252 +
  // 118 = 370. The two overlap until show_web_row_controls shortens sourceview2 and shows this
  // box.
  textbox_engines_->setGeometry(92, kEnginesTop, 504, 370 - kEnginesTop);
  textbox_engines_->setReadOnly(true);
  // Each engine's line stays on one row; a long one is scrolled sideways instead of breaking up
  // the list.
  textbox_engines_->setLineWrapMode(QPlainTextEdit::NoWrap);
  textbox_engines_->setToolTip(QStringLiteral(
      "How each search engine fared in the last search: pages, result links, the last HTTP "
      "status and its health."));
  textbox_engines_->hide();
}

void MainWindow::build_page_text_search() {
  const int p = 5;
  add_label("Label_text_search", "Text to search for in the html-page", 100, 106, 320, 18, p);
  // The number in the name is also the index into the session's Textbox_text_search, which
  // show_options copies box by box. The last box stands at 130 + 4 * 30 = 250, level with the
  // check box that enables the search.
  for (int k = 0; k < 5; ++k) {
    QByteArray name = "Textbox_text_search_" + QByteArray::number(k);
    Textbox_text_search_[static_cast<size_t>(k)] =
        add_box(name.constData(), 100, 130 + 30 * k, 300, 22, p);
  }
  Checkbox_or_ = add_check("Checkbox_or", "or", 430, 130, 100, p);
  Checkbox_and_ = add_check("Checkbox_and", "and", 430, 160, 100, p);
  Checkbox_text_search_ =
      add_check("Checkbox_text_search", "Enable text search ", 430, 250, 160, p);
}

void MainWindow::build_page_multisearch() {
  const int p = 6;
  add_label("label_multisearch", "Search text", 100, 106, 200, 18, p);
  // Two columns of five, filled downwards: k picks the column by k < 5 and the row by k % 5. Box 7
  // stands in the right-hand column at x 350 and y 130 + 2 * 30 = 190.
  for (int k = 0; k < 10; ++k) {
    QByteArray name = "Textbox_multisearch_" + QByteArray::number(k);
    Textbox_multisearch_[static_cast<size_t>(k)] =
        add_box(name.constData(), k < 5 ? 100 : 350, 130 + 30 * (k % 5), 240, 22, p);
  }
}

void MainWindow::build_bottom() {
  textbox_status_ = add_box("textbox_status", 4, 384, 540, 22, kNoPage);
  // The box only shows the session's status line. Read-only keeps the user from changing it, and
  // without a focus policy neither a click nor the Tab key stops there.
  textbox_status_->setReadOnly(true);
  textbox_status_->setFocusPolicy(Qt::NoFocus);
  Commandbutton_quit_ =
      add_button("Commandbutton_quit", "Quit", "Stop all running processes and leave the program.",
                 548, 383, 56, 24, kNoPage);
  // The bars go on no page's list, so they stay on screen whichever tab is chosen.
  auto bar = [&](const char* name, int x) {
    auto* b = new QProgressBar(this);
    b->setObjectName(QString::fromUtf8(name));
    b->setGeometry(x, 410, 298, 7);
    // These are starting values: set_bar replaces the maximum as soon as the session has a
    // positive one. A new QProgressBar holds -1, its reset state, so the 0 has to be set for it to
    // begin at an empty bar.
    b->setRange(0, 100);
    b->setValue(0);
    b->setTextVisible(false);
    return b;
  };
  // Two bars of 298 with a gap of 4 fill the width from x 4 to 604, under the status box and the
  // Quit button.
  ProgressBar1_ = bar("ProgressBar1", 4);
  ProgressBar2_ = bar("ProgressBar2", 306);
}

}  // namespace wd
