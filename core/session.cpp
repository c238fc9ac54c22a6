/*
 * Keeps the link tables in step with what is derived from them: the copy Listbox_links2, the
 * duplicate index over that copy, and the web_seen counts of the skipped table. An operation picks
 * its ListBox through table(), brings the derived structures along, and then tells the display.
 * Row numbers are shared between listbox_links and Listbox_links2, so a step made on one must be
 * made on the other at the same row. The functions at the end turn the page numbers and reasons
 * that rows carry into words, and note broken links.
 */
#include "core/session.h"

#include <algorithm>
#include <string>
#include <utility>

#include "core/limits.h"
#include "core/text.h"

namespace wd {

Session::Session() {
  // The lambda holds this session's address, which stays good because Session can be neither
  // copied nor moved.
  random = [this] { return rng.next(); };
}
// The sockets and the transport go before the state they hold references to; the requests
// of today's web before their transport.
Session::~Session() {
  // Left to themselves, members end in reverse order of declaration, so the sockets would outlive
  // everything declared after them.
  Socket1.reset();
  Socket2.reset();
  Socket3.reset();
  web_requests.reset();
  web.reset();
}

// ---- DuplicateIndex

namespace {
// Keys are counted, not just noted, because several rows can share one. Rows "A.com" and "a.com"
// give "a.com" 2; removing one leaves 1, so the address is still found. A key that reaches 0 is
// erased, which lets the lookups test presence alone. Lowering an absent key does nothing.
void bump(std::unordered_map<std::string, int>& m, const std::string& key, int by) {
  auto it = m.find(key);
  if (it == m.end()) {
    if (by > 0) m.emplace(key, by);
    return;
  }
  it->second += by;
  if (it->second <= 0) m.erase(it);
}
}  // namespace

void DuplicateIndex::add(const std::string& text) {
  std::string lc = lcase(text);
  bump(exact_, lc, 1);
  // Skipped until has_prefix has first asked for a length, since the prefixes are not built before
  // that.
  if (prefix_len_ >= 0) bump(prefix_, left(lc, prefix_len_), 1);
}

void DuplicateIndex::remove(const std::string& text) {
  std::string lc = lcase(text);
  bump(exact_, lc, -1);
  if (prefix_len_ >= 0) bump(prefix_, left(lc, prefix_len_), -1);
}

// prefix_len_ stays as it was: an empty map is right for an empty table at that length, and later
// adds go on filling it.
void DuplicateIndex::clear() {
  exact_.clear();
  prefix_.clear();
}

bool DuplicateIndex::has_exact(const std::string& address) const {
  return exact_.count(lcase(address)) > 0;
}

bool DuplicateIndex::has_prefix(const std::string& address, int32_t L, const Rows& rows) {
  if (L < 0) L = 0;
  // A new length rebuilds the prefixes from rows, one pass over the table; the same length again
  // costs one lookup. The rows given must therefore be the ones add and remove have been told of,
  // or the answer changes with the length asked.
  if (L != prefix_len_) {
    prefix_.clear();
    prefix_len_ = L;
    for (const Entry& e : rows) bump(prefix_, left(lcase(e.text), L), 1);
  }
  return prefix_.count(left(lcase(address), L)) > 0;
}

// ---- Link table operations

ListBox& table(Session& s, Table t) {
  return t == Table::links ? s.listbox_links : s.listbox_skipped;
}

namespace {

// A reason that says less of its address than any other would.
bool says_little(Reason r) {
  return r == Reason::none || r == Reason::duplicate || r == Reason::not_checked;
}

// Today's web: the entry seen again in the skipped table, whose row it has.
void seen_again(Session& s, Session::SeenRow& seen, Entry e) {
  // The count rises whether or not the row changes. A row first skipped as a duplicate takes over
  // a later entry with status 404; a third sighting as other host then leaves it alone, as the
  // status already says enough.
  ++seen.count;
  if (says_little(seen.reason) && !says_little(e.reason)) {
    Rows& rows = s.listbox_skipped.entries;
    for (size_t row = rows.size(); row-- > 0;) {
      if (std::as_const(rows)[row].text != e.text) continue;
      seen.reason = e.reason;
      rows[row] = std::move(e);
      break;
    }
  }
  s.show(Part::tables);
}

}  // namespace

bool table_append(Session& s, Table t, Entry e, bool make_current) {
  ListBox& box = table(s, t);
  if (t == Table::skipped && s.web_mode) {
    // The key is the exact text, unlike the lower-cased keys of DuplicateIndex. A fresh record
    // starts at count 0 and is filled in below.
    auto [it, fresh] = s.web_seen.try_emplace(e.text);
    if (!fresh) {
      seen_again(s, it->second, std::move(e));
      return false;
    }
    it->second = {1, e.reason};
  }
  if (t == Table::links) {
    s.Listbox_links2.entries.push_back(e);
    if (make_current) s.Listbox_links2.current = s.Listbox_links2.count() - 1;
    s.links_index.add(e.text);
  }
  // The entry is moved only here, after the count, the copy and the index have read it.
  box.entries.push_back(std::move(e));
  if (make_current) box.current = box.count() - 1;
  s.show(Part::tables);
  return true;
}

bool table_append(Session& s, Table t, const std::string& text, bool checked, bool make_current) {
  return table_append(s, t, Entry{text, checked}, make_current);
}

namespace {
void remove_row(ListBox& box, int row) {
  box.entries.remove_row(static_cast<size_t>(row));
  // With row 5 current, removing row 3 makes it 4, removing row 5 leaves none (-1), and removing
  // row 7 changes nothing.
  if (box.current == row)
    box.current = -1;
  else if (box.current > row)
    --box.current;
}
}  // namespace

void table_remove(Session& s, Table t, int row) {
  ListBox& box = table(s, t);
  if (row < 0 || row >= box.count()) return;
  if (t == Table::links) {
    // The index mirrors the copy, so it loses the copy's row.
    if (row < s.Listbox_links2.count()) {
      s.links_index.remove(s.Listbox_links2.text(row));
      remove_row(s.Listbox_links2, row);
    }
  } else if (!s.web_seen.empty()) {
    // Done while the row still exists, as its text is the key. The test is on the map and not on
    // web_mode, so counts kept from today's web go too after the mode is switched off.
    s.web_seen.erase(box.text(row));  // its row, and with it its count
  }
  remove_row(box, row);
  s.show(Part::tables);
}

namespace {
// The row leaves its place for the end, holding e; the current row follows the rows that move up.
void move_row_to_end(ListBox& box, int row, Entry e) {
  box.entries.move_to_end(static_cast<size_t>(row), std::move(e));
  // A current row that is itself moved is not followed to the end: no row is current then.
  if (box.current == row)
    box.current = -1;
  else if (box.current > row)
    --box.current;
}
}  // namespace

// The rows behind move up, so after this call the same row number names the next row; a caller
// walking the table must not step past it.
void table_mark_scanned(Session& s, int row) {
  ListBox& box = s.listbox_links;
  if (row < 0 || row >= box.count()) return;
  Entry e = std::as_const(box.entries)[static_cast<size_t>(row)];
  e.text = marked(e.text);
  // The index mirrors the copy: it loses the copy's row and gains the marked text.
  if (row < s.Listbox_links2.count()) {
    s.links_index.remove(s.Listbox_links2.text(row));
    move_row_to_end(s.Listbox_links2, row, e);
  } else {
    s.Listbox_links2.entries.push_back(e);
  }
  s.links_index.add(e.text);
  move_row_to_end(box, row, std::move(e));
  s.show(Part::tables);
}

// found_pages and web_reason_texts are kept, so numbers already handed out, such as scanning_page,
// still name the same entry. broken_links and broken_index must empty together, or note_broken
// would refuse links no longer listed.
void tables_clear(Session& s) {
  s.listbox_links = {};
  s.Listbox_links2 = {};
  s.listbox_skipped = {};
  s.web_seen.clear();
  s.links_index.clear();
  s.broken_links.clear();
  s.broken_index.clear();
  s.external_checks.clear();
  forget_limits(s);
  s.sourceview.clear();
  s.pages_count = s.links_count = s.skipped_count = 0;
  show_counters(s);
  s.show(Part::tables);
  s.show(Part::page_buffers);
}

void skipped_clear(Session& s) {
  s.listbox_skipped = {};
  // A count left behind would make the next sighting of its address add to a row that is gone, and
  // no row would appear.
  s.web_seen.clear();
  s.show(Part::tables);
}

namespace {
// The links table's copy and duplicate index, and the skipped table's counts of today's web, for
// the rows the table holds now.
void reordered(Session& s, Table t) {
  const ListBox& box = table(s, t);
  if (t == Table::links) {
    s.links_index.clear();
    for (const Entry& e : box.entries) s.links_index.add(e.text);
    s.Listbox_links2.entries = box.entries;
    s.Listbox_links2.current = -1;
  } else if (s.web_mode || !s.web_seen.empty()) {
    // The counts follow their addresses; an address new to the table is seen once.
    std::unordered_map<std::string, Session::SeenRow> seen;
    for (const Entry& e : box.entries) {
      auto old = s.web_seen.find(e.text);
      seen.try_emplace(e.text,
                       old != s.web_seen.end() ? old->second : Session::SeenRow{1, e.reason});
    }
    // Replacing the whole map drops the counts of addresses that no longer have a row.
    s.web_seen = std::move(seen);
  }
  s.show(Part::tables);
}
}  // namespace

void table_reorder(Session& s, Table t, std::vector<Entry> entries) {
  ListBox& box = table(s, t);
  box.current = -1;
  box.entries = std::move(entries);
  reordered(s, t);
}

void table_reorder(Session& s, Table t, const RowOrder& order) {
  ListBox& box = table(s, t);
  // This comes first because it can throw; the current row and the derived structures are then
  // still untouched.
  box.entries.reorder(order.rows);
  box.current = -1;
  reordered(s, t);
}

void table_set_check(Session& s, Table t, int row, bool checked) {
  ListBox& box = table(s, t);
  if (row < 0 || row >= box.count()) return;
  box.entries.set_checked(static_cast<size_t>(row), checked);
  s.show(Part::tables);
}

void show_counters(Session& s) {
  s.textbox_pages = std::to_string(s.pages_count);
  s.textbox_links = std::to_string(s.links_count);
  s.Textbox_skipped = std::to_string(s.skipped_count);
  s.show(Part::counters, true);
}

// ---- Where a link was found, and why it was refused

uint32_t found_page(Session& s, const std::string& address) {
  if (address.empty()) return 0;
  // Only the last page stored is compared, so pages A, A, B, A get the numbers 1, 1, 2, 3.
  if (s.found_pages.size() > 1 && s.found_pages.back() == address)
    return static_cast<uint32_t>(s.found_pages.size() - 1);
  s.found_pages.push_back(address);
  return static_cast<uint32_t>(s.found_pages.size() - 1);
}

const std::string& found_on(const Session& s, uint32_t page) {
  // Static, so that the reference returned for an unknown page stays valid. A reference into
  // found_pages lasts only until found_page stores another page.
  static const std::string none;
  return page < s.found_pages.size() ? s.found_pages[page] : none;
}

const std::string& found_on(const Session& s, const Entry& e) { return found_on(s, e.found_on); }

std::string reason_text(Reason r, uint16_t status) {
  switch (r) {
    case Reason::none:
      return {};
    case Reason::other_host:
      return "other host";
    case Reason::local_file:
      return "local file";
    case Reason::not_web:
      return "not a web address";
    case Reason::skip_text:
      return "skip text";
    case Reason::picture:
      return "picture";
    case Reason::host_limit:
      return "host limit";
    case Reason::host_limit_prio:
      return "priority host limit";
    case Reason::duplicate:
      return "duplicate";
    case Reason::robots:
      return "robots.txt";
    case Reason::not_checked:
      return "not checked (interrupted)";
    case Reason::no_connection:
      return "no connection";
    case Reason::certificate:
      return kCertificateNotTrusted;
    case Reason::robots_unreachable:
      return "no connection (robots.txt)";
    case Reason::error_page:
      return "error page";
    case Reason::status:
      return "status " + std::to_string(status);
    case Reason::text_not_found:
      return "text not found";
    case Reason::anchor_not_found:
      return "anchor not found";
  }
  return {};
}

std::string reason_text(const Session& s, Reason r, uint16_t status) {
  // For these two reasons status is a one-based number in web_reason_texts, not an HTTP status: 3
  // names texts[2]. With 0 or a number past the end the plain reason is given.
  const bool named = status >= 1 && status <= s.web_reason_texts.size();
  if (named && (r == Reason::skip_text || r == Reason::certificate))
    return reason_text(r, 0) + ": " + s.web_reason_texts[status - 1u];
  return reason_text(r, status);
}

std::string reason_text(const Session& s, const Entry& e) {
  return reason_text(s, e.reason, e.status);
}

uint16_t reason_text_number(Session& s, const std::string& text) {
  std::vector<std::string>& texts = s.web_reason_texts;
  auto at = std::find(texts.begin(), texts.end(), text);
  if (at == texts.end()) {
    // The row's status has 16 bits and 0 means no text, so the 65535th text is the last to get a
    // number. Texts already stored are still found when the list is full.
    if (texts.size() >= 0xFFFF) return 0;
    at = texts.insert(texts.end(), text);
  }
  return static_cast<uint16_t>(at - texts.begin() + 1);
}

int64_t seen_count(const Session& s, Table t, const Entry& e) {
  if (t != Table::skipped) return 1;
  // A skipped row without a record, such as one added outside web mode, counts as seen once.
  auto it = s.web_seen.find(e.text);
  return it != s.web_seen.end() ? it->second.count : 1;
}

std::string row_tool_tip(const Session& s, const Entry& e) {
  const std::string& page = found_on(s, e);
  std::string tip = "Found on: " + (page.empty() ? std::string("(not known)") : page);
  if (e.reason != Reason::none) tip += "\nReason: " + reason_text(s, e);
  return tip;
}

void note_broken(Session& s, const std::string& url, Reason r, uint16_t status) {
  if (!found_by_check(r)) return;
  // Addresses differing only in case are one link here, and the first reason noted for it stays.
  if (!s.broken_index.insert(lcase(url)).second) return;
  // The page is the one being scanned at this moment, so the call belongs inside the life of that
  // page's ScanningPage.
  s.broken_links.push_back({url, s.scanning_page, r, status});
}

}  // namespace wd
