// The main window on the offscreen platform: its controls with their texts, the page switching,
// the small handlers, and whole runs from the window's buttons against a loopback server.
#include "ui/main_window.h"

#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSet>
#include <QSlider>
#include <QTabWidget>
#include <QTimer>
#include <QtTest>
#include <memory>
#include <string>

#include "core/session.h"
#include "engines/engine_table.h"
#include "support/fakes.h"
#include "support/http_server.h"
#include "support/temp_dir.h"
#include "ui/picture_box.h"

using namespace wd;

namespace {

// The results page of the first built-in engine: three result links, one of them on a host of
// the default skip list.
std::string results_page() {
  // The tests count on how these links are split: the two on site.test belong in the selected
  // table, the help link in the skipped one.
  return "<html><ul>"
         "<li><a href=\"http://site.test/one.htm\">one</a>"
         "<li><a href=\"http://site.test/two.htm\">two</a>"
         "<li><a href=\"http://search.yahoo.com/help.htm\">help</a>"
         "</ul></html>";
}

// A page that takes about a minute to arrive: a run reading it stays busy until Break.
test::Response slow_page() {
  // 60000 bytes in chunks of 100 are 600 chunks, and 600 pauses of 100 ms make 60 seconds.
  test::Response r;
  r.bytes = std::string(60000, 'x');
  r.chunk_size = 100;
  r.pause_ms = 100;
  return r;
}

// Both the engine's host and the host of its result links lead to the loopback server, so a run
// that goes on from the results page to the links stays on this machine. The closed rule stands
// behind these two.
QByteArray connect_map_for(const test::HttpServer& server) {
  return QByteArray::fromStdString(server.rule("search.yahoo.com") + "," +
                                   server.rule("site.test") + "," + test::closed_rule());
}

}  // namespace

// init() prepares only the surroundings and makes no window. A test that needs a server starts it
// and sets WENDREL_CONNECT_TO first, and calls make_window() after that, so that the window starts
// with the right map. Searches run inside the click or key press that starts them, which is why
// the tests that look at a run in progress do so from a timer.
class MainWindowTest : public QObject {
  Q_OBJECT

 private slots:
  void init();
  void cleanup();

  void every_control_has_its_name_text_and_tooltip();
  void start_up_shows_the_first_page_and_ready();
  void show_page_shows_exactly_one_page();
  void every_control_of_a_page_shows_whole();
  void or_and_keep_one_checked();
  void a_text_search_term_switches_text_search();
  void a_multisearch_text_shows_multi();
  void logo_click_toggles_and_double_click_toggles_back();
  void a_row_check_by_the_user_reaches_the_table();
  void a_search_from_prio_skip_stays_on_options_until_ready();
  void a_search_fills_both_tables();
  void break_clicked_during_a_run_ends_it();

 private:
  // Null means that no control has this name or that the control is not a T. The warning prints
  // the name, which a failure on the pointer itself would not show.
  template <class T>
  T* get(const char* name) {
    T* w = window_->findChild<T*>(QString::fromUtf8(name));
    if (!w) qWarning("no control %s", name);
    return w;
  }
  void make_window();
  // Only slot 0 (the first built-in engine) stays active, switched by clicks on the logos.
  void only_the_first_engine();
  void type_search(const QString& text);

  // Members are destroyed in reverse order, so the window goes before the launcher it points to,
  // and cwd_ before the directory it was made from. cleanup() keeps the same order between tests.
  std::unique_ptr<test::TempDir> dir_;
  std::unique_ptr<test::ScopedCwd> cwd_;
  test::RecordingLauncher launcher_;
  std::unique_ptr<MainWindow> window_;
  int quits_ = 0;
};

void MainWindowTest::init() {
  dir_ = std::make_unique<test::TempDir>();
  cwd_ = std::make_unique<test::ScopedCwd>(dir_->path());
  // The settings directory lies in the new temporary directory, so a window finds neither the
  // user's own settings nor those saved by an earlier test, and the default values checked below
  // hold.
  qputenv("XDG_CONFIG_HOME", QByteArray::fromStdString(dir_->file("config")));
  // Replaces the map an earlier test may have left, whose server no longer exists. Tests without a
  // server of their own keep this one.
  qputenv("WENDREL_CONNECT_TO", QByteArray::fromStdString(test::closed_rule()));
  launcher_.commands.clear();
  quits_ = 0;
}

// The window goes first, while the directory it worked in is still there; the directory itself
// goes last.
void MainWindowTest::cleanup() {
  window_.reset();
  cwd_.reset();
  dir_.reset();
}

