// The report's pictures: written beside the reports' folder the first time a report needs them,
// the bytes the resources hold, and never in place of a file already there.
#include "report/report_pictures.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "report/report.h"
#include "support/fakes.h"
#include "support/temp_dir.h"

namespace wd {
namespace {

namespace fs = std::filesystem;

// The picture as the resources hold it (found through WENDREL_SOURCE_DIR under ctest, or
// through the path the compiler was given when the program is run by hand).
std::string resource_picture(const std::string& name) {
  const char* src = std::getenv("WENDREL_SOURCE_DIR");
  fs::path root =
      src ? fs::path(src) : fs::path(__FILE__).parent_path().parent_path().parent_path();
  fs::path path = root / "resources" / "report" / name;
  EXPECT_TRUE(fs::exists(path)) << path;
  return test::read_file(path.string());
}

bool is_jpeg(const std::string& bytes) {
  return bytes.size() > 4 && bytes.compare(0, 3, "\xFF\xD8\xFF") == 0 &&
         bytes.compare(bytes.size() - 2, 2, "\xFF\xD9") == 0;
}

// The pictures a report names (src="..." and background="..."), in the order written.
std::vector<std::string> pictures_named_in(const std::string& report) {
  std::vector<std::pair<size_t, std::string>> found;
  for (const std::string key : {" src=\"", " background=\""}) {
    for (size_t at = report.find(key); at != std::string::npos; at = report.find(key, at + 1)) {
      const size_t start = at + key.size();
      const size_t end = report.find('"', start);
      if (end == std::string::npos) break;
      found.emplace_back(at, report.substr(start, end - start));
    }
  }
  std::sort(found.begin(), found.end());
  std::vector<std::string> names;
  for (auto& f : found) names.push_back(std::move(f.second));
  return names;
}

// A session in a fresh folder with output/ made.
class ReportPicturesTest : public ::testing::Test {
 protected:
  ReportPicturesTest() : cwd_(dir_.path()), display_(s_) {
    fs::create_directory("output");
    s_.clock = &clock_;
    s_.launcher = &launcher_;
    s_.display = &display_;
  }

  test::TempDir dir_;
  test::ScopedCwd cwd_;
  Session s_;
  test::FixedClock clock_;
  test::RecordingLauncher launcher_;
  test::RecordingDisplay display_;
};

TEST_F(ReportPicturesTest, TheProgramCarriesTheThreePicturesTheResourcesHold) {
  const std::vector<std::string> expected = {"achter.jpg", "icon.jpg", "banner.jpg"};
  std::vector<std::string> names;
  for (const EmbeddedFile& p : report_pictures()) {
    names.push_back(p.name);
    const std::string bytes(reinterpret_cast<const char*>(p.data), p.size);
    EXPECT_TRUE(is_jpeg(bytes)) << p.name;
    EXPECT_EQ(bytes, resource_picture(p.name)) << p.name;
  }
  EXPECT_EQ(names, expected);
}

// Every picture the report names is there beside it, for a report in output/ and for one in a
// folder under it (an export text with a "\"), whose "../" is output/ itself.
TEST_F(ReportPicturesTest, EveryPictureTheReportNamesIsWrittenWhereTheReportLooks) {
  struct Case {
    std::string export_text, folder_to_make, report, pictures_in;
  };
  const Case cases[] = {
      {"apple", "", "output/apple.htm", "."},
      {"fruit\\apple", "output/fruit", "output/fruit/apple.htm", "output"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.export_text);
    if (!c.folder_to_make.empty()) fs::create_directory(c.folder_to_make);
    s_.export_text = c.export_text;
    ASSERT_EQ(export_command(s_), c.report);
    const std::vector<std::string> named = pictures_named_in(test::read_file(c.report));
    ASSERT_EQ(named, (std::vector<std::string>{"../achter.jpg", "../icon.jpg", "../banner.jpg"}));
    for (const std::string& ref : named) {
      const fs::path where = (fs::path(c.report).parent_path() / ref).lexically_normal();
      EXPECT_EQ(where.parent_path().empty() ? fs::path(".") : where.parent_path(),
                fs::path(c.pictures_in));
      ASSERT_TRUE(fs::is_regular_file(where)) << where;
      EXPECT_EQ(test::read_file(where.string()), resource_picture(where.filename().string()));
    }
  }
}

// Whatever already has a picture's name stays as it was, and the other pictures and the report
// are written all the same.
TEST_F(ReportPicturesTest, SomethingAlreadyThereIsNeverReplaced) {
  enum class Kind { users_file, earlier_picture_edited, link_to_file, dangling_link, folder };
  const Kind kinds[] = {Kind::users_file, Kind::earlier_picture_edited, Kind::link_to_file,
                        Kind::dangling_link, Kind::folder};
  const std::string mine = "my own picture";
  for (Kind kind : kinds) {
    SCOPED_TRACE(static_cast<int>(kind));
    test::TempDir dir;
    test::ScopedCwd cwd(dir.path());
    fs::create_directory("output");
    const std::string elsewhere = dir.file("elsewhere.jpg");
    switch (kind) {
      case Kind::users_file:
        dir.write("icon.jpg", mine);
        break;
      case Kind::earlier_picture_edited:
        // Written by an earlier report, then changed by the user.
        ASSERT_FALSE(export_command(s_).empty());
        dir.write("icon.jpg", mine);
        break;
      case Kind::link_to_file:
        dir.write("elsewhere.jpg", mine);
        fs::create_symlink(elsewhere, "icon.jpg");
        break;
      case Kind::dangling_link:
        fs::create_symlink(elsewhere, "icon.jpg");
        break;
      case Kind::folder:
        fs::create_directory("icon.jpg");
        break;
    }
    s_.export_text = "apple";
    ASSERT_EQ(export_command(s_), "output/apple.htm");
    EXPECT_FALSE(test::read_file("output/apple.htm").empty());

    switch (kind) {
      case Kind::users_file:
      case Kind::earlier_picture_edited:
        EXPECT_TRUE(fs::is_regular_file(fs::symlink_status("icon.jpg")));
        EXPECT_EQ(test::read_file("icon.jpg"), mine);
        break;
      case Kind::link_to_file:
        EXPECT_TRUE(fs::is_symlink(fs::symlink_status("icon.jpg")));
        EXPECT_EQ(test::read_file(elsewhere), mine);
        break;
      case Kind::dangling_link:
        EXPECT_TRUE(fs::is_symlink(fs::symlink_status("icon.jpg")));
        EXPECT_FALSE(fs::exists(elsewhere));
        break;
      case Kind::folder:
        EXPECT_TRUE(fs::is_directory("icon.jpg"));
        EXPECT_TRUE(fs::is_empty("icon.jpg"));
        break;
    }
    for (const char* other : {"achter.jpg", "banner.jpg"})
      EXPECT_EQ(test::read_file(other), resource_picture(other)) << other;
  }
}

}  // namespace
}  // namespace wd
