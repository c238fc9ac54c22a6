// How each engine fared in the current command: pages, result addresses, the last HTTP status,
// and the verdict a user reads when a service changed its pages or turned the program away.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "core/session.h"

namespace wd {

// A page that asks the visitor to prove being a person instead of giving results. The one
// test for it, on the page's text as the fetch kept it (tag texts, or the whole JSON answer).
bool is_challenge_page(std::string_view text);

// The verdict: "blocked" (a 403 or 429, or a challenge page), "no answer" (no page came back),
// "markers matched nothing" (pages came back but gave no result address), else "ok".
std::string health_verdict(const EngineHealth& h);

// At the start of Search or Multi: no engine has had a turn yet.
void reset_engine_health(Session& s);

// Before and after one engine's turn: the fetch keeps the whole answer of a JSON engine and
// sends the engine's request headers (its key) during the turn only.
void begin_engine_turn(Session& s, int slot);
void end_engine_turn(Session& s, int slot);

// After each result page of the turn is scanned; hits_before: the engine's hits before the
// scan.
void note_engine_page(Session& s, int slot, int hits_before);

// What the row in slot (0-based) looks for in its answers: "marker " and its link marker for an
// html row ("no marker" when it has none), "JSON path " and its path for a json row ("no JSON
// path"); control characters as "?".
std::string looked_for_text(const Session& s, int slot);

// One line per engine that had a turn, in slot order, with what it looked for:
// "engine: Mojeek  pages: 3  hits: 15  status: 200  health: ok (looked for marker <a class="ob"
// href=)" ("status: none" when no status is known).
std::vector<std::string> engine_health_lines(const Session& s);

}  // namespace wd
