// The admission rules decide by indexes over the selected table and the host table. Here every
// decision is compared with a plain scan written straight from the rules: every position of the
// address against every text, every row of Listbox_links2, every stored host, over thousands
// of random short links from a small alphabet (so that duplicates and prefix matches are
// common) while the tables are changed between the admissions. And the foresight of a page's
// admission, the same judge over the tables as they would grow, is held against what the
// admission of the page then takes, in both modes.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "core/numbers.h"
#include "core/options.h"
#include "core/services.h"
#include "core/session.h"
#include "core/text.h"
#include "harvest/admission.h"
#include "harvest/table_commands.h"
#include "net/address.h"

namespace wd {
namespace {

// The order matters: the names printed by operator<< are indexed by these values.
enum class Where { nowhere, selected, skipped };

// What became of one link: the table it entered, its text there and its check mark. A link that
// left no trace is the default value, so two such outcomes compare equal.
struct Outcome {
  Where where = Where::nowhere;
  std::string text;
  bool checked = false;
  bool operator==(const Outcome&) const = default;
};

std::ostream& operator<<(std::ostream& os, const Outcome& o) {
  const char* names[] = {"nowhere", "selected", "skipped"};
  return os << names[static_cast<int>(o.where)] << " \"" << o.text << "\" "
            << (o.checked ? "checked" : "clear");
}

// The host table as the rules keep it: a list searched from its first entry.
struct PlainHosts {
  // Hosts are kept as first met and hits runs parallel to them. Entry i here is entry i + 1 of the
  // session's table, which counts from 1.
  std::vector<std::string> hosts;
  std::vector<long long> hits;
};

// Tries each position, counted from 1 as mid does. Near the end mid gives a shorter piece, which
// cannot equal the text. An empty text occurs in every address but the empty one.
bool plain_occurs(const std::string& address, const std::string& text) {
  for (size_t i = 1; i <= address.size(); ++i)
    if (lcase(mid(address, static_cast<long long>(i), static_cast<long long>(text.size()))) ==
        lcase(text))
      return true;
  return false;
}

// The same scan for the checked rows of a list; an empty checked row therefore matches any address
// that is not empty.
bool plain_any_checked(const ListBox& list, const std::string& address) {
  for (size_t i = 1; i <= address.size(); ++i)
    for (const Entry& e : list.entries)
      if (e.checked && lcase(mid(address, static_cast<long long>(i),
                                 static_cast<long long>(e.text.size()))) == lcase(e.text))
        return true;
  return false;
}

// How often each duplicate test decided, to show that the random tables reach them.
struct Decided {
  int by_prefix_only = 0;     // a prefix duplicate, no exact one, refused a link
  int by_exact_priority = 0;  // an exact duplicate refused a priority link
  int by_limit = 0;           // the host limit refused a link
};

// The rules, step by step, without any index. Changes only `hosts` and `decided`.
Outcome plain_admission(Session& s, const std::string& link_text, PlainHosts& hosts,
                        Decided& decided) {
  // Resolving, splitting and the reading of option boxes use the program's own functions, so this
  // test does not judge them; it judges the decisions built on them.
  std::string address = resolve_link(s, link_text);
  std::string protocol, host, pad;
  splits_url(address, protocol, host, pad);
  bool priority = false;
  const auto refused = [&](const std::string& text, bool checked) {
    return s.Checkbox_clear ? Outcome{Where::skipped, text, checked} : Outcome{};
  };

  // This comes before the priority test and the host count: a link refused here is unchecked and
  // leaves no hit behind.
  if (s.Checkbox_stayhost && lcase(host) != lcase(s.current_host)) return refused(address, false);
  if (!s.Checkbox_text_search && plain_any_checked(s.List1, address)) priority = true;
  bool skip = plain_any_checked(s.List2, address);

  long long limit = s.priority_mode ? host_limit_prio(s) : host_limit(s);
  if (read_number(mid(host, 1, 3)) && read_number(mid(host, 5, 3))) limit = 1;
  bool limited = false, found = false;
  for (size_t i = 0; i < hosts.hosts.size() && !found; ++i) {
    if (lcase(hosts.hosts[i]) == lcase(host)) {
      found = true;
      // The hit is counted first and compared afterwards, whatever becomes of the link. With limit
      // 3 the second link makes 2 and passes, the third makes 3 and is limited.
      limited = limit <= ++hosts.hits[i];
    }
  }
  // A new host starts at 1 without being compared, so even limit 1 lets its first link through.
  // From 1000 hosts on a new one is not stored and so meets no limit.
  if (!found && hosts.hosts.size() < 1000) {
    hosts.hosts.push_back(host);
    hosts.hits.push_back(1);
  }

  const int32_t L = compare_length(s);
  // An exact duplicate is a prefix duplicate too, as equal texts have equal beginnings. With L = 0
  // the beginnings are empty and every row is a prefix duplicate.
  bool exact = false, prefix = false;
  for (const Entry& row : s.Listbox_links2.entries) {
    if (lcase(row.text) == lcase(address)) exact = true;
    if (lcase(left(row.text, L)) == lcase(left(address, L))) prefix = true;
  }

  bool admit = false;
  const std::string tail = lcase(right(address, 4));
  if (!exact && (tail == ".zip" || tail == ".exe")) {
    // Neither the skip texts nor the host limit is asked here, but the duplicate test below still
    // is. The mark is set before that test, so a prefix duplicate is refused with its mark on.
    admit = true;
    address = marked(address);
  } else {
    // Set before the search words are looked at, so no word can bring a picture in.
    if (tail == ".gif" || tail == ".jpg") skip = true;
    bool word = false;
    if (!skip)
      for (const std::string& w : s.search_words)
        if (!w.empty() && plain_occurs(address, w)) word = true;
    // A search word lifts the host limit but not a skip, as words are not looked for once skip is
    // set.
    admit = word || (!skip && !limited);
    if (!word && !skip && limited && !(priority ? exact : prefix)) ++decided.by_limit;
  }
  // Counted while admit still tells what the other rules said; the line after the counters
  // overwrites it.
  if (admit && !priority && prefix && !exact) ++decided.by_prefix_only;
  if (admit && priority && exact) ++decided.by_exact_priority;
  // A priority link is refused for an exact duplicate only, any other link for an equal beginning
  // already.
  if (priority ? exact : prefix) admit = false;
  return admit ? Outcome{Where::selected, address, priority} : refused(address, priority);
}

// Fixed seeds make a run repeatable with one standard library. The distributions may give other
// values with another library, so the test's closing checks ask for minimum counts rather than
// exact ones.
class Random {
 public:
  explicit Random(unsigned seed) : gen_(seed) {}
  // Gives 0 to n - 1; n must be at least 1, so callers test for an empty table first.
  int below(int n) { return std::uniform_int_distribution<int>(0, n - 1)(gen_); }
  bool chance(double p) { return std::bernoulli_distribution(p)(gen_); }
  template <typename T>
  const T& pick(const std::vector<T>& v) {
    return v[static_cast<size_t>(below(static_cast<int>(v.size())))];
  }
  // The length is drawn from 0 to max_len, both included, so the word can be empty.
  std::string word(const std::string& alphabet, int max_len) {
    std::string w;
    for (int n = below(max_len + 1); n > 0; --n)
      w += alphabet[static_cast<size_t>(below(static_cast<int>(alphabet.size())))];
    return w;
  }
  std::mt19937& gen() { return gen_; }

