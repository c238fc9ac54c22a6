// Draws the program's bitmaps (bitmaps/<n>.png), its icon (wd.ico, and as PNG in the sizes a
// desktop's icon theme asks for: icons/hicolor/<n>x<n>/apps/wendrel.png) and the pictures the
// HTML report shows (report/achter.jpg, icon.jpg, banner.jpg) into the folder given as the first
// argument. The results are kept in the repository; the build checks that they are what this
// program draws (`make pictures` draws them again).
#include <QDir>
#include <QFileInfo>
#include <QFontInfo>
#include <QGuiApplication>
#include <QImage>
#include <QImageWriter>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>
#include <cmath>
#include <cstdio>

namespace {

QString out_dir;
bool failed = false;  // a picture that could not be written makes the exit status 1

QImage canvas(int w, int h) {
  QImage img(w, h, QImage::Format_ARGB32_Premultiplied);
  img.fill(Qt::transparent);
  return img;
}

void save(const QImage& img, int n) {
  QString path = out_dir + QStringLiteral("/bitmaps/%1.png").arg(n);
  if (img.save(path)) return;
  std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
  failed = true;
}

// The faces come from fonts-dejavu-core and fonts-dejavu-extra (the condensed face, the
// oblique ones). Another face would draw other pictures: a missing one is an error.
QFont font(int px, bool bold, bool condensed = false) {
  const QString family =
      condensed ? QStringLiteral("DejaVu Sans Condensed") : QStringLiteral("DejaVu Sans");
  QFont f(family);
  f.setPixelSize(px);
  f.setBold(bold);
  if (QFontInfo(f).family() != family) {
    std::fprintf(stderr, "the font %s is missing (tools/deps.sh installs it)\n",
                 qPrintable(family));
    failed = true;
  }
  return f;
}

// A lamp: a shaded ball with a highlight.
QImage light(QColor c) {
  QImage img = canvas(20, 20);
  QPainter p(&img);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(QPen(QColor(60, 60, 60), 1.2));
  QRadialGradient g(QPointF(7.5, 7), 11);
  g.setColorAt(0, c.lighter(170));
  g.setColorAt(0.45, c);
  g.setColorAt(1, c.darker(180));
  p.setBrush(g);
  p.drawEllipse(QRectF(2, 2, 16, 16));
  p.setPen(Qt::NoPen);
  p.setBrush(QColor(255, 255, 255, 170));
  p.drawEllipse(QRectF(5.5, 4.5, 5, 3.5));
  return img;
}

void globe(QPainter& p, QRectF r, QColor sea = QColor(40, 110, 200)) {
  QRadialGradient g(r.center() - QPointF(r.width() / 5, r.height() / 5), r.width() * 0.7);
  g.setColorAt(0, sea.lighter(160));
  g.setColorAt(1, sea.darker(130));
  p.setBrush(g);
  p.setPen(QPen(sea.darker(200), 1));
  p.drawEllipse(r);
  p.setBrush(Qt::NoBrush);
  p.setPen(QPen(QColor(255, 255, 255, 150), 0.8));
  p.drawEllipse(QRectF(r.center().x() - r.width() / 5, r.top(), r.width() * 2 / 5, r.height()));
  p.drawLine(QPointF(r.center().x(), r.top()), QPointF(r.center().x(), r.bottom()));
  p.drawLine(QPointF(r.left(), r.center().y()), QPointF(r.right(), r.center().y()));
  p.drawLine(QPointF(r.left() + r.width() * 0.1, r.top() + r.height() * 0.28),
             QPointF(r.right() - r.width() * 0.1, r.top() + r.height() * 0.28));
  p.drawLine(QPointF(r.left() + r.width() * 0.1, r.bottom() - r.height() * 0.28),
             QPointF(r.right() - r.width() * 0.1, r.bottom() - r.height() * 0.28));
}

void star(QPainter& p, QPointF c, double r, QColor fill, QColor line) {
  QPainterPath path;
  for (int i = 0; i < 10; ++i) {
    double a = -M_PI / 2 + i * M_PI / 5;
    double rr = i % 2 ? r * 0.45 : r;
    QPointF q(c.x() + rr * std::cos(a), c.y() + rr * std::sin(a));
    if (i == 0)
      path.moveTo(q);
    else
      path.lineTo(q);
  }
  path.closeSubpath();
  p.setPen(QPen(line, 0.8));
  p.setBrush(fill);
  p.drawPath(path);
}

// A move arrow: down (into the skipped table) or up (into the selected table), with a mark
// for "with priority" (a gold star) or "without priority" (a struck grey star).
enum class Mark { none, prio, notto };

QImage arrow(bool down, Mark mark) {
  QImage img = canvas(24, 22);
  QPainter p(&img);
  p.setRenderHint(QPainter::Antialiasing);
  QColor c = down ? QColor(205, 85, 40) : QColor(40, 150, 70);
  double cx = mark == Mark::none ? 12 : 9;
  QPainterPath path;
  if (down) {
    path.moveTo(cx - 3.5, 2);
    path.lineTo(cx + 3.5, 2);
    path.lineTo(cx + 3.5, 11);
    path.lineTo(cx + 8, 11);
    path.lineTo(cx, 20);
    path.lineTo(cx - 8, 11);
    path.lineTo(cx - 3.5, 11);
  } else {
    path.moveTo(cx - 3.5, 20);
    path.lineTo(cx + 3.5, 20);
    path.lineTo(cx + 3.5, 11);
    path.lineTo(cx + 8, 11);
    path.lineTo(cx, 2);
    path.lineTo(cx - 8, 11);
    path.lineTo(cx - 3.5, 11);
  }
  path.closeSubpath();
  QLinearGradient g(0, 0, 24, 0);
  g.setColorAt(0, c.lighter(140));
  g.setColorAt(1, c.darker(120));
  p.setBrush(g);
  p.setPen(QPen(c.darker(170), 1));
  p.drawPath(path);
  if (mark == Mark::prio) {
    star(p, QPointF(18.5, 11), 5.2, QColor(250, 200, 30), QColor(150, 100, 0));
  } else if (mark == Mark::notto) {
    star(p, QPointF(18.5, 11), 5.2, QColor(215, 215, 215), QColor(110, 110, 110));
    p.setPen(QPen(QColor(180, 30, 30), 1.6));
    p.drawLine(QPointF(14, 16), QPointF(23, 6));
  }
  return img;
}

// The activity indicator: a computer, a globe and a server; lights, the line between computer
// and server lit at one of three places, a box on the computer's screen.
QImage indicator(bool green, bool red, int line_at, int box) {
  QImage img = canvas(40, 32);
  QPainter p(&img);
  p.setRenderHint(QPainter::Antialiasing);
  // Computer.
  p.setPen(QPen(QColor(50, 50, 60), 1));
  p.setBrush(QColor(215, 215, 220));
  p.drawRoundedRect(QRectF(1.5, 9.5, 13, 10), 1.5, 1.5);
  p.setBrush(QColor(30, 60, 110));
  p.drawRect(QRectF(3.5, 11.5, 9, 6));
  p.setBrush(QColor(190, 190, 195));
  p.drawRect(QRectF(6, 19.5, 4, 2));
  p.drawRoundedRect(QRectF(2.5, 21.5, 11, 3), 1, 1);
  if (box > 0) {
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(120, 220, 255));
    double s = box == 1 ? 2.5 : 5;
    p.drawRect(QRectF(8 - s / 2, 14.5 - s / 2 * 0.8, s, s * 0.8));
  }
  if (green) {
    p.setPen(QPen(QColor(0, 90, 0), 0.6));
    p.setBrush(QColor(40, 230, 60));
    p.drawEllipse(QRectF(10.5, 22, 2.6, 2.6));
  }
  // Globe.
  globe(p, QRectF(14.5, 1.5, 11, 11));
  // Server tower.
  p.setPen(QPen(QColor(50, 50, 60), 1));
  QLinearGradient g(28, 0, 39, 0);
  g.setColorAt(0, QColor(150, 150, 160));
  g.setColorAt(1, QColor(95, 95, 105));
  p.setBrush(g);
  p.drawRoundedRect(QRectF(28.5, 6.5, 10, 20), 1.5, 1.5);
  p.setPen(QPen(QColor(45, 45, 50), 1));
  for (double y : {10.5, 13.5, 16.5}) p.drawLine(QPointF(30.5, y), QPointF(36.5, y));
  if (red) {
    p.setPen(QPen(QColor(100, 0, 0), 0.6));
    p.setBrush(QColor(240, 40, 30));
    p.drawEllipse(QRectF(33, 21.5, 3, 3));
  }
  // The line between them.
  p.setPen(QPen(QColor(110, 110, 120), 1, Qt::DotLine));
  p.drawLine(QPointF(14.5, 27.5), QPointF(28.5, 27.5));
  p.drawLine(QPointF(14.5, 24.5), QPointF(14.5, 27.5));
  p.drawLine(QPointF(28.5, 26.5), QPointF(28.5, 27.5));
  if (line_at > 0) {
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(255, 170, 0));
    double x = 14.5 + 14.0 * (line_at - 0.5) / 3.0;
    p.drawEllipse(QRectF(x - 2.2, 25.3, 4.4, 4.4));
  }
  return img;
}

