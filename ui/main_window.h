// The main window `start_screen`: shows the session and turns the user's clicks into core calls.
//
// Control arrays (`Picture1(s)`, `Textbox_text_search(k)`, `Textbox_multisearch(k)`) carry the
// object name of the array, an underscore and the index: "Picture1_0" .. "Picture1_11",
// "Textbox_text_search_0" .. "Textbox_text_search_4", "Textbox_multisearch_0" ..
// "Textbox_multisearch_9". Every other control carries its own name.
#pragma once

#include <QElapsedTimer>
#include <QTimer>
#include <QWidget>
#include <array>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "core/services.h"
#include "core/session.h"
#include "platform/real_services.h"
#include "ui/saved_option_controls.h"

class QCheckBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QSpinBox;
class QProgressBar;
class QPushButton;
class QSlider;
class QTabWidget;

namespace wd {

// The longest one wait of today's web sleeps in the window before its events are served.
inline constexpr int kWindowWaitSliceMs = 50;

// The tool tip of the check box of today's web.
inline constexpr const char* kWebTip =
    "When this box is set, every page is fetched as today's web serves it: HTTPS and HTTP/2, "
    "the name of the site sent along, redirects followed, compressed pages unpacked, "
    "certificates checked. When it is clear, the one-line request on port 80 of the original "
    "program is sent.";

class BufferView;
class LinkList;
class PictureBox;

// What the window takes from outside instead of its own services (tests).
struct WindowOptions {
  SettingsStore* settings = nullptr;  // default: the per-user QSettings store
  Launcher* launcher = nullptr;       // default: the desktop launcher
  Clock* clock = nullptr;             // default: the system clock
  // Quit and closing the window; default: the store made durable, then the process ends at
  // once, also from inside a run.
  std::function<void()> quit;
  bool run_start_up = true;  // false: the controls only, no start-up
};

class MainWindow : public QWidget, public Display {
  Q_OBJECT

 public:
  explicit MainWindow(WindowOptions options = {});
  ~MainWindow() override;

  Session& session() { return s_; }
  // Shows the whole session state on the controls at once.
  void sync_from_session();

  // Exactly what the Search button does.
  void search_clicked();
  void multi_clicked();
  void break_clicked();
  void quit_clicked();
  void read_clicked();     // the Open dialog
  void wizard_clicked();   // the wizard's first step
  void engines_clicked();  // the engines of today's web

  // Display: the part is shown at the next repaint moment, or now when at_once.
  void changed(Part part, bool at_once) override;

  // Today's web trusts the CA file from now on (RealServices::use_ca_file): its problem, or an
  // empty text.
  std::string use_ca_file(const std::string& file) { return services_.use_ca_file(file); }

  // The control of the given name (for a control array "Name_k"), or nullptr.
  QWidget* control(const QString& name) const;

 protected:
  void closeEvent(QCloseEvent* event) override;

 private:
  void build_controls();
  void build_command_row();
  void build_logo_column();
  void build_pages();
  void build_page_scan_result();
  void build_page_prio_skip();
  void build_page_options();
  void build_page_export();
  void build_page_status();
  void build_page_text_search();
  void build_page_multisearch();
  void build_bottom();
  void connect_handlers();
  void put_pictures();  // the pictures of the controls, put before start-up
  void set_up_services();

  QLabel* add_label(const char* name, const char* text, int x, int y, int w, int h, int page);
  QLineEdit* add_box(const char* name, int x, int y, int w, int h, int page);
  QCheckBox* add_check(const char* name, const char* text, int x, int y, int w, int page);
  QPushButton* add_button(const char* name, const char* text, const char* tip, int x, int y, int w,
                          int h, int page);
  PictureBox* add_picture(const char* name, const char* tip, int x, int y, int w, int h, int page);
  void on_page(QWidget* w, int page);

  // A command handler's ending: the window shows the new state.
  void after_command();
  // After a classic search with a search text (or Multi with texts) that no engine answered:
  // says so, and asks once per session (switch_question, shown over the window without
  // blocking the event loop) whether to switch to today's web and search again (again).
  void offer_todays_web(std::function<void()> again);

  void flush();  // shows every part marked since the last flush
  void show_part(Part part);
  void show_status();
  void show_counters_now();
  void show_tables();
  void show_lists();
  void show_visibility();
  void show_indicator();
  void show_progress();
  void show_page_buffers();
  void show_options();
  void show_engines();
  void show_web_row_controls();  // the controls that only the today's-web rows have
  void schedule_flush();

  Session s_;
  WindowOptions options_;
  std::unique_ptr<SettingsStore> own_settings_;
  std::unique_ptr<Launcher> own_launcher_;
  RealServices services_;  // the connect map, the sockets and the clock, unless stood in for

  bool switch_asked_ = false;  // the question of today's web comes once per session

  std::set<Part> dirty_;
  QTimer flush_timer_;
  QTimer buffers_timer_;         // the page buffers' own pace
  QElapsedTimer buffers_shown_;  // since the page buffers were last put on screen

  QTimer* Timer1_ = nullptr;
  QTimer* Timer2_ = nullptr;
  QTimer* Timer3_ = nullptr;
  QTimer* Timer4_ = nullptr;

  // Controls, by page (0..6); -1: on no page.
  std::array<std::vector<QWidget*>, 7> page_controls_;

