// A list box as the rules see it: an ordered list of texts, each with a check, and a current row.
#pragma once

#include <array>
#include <compare>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <iterator>
#include <string>
#include <type_traits>
#include <unordered_map>
#include <vector>

namespace wd {

// What stands against a link: a rule of the admission that refused it, or what the link check
// found on its page. A row keeps its reason wherever it moves; an admitted link has none, unless
// the check's text search did not find the terms on its page.
enum class Reason : uint8_t {
  none,
  // The rules.
  other_host,  // Stay in host, and the link leads to another host
  local_file,  // a local file named by a page from the net (the classic mode)
  // Today's web: a link that is no web address (file:, mailto:, tel:, data:, javascript:, any
  // scheme but http and https) on a page from the net; never checked, never followed.
  not_web,
  // A skip text occurs in the address; today's web keeps which one in the status (its number
  // in Session::web_reason_texts, plus one).
  skip_text,
  picture,  // ".gif" or ".jpg"
  host_limit,
  host_limit_prio,  // today's web: the host limit of priority links applied (priority mode)
  duplicate,
  robots,  // today's web: robots.txt does not let it be requested
  // Today's web: a Break cut its check short; nothing was found against it (no broken link).
  not_checked,
  // The check.
  no_connection,  // no connection, or the request could not be sent
  // Today's web: the site's certificate was refused; the transport's words are kept as a skip
  // text is (their number in Session::web_reason_texts, plus one, in the status).
  certificate,
  robots_unreachable,  // today's web: its site gave no answer for robots.txt, so no request
  error_page,          // an error word in the page's title or meta tags
  status,              // today's web: an answer without a 2xx status (the status is kept beside)
  text_not_found,      // the text search did not find the terms on the page
  // Today's web, with Check #anchors: a link "page#frag" into a page read in the run, and that
  // page has no element with id="frag" nor an <a name="frag">.
  anchor_not_found,
};

// The reason is one that the check found (a broken link), not a rule.
inline bool found_by_check(Reason r) { return r >= Reason::no_connection; }

struct Entry {
  std::string text;
  bool checked = false;
  Reason reason = Reason::none;
  uint16_t status = 0;    // the HTTP status of Reason::status; the text of skip_text, certificate
  uint32_t found_on = 0;  // the page the link was first found on (Session::found_pages); 0: none
  bool operator==(const Entry&) const = default;
};
// Where a row was found and why it stands where it does fit beside the check: a row of a large
// skipped table costs no more than its text and check did.
static_assert(sizeof(Entry) == sizeof(std::string) + 8);

// The scanned mark: a first character with a code of 97 or more means unscanned ("~" included);
// 96 or less (a capital, a digit) means scanned. The empty text counts as scanned: it has no
// first character that could still be lowered.
inline bool is_unscanned(const std::string& text) {
  return !text.empty() && static_cast<unsigned char>(text[0]) >= 97;
}

// Lowers the code of the first character by 32 ("h" becomes "H"). A first character below code
// 32 has no such neighbour and is left as it is.
inline std::string marked(std::string text) {
  if (!text.empty() && static_cast<unsigned char>(text[0]) >= 32)
    text[0] = static_cast<char>(static_cast<unsigned char>(text[0]) - 32);
  return text;
}

// Three counts per position, each 0 or 1, given as the three low bits of a byte, summed over
// positions: the sum before a position, a change at one position, a new position at the end and
// the position where a running sum passes a number each take log time.
class CountTree {
 public:
  using Counts = std::array<int32_t, 3>;
  static Counts counts(uint8_t bits) { return {bits & 1, (bits >> 1) & 1, (bits >> 2) & 1}; }

  size_t size() const { return node_.size() - 1; }
  void clear() { node_.assign(1, Counts{}); }
  void build(const std::vector<uint8_t>& bits);
  void push_back(uint8_t bits);
  void pop_back();
  void add(size_t pos, const Counts& delta);
  // The sum of count `which` over positions [0, n).
  int32_t prefix(size_t n, int which) const;
  // The position that holds unit k (from 0) of count `which`: the least p whose sum over
  // [0, p] exceeds k; size() when the whole sum is k or less.
  size_t find(int32_t k, int which) const;

