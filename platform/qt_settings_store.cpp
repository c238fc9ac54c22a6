#include "platform/qt_settings_store.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <filesystem>
#include <system_error>

namespace wd {

namespace {

// The whole file, or nothing when it cannot be opened or read.
std::optional<std::string> read_whole(const std::string& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return std::nullopt;
  std::string bytes;
  char buf[65536];
  for (;;) {
    const ssize_t n = ::read(fd, buf, sizeof buf);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      ::close(fd);
      return std::nullopt;
    }
    if (n == 0) break;
    bytes.append(buf, static_cast<size_t>(n));
  }
  ::close(fd);
  return bytes;
}

bool write_all(int fd, const std::string& bytes) {
  for (size_t done = 0; done < bytes.size();) {
    const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    done += static_cast<size_t>(n);
  }
  return true;
}

std::string folder_of(const std::string& path) {
  const size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

// The file a write goes to: a link's target, so that the link stays.
std::string target_of(const std::string& path) {
  struct stat st {};
  if (::lstat(path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return path;
  char resolved[PATH_MAX];
  return ::realpath(path.c_str(), resolved) ? std::string(resolved) : path;
}

// The file may hold a search engine's API key: nobody but its owner reads it. Only others lose
// their rights; what the owner may do stays as the owner set it.
mode_t owner_only(mode_t mode) { return mode & S_IRWXU; }

void keep_to_owner(const std::string& path) {
  struct stat st {};
  if (::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) &&
      owner_only(st.st_mode) != (st.st_mode & 07777))
    ::chmod(path.c_str(), owner_only(st.st_mode));
}

// Writes `bytes` to a new file beside `path` and renames it over `path`: a reader sees the old
// file or the new one, never a part.
bool replace_file(const std::string& path, const std::string& bytes) {
  const std::string target = target_of(path);
  struct stat st {};
  mode_t mode = S_IRUSR | S_IWUSR;
  if (::stat(target.c_str(), &st) == 0) {
    if (!S_ISREG(st.st_mode) || ::access(target.c_str(), W_OK) != 0) return false;
    mode = owner_only(st.st_mode);
  }
  const std::string folder = folder_of(target);
  std::string temp = folder + "/.wd.conf.XXXXXX";
  const int fd = ::mkstemp(temp.data());  // made readable and writable by its owner only
  if (fd < 0) return false;
  const bool ok = write_all(fd, bytes) && ::fchmod(fd, mode) == 0 && ::fsync(fd) == 0;
  if (::close(fd) != 0 || !ok || ::rename(temp.c_str(), target.c_str()) != 0) {
    ::unlink(temp.c_str());
    return false;
  }
  const int dir = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir >= 0) {
    ::fsync(dir);
    ::close(dir);
  }
  return true;
}

// The person's bytes, beside the file, readable by its owner only as the file is.
void keep_beside(const std::string& path, const std::string& bytes) {
  const std::string copy = path + kCorruptCopySuffix;
  ::unlink(copy.c_str());
  const int fd = ::open(copy.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, S_IRUSR | S_IWUSR);
  if (fd < 0) return;
  write_all(fd, bytes);
  ::close(fd);
}

}  // namespace

std::string settings_file_path() {
  const char* xdg = std::getenv("XDG_CONFIG_HOME");
  std::string base;
  if (xdg && *xdg) {
    base = xdg;
  } else {
    const char* home = std::getenv("HOME");
    base = std::string(home ? home : ".") + "/.config";
  }
  return base + "/wd/wd.conf";
}

QtSettingsStore::QtSettingsStore() : QtSettingsStore(settings_file_path()) {}

QtSettingsStore::QtSettingsStore(const std::string& path) : path_(path) {
  struct stat st {};
  if (::stat(path_.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return;
  // A file that exists but cannot be read holds the user's settings all the same: the store
  // never touches it, and every change says that it was refused rather than seeming to succeed.
  const std::optional<std::string> bytes = read_whole(path_);
  if (!bytes) {
    refuse_changes_ = true;
    return;
  }
  text_ = IniText(*bytes);
  // The lines the reader cannot make sense of are left out when the file is written again;
  // the user's bytes are kept beside it first.
  if (text_.corrupt()) keep_beside(path_, *bytes);
}

std::string QtSettingsStore::read(const std::string& section, const std::string& key) {
  return text_.value(section, key).value_or(std::string());
}

bool QtSettingsStore::write(const std::string& section, const std::string& key,
                            const std::string& value) {
  if (refuse_changes_) return false;
  return text_.set(section, key, value) && writable();
}

bool QtSettingsStore::delete_section(const std::string& section) {
  if (refuse_changes_) return false;
  text_.erase_section(section);
  return writable();
}

bool QtSettingsStore::delete_key(const std::string& section, const std::string& key) {
  if (refuse_changes_) return false;
  text_.erase_key(section, key);
  return writable();
}

bool QtSettingsStore::flush() {
  if (refuse_changes_) return false;
  if (text_.changed()) {
    std::error_code ignored;
    std::filesystem::create_directories(folder_of(path_), ignored);
    if (!replace_file(path_, text_.text())) return false;
    text_.written();
  }
  keep_to_owner(path_);
  struct stat st {};
  return ::stat(path_.c_str(), &st) != 0 || S_ISREG(st.st_mode);
}

// The file, when it is there, must be a file the user may write; else the nearest folder that
// is there must take a new file.
bool QtSettingsStore::writable() const {
  struct stat st {};
  if (::stat(path_.c_str(), &st) == 0)
    return S_ISREG(st.st_mode) && ::access(path_.c_str(), W_OK) == 0;
  std::string folder = folder_of(path_);
  while (::stat(folder.c_str(), &st) != 0) {
    if (errno != ENOENT || folder == "/" || folder == ".") return false;
    folder = folder_of(folder);
  }
  return S_ISDIR(st.st_mode) && ::access(folder.c_str(), W_OK | X_OK) == 0;
}

bool QtSettingsStore::usable() {
  if (refuse_changes_) return false;
  std::error_code error;
  std::filesystem::create_directories(folder_of(path_), error);
  if (error) return false;
  return writable();
}

}  // namespace wd
