#include "ui/pictures.h"

#include <QFile>
#include <QHash>

namespace wd {

QPixmap bitmap(int n) {
  static QHash<int, QPixmap> cache;
  auto it = cache.find(n);
  if (it != cache.end()) return *it;
  QPixmap p(QStringLiteral(":/bitmaps/%1.png").arg(n));
  cache.insert(n, p);
  return p;
}

QIcon builtin_icon() { return QIcon(QStringLiteral(":/wd.ico")); }

QByteArray builtin_readme() {
  QFile f(QStringLiteral(":/readme.txt"));
  if (!f.open(QIODevice::ReadOnly)) return {};
  return f.readAll();
}

}  // namespace wd
