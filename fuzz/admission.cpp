// The admission of links between the user's table commands: every decision of admit_link, which
// tests duplicates through the index over the selected table and hosts through the host index,
// against a plain scan of every row, every stored host and every position of the address. The
// index must follow every table operation and command the input mixes in. And the foresight of a
// page's admission (the same judge over the tables as they would grow) must list what the
// admission of the page then takes, link for link, in the classic mode and in today's web.
//
// Input: the mode (a byte), then a sequence of steps, each a byte naming it followed by its own
// choices: admit a link (built from pieces or taken raw), admit a burst of links to new hosts,
// admit a page of links, change an option, change a table directly, or give one of the user's
// table commands. The plain scan speaks for the classic mode only; in today's web the links are
// admitted, and the pages held against their foresight.
#include "harvest/admission.h"

#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/numbers.h"
#include "core/options.h"
#include "core/session.h"
#include "core/text.h"
#include "fuzz/fuzz_input.h"
#include "harvest/table_commands.h"
#include "net/address.h"

namespace {

using wd::Entry;
using wd::ListBox;
using wd::Session;
using wd::Table;
using wd::fuzz::expect;
using wd::fuzz::expect_equal;
using wd::fuzz::Input;

enum class Where { nowhere, selected, skipped };

struct Outcome {
  Where where = Where::nowhere;
  std::string text;
  bool checked = false;
};

// The host table as the rules keep it: a list searched from its first entry. A host is stored
// once (by its lower-cased name), so the entry that search finds is the one its name leads to.
struct PlainHosts {
  std::vector<std::string> hosts;
  std::vector<long long> hits;
  std::map<std::string, size_t> entry_of;  // lower-cased host -> its entry
};

// Equal when lower-cased (A-Z only).
bool equal_lower(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (wd::lower_char(a[i]) != wd::lower_char(b[i])) return false;
  return true;
}

bool plain_occurs(const std::string& address, const std::string& text) {
  for (size_t i = 0; i < address.size(); ++i)
    if (equal_lower(std::string_view(address).substr(i, text.size()), text)) return true;
  return false;
}

bool plain_any_checked(const ListBox& list, const std::string& address) {
  for (const Entry& e : list.entries)
    if (e.checked && plain_occurs(address, e.text)) return true;
  return false;
}

// The rules, step by step, without any index. Changes only `hosts`.
Outcome plain_admission(Session& s, const std::string& link_text, PlainHosts& hosts) {
  std::string address = wd::resolve_link(s, link_text);
  std::string protocol, host, pad;
  wd::splits_url(address, protocol, host, pad);
  bool priority = false;
  const auto refused = [&](const std::string& text, bool checked) {
    return s.Checkbox_clear ? Outcome{Where::skipped, text, checked} : Outcome{};
  };

  if (s.Checkbox_stayhost && wd::lcase(host) != wd::lcase(s.current_host))
    return refused(address, false);
  // A local file named by a page that did not come from disk is refused the same way.
  if (protocol == "file://" && s.current_protocol != "file://") return refused(address, false);
  if (!s.Checkbox_text_search && plain_any_checked(s.List1, address)) priority = true;
  bool skip = plain_any_checked(s.List2, address);

  long long limit = s.priority_mode ? wd::host_limit_prio(s) : wd::host_limit(s);
  if (wd::read_number(wd::mid(host, 1, 3)) && wd::read_number(wd::mid(host, 5, 3))) limit = 1;
  bool limited = false;
  const std::string lower_host = wd::lcase(host);
  if (auto it = hosts.entry_of.find(lower_host); it != hosts.entry_of.end()) {
    limited = limit <= ++hosts.hits[it->second];
  } else if (hosts.hosts.size() < static_cast<size_t>(wd::kHostTableLast)) {
    hosts.entry_of[lower_host] = hosts.hosts.size();
    hosts.hosts.push_back(host);
    hosts.hits.push_back(1);
  }

  const int32_t L = wd::compare_length(s);
  bool exact = false, prefix = false;
  const size_t n = L < 0 ? 0 : static_cast<size_t>(L);  // left(text, L) of both
  for (const Entry& row : s.Listbox_links2.entries) {
    const std::string_view text = row.text;
    if (equal_lower(text, address)) exact = true;
    if (equal_lower(text.substr(0, n), std::string_view(address).substr(0, n))) prefix = true;
  }

  bool admit = false;
  const std::string tail = wd::lcase(wd::right(address, 4));
  if (!exact && (tail == ".zip" || tail == ".exe")) {
    admit = true;
    address = wd::marked(address);
  } else {
    if (tail == ".gif" || tail == ".jpg") skip = true;
    bool word = false;
    if (!skip)
      for (const std::string& w : s.search_words)
        if (!w.empty() && plain_occurs(address, w)) word = true;
    admit = word || (!skip && !limited);
  }
  if (priority ? exact : prefix) admit = false;
  return admit ? Outcome{Where::selected, address, priority} : refused(address, priority);
}

std::string built_link(Input& in) {
  static const char* hosts[] = {"a", "b", "ab", "A", "aB", "1.2.3.4", "12.34.56.78", "cur.example"};
  static const char* tails[] = {"", "", ".zip", ".ZIP", ".exe", ".gif", ".JPG", ".htm"};
  static const char* others[] = {"mailto:a@b", "javascript:x()", "tel:1", "data:,a", "ftp://a/"};
  static const char* pieces[] = {"a", "A", "b", "/", "."};
  const uint8_t how = in.byte();
  std::string host = how & 8 ? "h" + std::to_string(in.below(2500)) : in.pick(hosts);
  std::string path;
  for (size_t n = in.below(6); n > 0; --n) path += in.pick(pieces);
  path += in.pick(tails);
  switch (how % 7) {
    case 0:
      return path;  // relative to the current page
    case 1:
      return "\"HTTP://" + host + "/" + path + "\" x";
    case 2:
      return "file:///" + host + "/" + path;  // a local file
    case 3:
      return in.pick(others);  // no web address
    case 4:
      return "https://" + host + "/" + path;
    default:
      return "http://" + host + "/" + path;
  }
}

void set_current_page(Session& s, bool from_disk) {
  s.current_url = from_disk ? "file:///srv/cur/page.htm" : "http://cur.example/dir/page.htm";
  s.current_host = from_disk ? "srv/cur/" : "cur.example";
  s.current_protocol = from_disk ? "file://" : "http://";
}

void change_option(Session& s, Input& in) {
  static const char* lengths[] = {"0",  "1",  "7",    "8",  "9", "10",  "11", "12",
                                  "14", "35", "1000", "-1", "x", "1e1", " 9 "};
  static const char* maxhost[] = {"1", "2", "3", "5", "50", "many", "0", "-3", "40000"};
  static const char* words[] = {"", "", "ab", "b.", "Zip", "/"};
  switch (in.below(10)) {
    case 0:
      s.Textbox_lengte = in.pick(lengths);
      break;
    case 1:
      s.textbox_maxhost = in.pick(maxhost);
      break;
    case 2:
      s.textbox_maxhost_prio = in.pick(maxhost);
      break;
    case 3:
      s.priority_mode = in.flag();
      break;
    case 4:
      s.Checkbox_stayhost = in.flag();
      break;
    case 5:
      s.Checkbox_clear = in.flag();
      break;
    case 6:
      if (s.List1.count())
        s.List1.entries[in.below(static_cast<size_t>(s.List1.count()))].checked ^= 1;
      break;
    case 7:
      if (s.List2.count())
        s.List2.entries[in.below(static_cast<size_t>(s.List2.count()))].checked ^= 1;
      break;
    case 8:
      s.search_words[in.below(3)] = in.pick(words);
      break;
    case 9:  // the current page: from the net, or opened from disk
      set_current_page(s, in.flag());
      break;
  }
}

int row_of(Input& in, const ListBox& box) {
  return box.count() ? static_cast<int>(in.below(static_cast<size_t>(box.count()))) : -1;
}

void change_table(Session& s, Input& in) {
  switch (in.below(8)) {
    case 0:
      wd::table_remove(s, Table::links, row_of(in, s.listbox_links));
      break;
    case 1:
      wd::table_remove(s, Table::skipped, row_of(in, s.listbox_skipped));
      break;
    case 2:
      wd::table_mark_scanned(s, row_of(in, s.listbox_links));
      break;
    case 3: {
      std::vector<Entry> order = s.listbox_links.entries;
      for (size_t i = order.size(); i > 1; --i) std::swap(order[i - 1], order[in.below(i)]);
      wd::table_reorder(s, Table::links, order);
      break;
    }
    case 4:
      wd::table_set_check(s, Table::links, row_of(in, s.listbox_links), in.flag());
      break;
    case 5:
      wd::table_set_check(s, Table::skipped, row_of(in, s.listbox_skipped), in.flag());
      break;
    case 6:
      wd::tables_clear(s);
      break;
    case 7:
      wd::skipped_clear(s);
      break;
  }
}

void user_command(Session& s, Input& in) {
  switch (in.below(14)) {
    case 0:
      s.listbox_skipped.current = row_of(in, s.listbox_skipped);
      wd::move_op(s);
      break;
    case 1:
      s.listbox_links.current = row_of(in, s.listbox_links);
      wd::move_neer(s);
      break;
    case 2:
      wd::move_op_prio(s);
      break;
    case 3:
      wd::move_op_notto(s);
      break;
    case 4:
      wd::move_neer_prio(s);
      break;
    case 5:
      wd::move_neer_notto(s);
      break;
    case 6:
      wd::sort_links(s);
      break;
    case 7:
      wd::sort_skipped(s);
      break;
    case 8:
      wd::clear_command(s);
      break;
    case 9:
      wd::clr_command(s);
      break;
    case 10:
      s.textbox_prio_new = in.text(4);
      wd::prio_new(s);
      break;
    case 11:
      s.List1.current = row_of(in, s.List1);
      wd::prio_del(s);
      break;
    case 12:
      s.Textbox_notto_new = in.text(4);
      wd::notto_new(s);
      break;
    case 13:
      s.List2.current = row_of(in, s.List2);
      wd::notto_del(s);
      break;
  }
}

void expect_same_hosts(const Session& s, const PlainHosts& plain) {
  expect(static_cast<size_t>(s.host_count) == plain.hosts.size(), "number of stored hosts");
  for (size_t i = 0; i < plain.hosts.size(); ++i) {
    expect_equal("stored host", plain.hosts[i], s.host_table[i + 1]);
    expect_equal("host hits", std::to_string(plain.hits[i]), s.host_hits[i + 1]);
  }
}

// The plain scan reads every row for every link; past this many links an input only changes the
// tables. Enough to fill the host table.
constexpr int kMaxAdmissions = 1200;

void admit_and_compare(Session& s, const std::string& link, PlainHosts& plain, int& admissions) {
  if (++admissions > kMaxAdmissions) return;
  if (s.web_mode) {
    wd::admit_link(s, link);
    return;
  }
  const Outcome expected = plain_admission(s, link, plain);
  const int links_before = s.listbox_links.count();
  const int skipped_before = s.listbox_skipped.count();
  wd::admit_link(s, link);
  Outcome actual;
  if (s.listbox_links.count() > links_before)
    actual = {Where::selected, s.listbox_links.entries.back().text,
              s.listbox_links.entries.back().checked};
  else if (s.listbox_skipped.count() > skipped_before)
    actual = {Where::skipped, s.listbox_skipped.entries.back().text,
              s.listbox_skipped.entries.back().checked};
  expect(actual.where == expected.where, "where the link went");
  expect_equal("admitted text", expected.text, actual.text);
  expect(actual.checked == expected.checked, "priority check of the link");
}

// A page of links: its foresight, then its admission (in the classic mode link by link against
// the plain scan, as a page's admission is there), and the two lists compared. In today's web the
// links are values of link attributes or link texts, each a page or a resource.
void admit_page(Session& s, Input& in, PlainHosts& plain, int& admissions) {
  const bool values = s.web_mode && in.flag();
  std::vector<std::string> owned;
  std::vector<wd::LinkKind> kinds;
  for (size_t n = in.below(24); n > 0; --n) {
    const uint8_t how = in.byte();
    std::string link = how & 1 ? in.text(24) : built_link(in);
    // A value is the address alone: what follows it in a link text goes.
    if (values && !link.empty() && link[0] == '"') link = link.substr(1, link.find('"', 1) - 1);
    owned.push_back(std::move(link));
    kinds.push_back(how & 2 ? wd::LinkKind::resource : wd::LinkKind::page);
  }
  if (admissions + static_cast<int>(owned.size()) > kMaxAdmissions) return;
  const std::vector<std::string_view> texts(owned.begin(), owned.end());
  std::vector<std::string> other_hosts;
  const std::vector<std::string> foreseen =
      wd::foreseen_admitted(s, texts, values, kinds, other_hosts);
  const size_t before = s.listbox_links.entries.size();
  if (s.web_mode) {
    admissions += static_cast<int>(owned.size());
    wd::admit_page_links(s, texts, values, kinds);
  } else {
    for (const std::string& link : owned) admit_and_compare(s, link, plain, admissions);
  }
  const size_t after = s.listbox_links.entries.size();
  expect(after - before == foreseen.size(), "links the foresight lists, against those taken");
  for (size_t i = 0; i < foreseen.size(); ++i)
    expect_equal("link foreseen, against the link taken", foreseen[i],
                 s.listbox_links.entries[before + i].text);
  expect(other_hosts.empty(), "no link to another host is checked with Check links off");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  Input in(data, size);
  Session s;
  s.web_mode = in.flag();
  set_current_page(s, false);
  s.Textbox_lengte = "10";
  s.textbox_maxhost = "3";
  s.textbox_maxhost_prio = "5";
  s.List1.entries = {{"a", false}, {"ab", false}, {"/b", true}, {"", false}, {"zip", false}};
  s.List2.entries = {{"bb", true}, {"a.", false}, {"/A", false}};
  PlainHosts plain;
  int admissions = 0;

  for (int step = 0; !in.empty(); ++step) {
    const uint8_t what = in.byte();
    const size_t hosts_before = plain.hosts.size();
    switch (what % 10) {
      case 0:
      case 1:
      case 2:
        admit_and_compare(s, built_link(in), plain, admissions);
        break;
      case 3:
        admit_and_compare(s, in.text(24), plain, admissions);
        break;
      case 4: {  // many new hosts at once, so that the host table fills
        const size_t first = in.below(5000), n = in.below(80);
        for (size_t i = 0; i < n; ++i)
          admit_and_compare(s, "http://n" + std::to_string(first + i) + "/x", plain, admissions);
        break;
      }
      case 5:
      case 6:
        change_option(s, in);
        break;
      case 7:
        change_table(s, in);
        break;
      case 8:
        user_command(s, in);
        break;
      default:
        admit_page(s, in, plain, admissions);
        break;
    }
    // The copy holds the texts of the selected table, row for row.
    expect(s.Listbox_links2.count() == s.listbox_links.count(), "rows of the copy");
    if (step % 16 == 0 || in.empty())
      for (int r = 0; r < s.listbox_links.count(); ++r)
        expect_equal("row of the copy", s.listbox_links.text(r), s.Listbox_links2.text(r));
    if (!s.web_mode && (step % 16 == 0 || plain.hosts.size() != hosts_before))
      expect_same_hosts(s, plain);
  }
  if (!s.web_mode) expect_same_hosts(s, plain);
  return 0;
}
