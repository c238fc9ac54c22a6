// How the Export grows with the tables, and how fast the collector reads and scans a page at
// its reading limit. Prints times and the ratio of a doubled size to the single one (about 2
// means linear).
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>

#include "report/collector.h"
#include "report/report.h"
#include "support/fakes.h"
#include "support/temp_dir.h"

namespace {

using Clock = std::chrono::steady_clock;

double seconds_since(Clock::time_point t0) {
  return std::chrono::duration<double>(Clock::now() - t0).count();
}

// Times export_command alone: the tables are filled before the clock starts. Each round appends
// one row to links and one to skipped, so the export meets twice as many rows as the argument
// says.
double export_seconds(int entries) {
  wd::Session s;
  wd::test::FixedClock clock;
  s.clock = &clock;
  for (int i = 0; i < entries; ++i) {
    // The hosts repeat after 97 entries while the page number keeps each address distinct: entry
    // 97 is on host0 again, but as page97.
    std::string a = "http://host" + std::to_string(i % 97) + ".example/page" + std::to_string(i);
    wd::table_append(s, wd::Table::links, a + ".htm", i % 3 == 0, false);
    wd::table_append(s, wd::Table::skipped, a + ".gif", false, false);
  }
  auto t0 = Clock::now();
  wd::export_command(s);
  return seconds_since(t0);
}

// Sends a page in 256-character chunks, then closes.
class PageSocket : public wd::Socket {
 public:
  explicit PageSocket(std::string page) : page_(std::move(page)) {}
  bool set_host(const std::string&) override { return true; }
  void set_ports(const std::string&, const std::string&) override {}
  void open_connection() override {}
  bool is_connected() override { return true; }
  int send_text(const std::string& t) override { return static_cast<int>(t.size()); }
  bool at_end() override { return at_ >= page_.size(); }
  int receive_chunk(std::string& chunk, int max) override {
    // substr shortens the last chunk to what is left, and at_ advances by the length actually
    // taken, so it stops exactly at page_.size(), where at_end turns true.
    chunk = page_.substr(at_, static_cast<size_t>(max));
    at_ += chunk.size();
    return static_cast<int>(chunk.size());
  }
  void close_connection() override {}

 private:
  std::string page_;
  size_t at_ = 0;
};

// Counts the lines and drops their text, so storing or writing them adds nothing to the measured
// time.
struct NullLines : wd::ReportWriter {
  long lines = 0;
  void line(const std::string&) override { ++lines; }
};

double collect_seconds(size_t page_size, long& lines) {
  std::string page;
  while (page.size() < page_size) page += "<p><a href=\"x.htm\">x</a> <img src=\"y.gif\"></p>\n";
  // The loop adds whole 47-character lines and may overshoot. Cutting back gives exactly the size
  // asked for, though the last line may end inside a tag.
  page.resize(page_size);
  wd::Session s;
  s.Checkbox_export_href = s.Checkbox_export_img = true;
  s.Socket3 = std::make_unique<PageSocket>(page);
  NullLines out;
  auto t0 = Clock::now();
  wd::collect_export_data(s, "http://host/dir/page.htm", out);
  lines = out.lines;
  return seconds_since(t0);
}

}  // namespace

int main() {
  wd::test::TempDir dir;
  wd::test::ScopedCwd cwd(dir.path());
  // Relative path, so it has to come after the change into the temporary directory.
  std::filesystem::create_directory("output");

  const int n = 20000;
  double t1 = export_seconds(n);
  double t2 = export_seconds(2 * n);
  std::printf("export of %d+%d entries: %.4f s; of %d+%d: %.4f s; ratio %.2f\n", n, n, t1, 2 * n,
              2 * n, t2, t2 / t1);

  // 30001 reads of 256 characters is the most a page can bring.
  const size_t limit_page = 256u * 30001u;
  long lines1 = 0, lines2 = 0;
  // Half the limit is 3,840,128 characters against 7,680,256, so a linear collector gives a ratio
  // near 2.
  double c1 = collect_seconds(limit_page / 2, lines1);
  double c2 = collect_seconds(limit_page, lines2);
  std::printf("collect %zu chars: %.4f s (%ld lines); %zu chars: %.4f s (%ld lines); ratio %.2f\n",
              limit_page / 2, c1, lines1, limit_page, c2, lines2, c2 / c1);
  std::printf("collector throughput: %.1f MB/s\n", static_cast<double>(limit_page) / c2 / 1e6);
  return 0;
}
