// Fase 2 takes its survey and the nearest priority row from the counts the rows keep. Here every
// row it follows is compared with the plain survey written straight from the rule (a walk over
// every row, the outward search row by row, a new cycle on a scanned start), over random tables
// that the link table commands change while pages are fetched: appends, removals, marks, moves
// of one row and of all rows of one priority status, sorts, checks set by the user, Clr and
// Clear, and pages whose links are admitted.
#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "harvest/table_commands.h"
#include "run/fase2.h"
#include "support/scripted_socket.h"

namespace wd {
namespace {

// One cycle of fase 2 as the test saw it: the table when its first random number was drawn,
// the numbers drawn, and the request that followed (none when fase 2 ended).
struct Cycle {
  std::vector<Entry> table;
  std::vector<double> draws;
  bool requested = false;
  std::string request;
  bool priority_mode = false;
};

struct Pick {
  int row = -1;  // -1: every row scanned, fase 2 ends
  bool priority_mode = false;
  size_t draws = 0;
  bool redrawn = false;
};

// The rule, row by row.
Pick plain_survey(const std::vector<Entry>& t, const std::vector<double>& draws) {
  Pick p;
  const int n = static_cast<int>(t.size()) - 1;
  for (;;) {
    const double r = draws.at(p.draws++);
    int start = static_cast<int>(std::floor(n * r + 0.5));
    if (start > n) start = n;
    if (start < 0) start = 0;
    p.priority_mode = false;
    int scanned = 0;
    for (int i = 0; i <= n; ++i) {
      const bool unscanned = is_unscanned(t[static_cast<size_t>(i)].text);
      if (unscanned && t[static_cast<size_t>(i)].checked) p.priority_mode = true;
      if (!unscanned) ++scanned;
    }
    if (scanned == n + 1) return p;
    if (p.priority_mode) {
      for (int d = 0;; ++d) {
        const int after = start + d, before = start - d;
        const auto prio = [&](int i) {
          return t[static_cast<size_t>(i)].checked && is_unscanned(t[static_cast<size_t>(i)].text);
        };
        if (after <= n && prio(after)) {
          start = after;
          break;
        }
        if (before >= 0 && prio(before)) {
          start = before;
          break;
        }
      }
    }
    if (is_unscanned(t[static_cast<size_t>(start)].text)) {
      p.row = start;
      return p;
    }
    p.redrawn = true;  // a scanned start: the next cycle
  }
}

class Fase2Differential : public ::testing::Test {
 protected:
  Session s;
  test::ScriptedSocket* net = nullptr;
  std::mt19937 rng;
  std::vector<Cycle> cycles;
  bool cycle_open = false;
  int serial = 0;
  int requests = 0;

  void SetUp() override {
    net = &test::install_scripted_socket(s);
    s.Textbox_maxhits = "50";
    s.textbox_maxhost = "30000";
    s.textbox_maxhost_prio = "30000";
    s.Textbox_lengte = "120";
    net->set_page("site.test", "/", "");
    // Some pages link to pages nobody has seen yet, so that the scan admits rows.
    for (int k = 0; k < 4000; k += 7)
      net->set_page("site.test", "/p" + std::to_string(k),
                    "<a href=\"q" + std::to_string(k) + "\"> <a href=\"/p" +
                        std::to_string(k + 5000) + "\">");
    s.random = [this] {
      const double r = std::uniform_real_distribution<double>(0.0, 1.0)(rng);
      if (!cycle_open) {
        cycles.emplace_back();
        cycles.back().table = std::as_const(s.listbox_links).entries;
        cycle_open = true;
      }
      cycles.back().draws.push_back(r);
      return r;
    };
    net->on_request = [this](const std::string& host, const std::string& target) {
      if (cycle_open) {
        cycles.back().requested = true;
        cycles.back().request = host + " " + target;
        cycles.back().priority_mode = s.priority_mode;
        cycle_open = false;
      }
      // The commands come only during the first fetches, so that fase 2 comes to its end.
      if (++requests < 600)
        for (int k = static_cast<int>(rng() % 3); k > 0; --k) random_command();
    };
  }

  // An unscanned row is always an address of site.test, so that following it sends a request.
  std::string random_text() {
    const std::string path = "/p" + std::to_string(rng() % 4000 + 10000 * (++serial % 2));
    switch (rng() % 6) {
      case 0:
        return "Http://site.test" + path;
      case 1:
        return rng() % 2 ? "" : "9http://site.test" + path;
      default:
        return "http://site.test" + path;
    }
  }
  bool random_check() { return rng() % 4 == 0; }

