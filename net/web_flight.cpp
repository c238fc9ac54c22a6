#include "net/web_flight.h"

#include <algorithm>

#include "core/status.h"
#include "net/politeness.h"
#include "net/posix_socket.h"
#include "net/web_fetch.h"

namespace wd {

WebFlight::~WebFlight() {
  for (auto& [id, f] : fetches_) count(f, false);
}

int WebFlight::add(const std::string& url) {
  Fetch f;
  f.url = url;
  f.key = web_host_port(url);
  const int id = next_++;
  fetches_.emplace(id, std::move(f));
  return id;
}

int WebFlight::find(const std::string& url) const {
  for (const auto& [id, f] : fetches_)
    if (f.url == url) return id;
  return -1;
}

void WebFlight::count(Fetch& f, bool on) {
  if (f.counted == on) return;
  f.counted = on;
  const int d = on ? 1 : -1;
  s_.web_running += d;
  int& by_host = s_.web_running_by_host[f.key];
  by_host += d;
  if (by_host <= 0) s_.web_running_by_host.erase(f.key);
}

bool WebFlight::room_for(const Fetch& f) const {
  if (s_.web_running >= std::max(1, s_.web_in_flight)) return false;
  auto it = s_.web_running_by_host.find(f.key);
  return it == s_.web_running_by_host.end() || it->second < std::max(1, s_.web_per_host);
}

// The next attempt, as a fetch alone makes it: a host that failed twice is not tried again.
void WebFlight::begin(Fetch& f) {
  if (!f.key.empty() && s_.web_failed_connections[f.key] >= kWebHostFailures) {
    status(s_, "Not tried again: " + web_host(f.key) + " did not answer twice in this run");
    f.state = State::over;
    return;
  }
  if (!s_.web || f.attempt >= kWebAttempts) {
    f.state = State::over;
    return;
  }
  ++f.attempt;
  f.attempted = true;
  web_request_starts(s_, f.url);  // the host's next request keeps its gap from this one
  f.t = s_.web->start(web_request(s_, f.url, false));
  f.state = State::running;
  count(f, true);
}

// The head of an attempt's answer is in: the fetch has its answer, or pauses before the next
// attempt, or goes on at once to the test of its host.
void WebFlight::judge(Fetch& f) {
  WebTransfer& t = *f.t;
  if (t.status() > 0) s_.web_status[web_status_key(f.url)] = t.status();
  const std::string hop_key = web_host_port(t.final_url());
  const std::string hop_host = web_host(hop_key);
  const auto again_after = [&](int ms) {
    count(f, false);
    f.t.reset();
    f.state = State::pausing;
    f.resume = s_.steady_now() + std::chrono::milliseconds(ms);
  };
  switch (t.failure()) {
    case WebFailure::none:
    case WebFailure::broken:
      if ((t.status() == 429 || t.status() == 503) && t.retry_after() >= 0 && !f.held) {
        // The host is held for the time it asked (bounded), then tried once more: the fetch
        // waits in the queue until the host is free.
        f.held = true;
        web_hold_host(s_, f.url, t.retry_after());
        if (hop_key != f.key) web_hold_host(s_, t.final_url(), t.retry_after());
        status(s_, "Server busy: " + hop_host + " asks to wait " +
                       std::to_string(std::min<long long>(t.retry_after(), kLongestHold.count())) +
                       " s");
        f.attempt = std::max(f.attempt, kWebAttempts - 1);
        again_after(0);
        return;
      }
      if (t.status() >= 500 && f.attempt < kWebAttempts && !f.held) {
        status(s_, "Server error " + std::to_string(t.status()) + " from " + hop_host +
                       ", trying again");
        again_after(kWebPauseMs * f.attempt);
        return;
      }
      f.state = State::over;
      return;
    case WebFailure::certificate:
      status(s_, "Certificate not trusted: " + hop_host + " (" + t.failure_text() + ")");
      break;
    case WebFailure::redirect:
    case WebFailure::address:
      status(s_, "Not followed: " + t.failure_text());
      break;
    case WebFailure::connect:
    case WebFailure::stalled:
      status(s_, "Not connected: " + hop_host + " (" + t.failure_text() + ")");
      if (!hop_key.empty()) ++s_.web_failed_connections[hop_key];
      if (f.attempt < kWebAttempts) {
        // A host that failed twice gets no pause: the next attempt ends at its test at once.
        const bool given_up = s_.web_failed_connections[hop_key] >= kWebHostFailures;
        again_after(given_up ? 0 : kWebPauseMs * f.attempt);
        return;
      }
      break;
  }
  count(f, false);
  f.t.reset();
  f.state = State::over;
}

void WebFlight::drive() {
  const auto now = s_.steady_now();
  for (auto& [id, f] : fetches_) {
    if (f.state == State::pausing && now >= f.resume) f.state = State::queued;
    // A host keeps its gap between requests, and its hold.
    if (f.state == State::queued && room_for(f) && web_gate(s_, f.url).at <= now) begin(f);
    if (f.state == State::running && f.t->head_done()) judge(f);
    // A transfer that has all its answer holds no connection: its place is free.
    if (f.counted && f.t && f.t->received()) count(f, false);
  }
}

WebTransfer* WebFlight::claim(int id, bool& attempted) {
  auto it = fetches_.find(id);
  attempted = false;
  if (it == fetches_.end()) return nullptr;
  Fetch& f = it->second;
  for (;;) {
    drive();
    if (f.state == State::queued && web_gate(s_, f.url).at <= s_.steady_now()) begin(f);
    if (f.state == State::running && f.t->head_done()) judge(f);
    attempted = f.attempted;
    if (f.state == State::over) return f.t.get();
    if (s_.web) s_.web->wait(kWaitSliceMs);
    drive();
    if (f.state == State::over) {
      attempted = f.attempted;
      return f.t.get();
    }
    s_.yield();
    if (s_.break_requested) {
      attempted = f.attempted;
      return nullptr;
    }
  }
}

std::unique_ptr<ByteStream> WebFlight::body(int id) {
  auto it = fetches_.find(id);
  if (it == fetches_.end() || !it->second.t) return nullptr;
  return web_body(s_, *it->second.t, this);
}

void WebFlight::drop(int id) {
  auto it = fetches_.find(id);
  if (it == fetches_.end()) return;
  count(it->second, false);
  fetches_.erase(it);
}

}  // namespace wd
