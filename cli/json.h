// The tables as a JSON document, for scripts.
#pragma once

#include <string>

#include "core/session.h"

namespace wd::cli {

// A JSON string literal of the bytes. Valid UTF-8 passes unchanged; every byte that is not part
// of a valid UTF-8 sequence is written as \u00XX of its value, so that a reader who takes such
// an escape for the byte gets the text back exactly.
std::string json_string(const std::string& bytes);

// selected, skipped, the three counters, the host table, the status line and the report file
// (null when report is empty), in this order.
std::string tables_json(const Session& s, const std::string& report);

}  // namespace wd::cli