 private:
  std::mt19937 gen_;
};

// Mixes two needs: 2500 numbered hosts fill the table of 1000, while the few short names come back
// often enough to reach the host limit. One form in six is relative, one is quoted with a capital
// protocol and text behind it.
std::string random_link(Random& r) {
  static const std::vector<std::string> hosts = {"a",  "b",       "ab",          "A",
                                                 "aB", "1.2.3.4", "12.34.56.78", "cur.example"};
  static const std::vector<std::string> tails = {"",     "",     "",     "",    ".zip",
                                                 ".ZIP", ".exe", ".gif", ".JPG"};
  std::string host = r.chance(0.4) ? "h" + std::to_string(r.below(2500)) : r.pick(hosts);
  std::string path = r.word("aAb/.", 5) + r.pick(tails);
  switch (r.below(6)) {
    case 0:
      return path;  // relative to the current page
    case 1:
      return "\"HTTP://" + host + "/" + path + "\" x";
    default:
      return "http://" + host + "/" + path;
  }
}

void random_options(Session& s, Random& r) {
  static const std::vector<std::string> lengths = {"0",  "1",  "7",  "8",    "9",  "10", "11",
                                                   "12", "14", "35", "1000", "-1", "x"};
  static const std::vector<std::string> maxhost = {"1", "2", "3", "5", "50", "many"};
  static const std::vector<std::string> words = {"", "", "ab", "b.", "Zip"};
  if (r.chance(0.3)) s.Textbox_lengte = r.pick(lengths);
  if (r.chance(0.1)) s.textbox_maxhost = r.pick(maxhost);
  if (r.chance(0.1)) s.textbox_maxhost_prio = r.pick(maxhost);
  if (r.chance(0.1)) s.priority_mode = r.chance(0.5);
  if (r.chance(0.05)) s.Checkbox_stayhost = r.chance(0.3);
  if (r.chance(0.05)) s.Checkbox_clear = r.chance(0.8);
  // Flips the check mark. The lists keep their rows throughout, so below() gets no zero.
  if (r.chance(0.1)) s.List1.entries[static_cast<size_t>(r.below(s.List1.count()))].checked ^= 1;
  if (r.chance(0.1)) s.List2.entries[static_cast<size_t>(r.below(s.List2.count()))].checked ^= 1;
  if (r.chance(0.05)) s.search_words[static_cast<size_t>(r.below(3))] = r.pick(words);
}

// Changes the tables through the functions under test, never directly, since those have to keep
// the duplicate index and Listbox_links2 in step. Cases that share a body are drawn twice as
// often.
void random_table_change(Session& s, Random& r) {
  const int links = s.listbox_links.count();
  const int skipped = s.listbox_skipped.count();
  switch (r.below(9)) {
    case 0:
      if (links) table_remove(s, Table::links, r.below(links));
      break;
    case 1:
      if (skipped) table_remove(s, Table::skipped, r.below(skipped));
      break;
    case 2:
      if (links) table_mark_scanned(s, r.below(links));
      break;
    case 3:
    case 4:
      if (links) {  // down into the skipped table
        const int row = r.below(links);
        // A copy, because the row is gone from the table before its text is entered in the other
        // one.
        Entry e = s.listbox_links.entries[static_cast<size_t>(row)];
        table_remove(s, Table::links, row);
        table_append(s, Table::skipped, e.text, e.checked, true);
      }
      break;
    case 5:
    case 6:
      if (skipped) {  // up into the selected table
        const int row = r.below(skipped);
        Entry e = s.listbox_skipped.entries[static_cast<size_t>(row)];
        table_remove(s, Table::skipped, row);
        table_append(s, Table::links, e.text, e.checked, true);
      }
      break;
    case 7: {
      std::vector<Entry> order = s.listbox_links.entries;
      std::shuffle(order.begin(), order.end(), r.gen());
      table_reorder(s, Table::links, order);
      break;
    }
    case 8:
      // Rare on purpose, so that the tables can grow: 0.25 * 1/9 * 0.05 gives about 11 full clears
      // in 8000 links.
      if (r.chance(0.05))
        tables_clear(s);
      else if (r.chance(0.2))
        skipped_clear(s);
      break;
  }
}

// The sizes are compared first, so the loop reads no entry that is not there. A failed ASSERT
// leaves this function but not the test that called it.
void expect_same_hosts(const Session& s, const PlainHosts& plain) {
  ASSERT_EQ(static_cast<size_t>(s.host_count), plain.hosts.size());
  for (size_t i = 0; i < plain.hosts.size(); ++i) {
    ASSERT_EQ(s.host_table[i + 1], plain.hosts[i]) << "entry " << i + 1;
    ASSERT_EQ(s.host_hits[i + 1], std::to_string(plain.hits[i])) << "entry " << i + 1;
  }
}

TEST(AdmissionDifferential, IndexedDecisionsEqualThePlainScan) {
  for (unsigned seed : {1u, 2u, 3u}) {
    SCOPED_TRACE("seed " + std::to_string(seed));
    Random r(seed);
    Session s;
    s.current_url = "http://cur.example/dir/page.htm";
    s.current_host = "cur.example";
    s.Textbox_lengte = "10";
    s.textbox_maxhost = "3";
    s.textbox_maxhost_prio = "5";
    s.List1.entries = {{"a", false}, {"ab", false}, {"/b", true}, {"", false}, {"zip", false}};
    s.List2.entries = {{"bb", true}, {"a.", false}, {"/A", false}};
    PlainHosts plain;
    int admitted = 0, refused = 0;
    Decided decided;

    for (int n = 0; n < 8000; ++n) {
      random_options(s, r);
      if (r.chance(0.25)) random_table_change(s, r);
      const std::string link = random_link(r);

      const size_t hosts_before = plain.hosts.size();
      // The plain scan must run before admit_link, because it reads the tables as they stand
      // before this link enters them.
      const Outcome expected = plain_admission(s, link, plain, decided);
      const int links_before = s.listbox_links.count();
      const int skipped_before = s.listbox_skipped.count();
      admit_link(s, link);

      Outcome actual;
      // The outcome is read from which table grew; the new row is its last one. If neither grew,
      // the default "nowhere" stands.
      if (s.listbox_links.count() > links_before)
        actual = {Where::selected, s.listbox_links.entries.back().text,
                  s.listbox_links.entries.back().checked};
      else if (s.listbox_skipped.count() > skipped_before)
        actual = {Where::skipped, s.listbox_skipped.entries.back().text,
                  s.listbox_skipped.entries.back().checked};
      // Stops at the first difference: from there on the two sides would differ for that reason
      // alone.
      ASSERT_EQ(actual, expected) << "link " << n << ": " << link << " lengte " << s.Textbox_lengte;
      ASSERT_EQ(s.Listbox_links2.entries, s.listbox_links.entries);
      // Comparing up to 1000 entries for each link would be slow, so it is done when a host was
      // added and at every fiftieth link.
      if (n % 50 == 0 || plain.hosts.size() != hosts_before) expect_same_hosts(s, plain);
      admitted += expected.where == Where::selected;
      refused += expected.where != Where::selected;
    }
    expect_same_hosts(s, plain);
    // The random tables must really have exercised both sides and the full host table.
    EXPECT_GT(admitted, 400);
    EXPECT_GT(refused, 400);
    EXPECT_GT(decided.by_prefix_only, 50);
    EXPECT_GT(decided.by_exact_priority, 20);
    EXPECT_GT(decided.by_limit, 100);
    // A full table shows that hosts beyond the thousandth were met as well.
    EXPECT_EQ(s.host_count, 1000);
  }
}

// ---- The foresight against the admission.

// A link of a page: its text (or attribute value) and what it leads to.
struct PageLink {
  std::string text;
  LinkKind kind = LinkKind::page;
};

// A link from a small set of hosts and paths, so that a page repeats links, writes them in
// other capitals and shares long prefixes; with pictures, archives, other schemes, local files
// and hosts new to the table (a few from first_new on, each met more than once on the page), so
// that a page fills the host table.
PageLink random_page_link(Random& r, bool value, int first_new) {
  static const std::vector<std::string> hosts = {"cur.example", "cur.example", "CUR.example",
                                                 "a.example",   "b.example",   "1.2.3.4",
                                                 "12.34.56.78", "x.example"};
  static const std::vector<std::string> tails = {"",     "",     "",     ".htm", ".zip",
                                                 ".EXE", ".gif", ".jpg", "/"};
  static const std::vector<std::string> others = {"mailto:me@cur.example", "javascript:go()",
                                                  "tel:123", "data:text/plain,x", "ftp://a/b"};
  const std::string host =
      r.chance(0.3) ? "h" + std::to_string(first_new + r.below(5)) : r.pick(hosts);
  const std::string path = r.word("aAb/", 4) + r.pick(tails);
  const LinkKind kind = r.chance(0.2) ? LinkKind::resource : LinkKind::page;
  std::string text;
  switch (r.below(10)) {
    case 0:
      text = path;  // relative to the page
      break;
    case 1:
      text = r.pick(others);
      break;
    case 2:
      text = "file:///srv/" + path;
      break;
    case 3:
      text = "https://" + host + "/" + path;
      break;
    case 4:
      text = "/" + path;
      break;
    default:
      text = "http://" + host + "/" + path;
      break;
  }
  // A link text runs on past the address; a value is the address alone.
  if (!value) text = r.chance(0.5) ? "\"" + text + "\" target=x" : text + ">x";
  return {text, kind};
}

// A page of the site, of another site, or read from disk.
void random_current_page(Session& s, Random& r) {
  switch (r.below(4)) {
    case 0:
      s.current_url = "file:///srv/cur/page.htm";
      s.current_host = "srv/cur/";
      s.current_protocol = "file://";
      break;
    case 1:
      s.current_url = "http://a.example/";
      s.current_host = "a.example";
      s.current_protocol = "http://";
      break;
    default:
      s.current_url = "http://cur.example/dir/page.htm";
      s.current_host = "cur.example";
      s.current_protocol = "http://";
      break;
  }
}

void random_page_options(Session& s, Random& r) {
  static const std::vector<std::string> lengths = {"0", "12", "20", "22", "24", "30", "1000", "x"};
  static const std::vector<std::string> limits = {"1", "2", "3", "4", "0", "many"};
  static const std::vector<std::string> words = {"", "", "ab", "b/", "zip"};
  if (r.chance(0.3)) s.Textbox_lengte = r.pick(lengths);
  if (r.chance(0.2)) s.textbox_maxhost = r.pick(limits);
  if (r.chance(0.2)) s.textbox_maxhost_prio = r.pick(limits);
  if (r.chance(0.2)) s.priority_mode = r.chance(0.5);
  if (r.chance(0.1)) s.Checkbox_stayhost = r.chance(0.5);
  if (r.chance(0.1)) s.Checkbox_clear = r.chance(0.8);
  if (r.chance(0.2)) s.List1.entries[static_cast<size_t>(r.below(s.List1.count()))].checked ^= 1;
  if (r.chance(0.2)) s.List2.entries[static_cast<size_t>(r.below(s.List2.count()))].checked ^= 1;
  if (r.chance(0.1)) s.search_words[static_cast<size_t>(r.below(3))] = r.pick(words);
}

// One of the user's commands on the tables and text lists, between two pages.
void random_user_command(Session& s, Random& r) {
  const auto row_of = [&](const ListBox& box) { return box.count() ? r.below(box.count()) : -1; };
  switch (r.below(9)) {
    case 0:
      s.listbox_skipped.current = row_of(s.listbox_skipped);
      move_op(s);
      break;
    case 1:
      s.listbox_links.current = row_of(s.listbox_links);
      move_neer(s);
      break;
    case 2:
      move_op_prio(s);
      break;
    case 3:
      move_neer_notto(s);
      break;
    case 4:
      sort_links(s);
      break;
    case 5:
      if (r.chance(0.1)) clear_command(s);
      break;
    case 6:
      clr_command(s);
      break;
    case 7:
      s.Textbox_notto_new = r.word("ab/", 2);
      notto_new(s);
      break;
    default:
      random_table_change(s, r);
      break;
  }
}

// The host table nearly full, so that a page's new hosts run past its end.
void fill_host_table(Session& s, int hosts) {
  s.host_index.clear();
  for (int i = 1; i <= hosts; ++i) {
    s.host_table[static_cast<size_t>(i)] = "f" + std::to_string(i);
    s.host_hits[static_cast<size_t>(i)] = "1";
  }
  s.host_count = static_cast<int16_t>(hosts);
}

// The check of the classic mode finds every page good: each request is answered with a page
// without any error word.
class GoodPages : public Socket {
 public:
  int requests = 0;
  bool set_host(const std::string& host) override { return !host.empty(); }
  void set_ports(const std::string&, const std::string&) override {}
  void open_connection() override { connected_ = true; }
  bool is_connected() override { return connected_; }
  int send_text(const std::string& text) override {
    ++requests;
    pending_ = "<html><title>Fine</title>fine</html>";
    return static_cast<int>(text.size());
  }
  bool at_end() override { return pending_.empty(); }
  int receive_chunk(std::string& chunk, int max) override {
    chunk = pending_.substr(0, static_cast<size_t>(max));
    pending_.erase(0, chunk.size());
    return static_cast<int>(chunk.size());
  }
  void close_connection() override { connected_ = false; }

