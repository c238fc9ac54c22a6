// The Open dialog's two ways into a run: a page from the web or a work file from disk.
#pragma once

#include <string>

#include "core/session.h"

namespace wd {

// Where a start page that could not be read was found, as the broken links name it.
inline constexpr const char* kStartPage = "(start)";

// The Open dialog's Enter in its address box: fetches address, then the Search command. A page
// that did not come (no connection, a certificate refused, in today's web a status of 400 or
// more) is counted in no page, is a broken link found on kStartPage, and start_failure says why
// (page_failure's words); its buffer is left empty.
void open_web_address(Session& s, const std::string& address);

// The Open dialog's double click in its file list: folder (the file list's) and file name.
// The run follows whether or not the file could be read; false when it could not (missing, no
// regular file), which the window passes over and the terminal program reports.
bool open_work_file(Session& s, const std::string& folder, const std::string& file_name);

}  // namespace wd
