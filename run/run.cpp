#include "run/run.h"

#include <set>
#include <string>

#include "core/options.h"
#include "core/status.h"
#include "core/text.h"
#include "engines/engine_health.h"
#include "engines/query.h"
#include "engines/results_scanner.h"
#include "engines/web_engines.h"
#include "harvest/admission.h"
#include "harvest/page_scanner.h"
#include "net/anchors.h"
#include "net/fetch.h"
#include "net/web_fetch.h"
#include "run/fase2.h"

namespace wd {

namespace {

// The words of the search text. A blank starts the next word; a text with more than ten blanks
// has more words than the eleven places, and the words past the last place are dropped (they
// still reach the engines in the encoded text; they only give no host-limit override).
void split_words(Session& s) {
  for (std::string& w : s.search_words) w.clear();
  size_t w = 0;
  for (char c : s.textbox_search_text) {
    if (c == ' ') {
      ++w;
      continue;
    }
    if (c == '+' || c == '"') continue;
    if (w < s.search_words.size()) s.search_words[w] += c;
  }
}

std::string encoded(const std::string& text) {
  static const char hex[] = "0123456789ABCDEF";
  std::string out;
  out.reserve(text.size());
  for (char c : text) {
    int k = code(c);
    if (c == ' ') {
      out += '+';
    } else if (c == '+') {
      out += "%2B";
    } else if (k < 40) {
      out += '%';
      out += hex[k >> 4];
      out += hex[k & 15];
    } else {
      out += c;
    }
  }
  return out;
}

bool slot_active(const Session& s, int slot) {
  // A today's-web row whose key was emptied since it was switched on is not searched.
  if (s.engine_table == EngineTable::web && !engine_ready(s, slot)) return false;
  return slot < s.List3.count() && s.List3.checked(slot);
}

bool turn_over(Session& s) { return s.engine_hits >= hit_limit(s); }

// One engine's turn: its templates with the repeat rule, then its chain of next pages.
void search_engine(Session& s, int slot, std::string& next_address) {
  status(s, "Searching " + s.engine_name[slot]);
  // A next page left by the engine before (its turn ended at the hit limit) is not this
  // engine's: an engine without templates would otherwise fetch and scan it.
  next_address.clear();
  s.engine_counter = s.engine_csta[slot];
  s.engine_counter_step = s.engine_cinc[slot];
  // Every address fetched in this turn. A next-page link that leads back to one of them (a
  // result page that names itself, two pages that name each other) would otherwise be followed
  // for ever while it brings no new link.
  std::set<std::string> fetched;
  auto scan = [&] {
    const int hits_before = s.engine_health[static_cast<size_t>(slot)].hits;
    scan_results_page(s, next_address);
    note_engine_page(s, slot, hits_before);
  };

  const std::string* templates[] = {&s.engine_url1[slot], &s.engine_url2[slot],
                                    &s.engine_url3[slot], &s.engine_url4[slot],
                                    &s.engine_url5[slot]};
  for (const std::string* t : templates) {
    if (t->empty()) continue;
    for (;;) {
      std::string address = build_query_url(s, *t);
      fetched.insert(address);
      // Refused at the host: the buffer still holds the page before, which is no result page
      // of this address, so nothing is scanned and no counter page follows.
      if (!ophalen(s, address)) break;
      next_address = address;
      scan();
      if (turn_over(s)) return;
      if (!(s.counter_used && s.new_link_found)) break;
    }
  }
  while (!next_address.empty()) {
    if (!fetched.insert(next_address).second) {
      next_address.clear();
      return;
    }
    std::string address = next_address;
    if (!ophalen(s, address)) {
      next_address.clear();
      return;
    }
    scan();
    if (turn_over(s)) return;
  }
}

// false when a Break ended the run here (end_run has then been called).
bool phase1(Session& s) {
  s.Slider1.visible = true;
  s.show(Part::visibility);
  std::string next_address;
  for (int slot = 0; slot < kEngineSlots; ++slot) {
    s.engine_index = static_cast<int16_t>(slot);
    if (s.engine_name[slot].empty()) continue;
    if (s.break_requested) {
      end_run(s);
      return false;
    }
    s.Slider1.value = slot;
    s.show(Part::progress);
    s.engine_hits = 0;
    if (!slot_active(s, slot)) continue;
    begin_engine_turn(s, slot);
    search_engine(s, slot, next_address);
    end_engine_turn(s, slot);
  }
  return true;
}

// false when there is nothing to scan and the run has ended here.
bool buffer_branch(Session& s) {
  if (s.sourceview.empty() && s.listbox_links.empty() && s.listbox_skipped.empty()) {
    end_run(s);
    return false;
  }
  s.priority_mode = true;
  scan_page_links(s);
  return true;
}

bool multi_text_left(const Session& s) {
  for (const std::string& box : s.Textbox_multisearch)
    if (!box.empty()) return true;
  return false;
}

}  // namespace

bool search_command(Session& s, bool fresh_run) {
  if (s.run_in_progress) return false;
  RunGuard guard(s);
  if (fresh_run) web_run_begins(s);
  s.break_requested = false;
  s.multi_running = false;
  reset_engine_health(s);
  run_search(s);
  return true;
}

bool multi_command(Session& s) {
  if (s.run_in_progress) return false;
  RunGuard guard(s);
  web_run_begins(s);
  reset_engine_health(s);
  for (std::string& box : s.Textbox_multisearch) {
    if (box.empty()) continue;
    s.textbox_search_text = box;
    s.multi_running = true;
    run_search(s);
    box.clear();
    s.show(Part::options);
    // Emptying a box is a change of it: the Multi button stays only while a box holds text.
    s.Commandbutton_multisearch_visible = multi_text_left(s);
    s.show(Part::visibility);
    if (s.break_requested) return true;
  }
  s.textbox_search_text.clear();
  s.multi_running = false;
  run_search(s);
  return true;
}

void break_command(Session& s) {
  status(s, "Break requested .........");
  s.break_requested = true;
}

std::string encoded_search_text(const std::string& text) { return encoded(text); }

void search_one_engine(Session& s, int slot) {
  std::string next_address;
  begin_engine_turn(s, slot);
  search_engine(s, slot, next_address);
  end_engine_turn(s, slot);
}

void run_search(Session& s) {
  if (!s.textbox_search_text.empty()) s.export_text = s.textbox_search_text_display;
  split_words(s);

  s.Page2_tab_visible = false;
  s.Picturebox_form3_visible = true;
  s.show(Part::visibility);
  if (s.shown_page == 1) show_page(s, 2);  // List1 is on screen

  s.break_requested = false;
  busy(s, true);

  s.textbox_search_text = encoded(s.textbox_search_text);
  s.show(Part::options);
  status(s, "");

  // Today's web: the checks of the pages the run reads start as soon as each page is in.
  const ChecksAhead ahead(s);
  bool go_on = s.textbox_search_text.empty() ? buffer_branch(s) : phase1(s);
  if (!go_on) return;

  s.Slider1.visible = false;
  s.show(Part::visibility);
  s.textbox_search_text.clear();
  s.show(Part::options);
  fase2(s);
  // The links to #anchors of the pages read, judged once every page is in.
  judge_anchors(s);
  end_run(s);
}

bool no_engine_answered(const Session& s) {
  return !s.web_mode && s.pages_count > 0 && s.links_count == 0 && s.skipped_count == 0 &&
         !s.break_requested;
}

}  // namespace wd
