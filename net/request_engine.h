// Today's web: every request of the mode goes through one engine held by the session: fase 2's
// pages, the link checks, the export collector's pages, the engines' result pages and
// robots.txt. A single fetch is a request of its own in the same engine. One judge decides what
// an answer means (done, again after a pause, hold the site, failed); one record per site
// (scheme, host, port) keeps its robots.txt, its gap and hold, its failed connections and the
// requests running to it. robots.txt is a site's first job, asked only when a request to the
// site is about to be made. Nothing runs on a thread of its own: the engine moves inside its
// waits (claim, the bodies it hands out, wait_until), which sleep until the next thing can happen
// (a socket, a pause, a gap or hold ending), at most one slice of the front end.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

#include "core/session.h"
#include "net/robots.h"

namespace wd {

using SteadyTime = std::chrono::steady_clock::time_point;

inline constexpr int kWebAttempts = 3;  // a connection failure or a 5xx is tried this often
// The pause before attempt n + 1 is n times this.
inline constexpr int kWebPauseMs = 1000;
inline constexpr int kWebHostFailures = 2;  // then the site is not tried again in the run
// The longest a site is held after a Retry-After, and the longest Crawl-delay honoured.
inline constexpr std::chrono::seconds kLongestHold{300};
// A request a user waits on (a link check, the export collector, an engine's result page) waits
// for a Retry-After up to this long; a longer one is not waited for, and the answer's status
// stands.
inline constexpr std::chrono::seconds kLongestUserWait{10};
// The most body bytes of fase 2's pages in flight the engine takes in before their turn (so that
// the checks of their links can start early), over all of them.
inline constexpr size_t kWebReadAheadBytes = 32u * 1024u * 1024u;

// Who asks: it decides the time bound, whether robots.txt applies, and how long a Retry-After
// is waited for.
enum class RequestFor {
  page,     // fase 2 follows a row
  start,    // the page the user opened (robots.txt does not apply: the user asked for it)
  engine,   // an engine's result page (an answer the user waits for; no robots.txt)
  check,    // the link check
  collect,  // the export collector
  robots,   // a site's robots.txt
};

// ---- The judge: what one attempt's answer means.
struct AttemptOutcome {
  int status = 0;                         // the answer's HTTP status; 0: none
  long long retry_after = -1;             // its Retry-After in seconds; -1: none
  WebFailure failure = WebFailure::none;  // why the transfer ended without an answer
  int attempt = 1;                        // this attempt's number, from 1
  bool held = false;                      // the site was held once for this request already
  bool user_waits = false;                // a check, the collector or an engine
  int site_failures = 0;                  // the site's failed connections before this one
};

enum class Next {
  done,    // the answer stands
  again,   // try again after the pause
  hold,    // hold the site for the time given, then one last try
  failed,  // no answer: the request failed
};

struct Verdict {
  Next next = Next::done;
  std::chrono::milliseconds after{0};  // the pause (again) or the hold (hold)
  bool connection_failed = false;      // the attempt counts as a failed connection of its site
};

Verdict judge_attempt(const AttemptOutcome& a);

// ---- One record per site.
enum class RobotsState {
  unread,        // not asked in this run
  reading,       // asked, the answer not read yet
  rules,         // read: its rules decide
  allow_all,     // missing or refused (4xx): everything allowed
  server_error,  // a server error (5xx): nothing of the site is requested in the run
  unreachable,   // no answer at all: the site's requests fail
};

struct SiteRecord {
  std::string key;  // "scheme://host[:port]" (site_key), the host in small letters
  RobotsState robots = RobotsState::unread;
  RobotsRules rules;
  // unreachable: why its robots.txt gave no answer (a refused certificate refuses every request).
  WebFailure robots_failure = WebFailure::none;
  std::string robots_failure_text;
  std::chrono::milliseconds crawl_delay{0};  // from its robots.txt, at most kLongestHold
  SteadyTime last_request{};                 // the start of the last request to it
  bool requested = false;
  SteadyTime held_until{};  // a Retry-After's end
  int failed_connections = 0;
  int running = 0;      // its transfers holding a connection
  std::set<int> queue;  // its requests waiting to start, in the order added
  int ready_as = -1;    // the request it stands under in the engine's ready set; -1: not there
};

// "scheme://host[:port]" of an http or https address (the host in small letters, the port
// written only when it is not the scheme's own); empty for any other address.
std::string site_key(const std::string& url);

// Why a request gives no answer.
enum class Refused {
  none,
  robots,              // its site's robots.txt disallows it (or answered with a server error)
  robots_unreachable,  // its site gave no answer for robots.txt: no request of it would reach it
};

// The reason a row gets for a refusal (none: Reason::none).
inline Reason refusal_reason(Refused refused) {
  return refused == Refused::robots               ? Reason::robots
         : refused == Refused::robots_unreachable ? Reason::robots_unreachable
                                                  : Reason::none;
}

struct Claimed {
  WebTransfer* transfer = nullptr;  // the head of its final answer in; null: no answer
  bool attempted = false;           // some attempt was made (or robots.txt refused it)
  Refused refused = Refused::none;
  // Without an answer: why the last attempt ended (the transport's failure and its words).
  WebFailure failure = WebFailure::none;
  std::string failure_text;
};

class RequestEngine {
 public:
  explicit RequestEngine(Session& s) : s_(s), transport_(s.web ? s.web->serial() : 0) {}
  ~RequestEngine();  // every transfer still running ends
  RequestEngine(const RequestEngine&) = delete;
  RequestEngine& operator=(const RequestEngine&) = delete;

