#include "web/curl_transport.h"

#include <curl/curl.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <ctime>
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

// A Retry-After value: delta seconds, or an HTTP date counted from now; -1 when unreadable.
long long retry_after_of(const std::string& value) {
  const size_t b = value.find_first_not_of(" \t");
  const size_t e = value.find_last_not_of(" \t\r\n");
  if (b == std::string::npos) return -1;
  const std::string v = value.substr(b, e - b + 1);
  if (v.find_first_not_of("0123456789") == std::string::npos) {
    if (v.size() > 12) return 1000000000000LL;  // longer than any hold
    return std::stoll(v);
  }
  const time_t when = curl_getdate(v.c_str(), nullptr);
  if (when == -1) return -1;
  const long long left = static_cast<long long>(when - std::time(nullptr));
  return left < 0 ? 0 : left;
}

class CurlTransport;

class CurlTransfer : public WebTransfer {
 public:
  CurlTransfer(CurlTransport& t, const WebRequest& request);
  ~CurlTransfer() override;

  bool head_done() const override { return head_done_; }
  int status() const override { return status_; }
  const std::string& final_url() const override { return url_; }
  WebFailure failure() const override { return failure_; }
  long long retry_after() const override { return retry_after_; }
  const std::string& failure_text() const override { return failure_text_; }
  int take(std::string& chunk, int max) override;
  bool done() const override { return finished_ && pending() == 0; }
  bool received() const override { return finished_; }
  size_t held() const override { return pending(); }

  // The library says this hop is over.
  void hop_finished(CURLcode result);
  // Ends a transfer that made no progress for too long.
  void check_stall(int64_t now, int stall_ms);
  CURL* easy() const { return easy_; }

 private:
  void start_hop(const std::string& url, const std::string& base);
  void fail(WebFailure why, const std::string& text);
  void detach();
  size_t pending() const { return buffer_.size() - offset_; }

  static size_t on_header(char* data, size_t size, size_t n, void* self);
  static size_t on_body(char* data, size_t size, size_t n, void* self);

  CurlTransport& t_;
  WebRequest request_;
  CURL* easy_ = nullptr;
  bool in_multi_ = false;
  curl_slist* connect_to_ = nullptr;
  curl_slist* headers_ = nullptr;  // the request's own header lines, on its first origin only
  std::string origin_;             // scheme, host and port of the first hop
  std::string url_;
  int status_ = 0;
  bool head_done_ = false;
  bool redirecting_ = false;  // this hop's answer is a redirect: its body is dropped
  std::string location_;
  long long retry_after_ = -1;
  int redirects_ = 0;
  bool finished_ = false;
  WebFailure failure_ = WebFailure::none;
  std::string failure_text_;
  std::string buffer_;
  size_t offset_ = 0;  // bytes of buffer_ already taken
  bool paused_ = false;
  int64_t last_progress_ = 0;
  char error_[CURL_ERROR_SIZE] = {};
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
  ~CurlTransport() override { curl_multi_cleanup(multi_); }

  std::unique_ptr<WebTransfer> start(const WebRequest& request) override {
    return std::make_unique<CurlTransfer>(*this, request);
  }

  void wait(int ms, std::vector<WebTransfer*>* moved = nullptr) override {
    (void)moved;
    if (!multi_) return;
    int running = 0;
    moved_ = false;
    curl_multi_perform(multi_, &running);
    collect();
    // Something arrived already (a paused transfer's sockets are not polled, so waiting now
    // could only lose time).
    if (!moved_) curl_multi_poll(multi_, nullptr, 0, ms, nullptr);
    curl_multi_perform(multi_, &running);
    collect();
    const int64_t now = now_ms();
    // A copy: a stalled transfer leaves the multi handle, not the list.
    std::vector<CurlTransfer*> live = transfers_;
    for (CurlTransfer* t : live) t->check_stall(now, settings_.stall_ms);
  }

  CURLM* multi() const { return multi_; }
  const ConnectMap& map() const { return map_; }
  const WebSettings& settings() const { return settings_; }
  const std::string& agent() const { return agent_; }
  const std::string& capath() {
    if (capath_.empty()) capath_ = system_ca_path();
    return capath_;
  }
  void moved() { moved_ = true; }
  void enrol(CurlTransfer* t) { transfers_.push_back(t); }
  void leave(CurlTransfer* t) { std::erase(transfers_, t); }

