/*
 * Looks up bitmaps, the icon and the readme in the compiled-in resources, and puts the readme on
 * disk where a path is needed.
 */
#include "ui/pictures.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>

namespace wd {

QPixmap bitmap(int n) {
  static QHash<int, QPixmap> cache;
  auto it = cache.find(n);
  if (it != cache.end()) return *it;
  QPixmap p(QStringLiteral(":/bitmaps/%1.png").arg(n));
  // A number without a bitmap is cached too, as a null pixmap, so it is looked up only once.
  cache.insert(n, p);
  return p;
}

QIcon builtin_icon() { return QIcon(QStringLiteral(":/wd.ico")); }

QByteArray builtin_readme() {
  QFile f(QStringLiteral(":/readme.txt"));
  if (!f.open(QIODevice::ReadOnly)) return {};
  return f.readAll();
}

QString readme_file() {
  QByteArray text = builtin_readme();
  for (const QString& dir : {QDir::currentPath(), QDir::tempPath()}) {
    QString path = QDir(dir).absoluteFilePath(QStringLiteral("readme.txt"));
    if (QFileInfo::exists(path)) return path;
    QFile f(path);
    if (f.open(QIODevice::WriteOnly) && f.write(text) == text.size()) return path;
  }
  return {};
}

}  // namespace wd
