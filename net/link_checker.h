// The online check of a link before it is admitted.
#pragma once

#include <string>

#include "core/session.h"

namespace wd {

// Sets link_ok; with the text search on may set link_priority.
void check_link(Session& s, const std::string& url);
void scan_head_tags(Session& s, const std::string& text);
void check_error_words(Session& s, const std::string& text);

}  // namespace wd
