// Splitting an address into protocol, host and path, and making a link text absolute.
#pragma once

#include <string>

#include "core/session.h"

namespace wd {

inline constexpr size_t kMaxPad = 120;  // a path is never longer

// Every call starts from empty results.
void splits_url(const std::string& url, std::string& protocol, std::string& host, std::string& pad);

// The absolute address for the text that follows a link attribute, against current_url;
// may append "/" to current_url. As the session's mode resolves it.
std::string resolve_link(Session& s, const std::string& text);
// The classic mode's resolution, as above.
std::string resolve_classic_link(Session& s, const std::string& text);

}  // namespace wd