 private:
  bool connected_ = false;
  std::string pending_;
};

TEST(AdmissionForesight, EqualsWhatTheAdmissionOfThePageTakesInBothModes) {
  enum Variant { classic, classic_checked, web };
  for (const Variant variant : {classic, classic_checked, web}) {
    for (unsigned seed : {11u, 12u, 13u}) {
      const char* names[] = {"classic", "classic, every link checked", "today's web"};
      SCOPED_TRACE(std::string(names[variant]) + ", seed " + std::to_string(seed));
      Random r(seed);
      Session s;
      s.web_mode = variant == web;
      // With Check links the foresight lists the links to check: those the admission takes
      // when every check finds its page good, and the links to other hosts checked first.
      GoodPages* checks = nullptr;
      if (variant == classic_checked) {
        auto socket = std::make_unique<GoodPages>();
        checks = socket.get();
        s.Socket2 = std::move(socket);
        s.Checkbox_check = true;
      }
      s.Textbox_lengte = "22";
      s.textbox_maxhost = "3";
      s.textbox_maxhost_prio = "4";
      s.List1.entries = {{"a/", true}, {"ab", false}, {"x.example", true}};
      s.List2.entries = {{"bb", true}, {"/A", false}, {"h7", true}};
      std::set<Reason> refused;  // the reasons the pages met
      int marked_resources = 0;
      int filled = 0;  // pages that filled the host table
      int others_checked = 0;

      for (int page = 0; page < 250; ++page) {
        // The host table near its end again now and then, as a session started afresh holds it.
        if (page % 20 == 0) fill_host_table(s, kHostTableLast - 12 + r.below(12));
        random_page_options(s, r);
        random_current_page(s, r);
        if (checks && r.chance(0.1)) s.Checkbox_chkext = !s.Checkbox_chkext;
        if (r.chance(0.5)) random_user_command(s, r);
        // The classic mode hands link texts only; today's web the tokenizer's values, or link
        // texts when the page had none.
        const bool values = variant == web && r.chance(0.7);
        std::vector<std::string> owned;
        std::vector<LinkKind> kinds;
        for (int n = r.below(25); n > 0; --n) {
          PageLink link = random_page_link(r, values, page * 3);
          owned.push_back(std::move(link.text));
          kinds.push_back(link.kind);
        }
        const std::vector<std::string_view> texts(owned.begin(), owned.end());

        std::vector<std::string> other_hosts;
        const std::vector<std::string> foreseen =
            foreseen_admitted(s, texts, values, kinds, other_hosts);
        const bool room_before = s.host_count < kHostTableLast;
        const size_t links_before = s.listbox_links.entries.size();
        const size_t skipped_before = s.listbox_skipped.entries.size();
        const int requests_before = checks ? checks->requests : 0;
        admit_page_links(s, texts, values, kinds);
        filled += room_before && s.host_count == kHostTableLast;

        std::vector<std::string> taken;
        for (size_t i = links_before; i < s.listbox_links.entries.size(); ++i)
          taken.push_back(s.listbox_links.entries[i].text);
        std::string page_links;
        for (size_t i = 0; i < owned.size(); ++i)
          page_links += "\n  " + owned[i] + (kinds[i] == LinkKind::resource ? " (resource)" : "");
        ASSERT_EQ(foreseen, taken) << "page " << page << " on " << s.current_url << page_links;
        if (checks) {
          EXPECT_EQ(checks->requests - requests_before,
                    static_cast<int>(foreseen.size() + other_hosts.size()))
              << "page " << page << page_links;
          others_checked += static_cast<int>(other_hosts.size());
        } else {
          EXPECT_TRUE(other_hosts.empty());  // Check links is off
        }
        for (size_t i = skipped_before; i < s.listbox_skipped.entries.size(); ++i)
          refused.insert(s.listbox_skipped.entries[i].reason);
        // Taken marked but no archive: a resource, which only today's web marks.
        for (const std::string& text : taken) {
          const std::string tail = lcase(right(text, 4));
          marked_resources += !is_unscanned(text) && tail != ".zip" && tail != ".exe";
        }
      }
      // The pages met every refusal of the rules, and filled the host table again and again.
      std::set<Reason> wanted = {Reason::other_host, Reason::skip_text, Reason::picture,
                                 Reason::host_limit, Reason::duplicate};
      if (variant == web) {
        wanted.insert(Reason::not_web);
        wanted.insert(Reason::host_limit_prio);
      } else {
        wanted.insert(Reason::local_file);
      }
      for (Reason reason : wanted)
        EXPECT_TRUE(refused.count(reason)) << "no link refused for " << reason_text(reason, 0);
      EXPECT_GE(filled, 5);
      EXPECT_EQ(marked_resources > 0, variant == web);
      EXPECT_EQ(others_checked > 0, variant == classic_checked);
    }
  }
}

}  // namespace
}  // namespace wd
