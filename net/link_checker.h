// The online check of a link before it is admitted.
#pragma once

#include <chrono>
#include <memory>
#include <string>

#include "core/mode.h"
#include "core/session.h"

namespace wd {

// The longest the reading of one link check takes; it then ends as at its read limit.
inline constexpr std::chrono::seconds kLinkCheckTime{60};

// Today's web: the most verdicts of the check kept in a run.
inline constexpr size_t kWebVerdictsKept = 1000000;

// Sets link_ok, and link_reason with what it found against the link (link_status beside it);
// with the text search on may set link_priority. Today's web keeps each address's verdict for
// the run: a second check of it gives the same and costs no request.
void check_link(Session& s, const std::string& url);
// The fetch of a check as each mode makes it (its body, what it keeps, the end of its request);
// today's web gives none when the verdict of url is known, having set it.
std::unique_ptr<ModeCheck> classic_check(Session& s, const std::string& url);
std::unique_ptr<ModeCheck> web_check(Session& s, const std::string& url);
// Today's web: a verdict of the check is kept for url.
bool web_verdict_known(const Session& s, const std::string& url);
// Reads text for the error words after each "<meta " and "<title" (unless error_words is
// false) and, with the text search on, for its terms. It yields once, before the text (a Break
// then ends it): the check hands it one chunk of the page at a time.
void scan_head_tags(Session& s, const std::string& text, bool error_words = true);
void check_error_words(Session& s, const std::string& text);

}  // namespace wd