 private:
  void collect() {
    int left = 0;
    while (CURLMsg* msg = curl_multi_info_read(multi_, &left)) {
      if (msg->msg != CURLMSG_DONE) continue;
      for (CurlTransfer* t : transfers_) {
        if (t->easy() == msg->easy_handle) {
          t->hop_finished(msg->data.result);
          break;
        }
      }
    }
  }

  const ConnectMap& map_;
  WebSettings settings_;
  std::string agent_;
  std::string capath_;
  CURLM* multi_ = nullptr;
  std::vector<CurlTransfer*> transfers_;
  bool moved_ = false;  // a transfer moved in this wait
};

CurlTransfer::CurlTransfer(CurlTransport& t, const WebRequest& request)
    : t_(t), request_(request), url_(request.url) {
  t_.enrol(this);
  start_hop(request.url, "");
}

CurlTransfer::~CurlTransfer() {
  detach();
  if (easy_) curl_easy_cleanup(easy_);
  curl_slist_free_all(connect_to_);
  curl_slist_free_all(headers_);
  t_.leave(this);
}

void CurlTransfer::detach() {
  if (easy_ && in_multi_) curl_multi_remove_handle(t_.multi(), easy_);
  in_multi_ = false;
}

void CurlTransfer::fail(WebFailure why, const std::string& text) {
  detach();
  failure_ = why;
  failure_text_ = text;
  head_done_ = true;
  finished_ = true;
}