  // Adds a request of url (an http or https address) for why; gives its number. It starts as
  // the limits allow: at most web_per_host running to one site and web_in_flight in all, in the
  // order added.
  int add(const std::string& url, RequestFor why);
  // The first request of url for why not yet dropped; -1 when none.
  int find(const std::string& url, RequestFor why) const;
  // Starts what may start now.
  void drive();
  // Waits until request id has its answer, the engine moving meanwhile; the request waited for
  // starts even past the limits (requests ahead of it may hold its site's places). The transfer
  // stays the engine's until drop.
  Claimed claim(int id);
  // The body of a claimed request for a read loop: the engine moves while it waits.
  std::unique_ptr<ByteStream> body(int id);
  // Ends request id: its transfer ends, its place is free.
  void drop(int id);
  // Whether request id, redirected to next, goes on there. A check does not when next has its
  // answer in this run already: a check's verdict (not robots.txt's), a page kept, or a check
  // request of it in the engine (the transfer then ends stopped, and the check takes that
  // address's answer).
  // A redirect to its own address is followed (a loop, ended by the bound on redirects).
  bool wanted(int id, const std::string& next) const;
  // Request id is there (not dropped).
  bool has(int id) const { return requests_.count(id) > 0; }
  // Request id waits for its site's hold (a Retry-After) to end.
  bool held(int id) const;

  // Told once of each page or check request not claimed yet whose whole answer came in within
  // kWebReadAheadBytes: who asked, its status, its final address and body. It may add requests;
  // it must not wait. Its body is handed out again when the request is claimed. None: bodies
  // wait in their transfers.
  using Arrived = std::function<void(RequestFor why, int status, const std::string& final_url,
                                     const std::string& body)>;
  void on_page_arrived(Arrived arrived) { arrived_ = std::move(arrived); }
  // The claimed request id's whole body, as its reader read it: told as above when it was not
  // read ahead.
  void read_whole(int id, const std::string& body);

  // One turn of the loop: the engine moves, then sleeps until the next thing can happen (at
  // most until `until` and one slice), then the event loop is served. false at a Break.
  bool wait_once(SteadyTime until = SteadyTime::max());
  // Waits until the moment given, in such turns; false at a Break.
  bool wait_until(SteadyTime until);

