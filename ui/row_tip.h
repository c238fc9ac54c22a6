// The tool tip of a row of the link tables in the window: where it was found and why it stands
// where it does (row_tool_tip), and for an address today's web asked, the HTTP status of its
// answer and where redirects led it.
#pragma once

#include <string>

#include "core/session.h"

namespace wd {

// row_tool_tip's lines, then "Status: 404" when an answer came, then "Redirected to: ADDRESS
// (2 hops, permanent)" when redirects led elsewhere (or "Final address: ADDRESS" when only the
// answer's own address is known).
std::string link_row_tip(const Session& s, const Entry& e);

}  // namespace wd
