// Local pages: a file read as comma- or line-separated items.
#pragma once

#include <functional>
#include <string>

#include "core/session.h"

namespace wd {

// Loads the file named by current_url (after "file://") into sourceview.
void ophalen_schijf(Session& s);

// Reads the items of a regular file, trimmed and joined, into out, at most capacity bytes.
// false when the file cannot be opened or is no regular file (out is then left empty).
bool read_items(const std::string& path, std::string& out, size_t capacity);

// Appends the items of the file at path to buffer while they fit in capacity, with the status
// lines of a load; the first item that does not fit ends the load, so the buffer never holds
// half a link. after_item runs after each item taken. false when the file cannot be read.
bool load_items(Session& s, const std::string& path, std::string& buffer, size_t capacity,
                const std::function<void()>& after_item);

}  // namespace wd