 private:
  std::vector<Counts> node_ = std::vector<Counts>(1);  // node_[0] unused
};

// The identity of a row: given when the row is appended or inserted, never given again in the
// program's life (so never twice in a session, Clear or not); 0 is no row.
using RowId = uint64_t;

// The rows of a list box: a sequence of entries used like a vector (row numbers from 0; a row
// removed from the middle moves the rows behind it up by one), kept so that removing a row and
// appending one never shifts the rows behind it in memory. A removed row leaves a gap that the
// row numbers skip; the gaps are closed all at once when they outnumber half the rows.
//
// The rows also count which of them are unscanned and which are unscanned with their check
// set, and find the k-th of either by row number, without reading the rows. Every change is
// counted: the changes made through the operations here at once, a change made through a
// reference from a non-const access (operator[], at, front, back, the non-const iterators)
// before the next count is read. Such a reference is good until the rows are next changed or
// counted.
//
// The index behind the gaps and the counts (a few bytes a row) is made when it is first needed,
// by a count or by a row removed before the last one: rows that are only appended to and read,
// such as a skipped table, never carry it.
//
// Each row has an id of its own (RowId), kept beside the entries: a row keeps it while it stays,
// whatever is removed around it, when it moves to the end (move_to_end) and when the rows are
// put in another order (reorder); rows given as entries (a vector assigned, insert, push_back)
// get new ids. An entry written through a reference changes what the row holds, not which row
// it is (a swap of two entries swaps their contents, the ids stay in their places). The row of
// an id is found in log time; the map behind it is made at the first such question, so rows
// nobody asks carry only the ids.
class Rows {
 public:
  template <bool Const>
  class Iter;
  using value_type = Entry;
  using size_type = size_t;
  using difference_type = std::ptrdiff_t;
  using reference = Entry&;
  using const_reference = const Entry&;
  using iterator = Iter<false>;
  using const_iterator = Iter<true>;
  using reverse_iterator = std::reverse_iterator<iterator>;
  using const_reverse_iterator = std::reverse_iterator<const_iterator>;

  Rows() = default;
  Rows(std::initializer_list<Entry> entries) { assign(std::vector<Entry>(entries)); }
  Rows(std::vector<Entry> entries) { assign(std::move(entries)); }  // NOLINT: like a vector
  Rows& operator=(std::vector<Entry> entries) {
    assign(std::move(entries));
    return *this;
  }
  Rows& operator=(std::initializer_list<Entry> entries) {
    assign(std::vector<Entry>(entries));
    return *this;
  }
  operator std::vector<Entry>() const;  // NOLINT: a copy in row order

  size_t size() const { return live_; }
  bool empty() const { return live_ == 0; }

  const Entry& operator[](size_t row) const { return slot_[slot_of(row)]; }
  Entry& operator[](size_t row);
  const Entry& at(size_t row) const;
  Entry& at(size_t row);
  const Entry& front() const { return (*this)[0]; }
  const Entry& back() const { return (*this)[live_ - 1]; }
  Entry& front() { return (*this)[0]; }
  Entry& back() { return (*this)[live_ - 1]; }

  void push_back(Entry e);
  void pop_back() { remove_row(live_ - 1); }
  void clear();
  void resize(size_t n);
  // Removes the row; the rows behind it move up by one.
  void remove_row(size_t row);
  // Sets the check of a row.
  void set_checked(size_t row, bool checked);
  iterator erase(const_iterator pos);
  iterator erase(const_iterator first, const_iterator last);
  // Puts the entry before the row pos points at (at the end for end()).
  iterator insert(const_iterator pos, Entry e);

  // ---- The ids.
  RowId id(size_t row) const { return id_[slot_of(row)]; }
  // The row that has the id now; -1 when no row has it (removed, or never one of these rows).
  int row_of(RowId id) const;
  // The row leaves its place and comes in again at the end holding e, with its own id.
  void move_to_end(size_t row, Entry e);
  // The rows in a new order, each with its id: row k is the row that was order[k]. A row left
  // out is removed. A row named twice or past the end: std::invalid_argument, nothing changed.
  void reorder(const std::vector<size_t>& order);

  iterator begin();
  iterator end();
  const_iterator begin() const;
  const_iterator end() const;
  const_iterator cbegin() const { return begin(); }
  const_iterator cend() const { return end(); }
  reverse_iterator rbegin() { return reverse_iterator(end()); }
  reverse_iterator rend() { return reverse_iterator(begin()); }
  const_reverse_iterator rbegin() const { return const_reverse_iterator(end()); }
  const_reverse_iterator rend() const { return const_reverse_iterator(begin()); }

  // ---- The counts.
  int unscanned() const { return total(kUnscanned); }
  int unscanned_priority() const { return total(kPriority); }  // unscanned, check set
  // The row is unscanned (read from the counts, not from its text).
  bool unscanned_at(size_t row) const;
  // Unscanned rows, and unscanned rows with the check set, before the row.
  int unscanned_before(size_t row) const { return before(row, kUnscanned); }
  int unscanned_priority_before(size_t row) const { return before(row, kPriority); }
  // The row of the k-th (from 0) unscanned row, or of the k-th unscanned row with the check set;
  // -1 when there are not that many.
  int nth_unscanned(int k) const { return nth(k, kUnscanned); }
  int nth_unscanned_priority(int k) const { return nth(k, kPriority); }