// The launcher records commands and the quit callback counts calls, so neither starts a program or
// ends the test process. The window has to be shown, because isVisible() is false for every child
// of a hidden window.
void MainWindowTest::make_window() {
  WindowOptions options;
  options.launcher = &launcher_;
  options.quit = [this] { ++quits_; };
  window_ = std::make_unique<MainWindow>(options);
  window_->show();
}

// Relies on slots 0 to 7 being active at start-up: a click toggles, so an engine that started
// switched off would be switched on here, and the checks at the end would fail. Call it once per
// window, right after make_window(). A QVERIFY that fails in here leaves this helper only; the
// calling test runs on.
void MainWindowTest::only_the_first_engine() {
  for (int k = 1; k < 8; ++k) {
    // Kept in a variable of its own, so that the bytes behind constData() live until get() has
    // read them.
    QByteArray name = "Picture1_" + QByteArray::number(k);
    QTest::mouseClick(get<PictureBox>(name.constData()), Qt::LeftButton);
  }
  Session& s = window_->session();
  QVERIFY(s.List3.checked(0));
  for (int k = 1; k < 8; ++k) QVERIFY(!s.List3.checked(k));
}

// Key events go through the same handlers as a user's typing, which carry the text into the
// session before any search starts.
void MainWindowTest::type_search(const QString& text) {
  auto* box = get<QLineEdit>("textbox_search_text_display");
  box->clear();
  QTest::keyClicks(box, text);
}

