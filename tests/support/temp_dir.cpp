/*
 * Gives tests folders and process state that are put back when an object goes out of scope. Each
 * class makes its change in the constructor and undoes it in the destructor, so nested objects
 * unwind in reverse order.
 */
#include "support/temp_dir.h"

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace wd::test {

TempDir::TempDir() : TempDir(std::filesystem::temp_directory_path().string()) {}

TempDir::TempDir(const std::string& base) {
  // mkdtemp writes the final name into this buffer; base must already exist.
  std::string tmpl = (std::filesystem::path(base) / "wendrel-test-XXXXXX").string();
  if (!mkdtemp(tmpl.data())) throw std::runtime_error("mkdtemp failed");
  path_ = tmpl;
}

TempDir::~TempDir() {
  std::error_code ec;
  std::filesystem::remove_all(path_, ec);
}

std::string TempDir::write(const std::string& name, const std::string& bytes) const {
  std::string p = file(name);
  std::filesystem::create_directories(std::filesystem::path(p).parent_path());
  std::ofstream(p, std::ios::binary) << bytes;
  return p;
}

ScopedCwd::ScopedCwd(const std::string& dir) {
  // The old folder is saved before the change, which throws if dir cannot be entered.
  old_ = std::filesystem::current_path().string();
  std::filesystem::current_path(dir);
}

ScopedCwd::~ScopedCwd() {
  std::error_code ec;
  std::filesystem::current_path(old_, ec);
}

// A file that cannot be opened reads as an empty string, not as an error.
std::string read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

}  // namespace wd::test

namespace wd::test {

namespace {

// The immutable flag of a folder; false when the file system or the rights do not allow it.
bool set_immutable(const std::string& dir, bool on) {
  int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return false;
  // The current flags are read first so that only the immutable bit changes.
  int flags = 0;
  bool done = ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
  if (done) {
    flags = on ? (flags | FS_IMMUTABLE_FL) : (flags & ~FS_IMMUTABLE_FL);
    done = ::ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
  }
  ::close(fd);
  return done;
}

}  // namespace

UnwritableFolder::UnwritableFolder(const std::string& dir) : dir_(dir) {
  if (::geteuid() != 0) {
    ok_ = ::chmod(dir_.c_str(), S_IRUSR | S_IXUSR) == 0;
    return;
  }
  immutable_ = ok_ = set_immutable(dir_, true);
}

// Declare this object after the TempDir that holds the folder: it then ends first, and the removal
// is not blocked by the flag or mode.
UnwritableFolder::~UnwritableFolder() {
  if (!ok_) return;
  if (immutable_)
    set_immutable(dir_, false);
  else
    ::chmod(dir_.c_str(), S_IRWXU);
}

}  // namespace wd::test
