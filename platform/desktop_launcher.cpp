#include "platform/desktop_launcher.h"

#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>

namespace wd {

namespace {

// A scheme of two letters or more; "C:" is a drive letter, not an address.
bool has_scheme(const QString& text) {
  static const QRegularExpression scheme(QStringLiteral("^[A-Za-z][A-Za-z0-9+.-]+:"));
  return scheme.match(text).hasMatch();
}

void open_with_xdg(const QUrl& url) {
  QProcess::startDetached(QStringLiteral("xdg-open"), {url.toString(QUrl::FullyEncoded)});
}

}  // namespace

DesktopLauncher::DesktopLauncher(Opener open, ReadmePath readme)
    : open_(open ? std::move(open) : Opener(open_with_xdg)), readme_(std::move(readme)) {}

QUrl DesktopLauncher::target(const std::string& command, const ReadmePath& readme) {
  static const std::string prefix = "start ";
  if (command.compare(0, prefix.size(), prefix) != 0) return {};
  if (command == kReadmeCommand) {
    if (!readme) return {};
    QString path = readme();
    return path.isEmpty() ? QUrl() : QUrl::fromLocalFile(path);
  }
  QString what = QString::fromUtf8(command.data() + prefix.size(),
                                   static_cast<qsizetype>(command.size() - prefix.size()));
  if (what.isEmpty()) return {};
  if (has_scheme(what)) return QUrl(what, QUrl::TolerantMode);
  return QUrl::fromLocalFile(QFileInfo(what).absoluteFilePath());
}

void DesktopLauncher::run(const std::string& command) {
  QUrl url = target(command, readme_);
  // A command that opens nothing, or an opener that fails, is passed over.
  if (url.isValid() && !url.isEmpty()) open_(url);
}

}  // namespace wd
