#include "cli/apply.h"

#include "core/small_handlers.h"
#include "engines/engine_table.h"
#include "report/report.h"

namespace wd::cli {

void fill_multisearch(Session& s, const std::vector<std::string>& texts) {
  for (size_t i = 0; i < texts.size() && i < s.Textbox_multisearch.size(); ++i)
    multisearch_changed(s, static_cast<int>(i), texts[i]);
}

void apply_setting(Session& s, const Setting& setting) {
  switch (setting.kind) {
    case Setting::maxhits:
      s.Textbox_maxhits = setting.text;
      break;
    case Setting::maxhost:
      s.textbox_maxhost = setting.text;
      break;
    case Setting::maxhost_prio:
      s.textbox_maxhost_prio = setting.text;
      break;
    case Setting::compare_length:
      s.Textbox_lengte = setting.text;
      break;
    case Setting::proxy:
      s.Textbox_proxyserver = setting.text;
      break;
    case Setting::proxy_port:
      s.Textbox_proxyport = setting.text;
      break;
    case Setting::follow:
      s.Checkbox_follow = true;
      break;
    case Setting::no_follow:
      s.Checkbox_follow = false;
      break;
    case Setting::check:
      s.Checkbox_check = true;
      break;
    case Setting::stay_in_host:
      s.Checkbox_stayhost = true;
      break;
    case Setting::no_show_skipped:
      s.Checkbox_clear = false;
      break;
    case Setting::text_search:
      // Typed into the first box that is still empty; an empty term fills none.
      for (size_t k = 0; k < s.Textbox_text_search.size(); ++k) {
        if (s.Textbox_text_search[k].empty()) {
          text_search_term_changed(s, static_cast<int>(k), setting.text);
          break;
        }
      }
      break;
    case Setting::and_terms:
      and_clicked(s, true);
      break;
    case Setting::export_title:
      s.Checkbox_export_title = true;
      break;
    case Setting::export_meta:
      s.Checkbox_export_meta = true;
      break;
    case Setting::export_href:
      s.Checkbox_export_href = true;
      break;
    case Setting::export_img:
      s.Checkbox_export_img = true;
      break;
    case Setting::export_all:
      s.Checkbox_export_prio = false;
      break;
    case Setting::no_auto_export:
      s.Checkbox_auto = false;
      auto_export_changed(s);
      break;
    case Setting::engine_on:
    case Setting::engine_off: {
      // A click on the logo only where the engine is not already as asked; a slot without an
      // engine has no logo to click.
      const bool want = setting.kind == Setting::engine_on;
      if (setting.slot < s.List3.count() && s.List3.checked(setting.slot) != want)
        toggle_engine(s, setting.slot);
      break;
    }
  }
  s.show(Part::options);
}

}  // namespace wd::cli
