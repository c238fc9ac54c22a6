// Finds " href=" and "g src=" in the page buffer and hands each link text to admit_link.
#pragma once

#include "core/session.h"

namespace wd {

void scan_page_links(Session& s);

}  // namespace wd
