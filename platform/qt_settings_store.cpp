#include "platform/qt_settings_store.h"

#include <QDir>
#include <QFileInfo>
#include <QString>
#include <cstdlib>

namespace wd {

namespace {

// Texts are bytes; each byte travels as the character of the same code, so every value,
// whatever its bytes, comes back exactly as it was written.
QString to_q(const std::string& s) { return QString::fromLatin1(s.data(), qsizetype(s.size())); }
std::string from_q(const QString& q) {
  QByteArray b = q.toLatin1();
  return std::string(b.constData(), size_t(b.size()));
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
    : settings_(std::make_unique<QSettings>(to_q(path), QSettings::IniFormat)) {}

std::string QtSettingsStore::read(const std::string& section, const std::string& key) {
  QVariant v = settings_->value(key_path(section, key));
  if (!v.isValid()) return {};
  // A value that the INI reader took for a list ("a,b" written by hand) is joined back.
  if (v.typeId() == QMetaType::QStringList) return from_q(v.toStringList().join(QLatin1Char(',')));
  return from_q(v.toString());
}

bool QtSettingsStore::write(const std::string& section, const std::string& key,
                            const std::string& value) {
  settings_->setValue(key_path(section, key), to_q(value));
  return settings_->isWritable();
}

bool QtSettingsStore::delete_section(const std::string& section) {
  settings_->remove(to_q(section));
  return settings_->isWritable();
}

bool QtSettingsStore::delete_key(const std::string& section, const std::string& key) {
  settings_->remove(key_path(section, key));
  return settings_->isWritable();
}

bool QtSettingsStore::flush() {
  QDir().mkpath(QFileInfo(settings_->fileName()).absolutePath());
  settings_->sync();
  return settings_->status() == QSettings::NoError;
}

std::string QtSettingsStore::path() const { return from_q(settings_->fileName()); }

bool QtSettingsStore::usable() {
  QFileInfo info(settings_->fileName());
  if (!QDir().mkpath(info.absolutePath())) return false;
  if (info.exists() && !info.isReadable()) return false;
  return settings_->isWritable();
}

}  // namespace wd
