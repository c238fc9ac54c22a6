// The Open dialog's two ways into a run: a page from the web or a work file from disk.
#pragma once

#include <string>

#include "core/session.h"

namespace wd {

// The Open dialog's Enter in its address box: fetches address, then the Search command.
void open_web_address(Session& s, const std::string& address);

// The Open dialog's double click in its file list: folder (the file list's) and file name.
// The run follows whether or not the file could be read; false when it could not (missing, no
// regular file), which the window passes over and the terminal program reports.
bool open_work_file(Session& s, const std::string& folder, const std::string& file_name);

}  // namespace wd
