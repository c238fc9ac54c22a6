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
  if (event->button() == Qt::LeftButton) emit clicked();
}

// Not handed on to mousePressEvent: the first press of the pair has already given its click.
void PictureBox::mouseDoubleClickEvent(QMouseEvent* event) {
  if (event->button() == Qt::LeftButton) emit double_clicked();
}

}  // namespace wd
