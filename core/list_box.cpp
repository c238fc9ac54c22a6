/*
 * Keeps the rows of a list in slots, where a removed row leaves a gap instead of shifting the
 * rest, and counts them through a Fenwick tree with one sum per flag. Callers speak of row
 * numbers, which slot_of turns into slots; RowIds stay with their rows when slots move. The index
 * (flags_, tree_, totals_) is built at the first count or the first removal that isn't of the last
 * row. Writes to entries are only noted by touch, and recount brings the index up to date before a
 * count is read.
 */
#include "core/list_box.h"

#include <algorithm>
#include <atomic>
#include <stdexcept>

namespace wd {

namespace {

// The lowest set bit of i: 12 (binary 1100) gives 4. For 0 it is 0, so the tree walks start at
// node 1 or stop at 0, or they would never advance.
size_t low_bit(size_t i) { return i & (~i + 1); }

CountTree::Counts& operator+=(CountTree::Counts& a, const CountTree::Counts& b) {
  for (size_t k = 0; k < a.size(); ++k) a[k] += b[k];
  return a;
}

CountTree::Counts operator-(const CountTree::Counts& a, const CountTree::Counts& b) {
  CountTree::Counts d{};
  for (size_t k = 0; k < a.size(); ++k) d[k] = a[k] - b[k];
  return d;
}

CountTree::Counts negated(const CountTree::Counts& a) { return CountTree::Counts{} - a; }

// Gaps are closed when there are more of them than half the rows, and more than this many.
constexpr size_t kGapsKept = 32;

// Counting starts at 1, which leaves 0 free to mark a gap, and one atomic counter serves every
// list, so ids don't repeat between lists or threads.
RowId new_row_id() {
  static std::atomic<RowId> last{0};
  return ++last;
}

std::vector<RowId> new_row_ids(size_t n) {
  std::vector<RowId> ids(n);
  for (RowId& id : ids) id = new_row_id();
  return ids;
}

}  // namespace

// ---- CountTree: node i (from 1) holds the sum over positions (i - low_bit(i), i].

void CountTree::build(const std::vector<uint8_t>& bits) {
  node_.resize(bits.size() + 1);
  node_[0] = Counts{};
  for (size_t i = 0; i < bits.size(); ++i) node_[i + 1] = counts(bits[i]);
  const size_t n = size();
  // Ascending order matters: node i is complete when reached, and hands its sum on to the next
  // node that covers it (1 to 2, 2 to 4), so the build is linear.
  for (size_t i = 1; i <= n; ++i) {
    const size_t up = i + low_bit(i);
    if (up <= n) node_[up] += node_[i];
  }
}

// The new node is summed from the nodes inside its range: node 4 takes its own position plus nodes
// 3 and 2.
void CountTree::push_back(uint8_t bits) {
  const size_t i = node_.size();
  Counts sum = counts(bits);
  for (size_t j = i - 1; j > i - low_bit(i); j -= low_bit(j)) sum += node_[j];
  node_.push_back(sum);
}

// No earlier node covers the last position, so dropping the last node leaves the other sums right.
void CountTree::pop_back() { node_.pop_back(); }

// pos counts from 0, nodes from 1: with 8 positions, a change at 4 goes to nodes 5, 6 and 8.
void CountTree::add(size_t pos, const Counts& delta) {
  for (size_t i = pos + 1; i < node_.size(); i += low_bit(i)) node_[i] += delta;
}

int32_t CountTree::prefix(size_t n, int which) const {
  int32_t sum = 0;
  for (size_t i = std::min(n, size()); i > 0; i -= low_bit(i))
    sum += node_[i][static_cast<size_t>(which)];
  return sum;
}

// Gives the position of the counted item number k, from 0, or size() when there are too few. With
// counts 1,0,1,1 and k = 1: node 4 holds 3, too many; node 2 holds 1, so pos is 2 and k is 0; node
// 3 holds 1, too many; the answer is 2.
size_t CountTree::find(int32_t k, int which) const {
  const size_t n = size();
  size_t step = 1;
  while (step * 2 <= n) step *= 2;
  size_t pos = 0;
  for (; n > 0 && step > 0; step /= 2) {
    if (pos + step <= n && node_[pos + step][static_cast<size_t>(which)] <= k) {
      pos += step;
      k -= node_[pos][static_cast<size_t>(which)];
    }
  }
  return pos;
}

// ---- Rows

void Rows::assign(std::vector<Entry> entries) {
  std::vector<RowId> ids = new_row_ids(entries.size());
  assign(std::move(entries), std::move(ids));
}

// ids must be as long as entries. Everything derived from the old slots is dropped here and
// rebuilt on demand.
void Rows::assign(std::vector<Entry> entries, std::vector<RowId> ids) {
  slot_ = std::move(entries);
  id_ = std::move(ids);
  slot_by_id_.clear();
  ids_mapped_ = false;
  live_ = slot_.size();
  indexed_ = false;
  flags_.clear();
  tree_.clear();
  totals_ = {};
  touched_.clear();
  all_touched_ = false;
  cursor_ok_ = false;
}

void Rows::build_index() const {
  indexed_ = true;
  flags_.resize(slot_.size());
  totals_ = {};
  for (size_t s = 0; s < slot_.size(); ++s) {
    flags_[s] = flags_of(slot_[s]);
    totals_ += CountTree::counts(flags_[s]);
  }
  tree_.build(flags_);
  touched_.clear();
  all_touched_ = false;
  cursor_ok_ = false;
}

Rows::operator std::vector<Entry>() const {
  std::vector<Entry> out;
  out.reserve(live_);
  for (size_t s = 0; s < slot_.size(); ++s)
    if (live(s)) out.push_back(slot_[s]);
  return out;
}

// Without an index there are no gaps, so the first line answers before the tree is needed. With
// gaps, the last answer is remembered, and stepping to a neighbouring row only walks over the gaps
// between.
size_t Rows::slot_of(size_t row) const {
  if (slot_.size() == live_) return row;  // no gaps
  if (cursor_ok_) {
    if (row == cursor_row_) return cursor_slot_;
    if (row == cursor_row_ + 1 || row + 1 == cursor_row_) {
      size_t s = cursor_slot_;
      if (row > cursor_row_) {
        do ++s;
        while (s < slot_.size() && !live(s));
      } else {
        do --s;
        while (s > 0 && !live(s));
      }
      if (s < slot_.size() && live(s)) {
        cursor_row_ = row;
        cursor_slot_ = s;
        return s;
      }
    }
  }
  const size_t s = tree_.find(static_cast<int32_t>(row), kLive);
  if (s < slot_.size()) {
    cursor_row_ = row;
    cursor_slot_ = s;
    cursor_ok_ = true;
  }
  return s;
}

void Rows::touch(size_t slot) {
  if (!indexed_ || all_touched_) return;
  touched_.push_back(slot);
  // Past this length a full recount costs no more than the list, which would otherwise grow with
  // repeated access.
  if (touched_.size() > slot_.size() + kGapsKept) {
    touched_.clear();
    all_touched_ = true;
  }
}

void Rows::recount() const {
  if (!indexed_) {
    build_index();
    return;
  }
  if (all_touched_) {
    totals_ = {};
    for (size_t s = 0; s < slot_.size(); ++s) {
      // A gap keeps the zero flags that remove_row gave it.
      if (live(s)) flags_[s] = flags_of(slot_[s]);
      totals_ += CountTree::counts(flags_[s]);
    }
    tree_.build(flags_);
    all_touched_ = false;
    touched_.clear();
    return;
  }
  for (size_t s : touched_) {
    // A noted slot may have been removed or cut off since; its counts were already taken out then.
    if (s >= slot_.size() || !live(s)) continue;
    const uint8_t now = flags_of(slot_[s]);
    if (now == flags_[s]) continue;
    const CountTree::Counts delta = CountTree::counts(now) - CountTree::counts(flags_[s]);
    tree_.add(s, delta);
    totals_ += delta;
    flags_[s] = now;
  }
  touched_.clear();
}

// The caller may write through the reference after this returns, so the slot is noted now and its
// flags are compared at the next recount.
Entry& Rows::operator[](size_t row) {
  const size_t s = slot_of(row);
  touch(s);
  return slot_[s];
}

const Entry& Rows::at(size_t row) const {
  if (row >= live_) throw std::out_of_range("row " + std::to_string(row));
  return (*this)[row];
}

Entry& Rows::at(size_t row) {
  if (row >= live_) throw std::out_of_range("row " + std::to_string(row));
  return (*this)[row];
}

void Rows::push_back(Entry e) { push_back(std::move(e), new_row_id()); }

void Rows::push_back(Entry e, RowId id) {
  // Where the room is full, gaps of an eighth of the rows or more are closed rather than the
  // room doubled.
  if (indexed_ && slot_.size() == slot_.capacity() && (slot_.size() - live_) * 8 >= live_ &&
      slot_.size() > live_)
    compact();
  slot_.push_back(std::move(e));
  id_.push_back(id);
  // Comes after compact, which may have dropped the map and moved the slots.
  if (ids_mapped_) slot_by_id_[id] = slot_.size() - 1;
  ++live_;
  if (!indexed_) return;
  const uint8_t f = flags_of(slot_.back());
  flags_.push_back(f);
  tree_.push_back(f);
  totals_ += CountTree::counts(f);
}

void Rows::clear() { assign({}); }

void Rows::resize(size_t n) {
  while (live_ > n) remove_row(live_ - 1);
  while (live_ < n) push_back(Entry{});
}

void Rows::remove_row(size_t row) {
  if (row >= live_) return;
  if (!indexed_) {
    // The last row of an unindexed list leaves no gap, so no index is built for it.
    if (row + 1 == live_) {
      if (ids_mapped_) slot_by_id_.erase(id_.back());
      slot_.pop_back();
      id_.pop_back();
      --live_;
      return;
    }
    build_index();
  }
  const size_t s = slot_of(row);
  if (ids_mapped_) slot_by_id_.erase(id_[s]);
  id_[s] = 0;
  // Subtracts the flags the tree was given, not those of the entry as it now reads, since a noted
  // write may not have been counted yet.
  const CountTree::Counts gone = negated(CountTree::counts(flags_[s]));
  tree_.add(s, gone);
  totals_ += gone;
  flags_[s] = 0;
  slot_[s] = Entry{};
  --live_;
  cursor_ok_ = false;
  // Gaps at the end go at once; the others when there are too many.
  while (!slot_.empty() && !live(slot_.size() - 1)) {
    slot_.pop_back();
    id_.pop_back();
    flags_.pop_back();
    tree_.pop_back();
  }
  const size_t gaps = slot_.size() - live_;
  // Of 100 rows removed from the front, the 34th removal closes the gaps: 34 exceeds 32, and 68
  // exceeds the 66 rows left.
  if (gaps > kGapsKept && gaps * 2 > live_) compact();
}

// The rows move up over the gaps in place, keeping the room already taken.
void Rows::compact() {
  size_t to = 0;
  for (size_t s = 0; s < slot_.size(); ++s) {
    if (!live(s)) continue;
    // to never passes s, so no unread row is overwritten; the test avoids moving an entry onto
    // itself.
    if (to != s) {
      slot_[to] = std::move(slot_[s]);
      id_[to] = id_[s];
    }
    ++to;
  }
  slot_.resize(to);
  id_.resize(to);
  live_ = to;
  slot_by_id_.clear();
  ids_mapped_ = false;
  build_index();
}

void Rows::set_checked(size_t row, bool checked) {
  const size_t s = slot_of(row);
  slot_[s].checked = checked;
  touch(s);
  if (indexed_) recount();
}

Rows::iterator Rows::erase(const_iterator pos) {
  const size_t row = static_cast<size_t>(pos.row());
  remove_row(row);
  touch_all();  // the iterator given back may be written through
  return iterator(this, pos.row());
}

Rows::iterator Rows::erase(const_iterator first, const_iterator last) {
  // The same row number is removed each time, because the next row moves up into it.
  for (auto n = last - first; n > 0; --n) remove_row(static_cast<size_t>(first.row()));
  touch_all();
  return iterator(this, first.row());
}

// Before the end, the whole list is rebuilt without gaps, at a cost linear in its length; the
// other rows keep their ids.
Rows::iterator Rows::insert(const_iterator pos, Entry e) {
  const size_t row = static_cast<size_t>(pos.row());
  if (row >= live_) {
    push_back(std::move(e));
  } else {
    std::vector<Entry> rows;
    std::vector<RowId> ids;
    rows.reserve(live_ + 1);
    ids.reserve(live_ + 1);
    for (size_t s = 0; s < slot_.size(); ++s) {
      if (!live(s)) continue;
      if (rows.size() == row) {
        rows.push_back(std::move(e));
        ids.push_back(new_row_id());
      }
      rows.push_back(std::move(slot_[s]));
      ids.push_back(id_[s]);
    }
    assign(std::move(rows), std::move(ids));
  }
  touch_all();
  return iterator(this, static_cast<difference_type>(std::min(row, live_ - 1)));
}

// The map from id to slot is made at the first call, then kept by push_back and remove_row until
// assign or compact drops it. An unknown id gives -1.
int Rows::row_of(RowId id) const {
  if (!ids_mapped_) {
    slot_by_id_.clear();
    slot_by_id_.reserve(live_);
    for (size_t s = 0; s < slot_.size(); ++s)
      if (live(s)) slot_by_id_.emplace(id_[s], s);
    ids_mapped_ = true;
  }
  auto it = slot_by_id_.find(id);
  if (id == 0 || it == slot_by_id_.end()) return -1;
  // The live count of the tree is kept at every append and removal, so it needs no recount.
  if (slot_.size() == live_) return static_cast<int>(it->second);
  return tree_.prefix(it->second, kLive);
}

void Rows::move_to_end(size_t row, Entry e) {
  if (row >= live_) return;
  // Read before the removal, which zeroes it, so that the row is still found by the same id at its
  // new place.
  const RowId id = this->id(row);
  remove_row(row);
  push_back(std::move(e), id);
}

// Rows that order doesn't name are dropped: {2, 0} on three rows leaves two. The whole order is
// checked before an entry is moved, so a throw leaves the list as it was.
void Rows::reorder(const std::vector<size_t>& order) {
  std::vector<bool> named(live_, false);
  for (size_t row : order) {
    if (row >= live_ || named[row]) throw std::invalid_argument("row " + std::to_string(row));
    named[row] = true;
  }
  std::vector<Entry> rows;
  std::vector<RowId> ids;
  rows.reserve(order.size());
  ids.reserve(order.size());
  for (size_t row : order) {
    const size_t s = slot_of(row);
    rows.push_back(std::move(slot_[s]));
    ids.push_back(id_[s]);
  }
  assign(std::move(rows), std::move(ids));
}

// A mutable iterator may write anywhere, so the next count reads all entries again; reading
// through a const Rows avoids that.
Rows::iterator Rows::begin() {
  touch_all();
  return iterator(this, 0);
}

Rows::iterator Rows::end() {
  touch_all();
  return iterator(this, static_cast<difference_type>(live_));
}

Rows::const_iterator Rows::begin() const { return const_iterator(this, 0); }

Rows::const_iterator Rows::end() const {
  return const_iterator(this, static_cast<difference_type>(live_));
}

int Rows::total(Count c) const {
  recount();
  return totals_[c];
}

bool Rows::unscanned_at(size_t row) const {
  recount();
  return row < live_ && (flags_[slot_of(row)] & 2);
}

int Rows::before(size_t row, Count c) const {
  recount();
  if (row >= live_) return totals_[c];
  return tree_.prefix(slot_of(row), c);
}

// The tree finds the slot, and the live slots before it give the row: with slot 1 a gap, slot 3 is
// row 2.
int Rows::nth(int k, Count c) const {
  recount();
  if (k < 0 || k >= totals_[c]) return -1;
  const size_t s = tree_.find(k, c);
  return tree_.prefix(s, kLive);
}

// Compares entries in row order; gaps and ids don't count. Equal live counts keep the unbounded
// skips over gaps inside both lists.
bool Rows::operator==(const Rows& other) const {
  if (live_ != other.live_) return false;
  size_t a = 0, b = 0;
  for (size_t k = 0; k < live_; ++k, ++a, ++b) {
    while (!live(a)) ++a;
    while (!other.live(b)) ++b;
    if (!(slot_[a] == other.slot_[b])) return false;
  }
  return true;
}

bool operator==(const Rows& a, const std::vector<Entry>& b) {
  if (a.live_ != b.size()) return false;
  size_t s = 0;
  for (size_t k = 0; k < b.size(); ++k, ++s) {
    while (!a.live(s)) ++s;
    if (!(a.slot_[s] == b[k])) return false;
  }
  return true;
}

}  // namespace wd
