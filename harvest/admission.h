// The admission rules: the one gate through which a found link reaches the link tables.
#pragma once

#include <string>
#include <string_view>

#include "core/session.h"

namespace wd {

void admit_link(Session& s, std::string_view link_text);

// A host written in digits: its first three characters and its three from the fifth on read
// as numbers.
bool host_is_numeric(const std::string& host);

}  // namespace wd
