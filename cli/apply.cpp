#include "cli/apply.h"

#include "cli/options.h"
#include "core/small_handlers.h"

namespace wd::cli {

void fill_multisearch(Session& s, const std::vector<std::string>& texts) {
  for (size_t i = 0; i < texts.size() && i < s.Textbox_multisearch.size(); ++i)
    multisearch_changed(s, static_cast<int>(i), texts[i]);
}

void apply_setting(Session& s, const Setting& setting) {
  const OptionRow* row = find_option(setting.name);
  if (row && row->set) row->set(s, setting.text);
  s.show(Part::options);
}

}  // namespace wd::cli
