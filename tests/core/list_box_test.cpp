// The rows of a list box against a plain vector: after every change, made in any of the ways a
// vector is changed (and through references and iterators), the rows read the same, and
// whenever they are asked their counts of unscanned and unscanned priority rows, the counts
// before a row and the k-th of each agree with a walk over the vector.
#include "core/list_box.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <numeric>
#include <random>
#include <set>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace wd {
namespace {

bool priority(const Entry& e) { return e.checked && is_unscanned(e.text); }

int plain_count(const std::vector<Entry>& v, size_t end, bool (*pred)(const Entry&)) {
  int n = 0;
  for (size_t i = 0; i < end && i < v.size(); ++i) n += pred(v[i]);
  return n;
}

int plain_nth(const std::vector<Entry>& v, int k, bool (*pred)(const Entry&)) {
  for (size_t i = 0; i < v.size(); ++i)
    if (pred(v[i]) && k-- == 0) return static_cast<int>(i);
  return -1;
}

bool unscanned(const Entry& e) { return is_unscanned(e.text); }

void expect_same(const Rows& rows, const std::vector<Entry>& plain, std::mt19937& rng) {
  ASSERT_EQ(rows.size(), plain.size());
  ASSERT_TRUE(rows == plain);
  for (size_t i = 0; i < plain.size(); ++i) ASSERT_EQ(rows[i], plain[i]) << "row " << i;
  // The counts are asked for only now and then: rows that nobody counts make their index only
  // when a row before the last is removed.
  if (rng() % 3 != 0) return;
  ASSERT_EQ(rows.unscanned(), plain_count(plain, plain.size(), unscanned));
  ASSERT_EQ(rows.unscanned_priority(), plain_count(plain, plain.size(), priority));
  for (int probe = 0; probe < 8; ++probe) {
    const size_t row = plain.empty() ? 0 : rng() % (plain.size() + 1);
    ASSERT_EQ(rows.unscanned_before(row), plain_count(plain, row, unscanned)) << "row " << row;
    ASSERT_EQ(rows.unscanned_priority_before(row), plain_count(plain, row, priority))
        << "row " << row;
    ASSERT_EQ(rows.unscanned_at(row), row < plain.size() && unscanned(plain[row])) << "row " << row;
    const int k = static_cast<int>(rng() % (plain.size() + 2)) - 1;
    ASSERT_EQ(rows.nth_unscanned(k), plain_nth(plain, k, unscanned)) << "k " << k;
    ASSERT_EQ(rows.nth_unscanned_priority(k), plain_nth(plain, k, priority)) << "k " << k;
  }
}

std::string random_text(std::mt19937& rng) {
  static const std::vector<std::string> starts = {"h", "h", "h", "H", "~", "3", "", "a", "Z"};
  const std::string& start = starts[rng() % starts.size()];
  return start.empty() && rng() % 2 ? std::string()
                                    : start + "ttp://h" + std::to_string(rng() % 50);
}

TEST(Rows, AgreeWithAPlainVectorThroughEveryKindOfChange) {
  for (unsigned seed : {1u, 2u, 3u, 4u}) {
    SCOPED_TRACE("seed " + std::to_string(seed));
    std::mt19937 rng(seed);
    Rows rows;
    std::vector<Entry> plain;
    // Phases of growth and of shrinking, so that the table is large at times, full of gaps at
    // times (a gap is closed only when there are many), and empty at times.
    for (int step = 0; step < 6000; ++step) {
      const bool grow = (step / 500) % 2 == 0;
      const size_t n = plain.size();
      const size_t row = n ? rng() % n : 0;
      switch (rng() % 16) {
        case 0:
        case 1:
        case 2:
          if (grow || rng() % 3 == 0) {
            Entry e{random_text(rng), rng() % 3 == 0};
            rows.push_back(e);
            plain.push_back(e);
          }
          break;
        case 3:
        case 4:
          if (n) {  // marked scanned: out of its place, in again at the end
            Entry e = plain[row];
            e.text = marked(e.text);
            rows.remove_row(row);
            rows.push_back(e);
            plain.erase(plain.begin() + static_cast<std::ptrdiff_t>(row));
            plain.push_back(e);
          }
          break;
        case 5:
          if (n) {
            rows.remove_row(row);
            plain.erase(plain.begin() + static_cast<std::ptrdiff_t>(row));
          }
          if (!grow && n > 1) {
            rows.remove_row(0);
            plain.erase(plain.begin());
          }
          break;
        case 6:
          if (n) {
            const bool on = rng() % 2;
            rows.set_checked(row, on);
            plain[row].checked = on;
          }
          break;
        case 7:
          if (n) {  // written through a reference
            Entry& e = rows[row];
            e.checked = !e.checked;
            e.text = random_text(rng);
            plain[row] = e;
          }
          break;
        case 8:
          if (n) {  // written through an iterator
            auto it = rows.begin() + static_cast<std::ptrdiff_t>(row);
            it->text = marked(it->text);
            plain[row].text = marked(plain[row].text);
          }
          break;
        case 9:
          if (rng() % 10 == 0) {
            std::shuffle(rows.begin(), rows.end(), rng);
            plain = rows;
          }
          break;
        case 10:
          if (n) {
            Entry e{random_text(rng), rng() % 2 == 0};
            rows.insert(rows.begin() + static_cast<std::ptrdiff_t>(row), e);
            plain.insert(plain.begin() + static_cast<std::ptrdiff_t>(row), e);
          }
          break;
        case 11:
          if (n) {
            const size_t to = row + rng() % (n - row + 1);
            rows.erase(rows.cbegin() + static_cast<std::ptrdiff_t>(row),
                       rows.cbegin() + static_cast<std::ptrdiff_t>(to));
            plain.erase(plain.begin() + static_cast<std::ptrdiff_t>(row),
                        plain.begin() + static_cast<std::ptrdiff_t>(to));
          }
          break;
        case 12:
          if (rng() % 40 == 0) {
            rows.clear();
            plain.clear();
          } else if (n && rng() % 3 == 0) {
            rows.pop_back();
            plain.pop_back();
          }
          break;
        case 13:
          if (rng() % 20 == 0) {  // rebuilt in a new order, as a sort does
            std::vector<Entry> order = rows;
            std::reverse(order.begin(), order.end());
            rows = order;
            plain = order;
          }
          break;
        case 14:
          if (rng() % 20 == 0) {
            const size_t to = rng() % (n + 3);
            rows.resize(to);
            plain.resize(to);
          }
          break;
        case 15:
          if (rng() % 20 == 0) {  // a copy, then the copy is changed and given back
            Rows copy = rows;
            if (n) copy[row].checked = !copy[row].checked;
            if (n) plain[row].checked = !plain[row].checked;
            rows = std::move(copy);
          }
          break;
      }
      expect_same(rows, plain, rng);
      if (testing::Test::HasFatalFailure()) {
        ADD_FAILURE() << "step " << step;
        return;
      }
    }
  }
}

TEST(Rows, ReadInRowOrderByIteratorsOverGaps) {
  Rows rows;
  for (int i = 0; i < 200; ++i) rows.push_back({"http://h/" + std::to_string(i), i % 7 == 0});
  for (int i = 0; i < 30; ++i) rows.remove_row(static_cast<size_t>(i * 3));  // gaps kept
  std::vector<Entry> forward(rows.begin(), rows.end());
  std::vector<Entry> backward(rows.rbegin(), rows.rend());
  std::reverse(backward.begin(), backward.end());
  ASSERT_EQ(forward.size(), 170u);
  EXPECT_EQ(forward, backward);
  EXPECT_TRUE(rows == forward);
  for (size_t i = 0; i < forward.size(); ++i) EXPECT_EQ(rows[i], forward[i]);
  EXPECT_EQ(static_cast<std::vector<Entry>>(rows), forward);
  EXPECT_THROW(rows.at(170), std::out_of_range);
}

// Each row against a plain vector of (entry, id): the operations that keep a row keep its id,
// the ones that add a row give an id never seen before, and every id of the plain vector finds
// its row while an id removed finds none; through phases that make the rows large, full of gaps
// (closed now and then all at once) and empty.
TEST(Rows, IdsStayWithTheirRowsThroughEveryChangeThatKeepsThem) {
  struct Row {
    Entry entry;
    RowId id;
  };
  for (unsigned seed : {5u, 6u, 7u}) {
    SCOPED_TRACE("seed " + std::to_string(seed));
    std::mt19937 rng(seed);
    Rows rows;
    std::vector<Row> plain;
    std::set<RowId> given;       // every id seen
    std::vector<RowId> removed;  // ids of rows no longer there
    const auto fresh = [&](size_t row) {
      const RowId id = rows.id(row);
      EXPECT_NE(id, 0u);
      EXPECT_TRUE(given.insert(id).second) << "id " << id << " given twice";
      return id;
    };
    const auto gone = [&](size_t from, size_t to) {
      for (size_t k = from; k < to; ++k) removed.push_back(plain[k].id);
      plain.erase(plain.begin() + static_cast<std::ptrdiff_t>(from),
                  plain.begin() + static_cast<std::ptrdiff_t>(to));
    };
    for (int step = 0; step < 4000; ++step) {
      const bool grow = (step / 400) % 2 == 0;
      const size_t n = plain.size();
      const size_t row = n ? rng() % n : 0;
      switch (rng() % 11) {
        case 0:
        case 1:
        case 2:
          if (grow || rng() % 3 == 0) {
            Entry e{random_text(rng), rng() % 3 == 0};
            rows.push_back(e);
            plain.push_back({e, fresh(rows.size() - 1)});
          }
          break;
        case 3:
          if (n) {  // marked scanned: to the end, the same row
            Row r = plain[row];
            r.entry.text = marked(r.entry.text);
            rows.move_to_end(row, r.entry);
            plain.erase(plain.begin() + static_cast<std::ptrdiff_t>(row));
            plain.push_back(r);
          }
          break;
        case 4:
        case 5:
          if (n) {
            rows.remove_row(row);
            gone(row, row + 1);
          }
          if (!grow && n > 2) {
            rows.remove_row(0);
            gone(0, 1);
          }
          break;
        case 6:
          if (n) {  // changed in place, by the operation or through a reference
            if (rng() % 2) {
              rows.set_checked(row, !plain[row].entry.checked);
              plain[row].entry.checked = !plain[row].entry.checked;
            } else {
              rows[row].text = random_text(rng);
              plain[row].entry = std::as_const(rows)[row];
            }
          }
          break;
        case 7:
          if (rng() % 8 == 0) {  // a new order, some rows left out
            std::vector<size_t> order(n);
            std::iota(order.begin(), order.end(), size_t{0});
            std::shuffle(order.begin(), order.end(), rng);
            order.resize(n - (n ? rng() % (n / 8 + 1) : 0));
            std::vector<Row> next;
            std::vector<bool> kept(n, false);
            for (size_t k : order) {
              next.push_back(plain[k]);
              kept[k] = true;
            }
            for (size_t k = 0; k < n; ++k)
              if (!kept[k]) removed.push_back(plain[k].id);
            rows.reorder(order);
            plain = std::move(next);
          }
          break;
        case 8:
          if (n) {
            Entry e{random_text(rng), rng() % 2 == 0};
            rows.insert(rows.begin() + static_cast<std::ptrdiff_t>(row), e);
            plain.insert(plain.begin() + static_cast<std::ptrdiff_t>(row), {e, fresh(row)});
          }
          break;
        case 9:
          if (n) {
            const size_t to = row + rng() % std::min<size_t>(n - row + 1, 20);
            rows.erase(rows.cbegin() + static_cast<std::ptrdiff_t>(row),
                       rows.cbegin() + static_cast<std::ptrdiff_t>(to));
            gone(row, to);
          }
          break;
        case 10:
          if (rng() % 60 == 0) {
            rows.clear();
            gone(0, n);
          }
          break;
      }
      ASSERT_EQ(rows.size(), plain.size()) << "step " << step;
      for (size_t k = 0; k < plain.size(); ++k) {
        ASSERT_EQ(rows.id(k), plain[k].id) << "step " << step << ", row " << k;
        ASSERT_EQ(rows.row_of(plain[k].id), static_cast<int>(k)) << "step " << step;
        ASSERT_EQ(std::as_const(rows)[k], plain[k].entry) << "step " << step << ", row " << k;
      }
      for (size_t probe = 0; probe < 4 && !removed.empty(); ++probe)
        ASSERT_EQ(rows.row_of(removed[rng() % removed.size()]), -1) << "step " << step;
    }
    EXPECT_GT(removed.size(), 800u);
  }
}

TEST(Rows, IdsOfAllRowsGoneAndNewRowsHaveNewOnes) {
  Rows rows;
  std::vector<RowId> ids;
  for (int i = 0; i < 100; ++i) {
    rows.push_back({"http://h/" + std::to_string(i), false});
    ids.push_back(rows.id(rows.size() - 1));
  }
  // Gaps past half the rows are closed: the rows behind them move in memory, their ids with them.
  for (int i = 0; i < 70; ++i) rows.remove_row(0);
  for (size_t k = 0; k < rows.size(); ++k) EXPECT_EQ(rows.row_of(ids[70 + k]), static_cast<int>(k));
  EXPECT_EQ(rows.row_of(ids[0]), -1);
  EXPECT_EQ(rows.row_of(0), -1);

  // A copy answers for the same rows; a vector assigned is rows new to the table.
  const Rows copy = rows;
  EXPECT_EQ(copy.row_of(ids[99]), 29);
  rows = std::vector<Entry>(rows);
  EXPECT_EQ(rows.size(), 30u);
  EXPECT_EQ(rows.row_of(ids[99]), -1);
  rows.clear();
  rows.push_back({"http://h/99", false});
  EXPECT_EQ(copy.row_of(rows.id(0)), -1);  // never an id given before
}

TEST(Rows, AReorderThatNamesARowTwiceOrPastTheEndChangesNothing) {
  Rows rows{{"http://a/", false}, {"http://b/", true}, {"http://c/", false}};
  const RowId b = rows.id(1);
  for (const std::vector<size_t>& order : {std::vector<size_t>{0, 1, 1}, {2, 3}}) {
    EXPECT_THROW(rows.reorder(order), std::invalid_argument);
    EXPECT_EQ(rows, (std::vector<Entry>{
                        {"http://a/", false}, {"http://b/", true}, {"http://c/", false}}));
    EXPECT_EQ(rows.row_of(b), 1);
  }
  rows.reorder({1, 2, 0});
  EXPECT_EQ(rows,
            (std::vector<Entry>{{"http://b/", true}, {"http://c/", false}, {"http://a/", false}}));
  EXPECT_EQ(rows.row_of(b), 0);
}

}  // namespace
}  // namespace wd
