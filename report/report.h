// The HTML report: the Export command, the automatic export and the tag lines of the
// information gathering.
#pragma once

#include <string>
#include <string_view>

#include "core/session.h"

namespace wd {

// The report file that an export has open. Each line() is one line of the report, ended by
// CR LF; the pieces of a line are joined by the caller.
class ReportWriter {
 public:
  virtual ~ReportWriter() = default;
  virtual void line(const std::string& text) = 0;
};

// The Export command. Returns the name of the file written ("output/x.htm"), or an empty text
// when nothing was written (refused while another export writes, or no file could be created).
std::string export_command(Session& s);

// The name the report takes when export_text is used: "output/" + the filtered export_text +
// ".htm" (blanks, "+", ":" and double quotes removed; "\" turned into "/", the folder separator
// here).
std::string report_file_name(const std::string& export_text);

// A text as the report shows it: "&", "<", ">" and double quotes as entities, so that it stays
// text (also inside a double-quoted attribute).
std::string report_text(std::string_view text);

// One tick of Timer4 (every 60000 ms while it runs).
void timer4_tick(Session& s);

// A click on Checkbox_auto: Timer4 runs exactly when the box is set.
void auto_export_changed(Session& s);

// Writes the lines for one tag found by the information gathering: tag_text is at most 120
// characters of the page beginning at "<meta", "<titl", "href=" or " src=".
void mask_tags(Session& s, ReportWriter& out, const std::string& tag_text);

}  // namespace wd
