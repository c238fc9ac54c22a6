// The yield of every long loop: serves the Qt event loop, at most once per interval. Skipping a
// yield when no time has passed is invisible to the user and keeps fast loops fast.
#pragma once

#include <functional>

namespace wd {

inline constexpr int kYieldIntervalMs = 5;

std::function<void()> make_throttled_yield(int interval_ms = kYieldIntervalMs);

}  // namespace wd