void MainWindowTest::every_control_has_its_name_text_and_tooltip() {
  make_window();
  // One expected control. The two texts are independent: a nullptr leaves that one unchecked,
  // while an empty string demands an empty text, as for Commandbutton_wizard, which shows no
  // caption.
  struct Row {
    const char* name;
    const char* text;  // nullptr: not looked at
    const char* tip;   // nullptr: not looked at
  };
  const char* const open_tip = "Opens the selected url in your browser";
  const char* const logo_tip = "Click here to activate or deactivate this search engine.";
  // Compared character for character: spellings such as "fase" and "tabel" and the space at the
  // end of some texts belong to what is expected, so a text changed in the window has to be
  // changed here too.
  const Row rows[] = {
      {"commandbutton_search", "Search",
       "Start search on the search engines. When the search-text is empty, fase 2 will be "
       "started. "},
      {"Commandbutton_multisearch", "Multi", "Start search with multiple input."},
      {"Commandbutton_break", "Break", "Interrupt the search after reading the current webpage"},
      {"Commandbutton_clear", "Clear",
       "Empty all links found until now. All the counters will be set to zero."},
      {"Commandbutton_export", "Export",
       "Export the current links to a HTML page. You may use this function on a running search "
       "without using the break-key to view the results so far."},
      {"Commandbutton_read", "Read",
       "Read a HTML page from a local file or load an Internet page from Internet."},
      {"Commandbutton_save", "Save options", "Save current options."},
      {"Commandbutton_wizard", "", "Scan wizard for guidance through the scan parameters"},
      {"Commandbutton_quit", "Quit", "Stop all running processes and leave the program."},
      {"textbox_search_text_display", nullptr, "Search text to search on the search engines."},
      {"textbox_search_text", nullptr, "Search text to search on the search engines."},
      {"Label_fase2", "F a s e 2", nullptr},
      {"Picture1_0", nullptr, logo_tip},
      {"Picture1_11", nullptr, logo_tip},
      {"label_sel", "Selected hyperlinks", nullptr},
      {"label_skip", "Skipped hyperlinks", nullptr},
      {"Commandbutton_ie_links", nullptr, open_tip},
      {"Commandbutton_ie_skipped", nullptr, open_tip},
      {"Commandbutton_sort_links", "Sort", "Sort all selected links."},
      {"Commandbutton_sort_skipped", "Sort", "Sort all skipped links."},
      {"Commandbutton_clr", "Clr", "Remove all links from the tabel."},
      {"Picturebox_op", nullptr, "Move one single selected item from \"skipped\" to \"selected\"."},
      {"Picturebox_neer", nullptr,
       "Move one single selected item from \"selected\" to \"skipped\"."},
      {"Picturebox_op_prio", nullptr,
       "Move all items with the priority status from \"skipped\" to \"selected\"."},
      {"Picturebox_neer_prio", nullptr,
       "Move all items with the priority status from \"selected\" to \"skipped\"."},
      {"Picturebox_op_notto", nullptr,
       "Move all items without the priority status from \"skipped\" to \"selected\"."},
      {"Picturebox_neer_notto", nullptr,
       "Move all items without the priority status from \"selected\" to \"skipped\"."},
      {"label_prio", "Priority", nullptr},
      {"List1", nullptr,
       "These items will be given a priority status in the selected links tabel. Links with the "
       "priority status will be scanned first. "},
      {"Commandbutton_prio_new", "New", "Add new priority text to the table."},
      {"Commandbutton_prio_del", "Del", "Remove selected priority text from the table."},
      {"label_notto", "Skip", nullptr},
      {"List2", nullptr,
       "These items will be put in the skipped links tabel, without any further processing. "
       "This will be used to skip links, you don't want to see. "},
      {"Commandbutton_notto_new", "New", "Add new skip-text to the table."},
      {"Commandbutton_notto_del", "Del", "Remove selected skip-text from the table."},
      {"label_maxhits", "Maximum hits per search engine", nullptr},
      {"label_maxhost", "Maximum links per host", nullptr},
      {"label_maxhost_prio", "Maximum priority links per host", nullptr},
      {"label_lengte", "Compare length hyperlinks", nullptr},
      {"Textbox_lengte", nullptr,
       "A new link as checked on presents in the \"selected link table\". This is the tested "
       "length from the beginning of the link."},
      {"label_proxyserver", "Proxy server", nullptr},
      {"label_proxyport", "Proxy port", nullptr},
      {"Checkbox_follow", "Follow links",
       "When this box is set, all links that are selected are scanned to get deeper into the "
       "net."},
      {"Checkbox_check", "Check links",
       "When this box is set, every link will be check on the internet."},
      {"Checkbox_stayhost", "Stay in host",
       "When this box is set, in fase 2 the scan stays within the current host."},
      {"Checkbox_clear", "Show skipped",
       "When this box is clear, there will appear no links in the skipped table."},
      {"Checkbox_web", "Today's web (HTTPS, redirects)", kWebTip},
      {"Checkbox_chkext", "Check links to other hosts",
       "When this box is set with \"Check links\" and \"Stay in host\", links to other hosts are "
       "checked on the internet too; they stay in the skipped table and are never followed."},
      {"label_export", "Export information selection", nullptr},
      {"Checkbox_export_title", "Export information about the title of the websites", nullptr},
      {"Checkbox_export_meta", "Export information about searchoptions of the websites", nullptr},
      {"Checkbox_export_href", "Export all links located on the website", nullptr},
      {"Checkbox_export_img", "Export all links to image files on the website", nullptr},
      {"Checkbox_export_prio", "Export information for priority links only", nullptr},
      {"Checkbox_auto", "Auto export every 5 minutes", nullptr},
      {"label_pages", "Counters:      Engine pages", nullptr},
      {"label_links", "Links", nullptr},
      {"label_skipped", "Skipped", nullptr},
      {"Label_text_search", "Text to search for in the html-page", nullptr},
      {"Checkbox_or", "or", nullptr},
      {"Checkbox_and", "and", nullptr},
      {"Checkbox_text_search", "Enable text search ", nullptr},
      {"label_multisearch", "Search text", nullptr},
  };
  for (const Row& r : rows) {
    QWidget* w = window_->control(QString::fromUtf8(r.name));
    QVERIFY2(w, r.name);
    // Labels, buttons, check boxes and line edits all have a "text" property, so reading it by
    // name needs no cast to the type of each control.
    if (r.text) QCOMPARE(w->property("text").toString(), QString::fromUtf8(r.text));
    if (r.tip) QCOMPARE(w->toolTip(), QString::fromUtf8(r.tip));
  }
  // For these only the existence is checked. Of a numbered row of boxes the first and the last
  // stand for the rest, as Textbox_multisearch_0 and Textbox_multisearch_9.
  const char* const present[] = {"start_screen",
                                 "Picture2",
                                 "Picturebox_status",
                                 "Picturebox_form2",
                                 "Picturebox_form3",
                                 "Slider1",
                                 "MultiPage1",
                                 "textbox_status",
                                 "ProgressBar1",
                                 "ProgressBar2",
                                 "listbox_links",
                                 "listbox_skipped",
                                 "textbox_prio_new",
                                 "Textbox_notto_new",
                                 "Textbox_maxhits",
                                 "textbox_maxhost",
                                 "textbox_maxhost_prio",
                                 "Textbox_proxyserver",
                                 "Textbox_proxyport",
                                 "textbox_pages",
                                 "textbox_links",
                                 "Textbox_skipped",
                                 "sourceview",
                                 "sourceview2",
                                 "List3",
                                 "Commanddummy_search",
                                 "Commanddummy_clear",
                                 "Commanddummy_read",
                                 "Commanddummy_save",
                                 "Commanddummy_wizard",
                                 "Commanddummy_multisearch",
                                 "Commanddummy_break",
                                 "Commanddummy_export",
                                 "Textbox_text_search_0",
                                 "Textbox_text_search_4",
                                 "Textbox_multisearch_0",
                                 "Textbox_multisearch_9"};
  for (const char* name : present) QVERIFY2(window_->control(QString::fromUtf8(name)), name);

  auto* tabs = get<QTabWidget>("MultiPage1");
  const char* const captions[] = {"Scan result", "Prio/skip",   "Options",    "Export",
                                  "Status ",     "Text search", "Multisearch"};
  // The names skip Page6, so from index 5 on the number in the name is two above the index, not
  // one: index 5 is Page7 and index 6 is Page8. Code that goes from a tab to its page must use the
  // index.
  const char* const pages[] = {"Page1", "Page2", "Page3", "Page4", "Page5", "Page7", "Page8"};
  QCOMPARE(tabs->count(), 7);
  for (int k = 0; k < 7; ++k) {
    QCOMPARE(tabs->tabText(k), QString::fromUtf8(captions[k]));
    QCOMPARE(tabs->widget(k)->objectName(), QString::fromUtf8(pages[k]));
  }
  QCOMPARE(window_->size(), QSize(608, 421));
  QCOMPARE(window_->windowTitle(), QStringLiteral("Wendrel v1.24"));
  QVERIFY(!(window_->windowFlags() & Qt::WindowMinimizeButtonHint));
  QVERIFY(!(window_->windowFlags() & Qt::WindowMaximizeButtonHint));
  // The pictures the controls get before start-up, and the engine logos.
  QCOMPARE(get<PictureBox>("Picturebox_neer")->bitmap(), 4);
  QCOMPARE(get<PictureBox>("Picturebox_op_prio")->bitmap(), 9);
  QCOMPARE(get<PictureBox>("Picture2")->bitmap(), 17);
  QCOMPARE(get<PictureBox>("Picturebox_status")->bitmap(), 13);
  QCOMPARE(get<PictureBox>("Picture1_7")->bitmap(), 95);
  QVERIFY(!get<PictureBox>("Picture1_7")->pixmap().isNull());
  // Slot 9 has a picture box but no engine, so it keeps bitmap 0, and clicking it changes nothing.
  QCOMPARE(get<PictureBox>("Picture1_9")->bitmap(), 0);
  QVERIFY(!get<QPushButton>("Commandbutton_ie_links")->icon().isNull());
  QVERIFY(!window_->windowIcon().isNull());
}

