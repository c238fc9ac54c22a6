#include "net/request_engine.h"

#include <algorithm>
#include <utility>

#include "core/limits.h"
#include "core/options.h"
#include "core/status.h"
#include "core/text.h"
#include "net/fetch.h"
#include "net/link_checker.h"
#include "net/web_address.h"
#include "net/web_fetch.h"
#include "net/web_url.h"

namespace wd {

using std::chrono::milliseconds;

namespace {

// The host of a site key ("http://host:8080" gives "host", "http://[::1]" gives "[::1]").
std::string site_host(const std::string& key) {
  const size_t b = key.find("://");
  if (b == std::string::npos) return key;
  const std::string authority = key.substr(b + 3);
  const size_t colon = authority.rfind(':');
  const size_t bracket = authority.rfind(']');
  if (colon == std::string::npos || (bracket != std::string::npos && colon < bracket))
    return authority;
  return authority.substr(0, colon);
}

std::string index_key(RequestFor why, const std::string& url) {
  return std::string(1, static_cast<char>('0' + static_cast<int>(why))) + url;
}

bool waits_for_user(RequestFor why) {
  return why == RequestFor::engine || why == RequestFor::check || why == RequestFor::collect;
}

}  // namespace

// The body of a claimed request: what was read ahead first, then the transfer's.
class EngineBody : public ByteStream {
 public:
  EngineBody(RequestEngine& engine, std::string& ahead, size_t& ahead_bytes, WebTransfer& t)
      : engine_(engine), ahead_(ahead), ahead_bytes_(ahead_bytes), t_(t) {}
  bool at_end() override { return at_ >= ahead_.size() && t_.done(); }
  int receive_chunk(std::string& chunk, int max) override {
    if (at_ < ahead_.size()) {
      chunk.assign(ahead_, at_, static_cast<size_t>(std::max(max, 0)));
      at_ += chunk.size();
      if (at_ >= ahead_.size()) {
        ahead_bytes_ -= ahead_.size();
        ahead_.clear();
        ahead_.shrink_to_fit();
        at_ = 0;
      }
      return static_cast<int>(chunk.size());
    }
    for (;;) {
      const int n = t_.take(chunk, max);
      if (n > 0 || t_.done()) return n;
      if (!engine_.wait_once()) return 0;
    }
  }

