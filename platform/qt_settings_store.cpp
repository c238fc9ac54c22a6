#include "platform/qt_settings_store.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QString>
#include <QTemporaryFile>
#include <cstdlib>
#include <map>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

#include "core/text.h"

namespace wd {

namespace {

// Section and key names are plain ASCII; they travel byte for byte.
QString to_q(const std::string& s) { return QString::fromLatin1(s.data(), qsizetype(s.size())); }

std::string from_bytes(const QByteArray& b) { return std::string(b.constData(), size_t(b.size())); }

// A value is bytes. Valid UTF-8 is stored as text, so the file reads as the user typed it (and a
// hand-edited UTF-8 file reads back as the same bytes); any other byte sequence (a lone 0xE9) is
// stored as a byte array, which the INI file keeps exactly.
QVariant value_to_q(const std::string& s) {
  QByteArray bytes(s.data(), qsizetype(s.size()));
  QString text = QString::fromUtf8(bytes);
  if (text.toUtf8() == bytes) return text;
  return bytes;
}

std::string value_from_q(const QVariant& v) {
  if (!v.isValid()) return {};
  if (v.typeId() == QMetaType::QByteArray) return from_bytes(v.toByteArray());
  // A value that the INI reader took for a list ("a,b" written by hand) is joined back.
  if (v.typeId() == QMetaType::QStringList)
    return from_bytes(v.toStringList().join(QLatin1Char(',')).toUtf8());
  return from_bytes(v.toString().toUtf8());
}

QString key_path(const std::string& section, const std::string& key) {
  return to_q(section) + QLatin1Char('/') + to_q(key);
}

bool is_utf8(std::string_view bytes) {
  const QByteArray b(bytes.data(), qsizetype(bytes.size()));
  return QString::fromUtf8(b).toUtf8() == b;
}

std::string_view trim_blanks(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
  return s;
}

// A code from an escape: one byte up to 255 (the line is read as 8-bit text), else UTF-8.
void append_code(std::string& out, unsigned code) {
  if (code < 0x100) {
    out += static_cast<char>(code);
    return;
  }
  const char32_t c = static_cast<char32_t>(code);
  out += from_bytes(QString::fromUcs4(&c, 1).toUtf8());
}

// The value of a hand-written line, read the way the INI reader reads one, but byte by byte:
// blanks around an unquoted part dropped, double quotes removed, backslash escapes, and commas
// (which make the reader see a list) kept as the store joins such a list back.
std::string unescape_value(std::string_view raw) {
  static const std::string_view kEscapes = "a\ab\bf\fn\nr\rt\tv\v\"\"?\?'\'\\\\";
  std::string out;
  size_t keep = 0;  // out's length that trailing blanks are never cut below (quoted text)
  bool quoted = false;
  size_t i = 0;
  auto skip_blanks = [&] {
    while (i < raw.size() && (raw[i] == ' ' || raw[i] == '\t')) ++i;
  };
  auto chop_blanks = [&] {
    while (out.size() > keep && (out.back() == ' ' || out.back() == '\t')) out.pop_back();
  };
  skip_blanks();
  while (i < raw.size()) {
    const char c = raw[i++];
    if (c == '\\' && i < raw.size()) {
      const char e = raw[i++];
      if (e == 'x') {
        unsigned code = 0;
        while (i < raw.size() && hex_digit(raw[i]) >= 0)
          code = (code << 4 | static_cast<unsigned>(hex_digit(raw[i++]))) & 0x1FFFFF;
        append_code(out, code);
      } else if (e >= '0' && e <= '7') {
        unsigned code = static_cast<unsigned>(e - '0');
        while (i < raw.size() && raw[i] >= '0' && raw[i] <= '7')
          code = (code << 3 | static_cast<unsigned>(raw[i++] - '0')) & 0x1FFFFF;
        append_code(out, code);
      } else {
        const size_t at = kEscapes.find(e);
        out += (at != std::string_view::npos && at % 2 == 0) ? kEscapes[at + 1] : e;
      }
      keep = out.size();
    } else if (c == '"') {
      quoted = !quoted;
      keep = out.size();
    } else if (c == ',' && !quoted) {
      chop_blanks();
      out += ',';
      keep = out.size();
      skip_blanks();
    } else {
      out += c;
      if (quoted) keep = out.size();
    }
  }
  chop_blanks();
  return out;
}

// The values of the file that are no UTF-8, by "section/key". The INI reader takes every line
// as UTF-8 and turns such bytes into replacement characters, which the next sync would write
// back; these lines are read here as the bytes they are. Lines the reader takes as they are
// (valid UTF-8, keys with escapes, the General section, continued lines) are left to it.
std::vector<std::pair<std::string, std::string>> hand_written_bytes(const QString& file) {
  QFile f(file);
  std::vector<std::pair<std::string, std::string>> found;
  if (!f.open(QIODevice::ReadOnly)) return found;
  const std::string text = from_bytes(f.readAll());
  std::map<std::string, std::optional<std::string>> last;  // the last line of each key wins
  std::string section;
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find_first_of("\r\n", start);
    if (end == std::string::npos) end = text.size();
    const std::string_view line = trim_blanks(std::string_view(text).substr(start, end - start));
    start = end + 1;
    if (line.empty() || line[0] == ';' || line[0] == '#') continue;
    if (line[0] == '[') {
      const size_t close = line.find(']');
      section = close == std::string_view::npos ? "" : std::string(line.substr(1, close - 1));
      if (section == "General" || section.find_first_of("%\\") != std::string::npos)
        section.clear();
      continue;
    }
    const size_t eq = line.find('=');
    if (section.empty() || eq == std::string_view::npos) continue;
    const std::string_view key = trim_blanks(line.substr(0, eq));
    const std::string_view value = line.substr(eq + 1);
    if (key.empty() || key.find_first_of("%\\") != std::string_view::npos) continue;
    std::optional<std::string>& entry = last[section + "/" + std::string(key)];
    entry.reset();
    if (!is_utf8(value) && !value.ends_with('\\')) entry = unescape_value(value);
  }
  for (auto& [path, bytes] : last)
    if (bytes) found.emplace_back(path, std::move(*bytes));
  return found;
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

QtSettingsStore::QtSettingsStore(const std::string& path)
    : settings_(std::make_unique<QSettings>(
          QFile::decodeName(QByteArray(path.data(), qsizetype(path.size()))),
          QSettings::IniFormat)) {
  const QString file = settings_->fileName();
  QFileInfo info(file);
  // A file that exists but cannot be read holds the user's settings all the same: the store
  // never touches it, and every change says that it was refused rather than seeming to succeed.
  if (info.exists() && !info.isReadable()) {
    refuse_changes_ = true;
    return;
  }
  // A file the INI reader cannot make sense of is rewritten by the next sync; the user's bytes
  // are kept beside it first.
  if (settings_->status() == QSettings::FormatError && info.isFile()) {
    const QString copy = file + QLatin1String(kCorruptCopySuffix);
    QFile::remove(copy);
    QFile::copy(file, copy);
  }
  // Bytes that are no UTF-8 are put back as the bytes they are, so that reading gives them and
  // the next sync writes them in a form that reads back the same.
  for (const auto& [path, bytes] : hand_written_bytes(file))
    settings_->setValue(to_q(path), QByteArray(bytes.data(), qsizetype(bytes.size())));
}

std::string QtSettingsStore::read(const std::string& section, const std::string& key) {
  return value_from_q(settings_->value(key_path(section, key)));
}

bool QtSettingsStore::write(const std::string& section, const std::string& key,
                            const std::string& value) {
  if (refuse_changes_) return false;
  settings_->setValue(key_path(section, key), value_to_q(value));
  return settings_->isWritable();
}

bool QtSettingsStore::delete_section(const std::string& section) {
  if (refuse_changes_) return false;
  settings_->remove(to_q(section));
  return settings_->isWritable();
}

bool QtSettingsStore::delete_key(const std::string& section, const std::string& key) {
  if (refuse_changes_) return false;
  settings_->remove(key_path(section, key));
  return settings_->isWritable();
}

bool QtSettingsStore::flush() {
  if (refuse_changes_) return false;
  const QFileInfo info(settings_->fileName());
  QDir().mkpath(info.absolutePath());
  settings_->sync();
  // The file may hold a search engine's API key: nobody but its owner reads it. Only others
  // lose their rights; what the owner may do stays as the owner set it.
  if (QFileInfo(settings_->fileName()).isFile()) {
    const QFileDevice::Permissions now = QFile::permissions(settings_->fileName());
    const QFileDevice::Permissions owner_only =
        now & ~(QFileDevice::ReadGroup | QFileDevice::WriteGroup | QFileDevice::ExeGroup |
                QFileDevice::ReadOther | QFileDevice::WriteOther | QFileDevice::ExeOther);
    if (owner_only != now) QFile::setPermissions(settings_->fileName(), owner_only);
  }
  switch (settings_->status()) {
    case QSettings::NoError:
      return true;
    case QSettings::FormatError: {
      // The error of reading a corrupt file stays in the status and hides how the sync went.
      // The sync writes a new file beside the old one and renames it over it: it could, when
      // the folder takes a new file and no folder stands at the name.
      QTemporaryFile probe(info.absolutePath() + QLatin1String("/.wd-probe-XXXXXX"));
      return probe.open() && !QFileInfo(settings_->fileName()).isDir();
    }
    default:
      return false;
  }
}

// File names are the system's bytes (a home folder "/home/jos\xC3\xA9"), not Latin-1.
std::string QtSettingsStore::path() const {
  return from_bytes(QFile::encodeName(settings_->fileName()));
}

bool QtSettingsStore::usable() {
  if (refuse_changes_) return false;
  QFileInfo info(settings_->fileName());
  if (!QDir().mkpath(info.absolutePath())) return false;
  if (info.exists() && !info.isReadable()) return false;
  return settings_->isWritable();
}

}  // namespace wd