void CurlTransfer::start_hop(const std::string& url, const std::string& base) {
  UrlParts parts;
  if (!parse_url(url, base, parts)) {
    fail(base.empty() ? WebFailure::address : WebFailure::redirect,
         base.empty() ? "Not an http or https address: " + url
                      : "Redirect to an address that is not http or https: " + url);
    return;
  }
  url_ = parts.url;
  if (!easy_) easy_ = curl_easy_init();
  if (!easy_ || !t_.multi()) {
    fail(WebFailure::connect, "The web transport could not start");
    return;
  }
  detach();
  curl_easy_reset(easy_);
  status_ = 0;
  redirecting_ = false;
  location_.clear();
  error_[0] = 0;
  last_progress_ = now_ms();

  // The connect map names where this hop's host and port really are; no name is looked up
  // for a host it routes. Through a proxy only the proxy is connected to.
  curl_slist_free_all(connect_to_);
  connect_to_ = nullptr;
  const std::string host = bare_host(parts.host);
  auto rule = request_.proxy_host.empty() ? t_.map().match(host, parts.port) : std::nullopt;
  if (rule) {
    const std::string entry = parts.host + ":" + std::to_string(parts.port) + ":" +
                              bracketed(rule->addr) + ":" + std::to_string(rule->port);
    connect_to_ = curl_slist_append(nullptr, entry.c_str());
  }

  std::string proxy;  // empty: no proxy, whatever the environment says
  if (!request_.proxy_host.empty()) {
    if (auto rule = t_.map().match(request_.proxy_host, request_.proxy_port))
      proxy = "http://" + bracketed(rule->addr) + ":" + std::to_string(rule->port);
    else
      proxy = "http://" + request_.proxy_host + ":" + std::to_string(request_.proxy_port);
  }

  const WebSettings& set = t_.settings();
  CURL* e = easy_;
  curl_easy_setopt(e, CURLOPT_URL, url_.c_str());
  curl_easy_setopt(e, CURLOPT_PRIVATE, this);
  curl_easy_setopt(e, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(e, CURLOPT_ERRORBUFFER, error_);
  curl_easy_setopt(e, CURLOPT_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(e, CURLOPT_FOLLOWLOCATION, 0L);   // each hop goes through the map
  curl_easy_setopt(e, CURLOPT_ACCEPT_ENCODING, "");  // every coding the library decodes
  curl_easy_setopt(e, CURLOPT_HTTP_VERSION, static_cast<long>(CURL_HTTP_VERSION_2TLS));
  curl_easy_setopt(e, CURLOPT_USERAGENT, t_.agent().c_str());
  curl_easy_setopt(e, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(set.connect_ms));
  curl_easy_setopt(e, CURLOPT_SSL_VERIFYPEER, 1L);
  curl_easy_setopt(e, CURLOPT_SSL_VERIFYHOST, 2L);
  if (!set.ca_file.empty()) {
    // The extra certificates in the file, the system's in its folder: both are trusted.
    curl_easy_setopt(e, CURLOPT_CAINFO, set.ca_file.c_str());
    curl_easy_setopt(e, CURLOPT_CAPATH, t_.capath().c_str());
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
  if (curl_multi_add_handle(t_.multi(), e) != CURLM_OK) {
    fail(WebFailure::connect, "The web transport could not start");
    return;
  }
  in_multi_ = true;
}

size_t CurlTransfer::on_header(char* data, size_t size, size_t n, void* self) {
  auto* t = static_cast<CurlTransfer*>(self);
  const size_t len = size * n;
  std::string line(data, len);
  t->last_progress_ = now_ms();
  if (starts_with(line, "HTTP/")) {
    t->location_.clear();
    t->retry_after_ = -1;
    return len;
  }
  if (line == "\r\n" || line == "\n") {
    long code = 0;
    curl_easy_getinfo(t->easy_, CURLINFO_RESPONSE_CODE, &code);
    if (code < 200) return len;  // an interim answer; the real one follows
    t->status_ = static_cast<int>(code);
    if (is_redirect(code) && !t->location_.empty())
      t->redirecting_ = true;
    else
      t->head_done_ = true;
    return len;
  }
  if (starts_with(lcase(line.substr(0, 12)), "retry-after:")) {
    t->retry_after_ = retry_after_of(line.substr(12));
    return len;
  }
  if (starts_with(lcase(line.substr(0, 9)), "location:")) {
    std::string value = line.substr(9);
    const size_t b = value.find_first_not_of(" \t");
    const size_t e = value.find_last_not_of(" \t\r\n");
    t->location_ = b == std::string::npos ? std::string() : value.substr(b, e - b + 1);
  }
  return len;
}

size_t CurlTransfer::on_body(char* data, size_t size, size_t n, void* self) {
  auto* t = static_cast<CurlTransfer*>(self);
  const size_t len = size * n;
  if (t->redirecting_) return len;
  t->head_done_ = true;
  if (t->pending() >= kWebBufferBound) {
    t->paused_ = true;
    return CURL_WRITEFUNC_PAUSE;  // the library keeps these bytes until the pause ends
  }
  if (t->offset_ > 0 && t->offset_ >= t->buffer_.size() / 2) {
    t->buffer_.erase(0, t->offset_);
    t->offset_ = 0;
  }
  t->buffer_.append(data, len);
  t->last_progress_ = now_ms();
  t->t_.moved();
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
    curl_easy_pause(easy_, CURLPAUSE_CONT);  // may hand over the kept bytes at once
  }
  return static_cast<int>(n);
}

void CurlTransfer::hop_finished(CURLcode result) {
  t_.moved();
  if (result == CURLE_OK && redirecting_) {
    if (++redirects_ > kWebRedirects) {
      fail(WebFailure::redirect, "More than " + std::to_string(kWebRedirects) + " redirects");
      return;
    }
    const std::string from = url_;
    start_hop(location_, from);
    return;
  }
  detach();
  if (result == CURLE_OK) {
    head_done_ = true;
    finished_ = true;
    return;
  }
  std::string text = error_[0] ? std::string(error_) : std::string(curl_easy_strerror(result));
  if (head_done_) {
    // The answer had begun: what was read stands.
    failure_ = WebFailure::broken;
    failure_text_ = text;
    finished_ = true;
    return;
  }
  fail(failure_of(result), text);
}

void CurlTransfer::check_stall(int64_t now, int stall_ms) {
  if (finished_ || paused_ || !in_multi_) return;
  if (now - last_progress_ <= stall_ms) return;
  fail(WebFailure::stalled, "No answer for " + std::to_string(stall_ms) + " ms");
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