void MainWindowTest::start_up_shows_the_first_page_and_ready() {
  make_window();
  // Comparing the whole list shows that start-up launches this one command and no other.
  QCOMPARE(launcher_.commands, (std::vector<std::string>{"start wordpad readme.doc"}));
  QCOMPARE(get<QLineEdit>("textbox_status")->text(), QStringLiteral("Ready"));
  QCOMPARE(get<QTabWidget>("MultiPage1")->currentIndex(), 0);
  QVERIFY(get<QListWidget>("listbox_links")->isVisible());
  QVERIFY(!get<QListWidget>("List1")->isVisible());
  QCOMPARE(get<QListWidget>("List1")->count(), 65);
  QCOMPARE(get<QListWidget>("List2")->count(), 25);
  // Row 64 is the last of the 65, so this also shows that the checks arrive with the rows down to
  // the end of the table.
  QCOMPARE(get<QListWidget>("List1")->item(64)->checkState(), Qt::Checked);
  QCOMPARE(get<QLineEdit>("Textbox_maxhits")->text(), QStringLiteral("50"));
  QCOMPARE(get<QLineEdit>("textbox_pages")->text(), QStringLiteral("0"));
  // The commands shown, their placeholders hidden; the Multi placeholder while no text waits.
  QVERIFY(get<QPushButton>("commandbutton_search")->isVisible());
  // A command and its placeholder take turns: when one is hidden the other is shown. Search starts
  // with the command, Multi with the placeholder, since no multisearch text has been typed yet.
  QVERIFY(!get<QPushButton>("Commanddummy_search")->isVisible());
  QVERIFY(!get<QPushButton>("Commandbutton_multisearch")->isVisible());
  QVERIFY(get<QPushButton>("Commanddummy_multisearch")->isVisible());
  // Break and Export show no placeholder at start-up either, even though nothing is running that
  // Break could stop.
  QVERIFY(!get<QPushButton>("Commanddummy_break")->isVisible());
  QVERIFY(!get<QPushButton>("Commanddummy_export")->isVisible());
  // The user types into textbox_search_text_display; this second box of nearly the same name stays
  // hidden.
  QVERIFY(!get<QLineEdit>("textbox_search_text")->isVisible());
  QVERIFY(!get<QSlider>("Slider1")->isVisible());
  QVERIFY(!get<QLabel>("Label_fase2")->isVisible());
  QVERIFY(!get<PictureBox>("Picturebox_form3")->isVisible());
  QVERIFY(get<PictureBox>("Picturebox_form2")->isVisible());
  QVERIFY(!get<QListWidget>("List3")->isVisible());
}

