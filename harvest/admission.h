// The admission rules: the one gate through which a found link reaches the link tables.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "core/session.h"

namespace wd {

void admit_link(Session& s, std::string_view link_text);

// A host written in digits: its first three characters and its three from the fifth on read
// as numbers.
bool host_is_numeric(const std::string& host);

// The addresses among a page's link texts that the admission would hand to the link check, in
// page order, were every check before them to find its link good (a link a check refuses may
// let a later copy of it reach the check too: that one is then checked on its own). Changes
// nothing.
std::vector<std::string> links_to_check(Session& s, const std::vector<std::string>& link_texts);

// Admits a page's link texts in order. In today's web the checks the admission will make are
// started together first, so their waits overlap; each admission then takes its check's answer
// in turn, and the tables come out as with one check after the other.
void admit_page_links(Session& s, const std::vector<std::string>& link_texts);

}  // namespace wd