  // The record of url's site (made on first use); null for an address that is not http or https.
  SiteRecord* site(const std::string& url);
  // url's site with its robots.txt read: asked now when it was not in this run, whether its
  // rules apply or not (its Sitemap lines are wanted). null for an address that is not http or
  // https, or when a Break ended the wait.
  const SiteRecord* read_robots(const std::string& url);
  // The gap between two requests to a site: the delay option or its Crawl-delay, the longer.
  std::chrono::milliseconds gap(const SiteRecord& site) const;
  // The first moment a request may start to the site: its gap since the last one, its hold.
  SteadyTime free_at(const SiteRecord& site) const;
  // Holds url's site for seconds (at most kLongestHold).
  void hold(const std::string& url, long long seconds);
  // Transfers holding a connection now, in all, and the most to one site.
  int running() const { return running_; }
  int most_running_to_one_site() const;
  // The engine's transfers belong to the session's transport when the engine was made, and it
  // asks no other: once that transport is gone or another stands there, no request starts and a
  // wait only yields (the transfers of the transport gone were cancelled by it).
  bool serves(const WebTransport* t) const { return t && t->serial() == transport_; }
  uint64_t transport_serial() const { return transport_; }
  bool idle() const { return requests_.empty(); }
  // A new run: every site afresh (robots.txt, gaps, holds, failed connections).
  void run_begins();

 private:
  enum class State { queued, running, pausing, over };
  struct Request {
    std::string url;
    SiteRecord* site = nullptr;
    RequestFor why = RequestFor::page;
    State state = State::queued;
    std::unique_ptr<WebTransfer> t;
    int attempt = 0;
    bool attempted = false;
    bool counted = false;  // counted among the running transfers
    bool held = false;     // the site was held once for it: the next attempt is the last
    Refused refused = Refused::none;
    WebFailure failure = WebFailure::none;  // the failed attempt's, kept past its transfer
    std::string failure_text;
    std::string robots_text;  // a robots.txt request: its body read so far
    bool claimed = false;     // its answer was handed out: its body is no longer read ahead
    std::string ahead;        // body bytes taken in before its turn, handed out first
    bool arrived = false;     // the whole answer is in ahead
  };
  friend class EngineBody;

  void drive(SteadyTime now);
  void enqueue(int id, Request& r);
  void unqueue(int id, Request& r);
  void mark_ready(SiteRecord& site);
  void begin(int id, Request& r);
  void begin_robots(SiteRecord& site);
  void judge(int id, Request& r);
  void finish(int id, Request& r);
  void count(Request& r, bool on);
  void moved(WebTransfer* t);
  void read_robots_body(int id, Request& r);
  void read_ahead(Request& r);
  void learn_robots(int id, Request& r);
  // Refuses a request robots.txt does not let be made; true when it did.
  bool refuse_by_robots(int id, Request& r);
  bool robots_apply(const Request& r) const;
  bool room_for(const SiteRecord& site) const;
  int time_limit_ms(RequestFor why) const;
  void forget(int id);
  // The session's transport while it is still the engine's own; null once it is gone or another.
  WebTransport* live() const;

  Session& s_;
  uint64_t transport_ = 0;  // the serial of the engine's transport; 0: none
  std::unordered_map<std::string, SiteRecord> sites_;         // by site key
  std::map<int, Request> requests_;                           // by number: in the order added
  std::unordered_map<std::string, std::vector<int>> by_url_;  // "why url": requests not dropped
  std::unordered_map<const WebTransfer*, int> by_transfer_;
  std::set<std::pair<int, SiteRecord*>> ready_;  // sites with requests waiting, by the first
  std::multimap<SteadyTime, int> pauses_;        // requests pausing before their next attempt
  std::vector<WebTransfer*> moved_;
  SteadyTime next_due_ = SteadyTime::max();  // the first gap or hold that keeps a site waiting
  Arrived arrived_;
  size_t ahead_bytes_ = 0;  // in the ahead of every request
  int running_ = 0;
  int next_ = 0;
};

// The session's engine, made on first use (and made anew for another transport).
RequestEngine& requests(Session& s);
// A new run: every site afresh (robots.txt, gaps, holds, failed connections).
void requests_run_begins(Session& s);

}  // namespace wd