void MainWindowTest::show_page_shows_exactly_one_page() {
  make_window();
  auto* tabs = get<QTabWidget>("MultiPage1");
  // The controls of each page, as a sample of its table.
  const std::vector<std::vector<const char*>> pages = {
      {"listbox_links", "listbox_skipped", "Picturebox_op", "Picturebox_neer_notto",
       "Commandbutton_sort_links", "Commandbutton_clr", "label_sel"},
      {"List1", "List2", "textbox_prio_new", "Commandbutton_prio_new", "Commandbutton_notto_del"},
      {"Textbox_maxhits", "label_maxhits", "textbox_maxhost", "textbox_maxhost_prio",
       "Textbox_lengte", "Textbox_proxyserver", "Textbox_proxyport", "Checkbox_follow",
       "Checkbox_check", "Checkbox_stayhost", "Checkbox_clear", "Checkbox_web", "Checkbox_chkext",
       "Checkbox_robots", "Textbox_delay", "Spinbox_perhost", "Spinbox_inflight",
       "Checkbox_anchors"},
      {"label_export", "Checkbox_export_title", "Checkbox_auto"},
      {"sourceview", "sourceview2", "textbox_pages", "textbox_links", "Textbox_skipped",
       "label_pages"},
      {"Label_text_search", "Textbox_text_search_0", "Textbox_text_search_4", "Checkbox_or",
       "Checkbox_text_search"},
      {"label_multisearch", "Textbox_multisearch_0", "Textbox_multisearch_9"},
  };
  // Goes through all seven pages out of order. It begins with 4 because the window starts on page
  // 0, and setting the index a tab widget already has sends no signal, so nothing would be tested.
  for (int p : {4, 1, 2, 0, 6, 5, 3}) {
    tabs->setCurrentIndex(p);  // as a click on the tab
    QCOMPARE(window_->session().shown_page, p);
    // Looks at the samples of all pages after each switch, not only at those of page p: a control
    // left over from the page before fails here just as a missing one does. The controls are
    // children of the window placed over the tab widget, so the tab widget does not hide them by
    // itself.
    for (size_t q = 0; q < pages.size(); ++q)
      for (const char* name : pages[q])
        QVERIFY2(window_->control(QString::fromUtf8(name))->isVisible() == (int(q) == p), name);
  }
  // A page buffer is shown once the Status page is on screen.
  window_->session().sourceview = "<a href=x>";
  // The loop ended on page 3, so the change is announced while the Status page is out of sight,
  // and the text has to turn up after the switch to index 4.
  window_->changed(Part::page_buffers, false);
  tabs->setCurrentIndex(4);
  // Polls, since the text may be filled in by a later turn of the event loop and not by the switch
  // itself.
  QTRY_COMPARE(get<QPlainTextEdit>("sourceview")->toPlainText(), QStringLiteral("<a href=x>"));
}

// A control placed below the frame or over its neighbour is cut off or hidden on screen: each
// control of a page lies inside the pages, on no other, its caption in its width.
void MainWindowTest::every_control_of_a_page_shows_whole() {
  // Works in two passes. The first visits every page and notes which widgets are visible there,
  // the second compares their rectangles, which needs no further switching.
  make_window();
  auto* tabs = get<QTabWidget>("MultiPage1");
  const QRect frame = tabs->geometry();
  // Direct children only: their geometry() is in the window's coordinates, the same as that of the
  // frame, so the rectangles can be compared as they are. Widgets nested deeper would have
  // coordinates of their own parent.
  const QList<QWidget*> all = window_->findChildren<QWidget*>(Qt::FindDirectChildrenOnly);
  std::vector<QSet<QWidget*>> shown(static_cast<size_t>(tabs->count()));
  for (int p = 0; p < tabs->count(); ++p) {
    tabs->setCurrentIndex(p);
    for (QWidget* w : all)
      if (w != tabs && w->isVisible()) shown[static_cast<size_t>(p)].insert(w);
  }
  // Starts from page 0 and keeps only what every other page shows too. What is left are the
  // controls that belong to the window as a whole and not to one page.
  QSet<QWidget*> everywhere = shown[0];
  for (const auto& page : shown) everywhere &= page;
  for (int p = 0; p < tabs->count(); ++p) {
    // A page's own controls, and those of every page that lie over the pages.
    std::vector<QWidget*> on_page;
    // A control shown on every page and lying outside the frame is left out, since it could never
    // pass the check of being inside the frame.
    for (QWidget* w : shown[static_cast<size_t>(p)])
      if (!everywhere.contains(w) || w->geometry().intersects(frame)) on_page.push_back(w);
    // With an empty or nearly empty list the checks below would pass without having looked at
    // anything.
    QVERIFY(on_page.size() > 2);
    for (size_t i = 0; i < on_page.size(); ++i) {
      const QByteArray name = on_page[i]->objectName().toUtf8();
      QVERIFY2(frame.contains(on_page[i]->geometry()), name.constData());
      // Starting at i + 1 takes each pair once and never compares a control with itself.
      // Rectangles that only touch, without a shared pixel, do not intersect.
      for (size_t j = i + 1; j < on_page.size(); ++j) {
        const QByteArray pair = name + " on " + on_page[j]->objectName().toUtf8();
        QVERIFY2(!on_page[i]->geometry().intersects(on_page[j]->geometry()), pair.constData());
      }
      // The size hint is the room the indicator and the caption need; a box narrower than that
      // would cut its caption off.
      if (auto* c = qobject_cast<QCheckBox*>(on_page[i]))
        QVERIFY2(c->sizeHint().width() <= c->width(), name.constData());
    }
  }
}