  QTabWidget* MultiPage1_ = nullptr;
  QLineEdit* textbox_search_text_display_ = nullptr;
  QLineEdit* textbox_search_text_ = nullptr;
  PictureBox* Picture2_ = nullptr;
  PictureBox* Picturebox_status_ = nullptr;
  PictureBox* Picturebox_form2_ = nullptr;
  PictureBox* Picturebox_form3_ = nullptr;
  QPushButton* commandbutton_search_ = nullptr;
  QPushButton* Commandbutton_multisearch_ = nullptr;
  QPushButton* Commandbutton_break_ = nullptr;
  QPushButton* Commandbutton_clear_ = nullptr;
  QPushButton* Commandbutton_export_ = nullptr;
  QPushButton* Commandbutton_read_ = nullptr;
  QPushButton* Commandbutton_save_ = nullptr;
  QPushButton* Commandbutton_wizard_ = nullptr;
  QPushButton* Commandbutton_quit_ = nullptr;
  QPushButton* Commanddummy_search_ = nullptr;
  QPushButton* Commanddummy_clear_ = nullptr;
  QPushButton* Commanddummy_read_ = nullptr;
  QPushButton* Commanddummy_save_ = nullptr;
  QPushButton* Commanddummy_wizard_ = nullptr;
  QPushButton* Commanddummy_multisearch_ = nullptr;
  QPushButton* Commanddummy_break_ = nullptr;
  QPushButton* Commanddummy_export_ = nullptr;
  std::array<PictureBox*, kEngineLogos> Picture1_{};
  QSlider* Slider1_ = nullptr;
  QLabel* Label_fase2_ = nullptr;
  QLineEdit* textbox_status_ = nullptr;
  QProgressBar* ProgressBar1_ = nullptr;
  QProgressBar* ProgressBar2_ = nullptr;

  // Page 0
  LinkList* listbox_links_ = nullptr;
  LinkList* listbox_skipped_ = nullptr;
  QPushButton* Commandbutton_ie_links_ = nullptr;
  QPushButton* Commandbutton_ie_skipped_ = nullptr;
  PictureBox* Picturebox_op_ = nullptr;
  PictureBox* Picturebox_neer_ = nullptr;
  PictureBox* Picturebox_op_prio_ = nullptr;
  PictureBox* Picturebox_neer_prio_ = nullptr;
  PictureBox* Picturebox_op_notto_ = nullptr;
  PictureBox* Picturebox_neer_notto_ = nullptr;
  // Page 1
  LinkList* List1_ = nullptr;
  LinkList* List2_ = nullptr;
  LinkList* List3_ = nullptr;  // engine flags, never shown
  QLineEdit* textbox_prio_new_ = nullptr;
  QLineEdit* Textbox_notto_new_ = nullptr;
  // Page 2
  QLineEdit* Textbox_maxhits_ = nullptr;
  QLineEdit* textbox_maxhost_ = nullptr;
  QLineEdit* textbox_maxhost_prio_ = nullptr;
  QLineEdit* Textbox_lengte_ = nullptr;
  QLineEdit* Textbox_proxyserver_ = nullptr;
  QLineEdit* Textbox_proxyport_ = nullptr;
  QLineEdit* Textbox_delay_ = nullptr;  // today's web: ms between requests to one host
  QCheckBox* Checkbox_follow_ = nullptr;
  QCheckBox* Checkbox_check_ = nullptr;
  QCheckBox* Checkbox_stayhost_ = nullptr;
  QCheckBox* Checkbox_clear_ = nullptr;
  QCheckBox* Checkbox_web_ = nullptr;  // today's web
  // With the today's-web rows: the key of the first row that takes one.
  QLabel* label_engine_key_ = nullptr;
  QLineEdit* textbox_engine_key_ = nullptr;
  QCheckBox* Checkbox_chkext_ = nullptr;
  QSpinBox* Spinbox_perhost_ = nullptr;    // today's web: requests in flight to one host
  QSpinBox* Spinbox_inflight_ = nullptr;   // and in all
  QCheckBox* Checkbox_robots_ = nullptr;   // today's web keeps to robots.txt
  QCheckBox* Checkbox_soft404_ = nullptr;  // today's web refuses pages that say error
  QCheckBox* Checkbox_anchors_ = nullptr;  // today's web judges links to #anchors
  SavedOptionControls saved_options_;      // the controls above that are saved options
  // Page 3
  QCheckBox* Checkbox_export_title_ = nullptr;
  QCheckBox* Checkbox_export_meta_ = nullptr;
  QCheckBox* Checkbox_export_href_ = nullptr;
  QCheckBox* Checkbox_export_img_ = nullptr;
  QCheckBox* Checkbox_export_prio_ = nullptr;
  QCheckBox* Checkbox_auto_ = nullptr;
  // Page 4
  QLineEdit* textbox_pages_ = nullptr;
  QLineEdit* textbox_links_ = nullptr;
  QLineEdit* Textbox_skipped_ = nullptr;
  BufferView* sourceview_ = nullptr;
  BufferView* sourceview2_ = nullptr;
  // With the today's-web rows: how each engine fared, below a shorter sourceview2.
  QPlainTextEdit* textbox_engines_ = nullptr;
  // Page 5
  std::array<QLineEdit*, 5> Textbox_text_search_{};
  QCheckBox* Checkbox_or_ = nullptr;
  QCheckBox* Checkbox_and_ = nullptr;
  QCheckBox* Checkbox_text_search_ = nullptr;
  // Page 6
  std::array<QLineEdit*, 10> Textbox_multisearch_{};
};

}  // namespace wd