 private:
  RequestEngine& engine_;
  std::string& ahead_;
  size_t& ahead_bytes_;
  WebTransfer& t_;
  size_t at_ = 0;
};

Verdict judge_attempt(const AttemptOutcome& a) {
  Verdict v;
  switch (a.failure) {
    case WebFailure::none:
    case WebFailure::broken:
      if ((a.status == 429 || a.status == 503) && a.retry_after >= 0 && !a.held) {
        // One who waits for the answer is not kept waiting long: the status stands.
        if (a.user_waits && a.retry_after > kLongestUserWait.count()) return v;
        v.next = Next::hold;
        v.after = std::chrono::seconds(std::min<long long>(a.retry_after, kLongestHold.count()));
        return v;
      }
      if (a.status >= 500 && a.attempt < kWebAttempts && !a.held) {
        v.next = Next::again;
        v.after = milliseconds(kWebPauseMs * a.attempt);
      }
      return v;
    case WebFailure::connect:
    case WebFailure::stalled:
      v.connection_failed = true;
      // A site that failed twice gets no further attempt.
      if (a.attempt < kWebAttempts && a.site_failures + 1 < kWebHostFailures) {
        v.next = Next::again;
        v.after = milliseconds(kWebPauseMs * a.attempt);
      } else {
        v.next = Next::failed;
      }
      return v;
    case WebFailure::certificate:
    case WebFailure::redirect:
    case WebFailure::cancelled:
    case WebFailure::address:
    case WebFailure::too_much:
    case WebFailure::too_slow:
      v.next = Next::failed;
      return v;
  }
  v.next = Next::failed;
  return v;
}

std::string site_key(const std::string& url) { return web_site_key(url); }

RequestEngine::~RequestEngine() {
  for (auto& [id, r] : requests_) count(r, false);
}

SiteRecord* RequestEngine::site(const std::string& url) {
  const std::string key = site_key(url);
  if (key.empty()) return nullptr;
  auto [it, fresh] = sites_.try_emplace(key);
  if (fresh) it->second.key = key;
  return &it->second;
}

milliseconds RequestEngine::gap(const SiteRecord& site) const {
  return std::max(milliseconds(request_delay_ms(s_)), site.crawl_delay);
}

SteadyTime RequestEngine::free_at(const SiteRecord& site) const {
  SteadyTime at{};
  // Without a gap a site is free at once: the requests of one pass start together.
  const milliseconds g = gap(site);
  if (site.requested && g > g.zero()) at = site.last_request + g;
  return std::max(at, site.held_until);
}

int RequestEngine::most_running_to_one_site() const {
  int most = 0;
  for (const auto& [key, site] : sites_) most = std::max(most, site.running);
  return most;
}

void RequestEngine::hold(const std::string& url, long long seconds) {
  SiteRecord* site = this->site(url);
  if (!site) return;
  const long long capped = std::clamp<long long>(seconds, 0, kLongestHold.count());
  site->held_until = std::max(site->held_until, s_.steady_now() + std::chrono::seconds(capped));
}

int RequestEngine::time_limit_ms(RequestFor why) const {
  const auto limit = why == RequestFor::check     ? kLinkCheckTime
                     : why == RequestFor::collect ? std::chrono::seconds(60)
                                                  : kPageFetchTime;
  return static_cast<int>(std::chrono::duration_cast<milliseconds>(limit).count());
}

bool RequestEngine::robots_apply(const Request& r) const {
  return s_.web_robots && r.why != RequestFor::robots && r.why != RequestFor::start &&
         r.why != RequestFor::engine;
}

int RequestEngine::add(const std::string& url, RequestFor why) {
  const int id = next_++;
  Request& r = requests_[id];
  r.url = url;
  r.why = why;
  r.site = site(url);
  by_url_[index_key(why, url)].push_back(id);
  if (!r.site) {
    status(s_, "Not followed: Not an http or https address: " + url);
    r.state = State::over;
    r.attempted = true;
    return id;
  }
  if (!refuse_by_robots(id, r)) enqueue(id, r);
  return id;
}

int RequestEngine::find(const std::string& url, RequestFor why) const {
  auto it = by_url_.find(index_key(why, url));
  return it == by_url_.end() || it->second.empty() ? -1 : it->second.front();
}

void RequestEngine::enqueue(int id, Request& r) {
  r.state = State::queued;
  r.site->queue.insert(id);
  mark_ready(*r.site);
}

void RequestEngine::unqueue(int id, Request& r) {
  if (!r.site || !r.site->queue.erase(id)) return;
  mark_ready(*r.site);
}

// The site stands in the ready set under its first waiting request, unless its robots.txt is
// being read (its requests wait for the answer).
void RequestEngine::mark_ready(SiteRecord& site) {
  const int as =
      site.queue.empty() || site.robots == RobotsState::reading ? -1 : *site.queue.begin();
  if (as == site.ready_as) return;
  if (site.ready_as >= 0) ready_.erase({site.ready_as, &site});
  site.ready_as = as;
  if (as >= 0) ready_.insert({as, &site});
}

bool RequestEngine::refuse_by_robots(int id, Request& r) {
  if (!robots_apply(r)) return false;
  const SiteRecord& site = *r.site;
  switch (site.robots) {
    case RobotsState::unread:
    case RobotsState::reading:
    case RobotsState::allow_all:
      return false;
    case RobotsState::rules:
      if (robots_allows(site.rules, robots_path(r.url))) return false;
      r.refused = Refused::robots;
      break;
    case RobotsState::server_error:
      r.refused = Refused::robots;
      break;
    case RobotsState::unreachable:
      r.refused = Refused::robots_unreachable;
      r.failure = site.robots_failure;
      r.failure_text = site.robots_failure_text;
      // Its links are not requested: the check of the site is not whole.
      count_limit(s_, kLimitRobots, site_host(site.key), 0);
      break;
  }
  unqueue(id, r);
  r.state = State::over;
  r.attempted = true;
  return true;
}

// The limit in all is kept by drive, which starts nothing once it is reached.
bool RequestEngine::room_for(const SiteRecord& site) const {
  return site.running < std::max(1, s_.web_per_host);
}

void RequestEngine::count(Request& r, bool on) {
  if (r.counted == on || !r.site) return;
  r.counted = on;
  const int d = on ? 1 : -1;
  running_ += d;
  r.site->running += d;
  if (!on) mark_ready(*r.site);
}

void RequestEngine::begin_robots(SiteRecord& site) {
  site.robots = RobotsState::reading;
  mark_ready(site);
  status(s_, "Reading " + site.key + "/robots.txt");
  const int id = next_++;
  Request& r = requests_[id];
  r.url = site.key + "/robots.txt";
  r.why = RequestFor::robots;
  r.site = &site;
  begin(id, r);
}

const SiteRecord* RequestEngine::read_robots(const std::string& url) {
  SiteRecord* record = site(url);
  if (!record) return nullptr;
  if (record->robots == RobotsState::unread) begin_robots(*record);
  while (record->robots == RobotsState::reading)
    if (!wait_once()) return nullptr;
  return record;
}

// The next attempt of a request: a site that failed twice is not tried again.
void RequestEngine::begin(int id, Request& r) {
  unqueue(id, r);
  SiteRecord& site = *r.site;
  if (site.failed_connections >= kWebHostFailures) {
    status(s_, "Not tried again: " + site_host(site.key) + " did not answer twice in this run");
    finish(id, r);
    return;
  }
  if (!live() || r.attempt >= kWebAttempts) {
    finish(id, r);
    return;
  }
  ++r.attempt;
  r.attempted = true;
  site.last_request = s_.steady_now();  // the site's next request keeps its gap from this one
  site.requested = true;
  WebRequest request =
      web_request(s_, r.url, r.why == RequestFor::engine || r.why == RequestFor::start);
  request.time_limit_ms = time_limit_ms(r.why);
  // A check asks each address once in a run: its redirect to one asked already ends there.
  if (r.why == RequestFor::check)
    request.follow = [this, id](const std::string& next) { return wanted(id, next); };
  if (r.why == RequestFor::start || r.why == RequestFor::engine)
    status(s_,
           "Connecting " + (request.proxy_host.empty() ? site_host(site.key) : request.proxy_host));
  r.t = live()->start(request);
  by_transfer_[r.t.get()] = id;
  r.state = State::running;
  count(r, true);
  if (r.t->head_done()) judge(id, r);  // refused at once (an address the transport cannot use)
}

// The request is over (a robots.txt request forgotten once learnt: r is then gone).
void RequestEngine::finish(int id, Request& r) {
  count(r, false);
  r.state = State::over;
  if (r.why == RequestFor::robots) learn_robots(id, r);
}

// The head of an attempt's answer is in: the request has its answer, or pauses before the next
// attempt, or waits for its site's hold.
void RequestEngine::judge(int id, Request& r) {
  WebTransfer& t = *r.t;
  if (t.status() > 0 && r.why != RequestFor::robots) {
    const std::string key = web_status_key(r.url);
    s_.web_status[key] = t.status();
    if (t.final_url() != r.url) s_.web_final[key] = t.final_url();
  }
  // Where redirects led, also when the last hop gave no answer.
  if (t.redirect_hops() > 0 && r.why != RequestFor::robots)
    s_.web_redirects[web_status_key(r.url)] = {t.final_url(), t.redirect_hops(),
                                               t.redirects_permanent()};
  SiteRecord& site = *r.site;
  const std::string hop_host = site_host(site_key(t.final_url()));
  AttemptOutcome a;
  a.status = t.status();
  a.retry_after = t.retry_after();
  a.failure = t.failure();
  a.attempt = r.attempt;
  a.held = r.held;
  a.user_waits = waits_for_user(r.why);
  a.site_failures = site.failed_connections;
  const Verdict v = judge_attempt(a);
  if (v.connection_failed) {
    status(s_, "Not connected: " + hop_host + " (" + t.failure_text() + ")");
    if (SiteRecord* hop = this->site(t.final_url())) ++hop->failed_connections;
  }
  const auto drop_transfer = [&] {
    count(r, false);
    by_transfer_.erase(r.t.get());
    r.t.reset();
  };
  switch (v.next) {
    case Next::done:
      r.state = State::over;  // its place is freed once the whole answer is in
      if (r.why == RequestFor::robots) {
        read_robots_body(id, r);
        return;
      }
      if (r.t->received()) count(r, false);
      return;
    case Next::hold: {
      // The site is held for the time it asked (bounded), then tried once more: the request
      // waits in its site's queue until the site is free.
      r.held = true;
      const long long secs = std::chrono::duration_cast<std::chrono::seconds>(v.after).count();
      hold(r.url, secs);
      if (site_key(t.final_url()) != site.key) hold(t.final_url(), secs);
      status(s_, "Server busy: " + hop_host + " asks to wait " + std::to_string(secs) + " s");
      r.attempt = std::max(r.attempt, kWebAttempts - 1);
      drop_transfer();
      if (r.why == RequestFor::robots) {
        // Its site's requests wait for it: it waits for the hold on its own.
        r.state = State::pausing;
        pauses_.emplace(site.held_until, id);
      } else {
        enqueue(id, r);
      }
      return;
    }
    case Next::again:
      if (!v.connection_failed)
        status(s_, "Server error " + std::to_string(t.status()) + " from " + hop_host +
                       ", trying again");
      drop_transfer();
      r.state = State::pausing;
      pauses_.emplace(s_.steady_now() + v.after, id);
      return;
    case Next::failed:
      r.failure = t.failure();
      r.failure_text = t.failure_text();
      // The page the user opened says why it could not be read.
      if (r.why == RequestFor::start && !t.failure_text().empty())
        s_.page_failure = t.failure() == WebFailure::certificate
                              ? std::string(kCertificateNotTrusted) + ": " + t.failure_text()
                              : t.failure_text();
      if (v.connection_failed && site.failed_connections >= kWebHostFailures)
        status(s_, "Not tried again: " + site_host(site.key) + " did not answer twice in this run");
      if (t.failure() == WebFailure::certificate)
        status(s_, "Certificate not trusted: " + hop_host + " (" + t.failure_text() + ")");
      else if (t.failure() == WebFailure::redirect || t.failure() == WebFailure::address)
        status(s_, "Not followed: " + t.failure_text());
      else if (t.failure() == WebFailure::too_much || t.failure() == WebFailure::too_slow)
        status(s_, t.failure_text() + ": " + hop_host);
      drop_transfer();
      finish(id, r);
      return;
  }
}

void RequestEngine::read_robots_body(int id, Request& r) {
  if (!r.t) return;
  std::string chunk;
  while (r.robots_text.size() <= kRobotsParsedBytes && r.t->take(chunk, 64 * 1024) > 0)
    r.robots_text += chunk;
  if (r.t->done() || r.robots_text.size() > kRobotsParsedBytes) {
    count(r, false);
    learn_robots(id, r);
  }
}

// What the answer to a site's robots.txt says (no transfer: no answer at all). Its requests
// waiting in the queue are refused or go on by it.
void RequestEngine::learn_robots(int id, Request& r) {
  SiteRecord& site = *r.site;
  WebTransfer* t = r.t.get();
  site.rules = {};
  site.robots_failure = r.failure;
  site.robots_failure_text = r.failure_text;
  if (s_.break_requested && (!t || !t->done())) {
    site.robots = RobotsState::unread;  // after a Break the run ends: nothing more is asked
  } else if (!t || t->status() >= 500 || t->status() == 0) {
    site.robots = t && t->status() > 0 ? RobotsState::server_error : RobotsState::unreachable;
    // Read only for its Sitemap lines, robots.txt skips nothing.
    if (s_.web_robots)
      status(s_, "Skipped for this run: " + site_host(site.key) + " (no answer for robots.txt)");
  } else if (t->status() >= 200 && t->status() <= 299) {
    site.robots = RobotsState::rules;
    site.rules = parse_robots(r.robots_text);
  } else {
    site.robots = RobotsState::allow_all;  // 4xx, or nothing to read: no rules
  }
  if (site.rules.crawl_delay_s) {
    const double ms = std::min(*site.rules.crawl_delay_s * 1000.0,
                               static_cast<double>(milliseconds(kLongestHold).count()));
    site.crawl_delay = milliseconds(static_cast<long long>(ms));
  }
  forget(id);  // r is gone
  // The requests that waited for it.
  const std::vector<int> waiting(site.queue.begin(), site.queue.end());
  for (int id : waiting) refuse_by_robots(id, requests_.at(id));
  mark_ready(site);
}

void RequestEngine::moved(WebTransfer* t) {
  auto it = by_transfer_.find(t);
  if (it == by_transfer_.end()) return;
  const int id = it->second;
  if (Request& r = requests_.at(id); r.state == State::running && r.t && r.t->head_done())
    judge(id, r);
  auto at = requests_.find(id);  // a robots.txt request learnt is gone
  if (at == requests_.end()) return;
  Request& r = at->second;
  if (r.why == RequestFor::robots && r.state == State::over && r.t) {
    read_robots_body(id, r);
    return;
  }
  if ((r.why == RequestFor::page || r.why == RequestFor::check) && r.state == State::over && r.t &&
      !r.claimed)
    read_ahead(r);
  // A transfer that has all its answer holds no connection: its place is free.
  if (r.counted && r.t && r.t->received()) count(r, false);
}

void RequestEngine::read_ahead(Request& r) {
  if (!arrived_ || r.arrived) return;
  std::string chunk;
  while (ahead_bytes_ < kWebReadAheadBytes) {
    const int n = r.t->take(chunk, 64 * 1024);
    if (n <= 0) break;
    r.ahead += chunk;
    ahead_bytes_ += static_cast<size_t>(n);
  }
  if (!r.t->done()) return;
  r.arrived = true;
  // A marked address (a resource, a download) is never followed: its links are no page's.
  if (!is_unscanned(r.url)) return;
  // Copies: the hook may add requests, and the map may grow.
  const std::string final_url = r.t->final_url();
  arrived_(r.why, r.t->status(), final_url, r.ahead);
}

bool RequestEngine::wanted(int id, const std::string& next) const {
  auto it = requests_.find(id);
  if (it == requests_.end()) return true;
  const std::string key = web_status_key(next);
  // A redirect back to its own address is a loop: followed to the bound on redirects.
  if (key == web_status_key(it->second.url)) return true;
  // A verdict robots.txt gave is no answer of the address: it was never asked.
  if (auto v = s_.web_verdicts.find(key); v != s_.web_verdicts.end() &&
                                          v->second.reason != Reason::robots &&
                                          v->second.reason != Reason::robots_unreachable)
    return false;
  if (web_page_kept(s_, next)) return false;  // read whole in this run: its check reads it there
  for (const std::string& url : {next, key}) {
    const int other = find(url, RequestFor::check);
    if (other >= 0 && other != id) return false;
  }
  return true;
}

void RequestEngine::drive() { drive(SteadyTime::min()); }

WebTransport* RequestEngine::live() const { return serves(s_.web.get()) ? s_.web.get() : nullptr; }

// now: the session's time when the caller has it (min: looked at here, only when something waits
// for a moment).
void RequestEngine::drive(SteadyTime now) {
  if (!live()) return;
  if (now == SteadyTime::min())
    now = pauses_.empty() && ready_.empty() ? SteadyTime{} : s_.steady_now();
  while (!pauses_.empty() && pauses_.begin()->first <= now) {
    const int id = pauses_.begin()->second;
    pauses_.erase(pauses_.begin());
    auto it = requests_.find(id);
    if (it == requests_.end() || it->second.state != State::pausing) continue;
    if (it->second.why == RequestFor::robots)
      begin(id, it->second);  // its site's requests wait for it, outside the queue
    else
      enqueue(id, it->second);
  }
  next_due_ = pauses_.empty() ? SteadyTime::max() : pauses_.begin()->first;
  // After a Break nothing more starts: the run ends.
  if (s_.break_requested) return;
  for (auto it = ready_.begin(); it != ready_.end() && running_ < std::max(1, s_.web_in_flight);) {
    const auto [id, site] = *it;
    if (!room_for(*site)) {
      ++it;
      continue;
    }
    const SteadyTime at = free_at(*site);
    if (at > now) {
      next_due_ = std::min(next_due_, at);
      ++it;
      continue;
    }
    Request& r = requests_.at(id);
    if (robots_apply(r) && site->robots == RobotsState::unread)
      begin_robots(*site);
    else
      begin(id, r);
    // The site left the set or stands again under its next request, after this one.
    it = ready_.upper_bound({id, site});
  }
}

Claimed RequestEngine::claim(int id) {
  Claimed out;
  bool said = false;  // the wait for the site is on the status line
  for (;;) {
    auto it = requests_.find(id);
    if (it == requests_.end()) return out;
    Request& r = it->second;
    // The time is looked at only while something waits for a moment.
    const bool timed = r.state == State::queued || !pauses_.empty() || !ready_.empty();
    const SteadyTime now = timed ? s_.steady_now() : SteadyTime{};
    drive(timed ? now : SteadyTime{});
    if (r.state == State::queued && !said && free_at(*r.site) > now) {
      said = true;
      const auto left = std::chrono::duration_cast<milliseconds>(free_at(*r.site) - now).count();
      status(s_,
             "Waiting " + std::to_string((left + 999) / 1000) + " s for " + site_host(r.site->key));
    }
    // The request waited for starts past the limits, once its site is free and its robots.txt
    // known.
    if (r.state == State::queued && !s_.break_requested && free_at(*r.site) <= now) {
      if (robots_apply(r) && r.site->robots == RobotsState::unread)
        begin_robots(*r.site);
      else if (r.site->robots != RobotsState::reading || !robots_apply(r))
        begin(id, r);
    }
    if (r.state == State::running && r.t && r.t->head_done()) judge(id, r);
    out.attempted = r.attempted;
    out.refused = r.refused;
    out.failure = r.failure;
    out.failure_text = r.failure_text;
    if (r.state == State::over) {
      r.claimed = true;
      out.transfer = r.t.get();
      return out;
    }
    if (s_.break_requested || !live()) return out;
    if (!wait_once()) {
      out.attempted = r.attempted;
      return out;
    }
  }
}

std::unique_ptr<ByteStream> RequestEngine::body(int id) {
  auto it = requests_.find(id);
  if (it == requests_.end() || !it->second.t) return nullptr;
  Request& r = it->second;
  return std::make_unique<EngineBody>(*this, r.ahead, ahead_bytes_, *r.t);
}

void RequestEngine::forget(int id) {
  auto it = requests_.find(id);
  if (it == requests_.end()) return;
  Request& r = it->second;
  auto at = by_url_.find(index_key(r.why, r.url));
  if (at != by_url_.end()) {
    std::erase(at->second, id);
    if (at->second.empty()) by_url_.erase(at);
  }
  count(r, false);
  unqueue(id, r);
  if (r.t) by_transfer_.erase(r.t.get());
  ahead_bytes_ -= r.ahead.size();
  requests_.erase(it);
}

void RequestEngine::drop(int id) { forget(id); }

void RequestEngine::read_whole(int id, const std::string& body) {
  auto it = requests_.find(id);
  if (it == requests_.end() || !arrived_) return;
  Request& r = it->second;
  if (r.arrived || !r.t) return;
  r.arrived = true;
  if (!is_unscanned(r.url)) return;
  const std::string final_url = r.t->final_url();
  arrived_(r.why, r.t->status(), final_url, body);
}

bool RequestEngine::held(int id) const {
  auto it = requests_.find(id);
  if (it == requests_.end() || it->second.state != State::queued || !it->second.site) return false;
  const SteadyTime until = it->second.site->held_until;
  return until != SteadyTime{} && until > s_.steady_now();
}

bool RequestEngine::wait_once(SteadyTime until) {
  WebTransport* transport = live();
  if (!transport) {
    s_.yield();
    return !s_.break_requested;
  }
  drive();
  long long ms = std::max(1, s_.web_wait_slice_ms);
  const SteadyTime due = std::min(until, next_due_);
  if (due != SteadyTime::max()) {
    const SteadyTime now = s_.steady_now();
    const long long left =
        std::chrono::duration_cast<milliseconds>(due - now).count() + (due > now ? 1 : 0);
    ms = std::clamp<long long>(left, 0, ms);
  }
  moved_.clear();
  transport->wait(static_cast<int>(ms), &moved_);
  for (WebTransfer* t : moved_) moved(t);
  s_.yield();
  return !s_.break_requested;
}

bool RequestEngine::wait_until(SteadyTime until) {
  while (s_.steady_now() < until)
    if (!wait_once(until)) return false;
  return true;
}

RequestEngine& requests(Session& s) {
  if (!s.web_requests || s.web_requests->transport_serial() != (s.web ? s.web->serial() : 0)) {
    s.web_requests.reset();
    s.web_requests = std::make_shared<RequestEngine>(s);
  }
  return *s.web_requests;
}

void RequestEngine::run_begins() {
  for (auto& [key, site] : sites_) {
    if (site.robots != RobotsState::reading) {
      site.robots = RobotsState::unread;
      site.rules = {};
    }
    site.crawl_delay = milliseconds(0);
    site.requested = false;
    site.held_until = {};
    site.failed_connections = 0;
  }
}

void requests_run_begins(Session& s) {
  // Nothing in flight: the sites are forgotten with the engine.
  if (!s.web_requests || s.web_requests->idle())
    s.web_requests.reset();
  else
    s.web_requests->run_begins();
}

}  // namespace wd