void MainWindowTest::or_and_keep_one_checked() {
  make_window();
  // The boxes are on the Text search page, index 5, and have to be visible to be clicked.
  get<QTabWidget>("MultiPage1")->setCurrentIndex(5);
  auto* or_box = get<QCheckBox>("Checkbox_or");
  auto* and_box = get<QCheckBox>("Checkbox_and");
  QVERIFY(or_box->isChecked() && !and_box->isChecked());
  const QPoint on_box(6, 10);  // on the indicator: a short caption leaves the rest unclickable
  QTest::mouseClick(and_box, Qt::LeftButton, {}, on_box);
  QVERIFY(!or_box->isChecked() && and_box->isChecked());
  QTest::mouseClick(or_box, Qt::LeftButton, {}, on_box);
  QVERIFY(or_box->isChecked() && !and_box->isChecked());
  QTest::mouseClick(or_box, Qt::LeftButton, {}, on_box);  // the checked "or": "and" takes over
  QVERIFY(!or_box->isChecked() && and_box->isChecked());
  // The session has to follow the boxes, because the window and the session each keep their own
  // copy of the two states.
  QVERIFY(!window_->session().Checkbox_or && window_->session().Checkbox_and);
}

void MainWindowTest::a_text_search_term_switches_text_search() {
  make_window();
  get<QTabWidget>("MultiPage1")->setCurrentIndex(5);
  auto* term = get<QLineEdit>("Textbox_text_search_3");
  auto* enable = get<QCheckBox>("Checkbox_text_search");
  QVERIFY(!enable->isChecked());
  // One character in any single term is enough to switch the search on. Box 3 is used, so the text
  // must arrive at index 3 of the session's array.
  QTest::keyClicks(term, "p");
  QVERIFY(enable->isChecked());
  QCOMPARE(window_->session().Textbox_text_search[3], std::string("p"));
  // The only term is empty again, so the check goes away without a click on it.
  QTest::keyClick(term, Qt::Key_Backspace);
  QVERIFY(!enable->isChecked());
  QVERIFY(!window_->session().Checkbox_text_search);
  // Set by hand, then decided again by the next change of a term.
  QTest::mouseClick(enable, Qt::LeftButton, {}, QPoint(6, 10));
  QVERIFY(window_->session().Checkbox_text_search);
  // The letter typed and removed leaves all terms empty. That last change decides, and it clears
  // the check although the user had set it by hand.
  QTest::keyClicks(get<QLineEdit>("Textbox_text_search_0"), "a");
  QTest::keyClick(get<QLineEdit>("Textbox_text_search_0"), Qt::Key_Backspace);
  QVERIFY(!enable->isChecked());
}

void MainWindowTest::a_multisearch_text_shows_multi() {
  make_window();
  get<QTabWidget>("MultiPage1")->setCurrentIndex(6);
  auto* multi = get<QPushButton>("Commandbutton_multisearch");
  auto* dummy = get<QPushButton>("Commanddummy_multisearch");
  // The last of the ten boxes is filled and the others stay empty, so the window has to look at
  // the whole row, not just at the first box.
  QTest::keyClicks(get<QLineEdit>("Textbox_multisearch_9"), "x");
  QVERIFY(multi->isVisible() && !dummy->isVisible());
  QTest::keyClick(get<QLineEdit>("Textbox_multisearch_9"), Qt::Key_Backspace);
  QVERIFY(!multi->isVisible() && dummy->isVisible());
}

