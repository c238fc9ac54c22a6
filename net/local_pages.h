// Local pages: a file read as comma- or line-separated items, and the Open dialog's handlers.
#pragma once

#include <string>

#include "core/session.h"

namespace wd {

// Loads the file named by current_url (after "file://") into sourceview.
void ophalen_schijf(Session& s);

// Reads the items of a regular file, trimmed and joined, into out, at most capacity bytes.
// false when the file cannot be opened or is no regular file (out is then left empty).
bool read_items(const std::string& path, std::string& out, size_t capacity);

// The Open dialog's Enter in its address box: fetches address, then the Search command.
void open_web_address(Session& s, const std::string& address);

// The Open dialog's double click in its file list: folder (the file list's) and file name.
void open_work_file(Session& s, const std::string& folder, const std::string& file_name);

}  // namespace wd
