// A loopback listener whose queue is full: a connection to it can only wait, as to a port that a
// firewall filters.
#pragma once

#include <vector>

namespace wd::test {

class FilteredPort {
 public:
  FilteredPort();
  ~FilteredPort();
  FilteredPort(const FilteredPort&) = delete;
  FilteredPort& operator=(const FilteredPort&) = delete;
  int port() const { return port_; }

 private:
  int fd_ = -1;
  int port_ = 0;
  std::vector<int> fillers_;  // the connections that fill the queue
};

}  // namespace wd::test
