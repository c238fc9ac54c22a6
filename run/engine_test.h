// One today's-web engine row tried alone: one query of a test text, through the session's request
// engine, as a search would ask it, with nothing of what it found admitted into the link tables.
#pragma once

#include <string>
#include <vector>

#include "core/session.h"
#include "engines/web_engines.h"

namespace wd {

inline constexpr int kEngineTestShown = 5;  // result addresses a test shows

struct EngineTestResult {
  int pages = 0;                   // result pages fetched
  int hits = 0;                    // result links found
  std::vector<std::string> first;  // the first result addresses, at most kEngineTestShown (5)
  int status = 0;                  // the HTTP status of the last result page (0: none)
  std::string health;              // the health verdict, as health_verdict words it
  // what the row looked for: "marker <a class=...>" or "JSON path results[].url"
  std::string looked_for;
  // empty, or why the row could not be tried (no address, off, unknown kind...)
  std::string problem;
};

// One query of text against the today's-web row in slot alone (1-based: slot 1 is the row of
// section "web1"), through the session's request engine; the tables are left as they were.
// The row is the one the session's columns hold, also when it was edited and not saved; a row
// switched off is tried too, a row that cannot be searched is not (problem says why). When the
// session holds the built-in rows, the today's-web rows are read from the store for the test and
// the built-in ones put back after it. The link tables, the counters, the page buffers, the
// engines' health and the store are as they were after it.
EngineTestResult test_web_engine(Session& s, int slot, const std::string& text);

// The same for a row the session does not hold (a row being edited in a dialog): row, with its
// key and its flag, read into slot (1-based) as loading the table would read it, tried, and the
// session's own rows, flags and logos put back after it.
EngineTestResult test_web_engine_row(Session& s, int slot, const WebEngineRow& row,
                                     const std::string& key, const std::string& text);

}  // namespace wd
