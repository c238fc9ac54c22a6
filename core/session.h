// The whole state of one Wendrel session. Controls of the window are plain values here, under
// the names the window gives them; the window shows this state, it does not own it.
#pragma once

#include <array>
#include <chrono>
#include <cstdint>
#include <deque>
#include <functional>
#include <list>
#include <memory>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "core/list_box.h"
#include "core/services.h"

namespace wd {

class RequestEngine;  // net/request_engine.h: every request of today's web
class ModeStrategy;   // core/mode.h: the classic mode or today's web, chosen once

inline constexpr const char* kVersion = "v1.24";
// Today's web: requests in flight at once to one host and in all, unless the options say.
inline constexpr int kDefaultPerHost = 6;
inline constexpr int kDefaultInFlight = 32;
inline constexpr int kMostInFlight = 1000;  // the highest either option takes
// Today's web: the longest one wait of the request engine sleeps before the event loop is served
// (a socket that moves ends it early); the window asks for a shorter one.
inline constexpr int kWebWaitSliceMs = 250;
inline constexpr int kEngineSlots = 11;  // engine slots 0..10
inline constexpr int kEngineLogos = 12;  // Picture1(0..11)
inline constexpr int kTagTableLast = 5000;
inline constexpr int kHostTableLast = 1000;
inline constexpr int kSearchWords = 11;  // search_words(0..10)

// The states of the network activity indicator (net_put), each the picture it starts with.
inline constexpr int kIndicatorAtRest = 17;
inline constexpr int kIndicatorSending = 18;
inline constexpr int kIndicatorReceiving = 19;
inline constexpr int kIndicatorWorking = 24;

// Capacity of each page buffer. A page read to the 10001-read limit of a fetch (2.5 MB), a link
// check with text search read to its 60001 reads (15 MB) and an export page of 30001 reads all
// fit; an append past it is refused.
inline constexpr size_t kPageBufferCapacity = 16u * 1024u * 1024u;

// The maker's addresses, used by the report banner and the wizard.
inline constexpr const char* home_page_address = "http://www.example.org/wendrel/";
inline constexpr const char* support_mail_address = "support@example.org";

struct ProgressBar {
  double max = 100;
  double value = 0;
  // A bar refuses a maximum that is not above its minimum 0; it keeps the previous one.
  bool set_max(double m) {
    if (!(m > 0)) return false;
    max = m;
    if (value > max) value = max;
    return true;
  }
  void set_value(double v) { value = v < 0 ? 0 : (v > max ? max : v); }
};

// What one engine's turns of the current command brought, kept after each page; shown in the
// summary, the JSON and the Status page.
struct EngineHealth {
  bool searched = false;    // the engine had a turn
  int pages = 0;            // result pages fetched
  int hits = 0;             // result addresses its markers or its JSON path found
  int status = 0;           // the last HTTP status; 0 when none is known
  bool answered = false;    // some page came back
  bool challenged = false;  // a page without results was a challenge page
  std::string health;       // "ok", "markers matched nothing", "answer unreadable", "blocked"
                            // or "no answer"
  bool unreadable = false;  // a page without results was a JSON answer that could not be read
};

// Which rows the engine columns hold: the built-in rows of sections "1".. or the today's-web
// rows of sections "web1"..
enum class EngineTable { builtin, web };

struct Slider {
  bool visible = false;
  int value = 0;  // 0..11
};

// Index over the selected table that gives the duplicate tests of the admission rules without
// reading every row: lower-cased whole texts, and lower-cased first L characters for the
// compare length L last asked for. Kept in step by every table operation below.
class DuplicateIndex {
 public:
  void add(const std::string& text);
  void remove(const std::string& text);
  void clear();
  bool has_exact(const std::string& address) const;  // a row equals the address (any case)
  // A row whose first L characters equal the first L characters of the address (any case).
  bool has_prefix(const std::string& address, int32_t L, const Rows& rows);

 private:
  std::unordered_map<std::string, int> exact_;
  std::unordered_map<std::string, int> prefix_;
  int32_t prefix_len_ = -1;  // the L that prefix_ holds; -1 when not built
};

struct WebPoliteness;
struct PageLinks;

struct Session {
  Session();
  ~Session();
  Session(const Session&) = delete;
  Session& operator=(const Session&) = delete;

