// The options of the command line as changes of the window's controls.
#pragma once

#include <string>
#include <vector>

#include "cli/args.h"
#include "core/session.h"

namespace wd::cli {

// One option, as the user would set its control in the window, with the window's small
// handlers that keep the other controls in step: what its row sets.
void apply_setting(Session& s, const Setting& setting);

// What check sets before the options given: today's web on, Follow, Check links, Stay in host,
// Check links to other hosts, no host limit, only exact duplicates, no priority or skip text of
// the store (only those of --prio and --skip, applied after), no automatic export.
void apply_check_defaults(Session& s);

// The multi command's texts typed into the multi-search boxes 0, 1, ..., each keeping "Multi"
// in step as the window does.
void fill_multisearch(Session& s, const std::vector<std::string>& texts);

}  // namespace wd::cli
