// Today's web: many fetches in flight at once on the one thread. Each fetch has the attempts a
// fetch alone has (pauses, a second try after a 5xx, hosts that failed twice); they start in the
// order they were added as the limits allow: at most web_per_host running to one "host:port" and
// web_in_flight in all, counted over every flight of the session. Nothing moves but inside the
// waits of claim() and of the bodies it hands out (and drive()).
#pragma once

#include <chrono>
#include <map>
#include <memory>
#include <string>

#include "core/session.h"

namespace wd {

class WebFlight {
 public:
  explicit WebFlight(Session& s) : s_(s) {}
  ~WebFlight();  // every transfer still running ends
  WebFlight(const WebFlight&) = delete;
  WebFlight& operator=(const WebFlight&) = delete;

  // Adds a fetch of url (an http or https address); gives its number.
  int add(const std::string& url);
  // The number of the fetch of url not yet dropped, the first added; -1 when none.
  int find(const std::string& url) const;
  // Starts what the limits allow, and the next attempts whose pause is over; judges the answers
  // that came in.
  void drive();
  // Waits until fetch id has its answer, driving every fetch and yielding between slices; the
  // fetch waited for starts even past the limits (a fetch ahead of it may hold its host's
  // places). Gives the transfer with the head of its final answer in (the flight keeps it), or
  // null when every attempt failed, the host is not tried again, or Break was pressed.
  // attempted: some attempt was made.
  WebTransfer* claim(int id, bool& attempted);
  // The body of a claimed transfer for a read loop: it drives the other fetches as it waits.
  std::unique_ptr<ByteStream> body(int id);
  // Ends fetch id: its transfer ends, its place is free.
  void drop(int id);

 private:
  enum class State { queued, running, pausing, over };
  struct Fetch {
    std::string url;
    std::string key;  // "host:port" of url
    std::unique_ptr<WebTransfer> t;
    State state = State::queued;
    int attempt = 0;  // attempts started
    bool attempted = false;
    bool counted = false;  // counted among the running transfers
    bool held = false;     // the host asked to wait (Retry-After): the next attempt is the last
    std::chrono::steady_clock::time_point resume;
  };

  bool room_for(const Fetch& f) const;
  void begin(Fetch& f);
  void judge(Fetch& f);
  void count(Fetch& f, bool on);

  Session& s_;
  std::map<int, Fetch> fetches_;  // by number: in the order added
  int next_ = 0;
};

}  // namespace wd