  // ---- 1. Address of the current page
  std::string current_url;
  std::string current_protocol;
  std::string current_host;
  std::string export_text;

  // ---- 2. Run state of a search
  int16_t engine_index = 0;
  int64_t engine_hits = 0;  // 16-bit counting in the classic mode (count_one)
  int16_t engine_counter = 0;
  int16_t engine_counter_step = 0;
  bool counter_used = false;
  bool new_link_found = false;
  std::array<std::string, kSearchWords> search_words;
  bool break_requested = false;
  bool multi_running = false;
  bool priority_mode = false;
  bool link_priority = false;
  bool link_ok = false;
  // A run is going (Search, Multi, the Open dialog's search); a second one is refused. Not the
  // visibility of the buttons: a Sort calls end_run in the middle of a run.
  bool run_in_progress = false;
  // An Export is writing its report; a second Export is refused.
  bool export_in_progress = false;

  // ---- 3. Counters and their boxes
  // 64 bits wide; the classic mode counts them as 16-bit counters (count_one, core/numbers.h).
  int64_t pages_count = 0;
  int64_t links_count = 0;
  int64_t skipped_count = 0;
  std::string textbox_pages = "0";
  std::string textbox_links = "0";
  std::string Textbox_skipped = "0";

  // ---- 4. Host limit table (entries 1..host_count; entry 0 never used)
  std::vector<std::string> host_table = std::vector<std::string>(kHostTableLast + 1);
  std::vector<std::string> host_hits = std::vector<std::string>(kHostTableLast + 1);
  int16_t host_count = 0;
  // lower-cased host -> its entry in host_table; kept in step with host_table
  std::unordered_map<std::string, int> host_index;

  // ---- 5. Engine table (slots 0..10); the active flag is the check of row s of List3
  std::array<std::string, kEngineSlots> engine_name, engine_urlh, engine_url1, engine_url2,
      engine_url3, engine_url4, engine_url5, engine_link, engine_next, engine_veri;
  std::array<int16_t, kEngineSlots> engine_csta{}, engine_cinc{};
  // Filled by the today's-web rows only; the built-in rows leave them empty. Any kind but
  // "json" is the marker scan.
  // engine_key is a secret: it goes into its request header and nowhere else.
  std::array<std::string, kEngineSlots> engine_kind, engine_json, engine_unwrap, engine_key,
      engine_head;
  EngineTable engine_table = EngineTable::builtin;
  std::array<EngineHealth, kEngineSlots> engine_health;

  // ---- 6. Tag table of the last fetched page, and the page buffers
  std::vector<std::string> tag_table = std::vector<std::string>(kTagTableLast + 1);
  int16_t tag_count = 0;
  bool tag_capture = false;
  std::string sourceview;
  std::string sourceview2;
  // The export collector's own page buffer and socket, so that an export running from the
  // yield of a link check never takes the check's socket or buffer.
  std::string sourceview3;
  size_t page_buffer_capacity = kPageBufferCapacity;  // tests make it smaller
  // The page fetch's answer as it came (a JSON answer has no tags), kept while keep_page_body
  // is set and bounded by the same capacity.
  std::string page_body;
  bool keep_page_body = false;
  // The HTTP status of the last page fetch; 0 when none is known (the one-line request).
  int page_status = 0;
  // Header lines ("Name: value") the page fetch adds to its request; may hold an engine's key,
  // so they are never shown or logged.
  std::vector<std::string> page_headers;

  // ---- 7. Link check state
  std::vector<std::string> check_table = std::vector<std::string>(kTagTableLast + 1);
  int16_t check_count = 0;
  std::array<std::string, 5> text_terms;
  std::array<int16_t, 5> text_term_lengths{};
  std::array<bool, 5> text_term_hits{};
  int16_t text_term_maxlen = 0;
  int16_t text_terms_needed = 0;
  int16_t text_terms_found = 0;

  // ---- 8. Indicator and timers
  int16_t send_frame = 0;
  int16_t receive_frame = 0;
  int16_t work_frame = 0;
  int16_t export_minutes = 0;
  bool Timer1 = false;  // 250 ms, sending animation
  bool Timer2 = false;  // 250 ms, receiving animation
  bool Timer3 = false;  // 125 ms, working animation
  bool Timer4 = true;   // 60000 ms, automatic export; runs exactly while Checkbox_auto is set
  int Picture2 = kIndicatorAtRest;  // bitmap on the activity indicator
  int Picturebox_status = 13;       // bitmap on the busy light: 2 busy, 13 idle
  ProgressBar ProgressBar1, ProgressBar2;
  Slider Slider1;

