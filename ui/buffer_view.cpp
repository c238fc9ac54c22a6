#include "ui/buffer_view.h"

#include <QScrollBar>
#include <QTextCursor>

#include "ui/text_convert.h"

namespace wd {

BufferView::BufferView(QWidget* parent) : QPlainTextEdit(parent) {
  setReadOnly(true);
  setLineWrapMode(QPlainTextEdit::WidgetWidth);
  setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  setUndoRedoEnabled(false);
}

QString BufferView::display_text(const std::string& bytes, bool after_tag_end) {
  std::string out;
  out.reserve(bytes.size() + bytes.size() / 16);
  bool pending = after_tag_end;  // a ">" whose line break is not out yet
  for (char c : bytes) {
    if (pending) {
      out += '\n';
      pending = false;
      if (c == '\n') continue;  // its own line break stands in for the one shown
    }
    out += c;
    if (c == '>') pending = true;
  }
  return to_q(out);
}

void BufferView::show_bytes(const std::string& buffer) {
  if (buffer == shown_) return;
  const bool grows = !shown_.empty() && buffer.size() > shown_.size() &&
                     buffer.compare(0, shown_.size(), shown_) == 0;
  // Only a delta that is valid text on its own can be added; a UTF-8 sequence cut by a chunk
  // shows the whole buffer anew.
  std::string delta = grows ? buffer.substr(shown_.size()) : std::string();
  if (grows && to_q(delta).toUtf8().size() == static_cast<qsizetype>(delta.size())) {
    QScrollBar* bar = verticalScrollBar();
    const int at = bar->value();
    QTextCursor end(document());
    end.movePosition(QTextCursor::End);
    end.insertText(display_text(delta, shown_.back() == '>'));
    bar->setValue(at);  // the reader's place stays
  } else {
    setPlainText(display_text(buffer, false));
  }
  shown_ = buffer;
}

}  // namespace wd
