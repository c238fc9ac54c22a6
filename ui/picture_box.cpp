/*
 * A label that shows either a numbered bitmap or a framed text caption, and turns mouse events
 * into clicked and double_clicked signals. set_bitmap and set_caption switch between the two looks
 * through captioned_, and each returns early when nothing would change.
 */
#include "ui/picture_box.h"

#include <QApplication>
#include <QFontMetrics>
#include <QMouseEvent>

#include "ui/pictures.h"

namespace wd {

PictureBox::PictureBox(QWidget* parent) : QLabel(parent) { setAlignment(Qt::AlignCenter); }

void PictureBox::set_bitmap(int n) {
  if (n == bitmap_ && !captioned_) return;
  // Undoes the frame, colour and font of a caption, which would otherwise carry over to the
  // bitmap.
  if (captioned_) {
    captioned_ = false;
    setFrameStyle(QFrame::NoFrame);
    setStyleSheet(QString());
    setFont(QApplication::font(this));
  }
  bitmap_ = n;
  if (n <= 0)
    clear();
  else
    setPixmap(wd::bitmap(n));
}

void PictureBox::set_caption(const QString& name, bool on) {
  if (captioned_ && text() == name && on_ == on) return;
  captioned_ = true;
  bitmap_ = -1;
  on_ = on;
  clear();
  if (name.isEmpty()) {
    setFrameStyle(QFrame::NoFrame);
    return;
  }
  setFrameStyle(QFrame::Panel | (on ? QFrame::Raised : QFrame::Sunken));
  setLineWidth(2);
  setStyleSheet(on ? QStringLiteral("color: #1d3f7a;") : QStringLiteral("color: #8a8a8a;"));
  // A long name gets a smaller letter, so that it stands whole in the box.
  QFont f = QApplication::font(this);
  f.setBold(on);
  // Read after the frame is set, as its width counts: 100 wide with a frame of 2 leaves 100 - 4 -
  // 4 = 92. Shrinking stops at 6 points, even if the name is still wider.
  const int room = width() - 2 * frameWidth() - 4;
  while (f.pointSizeF() > 6 && QFontMetrics(f).horizontalAdvance(name) > room)
    f.setPointSizeF(f.pointSizeF() - 0.5);
  setFont(f);
  setText(name);
}

void PictureBox::mousePressEvent(QMouseEvent* event) {
  if (event->button() == Qt::LeftButton) pressed_ = true;
}

void PictureBox::mouseReleaseEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) return;
  // Qt sends press, release, double click, release. The first release emits clicked, the last one
  // does not, so a double click gives one clicked and then one double_clicked.
  bool click = pressed_ && !in_double_click_;
  pressed_ = in_double_click_ = false;
  if (click) emit clicked();
}

void PictureBox::mouseDoubleClickEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) return;
  in_double_click_ = true;
  emit double_clicked();
}

}  // namespace wd