  // ---- 9. Link tables (change them only through the operations below)
  ListBox listbox_links;
  ListBox Listbox_links2;
  ListBox listbox_skipped;
  DuplicateIndex links_index;  // over Listbox_links2

  // ---- Where links were found, and the links the check refused
  // The pages (result pages, pages, work files) links were found on; a row names its page by
  // its number here. Entry 0 is none.
  std::vector<std::string> found_pages = std::vector<std::string>(1);
  // Where the text of the page buffer came from: the address fetched into it, or the name of
  // the work file read into it.
  std::string sourceview_origin;
  // The page being scanned: the links admitted now were found on it (see ScanningPage).
  uint32_t scanning_page = 0;
  // What the last link check found against its link (none: nothing), and the HTTP status of
  // Reason::status (the number of its words in web_reason_texts for Reason::certificate).
  Reason link_reason = Reason::none;
  uint16_t link_status = 0;
  // The links the check refused (and those whose page lacked the searched texts), each once, in
  // the order found; kept also when Show skipped is clear. Clear empties it.
  struct Broken {
    std::string url;
    uint32_t found_on = 0;
    Reason reason = Reason::none;
    uint16_t status = 0;
    // The pages that link it, where they are counted apart (an anchor not found); 0: as the
    // skipped table counts its address.
    uint32_t pages = 0;
  };
  std::vector<Broken> broken_links;
  std::unordered_set<std::string> broken_index;  // lower-cased urls of broken_links
  // Links to other hosts already checked (Check links to other hosts), lower-cased, with what
  // the check found: each is checked once until Clear.
  std::unordered_map<std::string, std::pair<Reason, uint16_t>> external_checks;
  // Today's web: the texts the reasons of rows name (the skip text that matched, the words of a
  // refused certificate), a row keeping
  // its text's number here plus one in its status. It only grows, so that a number a row holds
  // stays good wherever the row goes.
  std::vector<std::string> web_reason_texts;
  // Today's web: the skipped table has one row per address, and counts the times the address
  // was seen there: its text, with the count and the row's reason. Kept in step by the table
  // operations below; Clear and Clr forget it.
  struct SeenRow {
    int64_t count = 0;
    Reason reason = Reason::none;
  };
  std::unordered_map<std::string, SeenRow> web_seen;

  // ---- 10. Text lists
  ListBox List1;  // priority texts
  ListBox List2;  // skip texts
  ListBox List3;  // engine flags, never shown
  // The stored count of List1 / List2 could not be read at start-up, so the list loaded empty
  // while its entries are still in the store; Save options keeps them.
  bool List1_count_unread = false;
  bool List2_count_unread = false;

  // ---- 11. Option set
  std::string textbox_search_text_display;
  std::string textbox_search_text;
  std::string Textbox_maxhits;
  std::string textbox_maxhost;
  std::string textbox_maxhost_prio;
  std::string Textbox_lengte;
  std::string Textbox_proxyserver;
  std::string Textbox_proxyport;
  bool Checkbox_follow = true;
  bool Checkbox_check = false;
  bool Checkbox_stayhost = false;
  bool Checkbox_clear = true;
  bool Checkbox_text_search = false;
  std::array<std::string, 5> Textbox_text_search;
  bool Checkbox_or = true;
  bool Checkbox_and = false;
  std::array<std::string, 10> Textbox_multisearch;
  bool Checkbox_export_title = false;
  bool Checkbox_export_meta = false;
  bool Checkbox_export_href = false;
  bool Checkbox_export_img = false;
  bool Checkbox_export_prio = true;
  bool Checkbox_auto = true;
  // "Check links to other hosts": with Check links and Stay in host, a link to another host is
  // checked too (and stays skipped, never followed). Saved as option/chkext.
  bool Checkbox_chkext = false;
  std::string textbox_prio_new;
  std::string Textbox_notto_new;
  // Today's web: every fetch goes through the web transport (HTTP/1.1 or HTTP/2, TLS,
  // redirects, decoded bodies) instead of the one-line request on port 80.
  bool web_mode = false;
  // Today's web: requests in flight at once, to one host ("host:port") and in all.
  int web_per_host = kDefaultPerHost;
  int web_in_flight = kDefaultInFlight;
  // Today's web reads each site's robots.txt and keeps to it; clear for the user's own sites.
  bool web_robots = true;
  // Today's web: a checked page that answers 2xx but says it is an error page (an error word in
  // its title or its meta contents, a "soft 404") is refused too; clear, the answer alone decides.
  bool web_soft404 = false;
  // Today's web: the least time between two requests to one host, in milliseconds.
  std::string Textbox_delay = "0";
  // Today's web: a file of PEM certificates trusted beside the system's (option/cafile, or the
  // command line's --ca-file); empty: none. The front ends hand it to their services
  // (RealServices::use_ca_file) after start-up and whenever it changes.
  std::string web_ca_file;