QImage background() {
  QImage img(608, 421, QImage::Format_RGB32);
  QPainter p(&img);
  p.setRenderHint(QPainter::Antialiasing);
  QLinearGradient face(0, 0, 0, 421);
  face.setColorAt(0, QColor(236, 240, 246));
  face.setColorAt(1, QColor(214, 222, 233));
  p.fillRect(img.rect(), face);
  // The top band with the program's name.
  QLinearGradient band(0, 0, 608, 0);
  band.setColorAt(0, QColor(24, 58, 112));
  band.setColorAt(0.6, QColor(48, 98, 168));
  band.setColorAt(1, QColor(92, 140, 205));
  p.fillRect(QRect(0, 0, 608, 34), band);
  p.fillRect(QRect(0, 34, 608, 2), QColor(250, 190, 60));
  p.setPen(QColor(255, 255, 255));
  QFont f = font(20, true);
  f.setItalic(true);
  p.setFont(f);
  p.drawText(QRect(10, 2, 150, 30), Qt::AlignVCenter | Qt::AlignLeft, QStringLiteral("Wendrel"));
  p.setFont(font(9, false));
  p.setPen(QColor(200, 220, 250));
  p.drawText(QRect(104, 6, 70, 26), Qt::AlignBottom | Qt::AlignLeft, QStringLiteral("v1.24"));
  // The well behind the engine logos.
  p.setPen(QPen(QColor(180, 190, 205), 1));
  p.setBrush(QColor(226, 232, 241));
  p.drawRoundedRect(QRectF(1.5, 38.5, 82, 338), 4, 4);
  // A thin rule above the status line.
  p.fillRect(QRect(4, 380, 600, 1), QColor(175, 185, 200));
  return img;
}

