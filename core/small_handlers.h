// The small handlers that keep controls in step: plain rules on the session, called alike by the
// window and by the command line, so that they hold the same whatever shows them.
#pragma once

#include <string>

#include "core/session.h"

namespace wd {

// A change of textbox_search_text_display: its whole text is copied into textbox_search_text.
void search_display_changed(Session& s, const std::string& text);
// A click on Checkbox_or (now holding or_checked): "and" becomes its opposite. Then the other
// box's handler finds nothing more to change, so exactly one of the two stays checked.
void or_clicked(Session& s, bool or_checked);
void and_clicked(Session& s, bool and_checked);
// A change of Textbox_text_search(k): "Enable text search " is checked exactly while one of
// the five terms holds text.
void text_search_term_changed(Session& s, int k, const std::string& text);
// A change of Textbox_multisearch(k): "Multi" shows while one of the ten boxes holds text, its
// placeholder otherwise.
void multisearch_changed(Session& s, int k, const std::string& text);

}  // namespace wd
