#include "run/fase2.h"

#include <algorithm>
#include <cmath>
#include <deque>
#include <string>
#include <unordered_set>
#include <vector>

#include "harvest/admission.h"
#include "harvest/page_scanner.h"
#include "net/fetch.h"
#include "net/modes.h"
#include "net/request_engine.h"
#include "net/web_fetch.h"

namespace wd {

namespace {

// start = n * r + 0.5 rounded down: the first and the last row are drawn half as often.
int draw_start(Session& s, int n) {
  double r = s.random();
  int start = static_cast<int>(std::floor(n * r + 0.5));
  if (start > n) start = n;  // a generator that gives 1.0 must not point past the table
  if (start < 0) start = 0;
  return start;
}

// A row picked and not yet followed. Commands run from the yields of the fetches and the scans
// (a move, a sort, Clear) may move it or remove it: its id finds it wherever it went.
struct Picked {
  RowId id = 0;
  std::string text;
  bool priority_mode = false;  // the survey of its pick: the host limit its page's links meet
  int fetch = -1;              // its fetch in flight; -1: read when its turn comes
};

// Of the unscanned priority rows not taken, the nearest to start, looking at start + d before
// start - d for d = 0, 1, ...: of the last such row before start and the first one from start
// on, the nearer; the one after start at equal distance. -1 when every one is taken.
int nearest_free_priority_row(const Rows& rows, int start, const std::vector<int>& taken) {
  const auto free = [&](int r) { return std::find(taken.begin(), taken.end(), r) == taken.end(); };
  const int before = rows.unscanned_priority_before(static_cast<size_t>(start));
  int after = -1;
  for (int k = before;; ++k) {
    const int r = rows.nth_unscanned_priority(k);
    if (r < 0) break;
    if (free(r)) {
      after = r;
      break;
    }
  }
  int prev = -1;
  for (int k = before - 1; k >= 0; --k) {
    const int r = rows.nth_unscanned_priority(k);
    if (r >= 0 && free(r)) {
      prev = r;
      break;
    }
  }
  if (after < 0) return prev;
  if (prev < 0 || after - start <= start - prev) return after;
  return prev;
}

// The next row by the rule of the follower, the rows in flight left out as if they were
// scanned: a random start, then the nearest free priority row or, without one, new starts until
// one falls on a free unscanned row. false when every unscanned row is in flight (or none is
// left). The draws are made at the same points of the run whatever the pages' timing, so the
// rows picked depend on the pages only.
//
// Nothing yields between the survey and the fetch, so a new draw that lands on a scanned row
// would survey the same table again: drawing anew at once gives the same rows in the same order
// without the repeated survey. An unscanned free row exists, and the generator reaches every
// row, so the drawing ends.
bool pick_row(Session& s, std::deque<Picked>& window, Picked& out) {
  const ListBox& links = s.listbox_links;
  const int n = links.count() - 1;
  int start = draw_start(s, n);

  std::vector<int> taken;
  int taken_unscanned = 0, taken_priority = 0;
  for (const Picked& p : window) {
    const int row = links.entries.row_of(p.id);
    if (row < 0 || !links.entries.unscanned_at(static_cast<size_t>(row))) continue;
    taken.push_back(row);
    ++taken_unscanned;
    if (links.checked(row)) ++taken_priority;
  }
  // The survey of the table, from the counts the rows keep: is there a free unscanned priority
  // row, and is every row scanned or taken.
  s.priority_mode = links.entries.unscanned_priority() - taken_priority > 0;
  if (links.entries.unscanned() - taken_unscanned <= 0) return false;

  const auto is_taken = [&](int r) {
    return std::find(taken.begin(), taken.end(), r) != taken.end();
  };
  if (s.priority_mode) {
    start = nearest_free_priority_row(links.entries, start, taken);
  } else {
    while (!links.entries.unscanned_at(static_cast<size_t>(start)) || is_taken(start))
      start = draw_start(s, n);
  }
  out.id = links.entries.id(static_cast<size_t>(start));
  out.text = links.text(start);
  out.priority_mode = s.priority_mode;
  return true;
}

// The classic mode: one row at a time, fetched when it is followed.
class OneByOne : public PageSource {
 public:
  explicit OneByOne(Session& s) : s_(s) {}
  size_t window() const override { return 1; }
  int begin(const std::string&) override { return -1; }
  bool held(int) const override { return false; }
  bool read(int, const std::string& text) override { return ophalen(s_, text); }
  void drop(int) override {}

