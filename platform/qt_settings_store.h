// The settings store of both front ends: the INI file ${XDG_CONFIG_HOME:-$HOME/.config}/wd/wd.conf,
// read and written by the program's own reader and writer (platform/ini_store.h), which keeps
// every line it does not change as it was written. (QSettings read and wrote the file once; its
// form still reads as it did.)
#pragma once

#include <string>

#include "core/services.h"
#include "platform/ini_store.h"

namespace wd {

// A settings file that the reader finds corrupt is copied to its name with this suffix before
// the store rewrites it.
inline constexpr const char* kCorruptCopySuffix = ".corrupt";

class QtSettingsStore : public SettingsStore {
 public:
  // The per-user file; XDG_CONFIG_HOME, when set, gives a store of its own.
  QtSettingsStore();
  // A store in the given INI file (tests).
  explicit QtSettingsStore(const std::string& path);

  std::string read(const std::string& section, const std::string& key) override;
  bool write(const std::string& section, const std::string& key, const std::string& value) override;
  bool delete_section(const std::string& section) override;
  bool delete_key(const std::string& section, const std::string& key) override;
  // Writes the file when its text changed: a new file beside it, renamed over it, readable by
  // its owner only.
  bool flush() override;
  std::string location() const override { return path(); }

  std::string path() const { return path_; }
  // False when the file cannot be read or written (an unreadable or read-only file, a folder
  // that cannot be made).
  bool usable();

 private:
  bool writable() const;

  std::string path_;
  IniText text_;
  bool refuse_changes_ = false;  // the file exists but cannot be read
};

// The path of the per-user store file.
std::string settings_file_path();

}  // namespace wd
