// A picture box: shows one bitmap of the resources by number and reports clicks. A click is a
// press and its release; a double click arrives as a click followed by a double click (the
// second press of the pair gives no click of its own), as the engine toggle expects.
#pragma once

#include <QLabel>

namespace wd {

class PictureBox : public QLabel {
  Q_OBJECT
  Q_PROPERTY(int bitmap READ bitmap)
  Q_PROPERTY(bool on READ on)

 public:
  explicit PictureBox(QWidget* parent = nullptr);
  // 0: an empty box.
  void set_bitmap(int n);
  int bitmap() const { return bitmap_; }
  // A name instead of a bitmap, on a raised face like a plain button's; grey when off. An empty
  // name: an empty box.
  void set_caption(const QString& name, bool on);
  bool on() const { return on_; }  // the caption's engine is on

 signals:
  void clicked();
  void double_clicked();

 protected:
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;

 private:
  int bitmap_ = -1;
  bool captioned_ = false;
  bool on_ = false;
  bool pressed_ = false;
  bool in_double_click_ = false;
};

}  // namespace wd
