// The engine table: the eight built-in rows, their rewrite and load at start-up, the logos.
#pragma once

#include <string>
#include <vector>

#include "core/session.h"

namespace wd {

struct EngineRow {
  std::string name, urlh, url1, url2, url3, url4, url5, csta, cinc, link, next, veri;
};

const std::vector<EngineRow>& builtin_engines();  // slots 0..7

// Rewrites sections "1".."8" keeping each "acti", then "end" into section "9".
void rewrite_engine_rows(Session& s);
// Loads sections "1", "2", ... up to the one named "end" into slots 0.. with flags and logos.
void load_engine_table(Session& s);
// Writes the keys every engine row has (but its flag) into section, in the order of the built-in
// rows.
void write_engine_row(SettingsStore& store, const std::string& section, const EngineRow& r);
// Reads the keys every engine row has (but its name and flag) from section into slot's columns;
// a number that cannot be read is 0.
void read_engine_columns(Session& s, SettingsStore& store, const std::string& section, size_t slot);
// Empties every engine column (the slots of both tables).
void clear_engine_columns(Session& s);
// A click (or double click) on Picture1(slot).
void toggle_engine(Session& s, int slot);
// Part of Save options: "acti" of every named slot 0..9 from the check of its List3 row (the
// today's-web rows save their own sections).
void save_engine_flags(Session& s);

// Bitmap of the logo of slot s: 81+2s active (colour), 82+2s inactive (grey).
inline int logo_bitmap(int slot, bool active) { return active ? 81 + 2 * slot : 82 + 2 * slot; }

}  // namespace wd