  void random_command() {
    const int links = s.listbox_links.count();
    const int skipped = s.listbox_skipped.count();
    const int row = links ? static_cast<int>(rng() % static_cast<unsigned>(links)) : 0;
    switch (rng() % 17) {
      case 0:
      case 1:
        table_append(s, Table::links, random_text(), random_check(), rng() % 2);
        break;
      case 2:
        table_append(s, Table::skipped, random_text(), random_check(), true);
        break;
      case 3:
        if (links) table_remove(s, Table::links, row);
        break;
      case 4:
        if (links) table_mark_scanned(s, row);
        break;
      case 5:
        if (links) table_set_check(s, Table::links, row, random_check());
        break;
      case 6:
        s.listbox_links.current = links ? row : -1;
        move_neer(s);
        break;
      case 7:
        s.listbox_skipped.current =
            skipped ? static_cast<int>(rng() % static_cast<unsigned>(skipped)) : -1;
        move_op(s);
        break;
      case 8:
        if (rng() % 4 == 0) move_op_prio(s);
        break;
      case 9:
        if (rng() % 8 == 0) move_op_notto(s);
        break;
      case 10:
        if (rng() % 8 == 0) move_neer_prio(s);
        break;
      case 11:
        if (rng() % 8 == 0) move_neer_notto(s);
        break;
      case 12:
        if (rng() % 4 == 0) sort_links(s);
        break;
      case 13:
        if (rng() % 4 == 0) sort_skipped(s);
        break;
      case 14:
        if (rng() % 5 == 0) clr_command(s);
        break;
      case 15:
        if (rng() % 60 == 0) clear_command(s);
        break;
      case 16:
        if (links) {  // the check written straight into the row, not through a command
          Entry& e = s.listbox_links.entries[static_cast<size_t>(row)];
          e.checked = !e.checked;
        }
        break;
    }
  }
};

TEST_F(Fase2Differential, FollowsTheRowsThePlainSurveyPicks) {
  int followed = 0, priority_cycles = 0, redrawn = 0, ended = 0;
  for (unsigned seed = 1; seed <= 80; ++seed) {
    SCOPED_TRACE("seed " + std::to_string(seed));
    rng.seed(seed);
    clear_command(s);
    skipped_clear(s);
    cycles.clear();
    cycle_open = false;
    requests = 0;
    const int rows = static_cast<int>(rng() % 500);
    const unsigned checks = 1 + rng() % 40;  // from every row checked to hardly any
    for (int i = 0; i < rows; ++i)
      table_append(s, Table::links, random_text(), rng() % checks == 0, false);
    s.break_requested = false;
    s.Checkbox_follow = true;

    fase2(s);

    ASSERT_FALSE(cycles.empty());
    for (size_t c = 0; c < cycles.size(); ++c) {
      const Cycle& cycle = cycles[c];
      const Pick want = plain_survey(cycle.table, cycle.draws);
      ASSERT_EQ(want.draws, cycle.draws.size()) << "cycle " << c;
      ASSERT_EQ(cycle.requested, want.row >= 0) << "cycle " << c;
      if (want.row < 0) {
        ASSERT_EQ(c + 1, cycles.size()) << "fase 2 went on after a table with no unscanned row";
        ++ended;
        continue;
      }
      const std::string& text = cycle.table[static_cast<size_t>(want.row)].text;
      ASSERT_EQ(cycle.request, "site.test " + text.substr(std::string("http://site.test").size()))
          << "cycle " << c << ", row " << want.row << " of " << cycle.table.size();
      ASSERT_EQ(cycle.priority_mode, want.priority_mode) << "cycle " << c;
      ++followed;
      priority_cycles += want.priority_mode;
      redrawn += want.redrawn;
    }
    // The copy holds the same texts in the same order.
    ASSERT_EQ(s.Listbox_links2.count(), s.listbox_links.count());
    for (int i = 0; i < s.listbox_links.count(); ++i)
      ASSERT_EQ(s.Listbox_links2.text(i), s.listbox_links.text(i)) << "row " << i;
  }
  // The random tables reached every branch of the rule many times.
  EXPECT_GT(followed, 5000);
  EXPECT_GT(priority_cycles, 1000);
  EXPECT_GT(redrawn, 1000);
  EXPECT_EQ(ended, 80);
}

}  // namespace
}  // namespace wd
