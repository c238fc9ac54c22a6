// The today's-web engine table: rows of sections "web1".."web11" that reach services of today.
// They have the keys of the built-in rows and five more: "kind" ("html": the marker scan;
// "json": addresses by a path in a JSON answer), "json" (that path), "unwrap" (where a wrapped
// result address keeps the real one), "key" and "head" (an API key and the request header it
// goes in).
#pragma once

#include <string>
#include <vector>

#include "core/session.h"
#include "engines/engine_table.h"

namespace wd {

struct WebEngineRow {
  EngineRow row;
  std::string kind, json, unwrap, head;
  bool active = true;  // the flag a first use writes
};

const std::vector<WebEngineRow>& builtin_web_engines();

// "web1" for slot 0.
std::string web_section(int slot);

// At the first use of the table (section "web1" has no "name" yet): the built-in rows, then
// "end" into the section after them. Rows already there are left as the user has them.
void write_web_engine_rows(Session& s);
// The built-in rows again, every key at its built-in value but "acti" and "key", which the user
// set; rows after them stay, and "end" goes after them when nothing stands there. Written to
// the store at once; when the today's-web table is in use it is loaded again.
void restore_web_engine_rows(Session& s);
// Loads sections "web1".. up to the one named "end" into slots 0.., as the built-in table loads.
void load_web_engine_table(Session& s);

// The table to use: today's-web rows (written at their first use) or the built-in rows.
void load_engines(Session& s, bool web);

// After web_mode changed: the table of the mode is loaded (flags not saved are lost, as at a
// restart).
void web_mode_changed(Session& s);

// A slot that can be searched: it names an engine with a server address and a kind the program
// knows, and an engine whose requests need a key has one. Such a slot can be switched on; any
// other stays off.
bool engine_ready(const Session& s, int slot);

// The slot's kind is "html" or "json" (a today's-web row; "kind" empty or missing reads as
// "html"), or the slot is a built-in row, which has none. A row of any other kind stays off: its
// answers would be read by rules they were not written for.
bool engine_kind_known(const Session& s, int slot);
// What a row of an unknown kind is told by, with the value as the store holds it (control
// characters as "?", at most 40 characters): unknown kind "garbage" (html or json).
std::string unknown_kind_text(const Session& s, int slot);

// The first slot of the today's-web table whose requests take a key (a "head"), whose key the
// Options page shows; -1 when the today's-web table is not in use or no row takes one.
int keyed_engine_slot(const Session& s);

// Save options for the today's-web table: "acti" and "key" of every named slot.
void save_web_engine_rows(Session& s);

}  // namespace wd
