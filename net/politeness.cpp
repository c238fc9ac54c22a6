#include "net/politeness.h"

#include <algorithm>
#include <set>
#include <utility>
#include <vector>

#include "core/options.h"
#include "core/status.h"
#include "core/text.h"
#include "net/fetch.h"
#include "net/posix_socket.h"
#include "net/web_fetch.h"
#include "net/web_flight.h"

namespace wd {

namespace {

using std::chrono::milliseconds;

// The host of an http or https address in small letters (no port); empty for any other.
std::string host_key(const std::string& url) { return web_host(web_host_port(url)); }

// robots.txt governs what is requested: without a transport nothing is, and nothing is read.
bool robots_apply(const Session& s, const std::string& url) {
  return s.web_mode && s.web_robots && s.web && !robots_url(url).empty();
}

// The body of a robots.txt answer, up to the most that is parsed (and one byte more, so that a
// longer file is known to be cut).
std::string read_body(Session& s, ByteStream& body) {
  std::string text, chunk;
  const auto deadline = s.steady_now() + kPageFetchTime;
  while (!body.at_end() && text.size() <= kRobotsParsedBytes) {
    if (body.receive_chunk(chunk, kReceiveChunk) > 0) text += chunk;
    if (s.break_requested || s.steady_now() >= deadline) break;
  }
  return text;
}

// What the answer to a site's robots.txt says (t null: no answer at all); unread after a Break.
// Keeps what it learnt, the site's Crawl-delay with it.
RobotsState learn_robots(Session& s, const std::string& url, const std::string& address,
                         WebTransfer* t, ByteStream* body) {
  if (s.break_requested) return RobotsState::unread;
  PoliteSite site;
  if (!t || t->status() >= 500) {
    site.state = t ? RobotsState::server_error : RobotsState::unreachable;
    status(s, "Skipped for this run: " + host_key(url) + " (no answer for robots.txt)");
  } else if (t->status() >= 200 && t->status() <= 299 && body) {
    const std::string text = read_body(s, *body);
    if (s.break_requested) return RobotsState::unread;
    site.state = RobotsState::rules;
    site.rules = parse_robots(text);
  } else {
    site.state = RobotsState::allow_all;  // 4xx, or nothing to read: no rules
  }
  if (site.rules.crawl_delay_s) {
    const double ms = std::min(*site.rules.crawl_delay_s * 1000.0,
                               static_cast<double>(milliseconds(kLongestHold).count()));
    politeness(s).hosts[host_key(url)].crawl_delay = milliseconds(static_cast<long long>(ms));
  }
  // The map may have grown during the request: the entry is found again.
  politeness(s).sites[address] = site;
  return site.state;
}

}  // namespace

WebPoliteness& politeness(Session& s) {
  if (!s.web_politeness) s.web_politeness = std::make_shared<WebPoliteness>();
  return *s.web_politeness;
}

void politeness_run_begins(Session& s) { s.web_politeness.reset(); }

std::chrono::milliseconds host_gap(Session& s, const std::string& url) {
  milliseconds gap{request_delay_ms(s)};
  WebPoliteness& p = politeness(s);
  auto it = p.hosts.find(host_key(url));
  if (it != p.hosts.end()) gap = std::max(gap, it->second.crawl_delay);
  return gap;
}

WebGate web_gate(Session& s, const std::string& url) {
  WebGate gate;
  WebPoliteness& p = politeness(s);
  if (robots_apply(s, url)) {
    auto site = p.sites.find(robots_url(url));
    if (site == p.sites.end() || site->second.state == RobotsState::unread) {
      gate.robots_known = false;
    } else {
      gate.allowed = site->second.state == RobotsState::allow_all ||
                     (site->second.state == RobotsState::rules &&
                      robots_allows(site->second.rules, robots_path(url)));
    }
  }
  auto host = p.hosts.find(host_key(url));
  if (host != p.hosts.end()) {
    const PoliteHost& h = host->second;
    // Without a gap a host is free at once: the requests of one pass over a flight start
    // together, not one a pass.
    const milliseconds gap = host_gap(s, url);
    if (h.requested && gap > gap.zero()) gate.at = h.last_request + gap;
    gate.at = std::max(gate.at, h.held_until);
  }
  return gate;
}

RobotsState read_robots(Session& s, const std::string& url) {
  const std::string address = robots_url(url);
  if (address.empty()) return RobotsState::allow_all;
  PoliteSite& known = politeness(s).sites[address];
  if (known.state != RobotsState::unread) return known.state;
  // After a Break nothing more is asked: the run ends.
  if (s.break_requested) return RobotsState::unread;

  status(s, "Reading " + address);
  std::string buffer;
  std::unique_ptr<WebTransfer> t = open_web_request(s, address, buffer, false);
  std::unique_ptr<ByteStream> body = t ? web_body(s, *t) : nullptr;
  return learn_robots(s, url, address, t.get(), body.get());
}

bool robots_known(Session& s, const std::string& url) {
  if (!robots_apply(s, url)) return true;
  const auto& sites = politeness(s).sites;
  auto it = sites.find(robots_url(url));
  return it != sites.end() && it->second.state != RobotsState::unread;
}

void read_robots_ahead(Session& s, const std::vector<std::string>& urls) {
  if (!s.web_mode || !s.web_robots || !s.web) return;
  // The sites not read yet, each once, in the order given.
  std::vector<std::pair<std::string, std::string>> unread;  // an address of the site, robots.txt
  std::set<std::string> seen;
  for (const std::string& url : urls) {
    const std::string address = robots_url(url);
    if (address.empty() || !seen.insert(address).second) continue;
    auto it = politeness(s).sites.find(address);
    if (it == politeness(s).sites.end() || it->second.state == RobotsState::unread)
      unread.emplace_back(url, address);
  }
  // One alone is read as read_robots reads it. The flight keeps to the limits of requests in
  // flight, per host and in all.
  if (unread.size() < 2) return;
  WebFlight flight(s);
  std::vector<int> ids;
  for (const auto& [url, address] : unread) ids.push_back(flight.add(address));
  for (size_t i = 0; i < unread.size(); ++i) {
    const auto& [url, address] = unread[i];
    status(s, "Reading " + address);
    bool attempted = false;
    WebTransfer* t = flight.claim(ids[i], attempted);
    std::unique_ptr<ByteStream> body = t ? flight.body(ids[i]) : nullptr;
    learn_robots(s, url, address, t, body.get());
    body.reset();
    flight.drop(ids[i]);
    if (s.break_requested) return;
  }
}

RobotsVerdict robots_verdict(Session& s, const std::string& url) {
  if (!robots_apply(s, url)) return RobotsVerdict::allowed;
  switch (read_robots(s, url)) {
    case RobotsState::unread:  // a Break: the run ends anyway
    case RobotsState::allow_all:
      return RobotsVerdict::allowed;
    case RobotsState::server_error:
      return RobotsVerdict::disallowed;
    case RobotsState::unreachable:
      return RobotsVerdict::unreachable;
    case RobotsState::rules:
      break;
  }
  const PoliteSite& site = politeness(s).sites[robots_url(url)];
  return robots_allows(site.rules, robots_path(url)) ? RobotsVerdict::allowed
                                                     : RobotsVerdict::disallowed;
}

void web_request_starts(Session& s, const std::string& url) {
  PoliteHost& h = politeness(s).hosts[host_key(url)];
  h.last_request = s.steady_now();
  h.requested = true;
}

void web_hold_host(Session& s, const std::string& url, long long seconds) {
  const long long capped = std::clamp<long long>(seconds, 0, kLongestHold.count());
  PoliteHost& h = politeness(s).hosts[host_key(url)];
  h.held_until = std::max(h.held_until, s.steady_now() + std::chrono::seconds(capped));
}

bool web_wait_for_host(Session& s, const std::string& url) {
  const SteadyTime at = web_gate(s, url).at;
  const SteadyTime began = s.steady_now();
  if (began < at) {
    const auto left = std::chrono::duration_cast<milliseconds>(at - s.steady_now()).count();
    status(s, "Waiting " + std::to_string((left + 999) / 1000) + " s for " + host_key(url));
    if (!web_wait_until(s, at)) return false;
    politeness(s).waited += s.steady_now() - began;
  }
  web_request_starts(s, url);
  return true;
}

}  // namespace wd