// The wizard picture: a globe caught in a net of links, under a magnifier.
QImage wizard_picture() {
  QImage img(150, 220, QImage::Format_RGB32);
  QPainter p(&img);
  p.setRenderHint(QPainter::Antialiasing);
  QLinearGradient g(0, 0, 0, 220);
  g.setColorAt(0, QColor(20, 50, 105));
  g.setColorAt(1, QColor(40, 130, 150));
  p.fillRect(img.rect(), g);
  globe(p, QRectF(25, 45, 100, 100), QColor(50, 130, 215));
  p.setPen(QPen(QColor(255, 210, 90), 1.6));
  const QPointF nodes[] = {{20, 40}, {130, 35}, {140, 120}, {15, 150}, {75, 175}, {75, 25}};
  for (const QPointF& a : nodes)
    for (const QPointF& b : nodes)
      if (&a < &b && std::hypot(a.x() - b.x(), a.y() - b.y()) < 120) p.drawLine(a, b);
  p.setBrush(QColor(255, 220, 120));
  for (const QPointF& n : nodes) p.drawEllipse(n, 4, 4);
  // Magnifier.
  p.setPen(QPen(QColor(235, 235, 240), 5, Qt::SolidLine, Qt::RoundCap));
  p.drawLine(QPointF(108, 128), QPointF(128, 150));
  p.setPen(QPen(QColor(235, 235, 240), 4));
  p.setBrush(QColor(255, 255, 255, 60));
  p.drawEllipse(QPointF(95, 113), 19, 19);
  p.setPen(QColor(255, 255, 255));
  QFont f = font(22, true);
  f.setItalic(true);
  p.setFont(f);
  p.drawText(QRect(0, 178, 150, 26), Qt::AlignCenter, QStringLiteral("Wendrel"));
  p.setFont(font(11, false));
  p.drawText(QRect(0, 200, 150, 16), Qt::AlignCenter, QStringLiteral("scan wizard"));
  return img;
}

