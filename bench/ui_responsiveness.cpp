// How responsive the window stays during a run: a 10 ms timer ticks while a search reads and
// scans a loopback site from the window's Search button; the largest gap between two served
// ticks is the longest the window could have left a click waiting. Target: under 100 ms.
// Run on the "Scan result" page and on the "Status " page, whose page buffers are the largest
// texts the window shows, once with a page of 2.5 MB (the most a fetch reads) in the run.
#include <QApplication>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTabWidget>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "core/session.h"
#include "engines/engine_table.h"
#include "support/fakes.h"
#include "support/http_server.h"
#include "support/temp_dir.h"
#include "ui/buffer_view.h"
#include "ui/main_window.h"

using namespace wd;

namespace {

constexpr int kPages = 3000;
constexpr int kLinksPerPage = 40;
constexpr int kRunMs = 8000;  // Break after this long
constexpr int kTickMs = 10;

std::string site_page(int i) {
  std::string page = "<html><head><title>page " + std::to_string(i) + "</title></head><body>";
  for (int j = 0; j < kLinksPerPage; ++j) {
    int to = (i * kLinksPerPage + j * 7 + 1) % kPages;
    page += "<p>Some words about the next page, to read and to scan. <a href=\"http://site.test/p" +
            std::to_string(to) + ".htm\">page " + std::to_string(to) + "</a></p>\n";
  }
  return page + "</body></html>";
}

struct Result {
  double max_gap_ms = 0;
  double p99_gap_ms = 0;
  int ticks = 0;
  double run_ms = 0;
  int links = 0;
  int requests = 0;
};

Result measure(int page, bool big_page) {
  test::TempDir dir;
  test::ScopedCwd cwd(dir.path());
  qputenv("XDG_CONFIG_HOME", QByteArray::fromStdString(dir.file("config")));
  test::HttpServer server;
  std::string results = "<ul>";
  if (big_page) results += "<li><a href=\"http://site.test/big.htm\">big</a>";
  for (int k = 0; k < 20; ++k)
    results += "<li><a href=\"http://site.test/p" + std::to_string(k * 50) + ".htm\">r</a>";
  if (big_page) {
    // A page at the size the fetch reads at most: megabytes of tags in one line.
    test::Response big;
    while (big.bytes.size() < 2500000) big.bytes += "<td class=\"cell\"><span>x</span></td>";
    big.chunk_size = 4096;
    server.set_page("/big.htm", big);
  }
  test::Response r;
  r.bytes = results + "</ul>";
  server.set_page("/bin/query?p=bench&hc=1&hs=3&S=B", r);
  for (int i = 0; i < kPages; ++i) {
    test::Response p;
    p.bytes = site_page(i);
    p.chunk_size = 4096;
    server.set_page("/p" + std::to_string(i) + ".htm", p);
  }
  qputenv("WENDREL_CONNECT_TO",
          QByteArray::fromStdString(server.rule("search.yahoo.com") + "," +
                                    server.rule("site.test") + "," + test::closed_rule()));
  test::RecordingLauncher launcher;
  WindowOptions options;
  options.launcher = &launcher;
  options.quit = [] {};
  MainWindow window(options);
  window.show();
  Session& s = window.session();
  for (int k = 1; k < 8; ++k) toggle_engine(s, k);
  s.textbox_maxhost = s.textbox_maxhost_prio = "32000";
  s.Textbox_lengte = "200";
  s.List2.entries.clear();  // no skip text stands in the way
  window.sync_from_session();
  window.findChild<QTabWidget*>(QStringLiteral("MultiPage1"))->setCurrentIndex(page);
  auto* box = window.findChild<QLineEdit*>(QStringLiteral("textbox_search_text_display"));
  box->setText(QStringLiteral("bench"));
  s.textbox_search_text_display = s.textbox_search_text = "bench";

  std::vector<qint64> ticks;
  QElapsedTimer clock;
  QTimer tick;
  tick.setInterval(kTickMs);
  QObject::connect(&tick, &QTimer::timeout, [&] { ticks.push_back(clock.nsecsElapsed()); });
  QTimer::singleShot(kRunMs, &window, [&] { window.break_clicked(); });
  clock.start();
  tick.start();
  window.search_clicked();
  tick.stop();

  Result res;
  res.run_ms = clock.nsecsElapsed() / 1e6;
  res.ticks = static_cast<int>(ticks.size());
  res.links = s.listbox_links.count();
  res.requests = static_cast<int>(server.requests().size());
  std::vector<double> gaps;
  for (size_t k = 1; k < ticks.size(); ++k) gaps.push_back((ticks[k] - ticks[k - 1]) / 1e6);
  if (!gaps.empty()) {
    std::sort(gaps.begin(), gaps.end());
    res.max_gap_ms = gaps.back();
    res.p99_gap_ms = gaps[gaps.size() * 99 / 100];
  }
  return res;
}

}  // namespace

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM",
          qgetenv("QT_QPA_PLATFORM").isEmpty() ? "offscreen" : qgetenv("QT_QPA_PLATFORM"));
  QApplication app(argc, argv);
  const struct {
    int page;
    bool big;
    const char* name;
  } runs[] = {{0, false, "Scan result page"},
              {4, false, "Status page"},
              {4, true, "Status page, a 2.5 MB page fetched in the run"}};
  for (const auto& run : runs) {
    Result r = measure(run.page, run.big);
    std::printf(
        "ui_responsiveness [%s]: largest gap between %d ms ticks during a run: %.1f ms "
        "(99th percentile %.1f ms; target under 100 ms; ratio to target %.2f); %d ticks in "
        "%.0f ms, %d requests, %d selected links\n",
        run.name, kTickMs, r.max_gap_ms, r.p99_gap_ms, r.max_gap_ms / 100.0, r.ticks, r.run_ms,
        r.requests, r.links);
  }
  // A page buffer growing to 2.5 MB (a link check reading a whole page): the longest the box
  // takes to show it at one showing, against putting the whole text in one line anew.
  {
    std::string buffer;
    const std::string piece = "<td class=\"cell\"><span>some text</span></td>";
    BufferView view;
    view.resize(504, 118);
    view.show();
    double longest_ms = 0;
    QElapsedTimer t;
    while (buffer.size() < 2500000) {
      while (buffer.size() % 65536 < 65000) buffer += piece;
      buffer += piece;
      t.start();
      view.show_bytes(buffer);
      app.processEvents();
      longest_ms = std::max(longest_ms, t.nsecsElapsed() / 1e6);
    }
    QPlainTextEdit one_line;
    one_line.resize(504, 118);
    one_line.show();
    t.start();
    one_line.setPlainText(QString::fromStdString(buffer));
    app.processEvents();
    double one_line_ms = t.nsecsElapsed() / 1e6;
    std::printf(
        "ui_responsiveness [page buffer growing to 2.5 MB in 64 KB steps]: longest showing "
        "%.1f ms, against %.1f ms for the whole buffer set anew in one line (ratio %.3f)\n",
        longest_ms, one_line_ms, longest_ms / one_line_ms);
  }
  return 0;
}
