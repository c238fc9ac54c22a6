// The check of a CA file before today's web trusts it: the command line's --ca-file and the
// stored option/cafile alike.
#pragma once

#include <string>

namespace wd {

// A readable regular file with a PEM certificate in its first MB. The problem in one line
// ("cannot read the CA file PATH", "the CA file PATH is a folder", ...), or an empty text.
std::string ca_file_problem(const std::string& path);

}  // namespace wd