  bool operator==(const Rows& other) const;
  friend bool operator==(const Rows& a, const std::vector<Entry>& b);

 private:
  // The counts of a position: live (a row, not a gap), unscanned, unscanned with the check set;
  // as bits 1, 2 and 4 of its flags.
  enum Count { kLive = 0, kUnscanned = 1, kPriority = 2 };
  static uint8_t flags_of(const Entry& e) {
    const bool u = is_unscanned(e.text);
    return static_cast<uint8_t>(1 | (u ? 2 : 0) | (u && e.checked ? 4 : 0));
  }
  bool live(size_t slot) const { return !indexed_ || (flags_[slot] & 1); }

  void assign(std::vector<Entry> entries);
  void assign(std::vector<Entry> entries, std::vector<RowId> ids);
  void push_back(Entry e, RowId id);
  // Flags, sums and tree made afresh for slot_, which holds no gap.
  void build_index() const;
  size_t slot_of(size_t row) const;
  // Counts again the rows changed through a reference since the counts were last read.
  void recount() const;
  void touch(size_t slot);
  void touch_all() { all_touched_ = indexed_; }
  void compact();
  int total(Count c) const;
  int before(size_t row, Count c) const;
  int nth(int k, Count c) const;

  std::vector<Entry> slot_;  // rows and gaps
  std::vector<RowId> id_;    // the id of each slot's row; 0 for a gap
  // The slot of each id, once asked for; kept while rows are appended and removed, made again
  // after the slots move (a compaction, a reorder, an insert).
  mutable std::unordered_map<RowId, size_t> slot_by_id_;
  mutable bool ids_mapped_ = false;
  // Whether the index below is kept; without it there are no gaps.
  mutable bool indexed_ = false;
  // The flags each position was last counted with (0 for a gap), and their sums.
  mutable std::vector<uint8_t> flags_;
  mutable CountTree tree_;
  mutable CountTree::Counts totals_{};
  size_t live_ = 0;
  // Rows changed through a reference and not counted again yet, by position; all of them.
  mutable std::vector<size_t> touched_;
  mutable bool all_touched_ = false;
  // The last row found by number and its position: the next row is found from there.
  mutable size_t cursor_row_ = 0, cursor_slot_ = 0;
  mutable bool cursor_ok_ = false;

 public:
  // A row number into the rows; dereferencing finds the row.
  template <bool Const>
  class Iter {
    using Owner = std::conditional_t<Const, const Rows, Rows>;

   public:
    using iterator_category = std::random_access_iterator_tag;
    using value_type = Entry;
    using difference_type = std::ptrdiff_t;
    using pointer = std::conditional_t<Const, const Entry*, Entry*>;
    using reference = std::conditional_t<Const, const Entry&, Entry&>;

    Iter() = default;
    Iter(Owner* rows, difference_type row) : rows_(rows), row_(row) {}
    operator Iter<true>() const { return Iter<true>(rows_, row_); }  // NOLINT

    reference operator*() const { return rows_->slot_[rows_->slot_of(static_cast<size_t>(row_))]; }
    pointer operator->() const { return &**this; }
    reference operator[](difference_type n) const { return *(*this + n); }
    Iter& operator++() { return ++row_, *this; }
    Iter& operator--() { return --row_, *this; }
    Iter operator++(int) { return Iter(rows_, row_++); }
    Iter operator--(int) { return Iter(rows_, row_--); }
    Iter& operator+=(difference_type n) { return row_ += n, *this; }
    Iter& operator-=(difference_type n) { return row_ -= n, *this; }
    friend Iter operator+(Iter it, difference_type n) { return it += n; }
    friend Iter operator+(difference_type n, Iter it) { return it += n; }
    friend Iter operator-(Iter it, difference_type n) { return it -= n; }
    friend difference_type operator-(const Iter& a, const Iter& b) { return a.row_ - b.row_; }
    friend bool operator==(const Iter& a, const Iter& b) { return a.row_ == b.row_; }
    friend auto operator<=>(const Iter& a, const Iter& b) { return a.row_ <=> b.row_; }
    difference_type row() const { return row_; }

   private:
    Owner* rows_ = nullptr;
    difference_type row_ = 0;
  };
};

struct ListBox {
  Rows entries;
  int current = -1;  // the current row, -1 for none

  int count() const { return static_cast<int>(entries.size()); }
  bool empty() const { return entries.empty(); }
  const std::string& text(int row) const { return entries.at(static_cast<size_t>(row)).text; }
  bool checked(int row) const { return entries.at(static_cast<size_t>(row)).checked; }
  bool has_current() const { return current >= 0 && current < count(); }
};

}  // namespace wd
