#include "report/report_pictures.h"

#include <cstdio>
#include <filesystem>

namespace wd {

void write_report_pictures(const std::string& report_name) {
  std::filesystem::path folder = std::filesystem::path(report_name).parent_path().parent_path();
  if (folder.empty()) folder = ".";
  for (const EmbeddedFile& picture : report_pictures()) {
    const std::string path = (folder / picture.name).string();
    // Created only when nothing of that name is there, not even a link: a file the user put
    // there, or a picture of an earlier report, is never replaced.
    std::FILE* f = std::fopen(path.c_str(), "wbx");
    if (!f) continue;
    const bool written = std::fwrite(picture.data, 1, picture.size, f) == picture.size;
    if (std::fclose(f) != 0 || !written) std::remove(path.c_str());
  }
}

}  // namespace wd
