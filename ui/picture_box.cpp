#include "ui/picture_box.h"

#include <QMouseEvent>

#include "ui/pictures.h"

namespace wd {

PictureBox::PictureBox(QWidget* parent) : QLabel(parent) { setAlignment(Qt::AlignCenter); }

void PictureBox::set_bitmap(int n) {
  if (n == bitmap_) return;
  bitmap_ = n;
  if (n <= 0)
    clear();
  else
    setPixmap(wd::bitmap(n));
}

void PictureBox::mousePressEvent(QMouseEvent* event) {
  if (event->button() == Qt::LeftButton) pressed_ = true;
}

void PictureBox::mouseReleaseEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) return;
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
