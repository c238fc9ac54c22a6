#include "web/curl_transport.h"

#include <curl/curl.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <list>
#include <map>
#include <mutex>
#include <optional>
#include <vector>

#include "core/session.h"
#include "core/text.h"

namespace wd {

namespace {

int64_t now_ms() {
  return static_cast<int64_t>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                  std::chrono::steady_clock::now().time_since_epoch())
                                  .count());
}

void global_init() {
  static std::once_flag once;
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

// The system store as the library was built to find it.
std::string system_ca_path() {
  const curl_version_info_data* info = curl_version_info(CURLVERSION_NOW);
  if (info && info->capath) return info->capath;
  return "/etc/ssl/certs";
}

bool is_redirect(long code) {
  return code == 301 || code == 302 || code == 303 || code == 307 || code == 308;
}

WebFailure failure_of(CURLcode code) {
  switch (code) {
    case CURLE_PEER_FAILED_VERIFICATION:
    case CURLE_SSL_CACERT_BADFILE:
    case CURLE_SSL_ISSUER_ERROR:
    case CURLE_SSL_PINNEDPUBKEYNOTMATCH:
    case CURLE_SSL_CRL_BADFILE:
      return WebFailure::certificate;
    case CURLE_UNSUPPORTED_PROTOCOL:
    case CURLE_URL_MALFORMAT:
      return WebFailure::address;
    default:
      return WebFailure::connect;
  }
}

// The parts of an address the transport needs, as the library reads it.
struct UrlParts {
  std::string url;     // normalised: the scheme in small letters
  std::string scheme;  // "http" or "https"
  std::string host;    // an IPv6 address in brackets
  int port = 0;
};

bool url_part(CURLU* u, CURLUPart part, std::string& out, unsigned flags = 0) {
  char* text = nullptr;
  if (curl_url_get(u, part, &text, flags) != CURLUE_OK || !text) return false;
  out = text;
  curl_free(text);
  return true;
}

// base: an address the text is resolved against (a redirect's Location); empty: text is
// absolute.
bool parse_url(const std::string& text, const std::string& base, UrlParts& parts) {
  CURLU* u = curl_url();
  if (!u) return false;
  bool ok = true;
  if (!base.empty())
    ok = curl_url_set(u, CURLUPART_URL, base.c_str(), CURLU_URLENCODE) == CURLUE_OK;
  ok = ok && curl_url_set(u, CURLUPART_URL, text.c_str(), CURLU_URLENCODE) == CURLUE_OK;
  std::string port;
  ok = ok && url_part(u, CURLUPART_SCHEME, parts.scheme) &&
       url_part(u, CURLUPART_HOST, parts.host) &&
       url_part(u, CURLUPART_PORT, port, CURLU_DEFAULT_PORT) &&
       url_part(u, CURLUPART_URL, parts.url);
  curl_url_cleanup(u);
  if (!ok) return false;
  parts.scheme = lcase(parts.scheme);
  parts.port = std::atoi(port.c_str());
  return (parts.scheme == "http" || parts.scheme == "https") && !parts.host.empty();
}

std::string bare_host(const std::string& host) {
  if (host.size() >= 2 && host.front() == '[' && host.back() == ']')
    return host.substr(1, host.size() - 2);
  return host;
}

std::string bracketed(const std::string& addr) {
  return addr.find(':') != std::string::npos ? "[" + addr + "]" : addr;
}

// A header line's value without the blanks around it and its line end; empty when nothing else.
std::string header_value(const std::string& text) {
  const size_t b = text.find_first_not_of(" \t\r\n");
  if (b == std::string::npos) return {};
  const size_t e = text.find_last_not_of(" \t\r\n");
  return text.substr(b, e - b + 1);
}

// A Retry-After value: delta seconds, or an HTTP date counted from now; -1 when unreadable.
long long retry_after_of(const std::string& value) {
  const std::string v = header_value(value);
  if (v.empty()) return -1;
  if (v.find_first_not_of("0123456789") == std::string::npos) {
    if (v.size() > 12) return 1000000000000LL;  // longer than any hold
    return std::stoll(v);
  }
  const time_t when = curl_getdate(v.c_str(), nullptr);
  if (when == -1) return -1;
  const long long left = static_cast<long long>(when - std::time(nullptr));
  return left < 0 ? 0 : left;
}

// "60 s", "1.5 s": a time limit as the failure text gives it.
std::string seconds_text(int ms) {
  char text[32];
  std::snprintf(text, sizeof text, "%g s", ms / 1000.0);
  return text;
}

class CurlTransport;

class CurlTransfer : public WebTransfer {
 public:
  CurlTransfer(CurlTransport& t, const WebRequest& request);
  ~CurlTransfer() override;

  bool head_done() const override { return head_done_; }
  int status() const override { return status_; }
  const std::string& final_url() const override { return url_; }
  int redirect_hops() const override { return hops_; }
  bool redirects_permanent() const override { return hops_ > 0 && permanent_; }
  bool stopped() const override { return stopped_; }
  WebFailure failure() const override { return failure_; }
  long long retry_after() const override { return retry_after_; }
  const std::string& content_type() const override { return content_type_; }
  const std::string& failure_text() const override { return failure_text_; }
  int take(std::string& chunk, int max) override;
  bool done() const override { return finished_ && pending() == 0; }
  bool received() const override { return finished_; }
  size_t held() const override { return pending(); }

  // The library says this hop is over.
  void hop_finished(CURLcode result);
  // The request's time limit has passed.
  void time_up();
  // The server sent nothing for stall_ms.
  void stalled(int stall_ms);
  int64_t last_progress() const { return last_progress_; }
  // The transport ends: the transfer lets go of every handle of the library and of the
  // transport; one still running ends as cancelled, its body dropped.
  void cancel();

 private:
  friend class CurlTransport;  // it keeps the transfer's places in its books

  void start_hop(const std::string& url, const std::string& base);
  // Ends the transfer (why: none when it is complete): it leaves the library and the clocks, and
  // counts as moved.
  void end(WebFailure why, const std::string& text);
  void detach();
  // Bytes came in: the silence starts again.
  void progress();
  size_t pending() const { return buffer_.size() - offset_; }

  static size_t on_header(char* data, size_t size, size_t n, void* self);
  static size_t on_body(char* data, size_t size, size_t n, void* self);
  static int on_prereq(void* self, char* remote, char* local, int remote_port, int local_port);

  CurlTransport* t_;  // null once the transport has ended
  WebRequest request_;
  CURL* easy_ = nullptr;
  bool in_multi_ = false;
  curl_slist* connect_to_ = nullptr;
  curl_slist* headers_ = nullptr;  // the request's own header lines, on its first origin only
  std::string origin_;             // scheme, host and port of the first hop
  std::string url_;
  int status_ = 0;
  bool head_done_ = false;
  bool hop_head_done_ = false;  // this hop's answer has its head: later header lines are trailers
  bool redirecting_ = false;    // this hop's answer is a redirect: its body is dropped
  std::string location_;
  long long retry_after_ = -1;
  std::string content_type_;  // of this hop's answer
  int redirects_ = 0;
  int hops_ = 0;           // the redirects that led to url_
  bool permanent_ = true;  // each of them was a 301 or a 308
  bool stopped_ = false;   // the request's follow declined the last redirect
  size_t head_bytes_ = 0;  // status lines, header lines, interim answers, trailers: every hop
  bool too_much_ = false;  // the head went past kWebHeadBound
  bool sent_ = false;      // the request's first byte went out: the time limit runs
  bool finished_ = false;
  WebFailure failure_ = WebFailure::none;
  std::string failure_text_;
  std::string buffer_;
  size_t offset_ = 0;  // bytes of buffer_ already taken
  bool paused_ = false;
  int64_t last_progress_ = 0;
  char error_[CURL_ERROR_SIZE] = {};
  // The transfer's places in the transport's books.
  bool listening_ = false;
  std::list<CurlTransfer*>::iterator listening_at_;
  bool due_ = false;
  std::multimap<int64_t, CurlTransfer*>::iterator due_at_;
  bool moved_ = false;
  std::list<CurlTransfer*>::iterator alive_at_;  // in the transport's list of every transfer
};

class CurlTransport : public WebTransport {
 public:
  CurlTransport(const ConnectMap& map, WebSettings settings)
      : map_(map), settings_(std::move(settings)), agent_(web_user_agent()) {
    global_init();
    multi_ = curl_multi_init();
    // Connections stay alive in the multi handle's cache between transfers, so that the pages
    // of a host reuse them; the cache must hold one per host for every host in flight.
    if (multi_) curl_multi_setopt(multi_, CURLMOPT_MAXCONNECTS, kWebKeptConnections);
  }
  // Every transfer still there lets go of its handles first: none outlives the multi handle.
  ~CurlTransport() override {
    while (!alive_.empty()) alive_.front()->cancel();
    curl_multi_cleanup(multi_);
  }
  CurlTransport(const CurlTransport&) = delete;
  CurlTransport& operator=(const CurlTransport&) = delete;

  std::unique_ptr<WebTransfer> start(const WebRequest& request) override {
    return std::make_unique<CurlTransfer>(*this, request);
  }

  void wait(int ms, std::vector<WebTransfer*>* moved = nullptr) override {
    const int64_t until = now_ms() + std::max(ms, 0);
    if (multi_) {
      drive();
      // Once something moved, waiting could only lose time (a paused transfer's sockets are not
      // polled). Each poll ends by the next clock of a transfer at the latest.
      for (int64_t now = now_ms(); moved_.empty() && now < until; now = now_ms()) {
        const int64_t wake = std::min(until, next_clock());
        curl_multi_poll(multi_, nullptr, 0, static_cast<int>(std::max<int64_t>(wake - now, 0)),
                        nullptr);
        drive();
      }
    }
    for (CurlTransfer* t : moved_) {
      t->moved_ = false;
      if (moved) moved->push_back(t);
    }
    moved_.clear();
  }

  CURLM* multi() const { return multi_; }
  const ConnectMap& map() const { return map_; }
  const WebSettings& settings() const { return settings_; }
  const std::string& agent() const { return agent_; }
  const std::string& capath() {
    if (capath_.empty()) capath_ = system_ca_path();
    return capath_;
  }

  // The books of the transfers, each kept so that a wait touches only the transfers it concerns:
  // those that moved since the last wait, those the library carries by how long they have been
  // silent (the longest first), and the time limits by when they end.
  void moved(CurlTransfer& t) {
    if (t.moved_) return;
    t.moved_ = true;
    moved_.push_back(&t);
  }
  // The library carries t, which was heard from just now.
  void listen(CurlTransfer& t) {
    if (t.listening_) return;
    t.listening_at_ = listening_.insert(listening_.end(), &t);
    t.listening_ = true;
  }
  void heard(CurlTransfer& t) {
    if (t.listening_) listening_.splice(listening_.end(), listening_, t.listening_at_);
  }
  void unlisten(CurlTransfer& t) {
    if (!t.listening_) return;
    listening_.erase(t.listening_at_);
    t.listening_ = false;
  }
  void set_due(CurlTransfer& t, int64_t when) {
    clear_due(t);
    t.due_at_ = due_.emplace(when, &t);
    t.due_ = true;
  }
  void clear_due(CurlTransfer& t) {
    if (!t.due_) return;
    due_.erase(t.due_at_);
    t.due_ = false;
  }
  // t is made: the transport knows it until it goes, and cancels it if it ends first.
  void enrol(CurlTransfer& t) { t.alive_at_ = alive_.insert(alive_.end(), &t); }
  // t goes (or is cancelled): it is never reported.
  void forget(CurlTransfer& t) {
    if (t.alive_at_ != alive_.end()) alive_.erase(t.alive_at_);
    t.alive_at_ = alive_.end();
    unlisten(t);
    clear_due(t);
    if (t.moved_) std::erase(moved_, &t);
    t.moved_ = false;
  }

 private:
  // One step of the library, the hops it finished, the clocks that ran out.
  void drive() {
    int running = 0;
    curl_multi_perform(multi_, &running);
    collect();
    const int64_t now = now_ms();
    // Each ends its transfer, which leaves the books.
    while (!due_.empty() && due_.begin()->first <= now) due_.begin()->second->time_up();
    while (!listening_.empty() && now - listening_.front()->last_progress() > settings_.stall_ms)
      listening_.front()->stalled(settings_.stall_ms);
  }

  // When the first clock runs out; the far future without one.
  int64_t next_clock() const {
    int64_t next = INT64_MAX;
    if (!due_.empty()) next = due_.begin()->first;
    if (!listening_.empty())
      next = std::min(next, listening_.front()->last_progress() + settings_.stall_ms + 1);
    return next;
  }

  void collect() {
    int left = 0;
    while (CURLMsg* msg = curl_multi_info_read(multi_, &left)) {
      if (msg->msg != CURLMSG_DONE) continue;
      CURL* easy = msg->easy_handle;
      const CURLcode result = msg->data.result;
      char* self = nullptr;
      if (curl_easy_getinfo(easy, CURLINFO_PRIVATE, &self) == CURLE_OK && self)
        reinterpret_cast<CurlTransfer*>(self)->hop_finished(result);
    }
  }

  const ConnectMap& map_;
  WebSettings settings_;
  std::string agent_;
  std::string capath_;
  CURLM* multi_ = nullptr;
  std::vector<CurlTransfer*> moved_;           // moved since the last wait reported, once each
  std::list<CurlTransfer*> listening_;         // carried by the library, the longest silent first
  std::multimap<int64_t, CurlTransfer*> due_;  // the time limits by when they end
  std::list<CurlTransfer*> alive_;             // every transfer not yet gone, to cancel at the end
};

CurlTransfer::CurlTransfer(CurlTransport& t, const WebRequest& request)
    : t_(&t), request_(request), url_(request.url) {
  t.enrol(*this);
  start_hop(request.url, "");
}

CurlTransfer::~CurlTransfer() {
  if (t_) cancel();
}

void CurlTransfer::cancel() {
  detach();
  t_->forget(*this);
  t_ = nullptr;
  if (easy_) curl_easy_cleanup(easy_);
  easy_ = nullptr;
  curl_slist_free_all(connect_to_);
  connect_to_ = nullptr;
  curl_slist_free_all(headers_);
  headers_ = nullptr;
  paused_ = false;
  if (finished_) return;  // its whole answer is in: it stands
  failure_ = WebFailure::cancelled;
  failure_text_ = "The web transport ended before the answer was in";
  head_done_ = true;
  finished_ = true;
  buffer_.clear();
  offset_ = 0;
}

void CurlTransfer::detach() {
  if (easy_ && in_multi_) curl_multi_remove_handle(t_->multi(), easy_);
  in_multi_ = false;
  t_->unlisten(*this);
}

void CurlTransfer::end(WebFailure why, const std::string& text) {
  detach();
  t_->clear_due(*this);
  failure_ = why;
  failure_text_ = text;
  head_done_ = true;
  finished_ = true;
  t_->moved(*this);
}

void CurlTransfer::progress() {
  last_progress_ = now_ms();
  t_->heard(*this);
}

void CurlTransfer::start_hop(const std::string& url, const std::string& base) {
  UrlParts parts;
  if (!parse_url(url, base, parts)) {
    end(base.empty() ? WebFailure::address : WebFailure::redirect,
        base.empty() ? "Not an http or https address: " + url
                     : "Redirect to an address that is not http or https: " + url);
    return;
  }
  if (!base.empty()) {
    ++hops_;  // status_ is still the redirect's
    permanent_ = permanent_ && (status_ == 301 || status_ == 308);
  }
  url_ = parts.url;
  if (!easy_) easy_ = curl_easy_init();
  if (!easy_ || !t_->multi()) {
    end(WebFailure::connect, "The web transport could not start");
    return;
  }
  detach();
  curl_easy_reset(easy_);
  status_ = 0;
  hop_head_done_ = false;
  redirecting_ = false;
  location_.clear();
  error_[0] = 0;

  // The connect map names where this hop's host and port really are; no name is looked up
  // for a host it routes. Through a proxy only the proxy is connected to.
  curl_slist_free_all(connect_to_);
  connect_to_ = nullptr;
  const std::string host = bare_host(parts.host);
  auto rule = request_.proxy_host.empty() ? t_->map().match(host, parts.port) : std::nullopt;
  if (rule) {
    const std::string entry = parts.host + ":" + std::to_string(parts.port) + ":" +
                              bracketed(rule->addr) + ":" + std::to_string(rule->port);
    connect_to_ = curl_slist_append(nullptr, entry.c_str());
  }

  std::string proxy;  // empty: no proxy, whatever the environment says
  if (!request_.proxy_host.empty()) {
    if (auto rule = t_->map().match(request_.proxy_host, request_.proxy_port))
      proxy = "http://" + bracketed(rule->addr) + ":" + std::to_string(rule->port);
    else
      proxy = "http://" + request_.proxy_host + ":" + std::to_string(request_.proxy_port);
  }

  const WebSettings& set = t_->settings();
  CURL* e = easy_;
  curl_easy_setopt(e, CURLOPT_URL, url_.c_str());
  curl_easy_setopt(e, CURLOPT_PRIVATE, this);
  curl_easy_setopt(e, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(e, CURLOPT_ERRORBUFFER, error_);
  curl_easy_setopt(e, CURLOPT_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(e, CURLOPT_FOLLOWLOCATION, 0L);   // each hop goes through the map
  curl_easy_setopt(e, CURLOPT_ACCEPT_ENCODING, "");  // every coding the library decodes
  curl_easy_setopt(e, CURLOPT_HTTP_VERSION, static_cast<long>(CURL_HTTP_VERSION_2TLS));
  curl_easy_setopt(e, CURLOPT_USERAGENT, t_->agent().c_str());
  curl_easy_setopt(e, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(set.connect_ms));
  curl_easy_setopt(e, CURLOPT_SSL_VERIFYPEER, 1L);
  curl_easy_setopt(e, CURLOPT_SSL_VERIFYHOST, 2L);
  if (!set.ca_file.empty()) {
    // The extra certificates in the file, the system's in its folder: both are trusted.
    curl_easy_setopt(e, CURLOPT_CAINFO, set.ca_file.c_str());
    curl_easy_setopt(e, CURLOPT_CAPATH, t_->capath().c_str());
  }
  curl_easy_setopt(e, CURLOPT_PROXY, proxy.c_str());
  curl_easy_setopt(e, CURLOPT_NOPROXY, "");
  curl_easy_setopt(e, CURLOPT_SUPPRESS_CONNECT_HEADERS, 1L);
  if (connect_to_) curl_easy_setopt(e, CURLOPT_CONNECT_TO, connect_to_);
  // The request's header lines (an engine's key) go to the origin it was made for, never to
  // another host, port or scheme a redirect names.
  const std::string origin =
      parts.scheme + "://" + lcase(parts.host) + ":" + std::to_string(parts.port);
  if (base.empty()) origin_ = origin;
  curl_slist_free_all(headers_);
  headers_ = nullptr;
  if (origin == origin_)
    for (const std::string& line : request_.headers)
      headers_ = curl_slist_append(headers_, line.c_str());
  if (headers_) curl_easy_setopt(e, CURLOPT_HTTPHEADER, headers_);
  curl_easy_setopt(e, CURLOPT_HEADERFUNCTION, &CurlTransfer::on_header);
  curl_easy_setopt(e, CURLOPT_HEADERDATA, this);
  curl_easy_setopt(e, CURLOPT_WRITEFUNCTION, &CurlTransfer::on_body);
  curl_easy_setopt(e, CURLOPT_WRITEDATA, this);
  curl_easy_setopt(e, CURLOPT_PREREQFUNCTION, &CurlTransfer::on_prereq);
  curl_easy_setopt(e, CURLOPT_PREREQDATA, this);
  if (curl_multi_add_handle(t_->multi(), e) != CURLM_OK) {
    end(WebFailure::connect, "The web transport could not start");
    return;
  }
  in_multi_ = true;
  last_progress_ = now_ms();
  t_->listen(*this);
}

// The connection stands (made or reused) and the request is about to go out.
int CurlTransfer::on_prereq(void* self, char*, char*, int, int) {
  auto* t = static_cast<CurlTransfer*>(self);
  if (!t->sent_) {
    t->sent_ = true;  // the first hop's: the limit holds for every later hop too
    if (t->request_.time_limit_ms > 0) t->t_->set_due(*t, now_ms() + t->request_.time_limit_ms);
  }
  return CURL_PREREQFUNC_OK;
}

// Every line of head comes here: status lines, header lines and the blank line after them, of
// interim answers too, and the trailers after a chunked body (the library keeps each of them, so
// that only the bound on the head bounds the memory an endless head takes).
size_t CurlTransfer::on_header(char* data, size_t size, size_t n, void* self) {
  auto* t = static_cast<CurlTransfer*>(self);
  const size_t len = size * n;
  t->head_bytes_ += len;
  if (t->head_bytes_ > kWebHeadBound) {
    t->too_much_ = true;
    return 0;  // not the length: the library ends the hop
  }
  t->progress();
  if (t->hop_head_done_) return len;  // a trailer: counted, never read
  std::string line(data, len);
  if (starts_with(line, "HTTP/")) {
    t->location_.clear();
    t->retry_after_ = -1;
    t->content_type_.clear();
    return len;
  }
  if (line == "\r\n" || line == "\n") {
    long code = 0;
    curl_easy_getinfo(t->easy_, CURLINFO_RESPONSE_CODE, &code);
    if (code < 200) return len;  // an interim answer; the real one follows
    t->hop_head_done_ = true;
    t->status_ = static_cast<int>(code);
    if (is_redirect(code) && !t->location_.empty()) {
      t->redirecting_ = true;
    } else {
      t->head_done_ = true;
      t->t_->moved(*t);
    }
    return len;
  }
  if (starts_with(lcase(line.substr(0, 12)), "retry-after:")) {
    t->retry_after_ = retry_after_of(line.substr(12));
    return len;
  }
  if (starts_with(lcase(line.substr(0, 9)), "location:")) {
    t->location_ = header_value(line.substr(9));
  } else if (starts_with(lcase(line.substr(0, 13)), "content-type:")) {
    t->content_type_ = header_value(line.substr(13));
  }
  return len;
}

size_t CurlTransfer::on_body(char* data, size_t size, size_t n, void* self) {
  auto* t = static_cast<CurlTransfer*>(self);
  const size_t len = size * n;
  if (t->redirecting_) return len;
  t->head_done_ = true;
  if (t->pending() >= kWebBufferBound) {
    // Silent by choice until the bytes are taken: no stall.
    t->paused_ = true;
    t->t_->unlisten(*t);
    return CURL_WRITEFUNC_PAUSE;  // the library keeps these bytes until the pause ends
  }
  if (t->offset_ > 0 && t->offset_ >= t->buffer_.size() / 2) {
    t->buffer_.erase(0, t->offset_);
    t->offset_ = 0;
  }
  t->buffer_.append(data, len);
  t->progress();
  t->t_->moved(*t);
  return len;
}

int CurlTransfer::take(std::string& chunk, int max) {
  chunk.clear();
  const size_t n = std::min(pending(), static_cast<size_t>(std::max(max, 0)));
  if (n > 0) {
    chunk.assign(buffer_, offset_, n);
    offset_ += n;
    if (pending() == 0) {
      buffer_.clear();
      offset_ = 0;
    }
  }
  if (paused_ && pending() < kWebBufferBound / 2 && easy_ && in_multi_) {
    paused_ = false;
    last_progress_ = now_ms();
    t_->listen(*this);
    curl_easy_pause(easy_, CURLPAUSE_CONT);  // may hand over the kept bytes at once
  }
  return static_cast<int>(n);
}

void CurlTransfer::hop_finished(CURLcode result) {
  if (result == CURLE_OK && redirecting_) {
    if (++redirects_ > kWebRedirects) {
      end(WebFailure::redirect, "More than " + std::to_string(kWebRedirects) + " redirects");
      return;
    }
    const std::string from = url_;
    UrlParts next;
    if (request_.follow && parse_url(location_, from, next) && !request_.follow(next.url)) {
      // The asker knows that address's answer: the redirect counts, nothing more is asked.
      ++hops_;
      permanent_ = permanent_ && (status_ == 301 || status_ == 308);
      url_ = next.url;
      stopped_ = true;
      end(WebFailure::none, "");
      return;
    }
    t_->moved(*this);  // on to the next hop
    start_hop(location_, from);
    return;
  }
  if (result == CURLE_OK) {
    end(WebFailure::none, "");
    return;
  }
  // The library refuses a single header line longer than it holds (100 KiB) as out of memory.
  // Past the final answer's head (its trailers), the answer read so far stands.
  if (too_much_ || result == CURLE_OUT_OF_MEMORY) {
    end(head_done_ ? WebFailure::broken : WebFailure::too_much, "Server sent too much");
    return;
  }
  const std::string text =
      error_[0] ? std::string(error_) : std::string(curl_easy_strerror(result));
  // Once the answer had begun, what was read stands.
  end(head_done_ ? WebFailure::broken : failure_of(result), text);
}

void CurlTransfer::time_up() {
  end(head_done_ ? WebFailure::broken : WebFailure::too_slow,
      "The answer took longer than " + seconds_text(request_.time_limit_ms));
}

void CurlTransfer::stalled(int stall_ms) {
  end(WebFailure::stalled, "No answer for " + std::to_string(stall_ms) + " ms");
}

}  // namespace

std::string web_user_agent() {
  std::string version = kVersion;
  if (!version.empty() && version[0] == 'v') version.erase(0, 1);
  return "Wendrel/" + version + " (+" + home_page_address + ")";
}

std::unique_ptr<WebTransport> make_curl_transport(const ConnectMap& map, WebSettings settings) {
  return std::make_unique<CurlTransport>(map, std::move(settings));
}

}  // namespace wd
