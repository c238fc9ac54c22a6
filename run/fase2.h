// Fase 2: follows the links of the selected table one by one, priority links first.
#pragma once

#include <cstddef>
#include <string>

#include "core/session.h"

namespace wd {

void fase2(Session& s);

// Where fase 2's pages come from: a window of rows picked ahead, each fetched from its pick or
// when its turn comes.
class PageSource {
 public:
  virtual ~PageSource() = default;
  // The most rows picked and not yet followed.
  virtual size_t window() const = 0;
  // The row just picked: its fetch, or -1 when it is read when its turn comes.
  virtual int begin(const std::string& text) = 0;
  // Its site asked to wait (Retry-After).
  virtual bool held(int fetch) const = 0;
  // The page of the row into the page buffer; false when it is not to be scanned (a fetch
  // refused at the host leaves the last page in the buffer: its links are not links of this page).
  virtual bool read(int fetch, const std::string& text) = 0;
  // A row picked and not followed: fase 2 ends before its turn, or a command removed the row.
  virtual void drop(int fetch) = 0;
};

// The follower over a source (fase 2 gives it the one of the mode).
void follow(Session& s, PageSource& source);

}  // namespace wd
