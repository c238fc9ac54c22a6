// The online check of a link before it is admitted.
#pragma once

#include <chrono>
#include <string>

#include "core/session.h"

namespace wd {

// The longest the reading of one link check takes; it then ends as at its read limit.
inline constexpr std::chrono::seconds kLinkCheckTime{60};

// Sets link_ok, and link_reason with what it found against the link (link_status beside it);
// with the text search on may set link_priority.
void check_link(Session& s, const std::string& url);
void scan_head_tags(Session& s, const std::string& text);
void check_error_words(Session& s, const std::string& text);

}  // namespace wd
