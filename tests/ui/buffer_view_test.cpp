// The page buffer box: what it shows for a buffer, shown at once or as it grows chunk by chunk.
#include "ui/buffer_view.h"

#include <QApplication>
#include <QScrollBar>
#include <QtTest>
#include <random>
#include <string>

using namespace wd;

class BufferViewTest : public QObject {
  Q_OBJECT

 private slots:
  void a_line_break_follows_every_tag_end();
  void growing_chunk_by_chunk_shows_what_a_fresh_box_shows();
  void a_replaced_buffer_is_shown_anew();
};

void BufferViewTest::a_line_break_follows_every_tag_end() {
  const struct {
    const char* bytes;
    const char* shown;
  } cases[] = {
      {"<a href=x><img src=y>", "<a href=x>\n<img src=y>"},
      {"<p>\n<b>", "<p>\n<b>"},  // a line break of its own is not doubled
      {"text > more", "text >\n more"},
      {"", ""},
      {"<br>", "<br>"},  // nothing follows: no empty line at the end
  };
  for (const auto& c : cases) {
    BufferView view;
    view.show_bytes(c.bytes);
    QCOMPARE(view.toPlainText(), QString::fromUtf8(c.shown));
    QCOMPARE(view.shown(), std::string(c.bytes));
  }
}

void BufferViewTest::growing_chunk_by_chunk_shows_what_a_fresh_box_shows() {
  std::mt19937 rng(3);
  const std::string alphabet = "<a>\nbc\xc3\xa9 ";
  std::string page;
  for (int k = 0; k < 20000; ++k) page += alphabet[rng() % alphabet.size()];
  BufferView growing;
  size_t at = 0;
  while (at < page.size()) {
    at = std::min(page.size(), at + 1 + rng() % 700);  // chunks may cut a UTF-8 sequence
    growing.show_bytes(page.substr(0, at));
  }
  BufferView fresh;
  fresh.show_bytes(page);
  QCOMPARE(growing.toPlainText(), fresh.toPlainText());
  QCOMPARE(growing.shown(), page);
}

void BufferViewTest::a_replaced_buffer_is_shown_anew() {
  BufferView view;
  view.show_bytes("<a href=one>");
  view.show_bytes("<b>");  // a new page: not an extension of the old one
  QCOMPARE(view.toPlainText(), QStringLiteral("<b>"));
  view.show_bytes("");
  QCOMPARE(view.toPlainText(), QString());
}

QTEST_MAIN(BufferViewTest)
#include "buffer_view_test.moc"
