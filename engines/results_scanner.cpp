#include "engines/results_scanner.h"
namespace wd {
// Placeholder until the results page scanner is written.
void scan_results_page(Session&, std::string& next_address) { next_address.clear(); }
}  // namespace wd
