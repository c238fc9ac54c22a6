#include "harvest/page_scanner.h"
namespace wd {
// Placeholder until the page link scanner is written.
void scan_page_links(Session&) {}
}  // namespace wd
