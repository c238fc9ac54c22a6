// A temporary folder that is removed again, and a scoped change of the working folder.
#pragma once

#include <string>

namespace wd::test {

class TempDir {
 public:
  TempDir();                                  // a fresh folder under the system's temp folder
  explicit TempDir(const std::string& base);  // a fresh folder under base
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  const std::string& path() const { return path_; }
  std::string file(const std::string& name) const { return path_ + "/" + name; }
  // Writes bytes to a file in the folder and gives its path.
  std::string write(const std::string& name, const std::string& bytes) const;

 private:
  std::string path_;
};

// Changes the working folder for its lifetime (reports go to output/ under it).
class ScopedCwd {
 public:
  explicit ScopedCwd(const std::string& dir);
  ~ScopedCwd();

 private:
  std::string old_;
};

// Makes a folder refuse new entries (a file in it stays writable) for its lifetime: by its mode,
// or, for root, whom modes do not bind, by the file system's immutable flag. ok() is false when
// neither can be had here; the test then has nothing to show.
class UnwritableFolder {
 public:
  explicit UnwritableFolder(const std::string& dir);
  ~UnwritableFolder();
  UnwritableFolder(const UnwritableFolder&) = delete;
  UnwritableFolder& operator=(const UnwritableFolder&) = delete;
  bool ok() const { return ok_; }

 private:
  std::string dir_;
  bool ok_ = false;
  bool immutable_ = false;
};

std::string read_file(const std::string& path);

}  // namespace wd::test