void MainWindowTest::logo_click_toggles_and_double_click_toggles_back() {
  make_window();
  auto* logo = get<PictureBox>("Picture1_2");
  Session& s = window_->session();
  QTest::mouseClick(logo, Qt::LeftButton);
  QVERIFY(!s.List3.checked(2));
  // 86 is the picture of slot 2 switched off and 85 the one switched on; the single click further
  // down brings 85 back.
  QCOMPARE(logo->bitmap(), 86);
  // A double click through the window system: press, release, press, double click, release;
  // a click and a double click, two toggles.
  QTest::mouseDClick(window_->windowHandle(), Qt::LeftButton, {},
                     logo->mapTo(window_.get(), logo->rect().center()));
  // Slot 2 was off before the double click; its first click switches it on and its second off
  // again, so both checks read as they did before.
  QVERIFY(!s.List3.checked(2));
  QCOMPARE(logo->bitmap(), 86);
  QTest::mouseClick(logo, Qt::LeftButton);
  QCOMPARE(logo->bitmap(), 85);
  QTest::mouseClick(get<PictureBox>("Picture1_9"), Qt::LeftButton);  // no engine: nothing
  QCOMPARE(get<PictureBox>("Picture1_9")->bitmap(), 0);
}

void MainWindowTest::a_row_check_by_the_user_reaches_the_table() {
  make_window();
  Session& s = window_->session();
  // The rows go straight into the session's table, past the window, so sync_from_session() is
  // needed to bring them into the list. The row appended last is the current one, hence row 1
  // below.
  table_append(s, Table::links, "http://a.test/", false, false);
  table_append(s, Table::links, "http://b.test/", true, true);
  window_->sync_from_session();
  auto* list = get<QListWidget>("listbox_links");
  QCOMPARE(list->count(), 2);
  QCOMPARE(list->currentRow(), 1);
  list->item(0)->setCheckState(Qt::Checked);  // as the user's click on the box
  QVERIFY(s.listbox_links.checked(0));
  list->setCurrentRow(0);
  // The choice in the list has to reach the session, because the arrow moves the row that the
  // table holds as current.
  QCOMPARE(s.listbox_links.current, 0);
  // Move the current row down into the skipped table by its arrow.
  QTest::mouseClick(get<PictureBox>("Picturebox_neer"), Qt::LeftButton);
  // Row 0 has left the links table and b.test, formerly row 1, has moved up into its place.
  QCOMPARE(list->count(), 1);
  QCOMPARE(list->item(0)->text(), QStringLiteral("http://b.test/"));
  auto* skipped = get<QListWidget>("listbox_skipped");
  QCOMPARE(skipped->count(), 1);
  // a.test was appended unchecked, so the check seen here is the one the user set; it moved along
  // with the row.
  QCOMPARE(skipped->item(0)->checkState(), Qt::Checked);
}

void MainWindowTest::a_search_from_prio_skip_stays_on_options_until_ready() {
  test::HttpServer server;
  server.set_default(slow_page());
  qputenv("WENDREL_CONNECT_TO", connect_map_for(server));
  make_window();
  only_the_first_engine();
  auto* tabs = get<QTabWidget>("MultiPage1");
  tabs->setCurrentIndex(1);
  type_search("egypt");
  // Filled in by the timer during the run and verified after it, since the click that starts the
  // search returns only when the run has ended.
  bool checked = false, on_options = false, tab_gone = false, prio_hidden = false;
  // Has to be set up before the click on Search. The run keeps the event loop turning, so the
  // timer fires half a second into a page that takes a minute, and the locals it refers to are
  // still alive because the test is waiting inside the click.
  QTimer::singleShot(500, this, [&] {
    checked = true;
    on_options = tabs->currentIndex() == 2 && get<QLineEdit>("Textbox_maxhits")->isVisible();
    tab_gone = !tabs->isTabVisible(1);
    prio_hidden = !get<QListWidget>("List1")->isVisible();
    // Ends the run from within; without it the click on Search would return only after the slow
    // page had arrived.
    QTest::mouseClick(get<QPushButton>("Commandbutton_break"), Qt::LeftButton);
  });
  QTest::mouseClick(get<QPushButton>("commandbutton_search"), Qt::LeftButton);
  // Proves that the timer fired before the click returned. Otherwise the other flags would be
  // false just because nobody had set them.
  QVERIFY(checked);
  QVERIFY(on_options);
  QVERIFY(tab_gone);
  QVERIFY(prio_hidden);
  // The tab of Prio/skip comes back after the run, but the window stays on Options and does not
  // return to the page the search was started from.
  QVERIFY(tabs->isTabVisible(1));
  QCOMPARE(tabs->currentIndex(), 2);
  QCOMPARE(get<QLineEdit>("textbox_status")->text(), QStringLiteral("Ready"));
}

