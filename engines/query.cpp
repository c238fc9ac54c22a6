#include "engines/query.h"
namespace wd {
// Placeholder until the query builder is written.
std::string build_query_url(Session&, const std::string& tmpl) { return tmpl; }
}  // namespace wd