  // ---- Window state the rules change
  std::string textbox_status;
  int shown_page = 0;             // the option page on screen (show_page)
  bool Page2_tab_visible = true;  // "Prio/skip" in the tab strip
  bool commands_shown = true;     // the five main commands (else their placeholders)
  bool Commandbutton_multisearch_visible = false;  // else Commanddummy_multisearch
  bool Picturebox_form3_visible = false;
  bool Label_fase2_visible = false;
  bool Picture1_visible = true;              // all twelve engine logos
  std::array<int, kEngineLogos> Picture1{};  // bitmap per logo, 0 = empty box
  std::string caption;

  // ---- Services
  std::function<void()> yield = [] {};
  // The time that bounds one whole fetch (tests give a clock of their own).
  std::function<std::chrono::steady_clock::time_point()> steady_now = [] {
    return std::chrono::steady_clock::now();
  };
  // When the last run of today's web began (web_run_begins) and when the last run ended
  // (end_run): the time a check took, for the window's site-check report.
  std::chrono::steady_clock::time_point web_run_began{};
  std::chrono::steady_clock::time_point run_ended{};
  std::unique_ptr<Socket> Socket1;
  std::unique_ptr<Socket> Socket2;
  std::unique_ptr<Socket> Socket3;    // the export collector's
  std::unique_ptr<WebTransport> web;  // today's web; none: every web-mode fetch fails
  // How the rules reach the web in the mode the switch names (core/mode.h): chosen when the
  // switch changes, and again at use when the switch was set without it (net/modes.h).
  mutable const ModeStrategy* mode = nullptr;
  SettingsStore* settings = nullptr;
  Launcher* launcher = nullptr;
  Display* display = nullptr;
  Clock* clock = nullptr;
  std::function<double()> random;  // the fase 2 start; defaults to rng
  Random rng;

