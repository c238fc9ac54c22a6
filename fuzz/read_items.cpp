// The work-file item reader: read_items on a real file against the item rules restated with the
// searches of std::string over the whole text at once.
//
// Input: two bytes for the capacity, one for how often the text is repeated in the file (so that
// a file passes the reader's 64 KB reads), then the text.
#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "fuzz/fuzz_input.h"
#include "net/local_pages.h"

namespace {

std::string trim_blanks(const std::string& s) {
  const size_t b = s.find_first_not_of(' ');
  if (b == std::string::npos) return {};
  return s.substr(b, s.find_last_not_of(' ') - b + 1);
}

// An item ends at a comma, LF or CR (a LF right after a CR ends nothing more). One that begins
// (after blanks) with a double quote runs to the next double quote, separators included; both
// quotes are dropped and what follows up to the separator belongs to it. Items are trimmed of
// blanks (only code 32). Blanks alone after the last separator make no item; a file's last item
// needs no separator.
std::vector<std::string> plain_items(const std::string& text) {
  std::vector<std::string> items;
  size_t i = 0;
  const size_t n = text.size();
  while (i < n) {
    size_t j = text.find_first_not_of(' ', i);
    if (j == std::string::npos) break;
    std::string raw;
    if (text[j] == '"') {
      const size_t close = text.find('"', j + 1);
      if (close == std::string::npos) {
        items.push_back(trim_blanks(text.substr(j + 1)));
        break;
      }
      raw = text.substr(j + 1, close - j - 1);
      j = close + 1;
    }
    const size_t end = text.find_first_of(",\r\n", j);
    raw += text.substr(j, end == std::string::npos ? std::string::npos : end - j);
    items.push_back(trim_blanks(raw));
    if (end == std::string::npos) break;
    i = end + 1;
    if (text[end] == '\r' && i < n && text[i] == '\n') ++i;
  }
  return items;
}

// The file the reader reads: a memory file, rewritten for every input, opened by its name.
class WorkFile {
 public:
  WorkFile() {
    fd_ = memfd_create("work", 0);
    if (fd_ < 0) std::abort();
    path_ = "/proc/self/fd/" + std::to_string(fd_);
  }
  const std::string& write(const std::string& bytes) {
    if (ftruncate(fd_, 0) != 0) std::abort();
    size_t done = 0;
    while (done < bytes.size()) {
      const ssize_t n =
          pwrite(fd_, bytes.data() + done, bytes.size() - done, static_cast<off_t>(done));
      if (n <= 0) std::abort();
      done += static_cast<size_t>(n);
    }
    return path_;
  }

 private:
  int fd_ = -1;
  std::string path_;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  wd::fuzz::Input in(data, size);
  const uint8_t c0 = in.byte(), c1 = in.byte();
  // Mostly small capacities, so that the limit is met; now and then room for everything.
  const size_t capacity = c0 == 255 ? 16u * 1024u * 1024u : (c0 << 8 | c1) % 4096;
  const size_t repeat = 1 + in.below(40);
  const std::string unit = in.rest();
  std::string text;
  for (size_t r = 0; r < repeat; ++r) text += unit;

  static WorkFile file;
  std::string out = "old";
  const bool ok = wd::read_items(file.write(text), out, capacity);
  wd::fuzz::expect(ok, "a regular file is read");

  // Items are taken while they fit: the first that does not ends the reading.
  std::string expected;
  for (const std::string& item : plain_items(text)) {
    if (expected.size() + item.size() > capacity) break;
    expected += item;
  }
  wd::fuzz::expect_equal("items read", expected, out);
  return 0;
}
