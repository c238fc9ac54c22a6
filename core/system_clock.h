// The time of day from the system.
#pragma once

#include <ctime>
#include <string>

#include "core/services.h"

namespace wd {

class SystemClock : public Clock {
 public:
  std::string hhmm() override {
    std::time_t now = std::time(nullptr);
    std::tm tm{};
    localtime_r(&now, &tm);
    char buf[8];
    std::strftime(buf, sizeof buf, "%H%M", &tm);
    return buf;
  }
};

}  // namespace wd