  // ---- Today's web
  // The last HTTP status seen for an address (without its scanned mark), for the JSON, and
  // where its answer really came from when redirects led elsewhere.
  std::unordered_map<std::string, int> web_status;
  std::unordered_map<std::string, std::string> web_final;
  // Today's web: where an address was redirected to (by its web_status key), after how many
  // hops, and whether every hop was permanent (301, 308).
  struct Redirect {
    std::string to;
    int hops = 0;
    bool permanent = false;
  };
  std::unordered_map<std::string, Redirect> web_redirects;
  // Today's web: a link "page#frag" into a page of the run is judged against that page's ids
  // (the box "Check #anchors", option/anchors); a check also reads the Sitemap: lines of a
  // site's robots.txt (a choice of the run).
  bool web_check_anchors = false;
  bool web_sitemaps = false;
  // With Check #anchors (net/anchors.h): the ids of each page the run read, by its address
  // (anchor_page_key), for the pages whose ids are known; and the links with a fragment found on
  // the run's pages, once per address and fragment, with the first page that links it and how
  // many pages do (each (link, page) pair counted once: seen, the pages by their number in
  // pages, as a page read twice in the run is one page).
  std::unordered_map<std::string, std::unordered_set<std::string>> web_page_ids;
  struct FragmentLink {
    std::string address;   // as the links table keeps it, without the fragment
    std::string fragment;  // as the link wrote it, after "#"
    uint32_t found_on = 0;
    uint32_t pages = 0;
  };
  struct FragmentLinks {
    std::vector<FragmentLink> links;
    std::unordered_map<std::string, uint32_t> index;  // by page key, "#" and fragment
    std::unordered_map<std::string, uint32_t> pages;  // by anchor_page_key
    std::unordered_set<uint64_t> seen;                // link number << 32 | page number
  };
  FragmentLinks web_fragment_links;
  // The fetch under way is of the address opened (Open, check): it may answer a sitemap. One
  // that was refused says why here (it gave no start rows).
  bool web_opening = false;
  std::string start_sitemap_refused;
  // Every request of today's web (net/request_engine.h): its sites' records and transfers.
  // Declared after web: it ends before the transport does.
  std::shared_ptr<RequestEngine> web_requests;
  // The longest one wait of the engine sleeps before the event loop is served.
  int web_wait_slice_ms = kWebWaitSliceMs;
  // The engine slot whose turn it is (its result pages are fetched); -1 outside a turn.
  int engine_turn = -1;
  // While set, the result scanner hands each result link here (the text after the marker, or a
  // JSON answer's address in double quotes) instead of to the admission: a row tried alone
  // leaves the link tables as they were.
  std::function<void(const std::string&)> result_links;
  // The checks of pages read ahead start at once (harvest/admission.h, ChecksAhead).
  bool web_checks_ahead = false;
  // Why the page fetch got no answer that it could have had: robots.txt refused it (a row fase 2
  // came to follow goes to the skipped table with this reason). Reason::none otherwise.
  Reason page_refusal = Reason::none;
  // The links of the page last fetched in today's web, as its HTML tokenizer found them while
  // the body arrived: each value with about where it stood in the body. They are the page's
  // links while current_url is page_links_url and the page buffer has the length it had then.
  std::shared_ptr<const PageLinks> page_links;
  std::string page_links_url;
  size_t page_links_buffer = 0;
  // The <base href> of the page last fetched (empty: the page's own address is the base).
  std::string page_base;
  // The checks started together for the links of the page being scanned (their numbers in
  // web_requests); empty outside a scan.
  std::vector<int> web_checks;
  // Pages the link check read whole in this run, kept for fase 2 (oldest dropped first).
  struct KeptPage {
    std::string url;        // as the check was asked, without its scanned mark
    std::string final_url;  // the address really read (after redirects)
    int status = 0;
    std::string body;  // the decoded body, as the check received it
  };
  // What the link check found for each address in this run (without its scanned mark), so that
  // an address is checked once.
  struct CheckVerdict {
    bool ok = true;
    Reason reason = Reason::none;
    uint16_t status = 0;
    bool priority = false;  // the text search found its terms
  };
  std::unordered_map<std::string, CheckVerdict> web_verdicts;
  // Addresses taken marked so that fase 2 never fetches them (a resource, a download): they are
  // not followed, whatever their mark says (without their mark).
  std::unordered_set<std::string> web_never_followed;
  std::list<KeptPage> web_kept;  // the oldest first
  std::unordered_map<std::string, std::list<KeptPage>::iterator> web_kept_index;  // by url
  size_t web_kept_bytes = 0;
  size_t web_kept_limit = 64u * 1024u * 1024u;

  // Today's web: each limit that stopped taking links in this command, once per cause and host
  // (core/limits.h); a run with none read every link it came to.
  struct Limit {
    std::string cause;  // "host limit", "page over 16 MB", ...
    std::string host;
    int64_t limit = 0;  // the limit's value
    int64_t seen = 0;   // the most that met it: links of the host, bytes of the page, ...
  };
  std::vector<Limit> run_limits;
  std::unordered_map<std::string, size_t> run_limits_index;  // cause + "\n" + lower-cased host
  // Why the last page fetch brought no page ("no connection", "status 404", the transport's
  // words); empty when a page came.
  std::string page_failure;
  // Why the page open_web_address was given could not be read; empty when it was.
  std::string start_failure;

  // Unreadable option boxes already reported, by box name, with the text that was reported.
  std::unordered_map<std::string, std::string> option_warnings;

