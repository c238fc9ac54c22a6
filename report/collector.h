// Gathering the information about one linked page for the report: title, meta tags, links and
// picture sources, each handed to mask_tags.
#pragma once

#include <chrono>
#include <string>

#include "core/session.h"
#include "report/report.h"

namespace wd {

// The reading loop ends after this many passes, also when the server never closes.
inline constexpr int kExportReadPasses = 30000;
// The longest the reading of one page takes; it then ends as after the last pass.
inline constexpr std::chrono::seconds kExportPageTime{60};
// The window of page text handed to mask_tags for each find.
inline constexpr int kExportTagWindow = 120;

// Fetches address again (over Socket3 into sourceview3, apart from the link checker's Socket2
// and sourceview2) and writes a group of lines into out for each enabled tag found on it.
void collect_export_data(Session& s, const std::string& address, ReportWriter& out);

}  // namespace wd
