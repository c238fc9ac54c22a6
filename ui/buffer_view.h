// A page buffer on screen (sourceview, sourceview2): a read-only multi-line box that follows a
// buffer of up to megabytes while it grows.
//
// A line break is shown after every tag end (">") that no line break follows already: the
// captured tags have none of their own, and one line of megabytes costs the text box a second
// of layout at every change, where lines of a tag each cost it only what is new. A buffer that
// grows is shown by adding its new end; any other change shows it anew.
#pragma once

#include <QPlainTextEdit>
#include <string>

namespace wd {

class BufferView : public QPlainTextEdit {
  Q_OBJECT

 public:
  explicit BufferView(QWidget* parent = nullptr);
  void show_bytes(const std::string& buffer);
  // The buffer as last shown.
  const std::string& shown() const { return shown_; }

  // The text shown for bytes; after_tag_end: the text shown before them ends with a ">" whose
  // line break is still to come.
  static QString display_text(const std::string& bytes, bool after_tag_end);

 private:
  std::string shown_;
};

}  // namespace wd