QImage wand(int w, int h) {
  QImage img = canvas(w, h);
  QPainter p(&img);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(QPen(QColor(40, 40, 40), 3.2, Qt::SolidLine, Qt::RoundCap));
  p.drawLine(QPointF(4, h - 3), QPointF(w * 0.55, h * 0.38));
  p.setPen(QPen(QColor(250, 250, 250), 3.2, Qt::SolidLine, Qt::RoundCap));
  p.drawLine(QPointF(w * 0.47, h * 0.5), QPointF(w * 0.55, h * 0.38));
  star(p, QPointF(w * 0.7, h * 0.3), h * 0.3, QColor(255, 205, 40), QColor(160, 100, 0));
  p.setPen(QPen(QColor(255, 190, 40), 1.2));
  p.drawLine(QPointF(w * 0.9, h * 0.1), QPointF(w * 0.96, h * 0.1));
  p.drawLine(QPointF(w * 0.93, h * 0.02), QPointF(w * 0.93, h * 0.18));
  p.drawLine(QPointF(w * 0.88, h * 0.62), QPointF(w * 0.95, h * 0.62));
  p.drawLine(QPointF(w * 0.915, h * 0.53), QPointF(w * 0.915, h * 0.71));
  return img;
}

// Two links of a chain, the decoration on the tab strip.
QImage chain() {
  QImage img = canvas(28, 18);
  QPainter p(&img);
  p.setRenderHint(QPainter::Antialiasing);
  p.setBrush(Qt::NoBrush);
  p.setPen(QPen(QColor(40, 85, 150), 2.6));
  p.drawRoundedRect(QRectF(2.5, 5, 14, 8), 4, 4);
  p.setPen(QPen(QColor(230, 150, 30), 2.6));
  p.drawRoundedRect(QRectF(11.5, 5, 14, 8), 4, 4);
  return img;
}

QImage browser_symbol() {
  QImage img = canvas(24, 24);
  QPainter p(&img);
  p.setRenderHint(QPainter::Antialiasing);
  // A small window with a globe in it.
  p.setPen(QPen(QColor(60, 70, 90), 1));
  p.setBrush(QColor(250, 250, 252));
  p.drawRoundedRect(QRectF(1.5, 2.5, 21, 19), 2, 2);
  p.setBrush(QColor(70, 110, 170));
  p.drawRect(QRectF(1.5, 2.5, 21, 4));
  globe(p, QRectF(6, 8, 12, 12));
  return img;
}

struct Engine {
  const char* name;
  QColor colour;
};

const Engine kEngines[8] = {
    {"Yahoo", QColor(110, 40, 160)}, {"Webcrawler", QColor(225, 110, 20)},
    {"Hotbot", QColor(40, 150, 60)}, {"Altavista", QColor(25, 55, 125)},
    {"Ilse", QColor(200, 30, 50)},   {"Infoseek", QColor(0, 130, 140)},
    {"Lycos", QColor(40, 40, 40)},   {"Excite", QColor(30, 100, 200)},
};

QImage logo(const Engine& e, bool active) {
  QImage img = canvas(64, 26);
  QPainter p(&img);
  p.setRenderHint(QPainter::Antialiasing);
  p.setRenderHint(QPainter::TextAntialiasing);
  QColor c = active ? e.colour : QColor(192, 192, 192);
  QLinearGradient g(0, 0, 0, 26);
  g.setColorAt(0, c.lighter(135));
  g.setColorAt(1, c.darker(115));
  p.setPen(QPen(active ? c.darker(160) : QColor(140, 140, 140), 1));
  p.setBrush(g);
  p.drawRoundedRect(QRectF(0.5, 0.5, 63, 25), 5, 5);
  QString name = QString::fromLatin1(e.name);
  int px = 13;
  QFont f = font(px, true, true);
  while (px > 7 && QFontMetrics(f).horizontalAdvance(name) > 58) f = font(--px, true, true);
  p.setFont(f);
  p.setPen(active ? QColor(255, 255, 255) : QColor(105, 105, 105));
  p.drawText(QRect(0, 0, 64, 26), Qt::AlignCenter, name);
  return img;
}

