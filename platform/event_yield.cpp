/*
 * Serves pending Qt events from inside a loop, timed by one clock that every copy of the returned
 * callable shares.
 */
#include "platform/event_yield.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <memory>

namespace wd {

std::function<void()> make_throttled_yield(int interval_ms) {
  auto timer = std::make_shared<QElapsedTimer>();
  timer->start();
  return [timer, interval_ms] {
    if (timer->elapsed() < interval_ms) return;
    timer->restart();
    QCoreApplication::processEvents();
  };
}

}  // namespace wd
