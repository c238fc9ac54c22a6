/*
 * Each handler stores the new value in the session first, brings the dependent fields in line with
 * it, and calls show last, so that show is not called while the two disagree.
 */
#include "core/small_handlers.h"

#include <algorithm>

namespace wd {

void search_display_changed(Session& s, const std::string& text) {
  s.textbox_search_text_display = text;
  s.textbox_search_text = text;
  s.show(Part::options);
}

void or_clicked(Session& s, bool or_checked) {
  s.Checkbox_or = or_checked;
  s.Checkbox_and = !or_checked;
  s.show(Part::options);
}

void and_clicked(Session& s, bool and_checked) {
  s.Checkbox_and = and_checked;
  s.Checkbox_or = !and_checked;
  s.show(Part::options);
}

void text_search_term_changed(Session& s, int k, const std::string& text) {
  // k counts from 0; an index outside the array leaves the session untouched.
  if (k < 0 || k >= static_cast<int>(s.Textbox_text_search.size())) return;
  s.Textbox_text_search[static_cast<size_t>(k)] = text;
  // All terms are scanned after the store, so clearing one keeps the box checked while another
  // holds text.
  s.Checkbox_text_search = std::any_of(s.Textbox_text_search.begin(), s.Textbox_text_search.end(),
                                       [](const std::string& t) { return !t.empty(); });
  s.show(Part::options);
}

void multisearch_changed(Session& s, int k, const std::string& text) {
  if (k < 0 || k >= static_cast<int>(s.Textbox_multisearch.size())) return;
  s.Textbox_multisearch[static_cast<size_t>(k)] = text;
  s.Commandbutton_multisearch_visible =
      std::any_of(s.Textbox_multisearch.begin(), s.Textbox_multisearch.end(),
                  [](const std::string& t) { return !t.empty(); });
  s.show(Part::visibility);
}

}  // namespace wd