 private:
  Session& s_;
};

// Today's web: up to web_in_flight rows fetched together, followed in the order picked as each
// answer is in. A page the check read whole is not fetched again; a local file is read when its
// turn comes; robots.txt is asked when the row's request is about to be made.
class InFlight : public PageSource {
 public:
  explicit InFlight(Session& s) : s_(s), engine_(requests(s)), ahead_(s) {}
  size_t window() const override { return static_cast<size_t>(std::max(1, s_.web_in_flight)); }
  int begin(const std::string& text) override {
    if (web_page_kept(s_, text) || site_key(text).empty()) return -1;
    return engine_.add(text, RequestFor::page);
  }
  bool held(int fetch) const override { return fetch >= 0 && engine_.held(fetch); }
  bool read(int fetch, const std::string& text) override {
    const bool scan =
        fetch >= 0 ? ophalen_request(s_, fetch, text) : ophalen_kept(s_, text) || ophalen(s_, text);
    // A row that redirects to a page read already (old.htm to new.htm, both linked) is that
    // page again: its links were taken once, and a second scan would count each of them as
    // seen on one more page.
    return scan && read_.insert(web_status_key(final_address(text))).second;
  }
  void drop(int fetch) override {
    if (fetch >= 0) engine_.drop(fetch);
  }

 private:
  // Where the row's answer came from: the last redirect's address, or its own.
  std::string final_address(const std::string& text) const {
    auto it = s_.web_final.find(web_status_key(text));
    return it != s_.web_final.end() && !it->second.empty() ? it->second : text;
  }

  Session& s_;
  RequestEngine& engine_;
  std::unordered_set<std::string> read_;  // the pages read, by where their answers came from
  // The checks of a page's links start as soon as its answer is in, while the pages before it
  // are followed; its admission then takes their answers in page order.
  const ChecksAhead ahead_;
};

}  // namespace

// Rows are picked into the window as the follower picks them and followed (read, scanned,
// marked) in the order picked; the next row is picked when one has been followed. With a window
// of one this is the follower's order exactly.
void follow(Session& s, PageSource& source) {
  std::deque<Picked> window;
  // Every row still in the window ends with fase 2.
  struct Drop {
    PageSource& source;
    std::deque<Picked>& window;
    ~Drop() {
      for (const Picked& p : window) source.drop(p.fetch);
    }
  } drop{source, window};
  Rows& rows = s.listbox_links.entries;
  for (;;) {
    while (s.Checkbox_follow && window.size() < source.window()) {
      s.Label_fase2_visible = true;
      s.Picture1_visible = false;
      s.show(Part::visibility);
      if (s.multi_running || s.break_requested) return;
      Picked p;
      if (!pick_row(s, window, p)) break;
      p.fetch = source.begin(p.text);
      window.push_back(std::move(p));
    }
    if (window.empty()) return;

    // A row whose site asked to wait goes after a row that can go on; when only such rows are
    // left, the first waits out its hold.
    auto next = window.begin();
    while (next != window.end() && source.held(next->fetch)) ++next;
    if (next == window.end()) next = window.begin();
    Picked head = std::move(*next);
    window.erase(next);
    // A row a command removed before its turn is gone: it is not followed.
    if (rows.row_of(head.id) < 0) {
      source.drop(head.fetch);
      continue;
    }
    s.priority_mode = head.priority_mode;
    s.page_refusal = Reason::none;
    if (source.read(head.fetch, head.text)) scan_page_links(s);

    // The row where the commands of the read and the scan left it; a row they marked scanned
    // or removed is left as it is.
    const int row = rows.row_of(head.id);
    if (row >= 0 && rows.unscanned_at(static_cast<size_t>(row))) {
      if (s.page_refusal != Reason::none) {
        // robots.txt refused the request: the row moves to the skipped table with its reason.
        refuse_row(s, row, s.page_refusal);
      } else {
        s.link_priority = s.listbox_links.checked(row);
        table_mark_scanned(s, row);
      }
    }
    // Clearing "Follow links" ends fase 2 after the current page.
    if (!s.Checkbox_follow) return;
  }
}

void fase2(Session& s) {
  if (mode(s).follows_in_flight(s)) {
    InFlight source(s);
    follow(s, source);
  } else {
    OneByOne source(s);
    follow(s, source);
  }
}

}  // namespace wd
