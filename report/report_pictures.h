// The pictures every report shows: its background, the program's icon and the banner at its
// foot. The report names them "../achter.jpg", "../icon.jpg" and "../banner.jpg": they lie in
// the folder that holds the reports' folder, where they are written the first time a report
// needs them.
#pragma once

#include <cstddef>
#include <span>
#include <string>

namespace wd {

struct EmbeddedFile {
  const char* name;
  const unsigned char* data;
  size_t size;
};

// The three pictures as the program carries them: achter.jpg, icon.jpg, banner.jpg.
std::span<const EmbeddedFile> report_pictures();

// Writes each of the pictures that is missing beside the folder the report report_name
// ("output/x.htm") lies in. A file of that name already there, whatever it is, is left as it is;
// a picture that cannot be written whole is not left half written. The report is written
// either way.
void write_report_pictures(const std::string& report_name);

}  // namespace wd
