#include "net/local_pages.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <functional>

#include "core/status.h"
#include "core/text.h"
#include "net/address.h"
#include "net/fetch.h"

namespace wd {

namespace {

// Reads a file item by item, the way a comma-separated text is read:
// - an item ends at a comma or a line end (LF, CR or CR LF); blanks before it are skipped;
// - an item that begins with a double quote runs to the next double quote, commas and line ends
//   included, and both quotes are dropped; what follows the closing quote up to the next comma
//   or line end stays part of the item, so that nothing of the file is lost;
// - a double quote inside an item that does not begin with one is an ordinary character;
// - an item keeps its exact characters, also when it reads as a number.
// on_item gets each item, trimmed, and returns false to stop. Only the blank (code 32) is
// trimmed; a tab is part of an item, as it is part of a search word. An item that grows past
// max_item ends the reading before it is handed on: it could never fit, and a file without a
// separator (gigabytes of zeros) must not be gathered into memory. Only a regular file is read:
// a device (/dev/zero) or a FIFO would never end or would block. false when the file cannot be
// opened or is no regular file.
bool for_each_item(const std::string& path, size_t max_item,
                   const std::function<bool(const std::string&)>& on_item) {
  // A NUL would end the name for the system, which would then open another file.
  if (path.find('\0') != std::string::npos) return false;
  // O_NONBLOCK: opening a FIFO must not wait for a writer; it is refused below anyway.
  int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return false;
  struct stat st {};
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    return false;
  }

  enum class State { before, plain, quoted, after_quote };
  State state = State::before;
  std::string item;
  bool go_on = true;
  bool last_was_cr = false;  // a LF right after a CR ends no second item
  // The item is gathered trimmed: blanks before its first other character are dropped, blanks
  // after its last one are only counted until another character follows them.
  size_t blanks = 0;

  auto add = [&](char c) {
    if (c == ' ') {
      if (!item.empty()) ++blanks;
      return;
    }
    if (item.size() + blanks >= max_item) {
      go_on = false;
      return;
    }
    item.append(blanks, ' ');
    blanks = 0;
    item += c;
  };
  auto finish = [&] {
    go_on = on_item(item);
    item.clear();
    blanks = 0;
    state = State::before;
  };

  char buf[65536];
  while (go_on) {
    ssize_t n = ::read(fd, buf, sizeof buf);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    for (ssize_t i = 0; i < n && go_on; ++i) {
      char c = buf[i];
      bool cr_lf = last_was_cr && c == '\n';
      last_was_cr = c == '\r';
      if (state == State::quoted) {
        if (c == '"')
          state = State::after_quote;
        else
          add(c);
        continue;
      }
      if (c == ',' || c == '\n' || c == '\r') {
        if (cr_lf && state == State::before && item.empty()) continue;
        finish();
        continue;
      }
      if (state == State::before) {
        if (c == ' ') continue;
        state = c == '"' ? State::quoted : State::plain;
        if (c == '"') continue;
      }
      add(c);
    }
  }
  // The last item needs no line end; a file that ends in a line end has no empty item after it.
  if (go_on && (state != State::before || !item.empty())) on_item(item);
  ::close(fd);
  return true;
}

}  // namespace

bool read_items(const std::string& path, std::string& out, size_t capacity) {
  out.clear();
  bool ok = for_each_item(path, capacity, [&](const std::string& item) {
    if (out.size() + item.size() > capacity) return false;
    out += item;
    return true;
  });
  return ok;
}

// Appends items to buffer while they fit in capacity; the first one that does not fit ends the
// load, so the buffer never holds half a link.
bool load_items(Session& s, const std::string& path, std::string& buffer, size_t capacity,
                const std::function<void()>& after_item) {
  return for_each_item(path, capacity, [&](const std::string& item) {
    if (buffer.size() + item.size() > capacity) return false;
    status(s, "Loading file");
    buffer += item;
    status(s, kPageLoaded);
    if (after_item) after_item();
    return true;
  });
}

void ophalen_schijf(Session& s) {
  // "/" is this system's own separator, so the name after "file://" is used as it stands.
  std::string name = mid(s.current_url, 8);
  s.sourceview.clear();
  // A file that cannot be opened leaves the buffer empty; the run goes on.
  load_items(s, name, s.sourceview, s.page_buffer_capacity, nullptr);
  s.show(Part::page_buffers);
}

}  // namespace wd
