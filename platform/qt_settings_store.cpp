#include "platform/qt_settings_store.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QString>
#include <QTemporaryFile>
#include <cstdlib>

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