  // Tells the display that a part changed.
  void show(Part part, bool at_once = false) const {
    if (display) display->changed(part, at_once);
  }
};

// ---- Link table operations. Every change of the three link tables goes through these; for
// listbox_links the same step is made on Listbox_links2 and on the duplicate index.
enum class Table { links, skipped };

ListBox& table(Session& s, Table t);
// Appends after the last row. make_current: the new entry becomes the current row of the
// visible table (and of Listbox_links2).
// Today's web: an address the skipped table holds already adds one to its row's count
// (web_seen) instead of a row, and the current row stays; its row then takes the entry's
// reason (and where it was found, and its check) when its own said little (none, duplicate, not
// checked) and the entry's says more. False when no row was added.
bool table_append(Session& s, Table t, const std::string& text, bool checked, bool make_current);
// The same with a whole entry: where it was found and its reason travel with it.
bool table_append(Session& s, Table t, Entry e, bool make_current);
// Removes the row; the rows behind it move up.
void table_remove(Session& s, Table t, int row);
// Marks the row of listbox_links scanned: it moves to the end, marked, with the same check and
// its own id.
void table_mark_scanned(Session& s, int row);
// Clear: both tables and the copy empty, the page buffer empty, the three counters 0.
void tables_clear(Session& s);
// Clr: the skipped table empty; its counter stays.
void skipped_clear(Session& s);
// Rebuilds the table from the entries given, in their order: each a row new to the table, with
// an id of its own.
void table_reorder(Session& s, Table t, std::vector<Entry> entries);
// Puts the rows in a new order, each keeping its id: row k is the row that was rows[k]; a row
// left out is removed. A row named twice or past the end: std::invalid_argument.
struct RowOrder {
  std::vector<size_t> rows;
};
void table_reorder(Session& s, Table t, const RowOrder& order);
// Sets the check of a row (the user's click on a row's box). Listbox_links2 is not told: only
// its texts are ever read.
void table_set_check(Session& s, Table t, int row, bool checked);

// The counter boxes show their counters.
void show_counters(Session& s);

// ---- Where a link was found, and why it was refused.

// The number of a page in found_pages, stored now when it is not the last one stored.
uint32_t found_page(Session& s, const std::string& address);
// The address of the page a row was found on; empty when not known.
const std::string& found_on(const Session& s, const Entry& e);
const std::string& found_on(const Session& s, uint32_t page);
// The reason in words: "no connection", "certificate not trusted", "error page", "status 404",
// "text not found" for what the check found; "other host", "local file", "not a web address", "skip
// text", "picture", "host limit", "priority host limit", "duplicate", "robots.txt" for a rule;
// empty for none.
std::string reason_text(Reason r, uint16_t status);
inline std::string reason_text(const Entry& e) { return reason_text(e.reason, e.status); }
// The same, naming the text a row's reason keeps in the session: "skip text: TEXT" for a skip
// text that today's web noted (reason_text_number), "certificate not trusted: WORDS" for a
// refused certificate and the transport's words.
std::string reason_text(const Session& s, Reason r, uint16_t status);
std::string reason_text(const Session& s, const Entry& e);
// What a refused certificate's reason says before the transport's words.
inline constexpr const char* kCertificateNotTrusted = "certificate not trusted";
// The number (plus one) of text in web_reason_texts, stored there when new; 0 when the status
// has no room for it.
uint16_t reason_text_number(Session& s, const std::string& text);
// The times a row's address was seen: the skipped table's count in today's web (web_seen), 1
// for every other row.
int64_t seen_count(const Session& s, Table t, const Entry& e);
// The tool tip of a row of a link table: "Found on: " and the page (or "(not known)"), and on a
// second line "Reason: " and the reason in words when the row has one.
std::string row_tool_tip(const Session& s, const Entry& e);
// Notes a link the check found broken (once per address).
void note_broken(Session& s, const std::string& url, Reason r, uint16_t status);

// While it lives, the links admitted were found on the page whose text the page buffer holds;
// the page scanned before (a nested run's scan ends inside an outer one) comes back after it.
class ScanningPage {
 public:
  explicit ScanningPage(Session& s) : s_(s), before_(s.scanning_page) {
    s.scanning_page = found_page(s, s.sourceview_origin);
  }
  ~ScanningPage() { s_.scanning_page = before_; }
  ScanningPage(const ScanningPage&) = delete;
  ScanningPage& operator=(const ScanningPage&) = delete;

 private:
  Session& s_;
  uint32_t before_;
};

}  // namespace wd
