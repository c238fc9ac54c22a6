// The commands that start and stop a search run, and the run itself.
#pragma once

#include <string>

#include "core/session.h"

namespace wd {

// Holds run_in_progress for the length of one command, also when the run leaves by an
// exception.
class RunGuard {
 public:
  explicit RunGuard(Session& s) : s_(s) { s_.run_in_progress = true; }
  ~RunGuard() { s_.run_in_progress = false; }
  RunGuard(const RunGuard&) = delete;
  RunGuard& operator=(const RunGuard&) = delete;

 private:
  Session& s_;
};

// Search (the button, Enter in the search box, the Open dialog, the wizard). false when refused
// because a run is already going.
// fresh_run: a new run, in which today's web tries again every host that failed; false when it
// goes on from the Open dialog's fetch.
bool search_command(Session& s, bool fresh_run = true);
// Multi: one run per multi-search text, then a final run without search text. false when refused.
bool multi_command(Session& s);
// Break: "Break requested .........", then break_requested.
void break_command(Session& s);

void run_search(Session& s);

// A search in the classic mode that no engine answered: pages were fetched, nothing reached
// either table and no Break ended it. Today's services answer only today's web, which both
// front ends then point to.
bool no_engine_answered(const Session& s);

// The search text as the query templates take it: blanks as "+", other signs percent-encoded.
std::string encoded_search_text(const std::string& text);
// One engine's turn of a search, as the engines' part of run_search gives each active slot: its
// templates with the repeat rule, then its chain of next pages, its health kept. The session's
// search text is the encoded one.
void search_one_engine(Session& s, int slot);

}  // namespace wd
