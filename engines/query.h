// Turns a query template of the current engine into the address of a result page.
#pragma once

#include <string>

#include "core/session.h"

namespace wd {

std::string build_query_url(Session& s, const std::string& tmpl);

}  // namespace wd
