// The engines command of wendrel-cli and the option that changes a today's-web row for a run:
// both tables listed by slot, one row tried alone, one key of a row set.
#pragma once

#include <string>

#include "cli/args.h"
#include "core/session.h"

namespace wd::cli {

// What a row test searches for when the command names no text.
inline constexpr const char* kDefaultTestText = "wendrel test";

// The keys --engine-set takes, those of a today's-web row.
bool web_row_key_known(const std::string& key);
// What is wrong with the text of --engine-set ("SLOT KEY=VALUE") as the line is read: the slot,
// the form, the key, a flag that is not True or False; empty when nothing is.
std::string engine_set_text_problem(const std::string& text);
// After start-up: the first --engine-set whose slot holds no row of the today's-web table (past
// the row named "end"); empty when none.
std::string engine_set_slot_problem(Session& s, const Arguments& a);
// --engine-set: the key written into the row's section of the store (the rows are written first
// at their first use), and the row read again when the today's-web table is in use; the flags
// the options set in this run stay as they were set. The store keeps it only when save makes it
// durable.
void set_web_row_key(Session& s, const std::string& text);

// Both tables, the built-in rows and today's web's, each row with its slot, name, on or off and
// address, the table in use marked.
std::string engine_listing(Session& s);
// engines --test: the row of the slot (0-based, as the listing numbers it) tried with text. Its
// answer for standard output, and for standard error why it could not be tried; hits: whether
// the row gave result links.
struct EngineTestReport {
  std::string out, err;
  bool hits = false;
};
EngineTestReport engine_test_report(Session& s, int slot, const std::string& text);

}  // namespace wd::cli
