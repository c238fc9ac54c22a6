/*
 * Carries command-line input into a Session by writing its fields, then running the matching
 * change handlers and show calls.
 */
#include "cli/apply.h"

#include <cstdint>
#include <string>

#include "cli/options.h"
#include "core/small_handlers.h"
#include "engines/web_engines.h"
#include "report/report.h"

namespace wd::cli {

void fill_multisearch(Session& s, const std::vector<std::string>& texts) {
  // Texts beyond the last box are dropped silently; parse_arguments has already refused more than
  // kMaxMultiTexts.
  for (size_t i = 0; i < texts.size() && i < s.Textbox_multisearch.size(); ++i)
    multisearch_changed(s, static_cast<int>(i), texts[i]);
}

void apply_check_defaults(Session& s) {
  s.web_mode = true;
  web_mode_changed(s);
  s.Checkbox_follow = true;
  s.Checkbox_check = true;
  s.Checkbox_stayhost = true;
  s.Checkbox_chkext = true;
  // Today's web reads 0 as no limit.
  s.textbox_maxhost = "0";
  s.textbox_maxhost_prio = "0";
  // A compare length longer than any address: only the same address is a duplicate.
  s.Textbox_lengte = std::to_string(INT32_MAX);
  // Entries stay in both lists and only lose their tick.
  for (ListBox* list : {&s.List1, &s.List2})
    for (Entry& e : list->entries) e.checked = false;
  s.Checkbox_auto = false;
  auto_export_changed(s);
  s.show(Part::lists);
  s.show(Part::options);
}

void apply_setting(Session& s, const Setting& setting) {
  const OptionRow* row = find_option(setting.name);
  // An unknown name or a row without a setter changes nothing. Number ranges aren't checked here:
  // parse_arguments tested them against the --web limits.
  if (row && row->set) row->set(s, setting.text);
  s.show(Part::options);
}

}  // namespace wd::cli
