// Today's web, politely: robots.txt read once per site and run, a gap between requests to one
// host (the delay option, or the site's Crawl-delay), and a host held while it asked to wait
// (Retry-After). Every request of the mode asks here first; a driver that keeps many requests
// in flight asks web_gate and starts only what may go now.
#pragma once

#include <chrono>
#include <map>
#include <string>
#include <vector>

#include "core/session.h"
#include "net/robots.h"

namespace wd {

using SteadyTime = std::chrono::steady_clock::time_point;

// The longest a host is held after a Retry-After, and the longest Crawl-delay honoured.
inline constexpr std::chrono::seconds kLongestHold{300};

// What robots.txt says about a site.
enum class RobotsState {
  unread,        // not read in this run
  rules,         // read: its rules decide
  allow_all,     // missing or refused (4xx): everything allowed
  server_error,  // a server error (5xx): the host is skipped for the run
  unreachable,   // no answer at all: the host is skipped for the run
};

struct PoliteSite {
  RobotsState state = RobotsState::unread;
  RobotsRules rules;
};

struct PoliteHost {
  SteadyTime last_request{};  // the start of the last request; the epoch when none
  bool requested = false;
  std::chrono::milliseconds crawl_delay{0};  // from the site's robots.txt
  SteadyTime held_until{};                   // a Retry-After's end
};

// The state of one run, held by the session.
struct WebPoliteness {
  std::map<std::string, PoliteSite> sites;  // by robots.txt address
  std::map<std::string, PoliteHost> hosts;  // by host name in small letters
  // The time spent waiting for hosts in this run: a fetch's own time limit does not count it.
  std::chrono::steady_clock::duration waited{};
};

// The run's state, made on first use.
WebPoliteness& politeness(Session& s);
// A new run reads every robots.txt again and knows no gaps or holds.
void politeness_run_begins(Session& s);

// May url be requested, and when. robots_known is false while the site's robots.txt was not
// read (read_robots reads it); allowed is then true. at: the first moment the host is free.
struct WebGate {
  bool robots_known = true;
  bool allowed = true;
  SteadyTime at{};
};
WebGate web_gate(Session& s, const std::string& url);

// Reads the robots.txt of url's site when this run has not (a request through the transport
// with its attempts, yielding); the site's state after it. A Break leaves it unread.
RobotsState read_robots(Session& s, const std::string& url);

// Whether robots.txt will be asked nothing for url: it applies not (off, not this mode, no http
// or https address), or the site's was read in this run.
bool robots_known(Session& s, const std::string& url);

// Reads together, in flight (within the limits of requests in flight), the robots.txt of the
// sites of urls that this run has not read, so that read_robots later waits for none of them; it
// learns what read_robots would, one site after the other in the order given. Nothing with
// robots.txt off.
void read_robots_ahead(Session& s, const std::vector<std::string>& urls);

// Whether robots.txt lets url be requested (read first when needed). Always allowed with the
// robots option off, with the mode off or no transport, and for any address but http and https.
enum class RobotsVerdict {
  allowed,
  disallowed,   // by its rules, or the site answered robots.txt with a server error
  unreachable,  // the site did not answer at all: no request of it would reach it
};
RobotsVerdict robots_verdict(Session& s, const std::string& url);
inline bool robots_allow(Session& s, const std::string& url) {
  return robots_verdict(s, url) == RobotsVerdict::allowed;
}

// The gap between two requests to one host: the delay option or the site's Crawl-delay, the
// longer.
std::chrono::milliseconds host_gap(Session& s, const std::string& url);

// A request to url's host starts now: the next one waits the gap from here.
void web_request_starts(Session& s, const std::string& url);

// The host asked to wait (Retry-After): nothing goes to it for seconds (at most kLongestHold).
void web_hold_host(Session& s, const std::string& url, long long seconds);

// Waits until url's host is free, in slices serving the event loop and the transport, then
// records the request's start. false at a Break (no request is to be made).
bool web_wait_for_host(Session& s, const std::string& url);

}  // namespace wd