QImage icon(int size) {
  QImage img = canvas(size, size);
  QPainter p(&img);
  p.setRenderHint(QPainter::Antialiasing);
  double s = size / 32.0;
  p.scale(s, s);
  QLinearGradient g(0, 0, 0, 32);
  g.setColorAt(0, QColor(60, 115, 190));
  g.setColorAt(1, QColor(20, 50, 105));
  p.setPen(QPen(QColor(15, 35, 75), 1));
  p.setBrush(g);
  p.drawRoundedRect(QRectF(0.5, 0.5, 31, 31), 6, 6);
  p.setPen(QPen(QColor(255, 255, 255), 3.2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
  p.setBrush(Qt::NoBrush);
  QPainterPath w;
  w.moveTo(5, 8);
  w.lineTo(10.5, 24);
  w.lineTo(16, 12);
  w.lineTo(21.5, 24);
  w.lineTo(27, 8);
  p.drawPath(w);
  p.setPen(QPen(QColor(250, 190, 60), 2));
  p.drawLine(QPointF(6, 28), QPointF(26, 28));
  return img;
}

// The sizes of the icon in a desktop's icon theme.
constexpr int kIconSizes[] = {16, 22, 24, 32, 48, 64, 128, 256};

// The report's pictures: its page lies on them, so they are light and quiet, and JPEG has no
// transparency, so each is drawn on the background's own colour.
const QColor kPaper(246, 248, 252);

// The report's background: a tile that repeats without a seam, a faint lattice of links with a
// knot where they cross.
QImage report_background() {
  const int n = 96;
  QImage img(n, n, QImage::Format_RGB32);
  img.fill(kPaper);
  QPainter p(&img);
  p.setRenderHint(QPainter::Antialiasing);
  // Each line is drawn once more a tile away, so that what leaves one edge enters the other.
  for (int dx : {-n, 0, n}) {
    p.setPen(QPen(QColor(230, 235, 245), 1.2));
    p.drawLine(QPointF(dx, 0), QPointF(dx + n, n));
    p.drawLine(QPointF(dx + n, 0), QPointF(dx, n));
  }
  p.setPen(QPen(QColor(214, 222, 238), 1));
  p.setBrush(QColor(238, 242, 249));
  for (QPointF c :
       {QPointF(0, 0), QPointF(n, 0), QPointF(0, n), QPointF(n, n), QPointF(n / 2.0, n / 2.0)})
    p.drawEllipse(c, 4, 4);
  return img;
}

// The program's icon as the report's first picture.
QImage report_icon() {
  const int n = 64;
  QImage img(n, n, QImage::Format_RGB32);
  img.fill(kPaper);
  QPainter p(&img);
  p.drawImage(0, 0, icon(n));
  return img;
}

// The banner at the foot of the report: the icon, the program's name, what it does.
QImage report_banner() {
  const int w = 468, h = 60;
  QImage img(w, h, QImage::Format_RGB32);
  QPainter p(&img);
  p.setRenderHint(QPainter::Antialiasing);
  p.setRenderHint(QPainter::TextAntialiasing);
  QLinearGradient band(0, 0, w, 0);
  band.setColorAt(0, QColor(24, 58, 112));
  band.setColorAt(0.6, QColor(48, 98, 168));
  band.setColorAt(1, QColor(92, 140, 205));
  p.fillRect(img.rect(), band);
  p.fillRect(QRect(0, h - 4, w, 4), QColor(250, 190, 60));
  p.drawImage(8, 6, icon(44));
  QFont f = font(30, true);
  f.setItalic(true);
  p.setFont(f);
  p.setPen(QColor(255, 255, 255));
  p.drawText(QRect(62, 2, 200, 40), Qt::AlignVCenter | Qt::AlignLeft, QStringLiteral("Wendrel"));
  p.setFont(font(12, false));
  p.setPen(QColor(200, 220, 250));
  p.drawText(QRect(64, 34, 260, 18), Qt::AlignVCenter | Qt::AlignLeft,
             QStringLiteral("harvests hyperlinks from the web"));
  p.setFont(font(12, true));
  p.setPen(QColor(255, 255, 255));
  p.drawText(QRect(w - 90, 4, 80, 48), Qt::AlignVCenter | Qt::AlignRight, QStringLiteral("v1.24"));
  return img;
}

void save_as(const QImage& img, const QString& name, const char* format = nullptr) {
  QString path = out_dir + QLatin1Char('/') + name;
  QDir().mkpath(QFileInfo(path).path());
  if (img.save(path, format, format ? 90 : -1)) return;
  std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
  failed = true;
}

}  // namespace

int main(int argc, char** argv) {
  QGuiApplication app(argc, argv);
  out_dir = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral(".");
  QDir().mkpath(out_dir + QStringLiteral("/bitmaps"));
  save(wizard_picture(), 1);
  save(light(QColor(220, 30, 30)), 2);
  save(light(QColor(30, 190, 50)), 13);
  save(browser_symbol(), 3);
  save(arrow(true, Mark::none), 4);
  save(arrow(true, Mark::notto), 5);
  save(arrow(true, Mark::prio), 6);
  save(arrow(false, Mark::none), 7);
  save(arrow(false, Mark::notto), 8);
  save(arrow(false, Mark::prio), 9);
  save(wand(32, 20), 14);
  save(background(), 15);
  save(chain(), 16);
  save(indicator(false, false, 0, 0), 17);
  save(indicator(true, false, 0, 0), 18);
  save(indicator(false, true, 0, 0), 19);
  save(indicator(false, false, 1, 0), 21);
  save(indicator(false, false, 2, 0), 22);
  save(indicator(false, false, 3, 0), 23);
  save(indicator(false, false, 0, 1), 24);
  save(indicator(false, false, 0, 2), 25);
  for (int s = 0; s < 8; ++s) {
    save(logo(kEngines[s], true), 81 + 2 * s);
    save(logo(kEngines[s], false), 82 + 2 * s);
  }
  // The icon file: the sizes a window system asks for.
  QImageWriter ico(out_dir + QStringLiteral("/wd.ico"), "ico");
  if (!ico.write(icon(32))) {
    std::fprintf(stderr, "cannot write wd.ico\n");
    failed = true;
  }
  for (int n : kIconSizes)
    save_as(icon(n), QStringLiteral("icons/hicolor/%1x%1/apps/wendrel.png").arg(n));
  save_as(report_background(), QStringLiteral("report/achter.jpg"), "JPG");
  save_as(report_icon(), QStringLiteral("report/icon.jpg"), "JPG");
  save_as(report_banner(), QStringLiteral("report/banner.jpg"), "JPG");
  // With a second argument: a contact sheet of the small pictures, four times their size, to
  // look them over.
  if (argc > 2) {
    const int rows[3][12] = {{2, 13, 3, 4, 5, 6, 7, 8, 9, 14, 16, 0},
                             {17, 18, 19, 21, 22, 23, 24, 25, 0},
                             {81, 82, 83, 84, 85, 86, 87, 88, 0}};
    const int rows2[1][9] = {{89, 90, 91, 92, 93, 94, 95, 96, 0}};
    QImage sheet(1400, 560, QImage::Format_RGB32);
    sheet.fill(QColor(221, 227, 236));
    QPainter p(&sheet);
    int y = 4;
    auto row = [&](const int* ns, int scale) {
      int x = 4, h = 0;
      for (; *ns; ++ns) {
        QImage img(out_dir + QStringLiteral("/bitmaps/%1.png").arg(*ns));
        QImage big = img.scaled(img.size() * scale);
        p.drawImage(x, y, big);
        x += big.width() + 8;
        h = std::max(h, big.height());
      }
      y += h + 8;
    };
    row(rows[0], 4);
    row(rows[1], 4);
    row(rows[2], 2);
    row(rows2[0], 2);
    p.end();
    sheet.save(QString::fromLocal8Bit(argv[2]));
  }
  return failed ? 1 : 0;
}