void MainWindowTest::a_search_fills_both_tables() {
  test::HttpServer server;
  test::Response page;
  page.bytes = results_page();
  // Every request gets this same page, also one for a link on site.test, so the same links can
  // turn up again during the run.
  server.set_default(page);
  qputenv("WENDREL_CONNECT_TO", connect_map_for(server));
  make_window();
  only_the_first_engine();
  type_search("ancient egypt");
  QCOMPARE(window_->session().textbox_search_text, std::string("ancient egypt"));
  // Return in the search box starts the search just as the button does, and this call too comes
  // back only after the run.
  QTest::keyClick(get<QLineEdit>("textbox_search_text_display"), Qt::Key_Return);
  QVERIFY(!server.requests().empty());
  // The first request has to be the engine's query, before any result link is read. The space of
  // the search text is sent as "+", so "ancient egypt" becomes "ancient+egypt".
  QCOMPARE(QString::fromStdString(server.requests().front()),
           QStringLiteral("GET /bin/query?p=ancient+egypt&hc=1&hs=3&S=B\r\n"));
  Session& s = window_->session();
  auto* links = get<QListWidget>("listbox_links");
  auto* skipped = get<QListWidget>("listbox_skipped");
  QVERIFY(s.listbox_links.count() >= 2);
  QCOMPARE(links->count(), s.listbox_links.count());
  for (int r = 0; r < links->count(); ++r)
    QCOMPARE(links->item(r)->text(), QString::fromStdString(s.listbox_links.text(r)));
  // Exactly one row, although the page may be read more than once: a repeated link must not enter
  // this table again. The match ignores case and the start of the text, because a scanned row is
  // shown with a capital first letter.
  QVERIFY(links->findItems(QStringLiteral("site.test/one.htm"), Qt::MatchContains).size() == 1);
  // The skipped table takes the repeats too.
  QCOMPARE(skipped->count(), s.listbox_skipped.count());
  for (int r = 0; r < skipped->count(); ++r)
    QCOMPARE(skipped->item(r)->text(), QString::fromStdString(s.listbox_skipped.text(r)));
  // At least one row and not exactly one, since the help link may be skipped again each time the
  // page is read.
  QVERIFY(!skipped->findItems(QStringLiteral("search.yahoo.com/help.htm"), Qt::MatchContains)
               .isEmpty());
  QCOMPARE(get<QLineEdit>("textbox_links")->text(), QString::fromStdString(s.textbox_links));
  // The counter starts at "0", so this rules out that the comparison above passed on two values
  // that were never updated.
  QVERIFY(get<QLineEdit>("textbox_links")->text() != QStringLiteral("0"));
  QCOMPARE(get<QLineEdit>("textbox_status")->text(), QStringLiteral("Ready"));
  QVERIFY(get<QPushButton>("commandbutton_search")->isVisible());
  // 13 is also the picture of an idle window at start-up; during a run the box shows 2, as the
  // next test checks.
  QCOMPARE(get<PictureBox>("Picturebox_status")->bitmap(), 13);
  QVERIFY(get<QLineEdit>("textbox_search_text_display")->text().isEmpty());
}

void MainWindowTest::break_clicked_during_a_run_ends_it() {
  test::HttpServer server;
  server.set_default(slow_page());
  qputenv("WENDREL_CONNECT_TO", connect_map_for(server));
  make_window();
  only_the_first_engine();
  type_search("egypt");
  QString status_after_break;
  bool busy_seen = false;
  QTimer::singleShot(500, this, [&] {
    // While busy, Search gives way to its placeholder, so a second search cannot be started by a
    // click on it.
    busy_seen = !get<QPushButton>("commandbutton_search")->isVisible() &&
                get<QPushButton>("Commanddummy_search")->isVisible() &&
                get<PictureBox>("Picturebox_status")->bitmap() == 2;
    QTest::mouseClick(get<QPushButton>("Commandbutton_break"), Qt::LeftButton);
    // Read right after the click, while the run is still further down the call stack. Break only
    // asks for the end, so the line shows the request here, and "Ready" appears once the run has
    // stopped.
    status_after_break = get<QLineEdit>("textbox_status")->text();
  });
  QElapsedTimer clock;
  // Started just before the click, which lasts as long as the run. The limit of 30 seconds is half
  // of the 60 the page needs, so a run that read to the end would fail.
  clock.start();
  QTest::mouseClick(get<QPushButton>("commandbutton_search"), Qt::LeftButton);
  QVERIFY(busy_seen);
  QCOMPARE(status_after_break, QStringLiteral("Break requested ........."));
  // The page would take a minute to arrive; Break ends the run long before.
  QVERIFY2(clock.elapsed() < 30000, qPrintable(QString::number(clock.elapsed())));
  QCOMPARE(get<QLineEdit>("textbox_status")->text(), QStringLiteral("Ready"));
  // The swap made at the start of the run has to be undone after a run that was broken off, too.
  QVERIFY(get<QPushButton>("commandbutton_search")->isVisible());
  QVERIFY(!get<QPushButton>("Commanddummy_search")->isVisible());
}

QTEST_MAIN(MainWindowTest)

#include "main_window_test.moc"
