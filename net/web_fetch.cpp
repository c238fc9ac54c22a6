#include "net/web_fetch.h"

#include <algorithm>
#include <chrono>

#include "core/numbers.h"
#include "core/status.h"
#include "core/text.h"
#include "net/address.h"
#include "net/fetch.h"
#include "net/html_links.h"
#include "net/politeness.h"
#include "net/posix_socket.h"
#include "net/web_address.h"

namespace wd {

namespace {

// How far into a page its <base> is looked for; a base stands in the head.
constexpr size_t kBaseSearchBytes = 64 * 1024;
constexpr size_t kBaseCarry = 512;  // the longest base element looked for across two chunks

int proxy_port(const std::string& text) {
  int p = 0;
  for (char c : text) {
    if (c < '0' || c > '9' || p > 65535) return 80;
    p = p * 10 + (c - '0');
  }
  return (p >= 1 && p <= 65535) ? p : 80;
}

// Waits ms (a pause between attempts); false at a Break.
bool pause(Session& s, int ms) {
  return web_wait_until(s, s.steady_now() + std::chrono::milliseconds(ms));
}

class WebBody : public ByteStream {
 public:
  WebBody(Session& s, WebTransfer& t, WebFlight* flight) : s_(s), t_(t), flight_(flight) {}
  bool at_end() override { return t_.done(); }
  int receive_chunk(std::string& chunk, int max) override {
    for (;;) {
      const int n = t_.take(chunk, max);
      if (n > 0 || t_.done() || !s_.web) return n;
      s_.web->wait(kWaitSliceMs);
      if (flight_) flight_->drive();  // the other fetches of its flight go on meanwhile
      const int m = t_.take(chunk, max);
      if (m > 0 || t_.done()) return m;
      s_.yield();
      if (s_.break_requested) return 0;
    }
  }

 private:
  Session& s_;
  WebTransfer& t_;
  WebFlight* flight_;
};

}  // namespace

std::string web_host(const std::string& host_port) {
  const size_t colon = host_port.rfind(':');
  return colon == std::string::npos ? host_port : host_port.substr(0, colon);
}

bool web_wait_until(Session& s, std::chrono::steady_clock::time_point until) {
  while (s.steady_now() < until) {
    if (s.web) s.web->wait(kWaitSliceMs);
    s.yield();
    if (s.break_requested) return false;
  }
  return true;
}

std::string web_host_port(const std::string& url) {
  std::string scheme;
  const std::string authority = web_authority(url, &scheme);
  if (scheme.empty()) return {};
  std::string host, port;
  if (!authority.empty() && authority[0] == '[') {
    const size_t close = authority.find(']');
    host = authority.substr(0, close == std::string::npos ? std::string::npos : close + 1);
    if (close != std::string::npos && close + 1 < authority.size() && authority[close + 1] == ':')
      port = authority.substr(close + 2);
  } else {
    const size_t colon = authority.find(':');
    host = authority.substr(0, colon);
    if (colon != std::string::npos) port = authority.substr(colon + 1);
  }
  if (port.empty()) port = scheme == "https" ? "443" : "80";
  return lcase(host) + ":" + port;
}

std::string web_status_key(const std::string& url) {
  std::string key = url;
  if (!key.empty()) key[0] = lower_char(key[0]);
  return key;
}

void web_run_begins(Session& s) {
  s.web_failed_connections.clear();
  s.web_kept.clear();
  s.web_kept_bytes = 0;
  politeness_run_begins(s);
}

WebRequest web_request(Session& s, const std::string& url, bool for_fetch) {
  WebRequest request;
  request.url = url;
  if (for_fetch) request.headers = s.page_headers;
  if (!s.Textbox_proxyserver.empty()) {
    request.proxy_host = s.Textbox_proxyserver;
    request.proxy_port = proxy_port(s.Textbox_proxyport);
  }
  return request;
}

std::unique_ptr<WebTransfer> open_web_request(Session& s, const std::string& url,
                                              std::string& buffer, bool for_fetch, bool* emptied) {
  const std::string key = web_host_port(url);
  const std::string host = web_host(key);
  const WebRequest request = web_request(s, url, for_fetch);
  bool held = false;  // the host asked to wait once: the attempt after the wait is the last
  for (int attempt = 1; attempt <= kWebAttempts; ++attempt) {
    if (!key.empty() && s.web_failed_connections[key] >= kWebHostFailures) {
      status(s, "Not tried again: " + host + " did not answer twice in this run");
      return nullptr;
    }
    if (!s.web) return nullptr;
    // The host's gap since its last request, or its hold, is waited out first; a Break then
    // leaves the buffer as it was.
    if (!web_wait_for_host(s, url)) return nullptr;
    buffer.clear();
    if (emptied) *emptied = true;
    s.show(Part::page_buffers);
    if (for_fetch) {
      s.tag_capture = true;
      status(s, "Connecting " + (request.proxy_host.empty() ? host : request.proxy_host));
    }
    std::unique_ptr<WebTransfer> t = s.web->start(request);
    while (!t->head_done()) {
      s.web->wait(kWaitSliceMs);
      if (t->head_done()) break;
      s.yield();
      if (s.break_requested) return nullptr;
    }
    if (t->status() > 0) s.web_status[web_status_key(url)] = t->status();
    const std::string hop_key = web_host_port(t->final_url());
    const std::string hop_host = web_host(hop_key);
    switch (t->failure()) {
      case WebFailure::none:
      case WebFailure::broken:
        if ((t->status() == 429 || t->status() == 503) && t->retry_after() >= 0 && !held) {
          // The host is held for the time it asked (bounded), then tried once more.
          held = true;
          web_hold_host(s, url, t->retry_after());
          if (hop_key != key) web_hold_host(s, t->final_url(), t->retry_after());
          status(s,
                 "Server busy: " + hop_host + " asks to wait " +
                     std::to_string(std::min<long long>(t->retry_after(), kLongestHold.count())) +
                     " s");
          t.reset();
          attempt = kWebAttempts - 1;
          continue;
        }
        if (t->status() >= 500 && attempt < kWebAttempts && !held) {
          status(s, "Server error " + std::to_string(t->status()) + " from " + hop_host +
                        ", trying again");
          t.reset();
          if (!pause(s, kWebPauseMs * attempt)) return nullptr;
          continue;
        }
        return t;
      case WebFailure::certificate:
        status(s, "Certificate not trusted: " + hop_host + " (" + t->failure_text() + ")");
        return nullptr;
      case WebFailure::redirect:
      case WebFailure::address:
        status(s, "Not followed: " + t->failure_text());
        return nullptr;
      case WebFailure::connect:
      case WebFailure::stalled:
        status(s, "Not connected: " + hop_host + " (" + t->failure_text() + ")");
        if (!hop_key.empty()) ++s.web_failed_connections[hop_key];
        t.reset();
        if (attempt < kWebAttempts && s.web_failed_connections[hop_key] < kWebHostFailures &&
            !pause(s, kWebPauseMs * attempt))
          return nullptr;
        continue;
    }
  }
  return nullptr;
}

std::unique_ptr<ByteStream> web_body(Session& s, WebTransfer& transfer, WebFlight* flight) {
  return std::make_unique<WebBody>(s, transfer, flight);
}

namespace {

// The current page is url's until an answer names another address.
void page_is(Session& s, const std::string& url) {
  std::string protocol, host, pad;
  splits_url(url, protocol, host, pad);
  s.current_host = host;
  s.current_protocol = protocol;
  s.current_url = url;
  s.sourceview_origin = url;  // the links are found on the page really read
}

// The page's links are forgotten until a body is read.
void forget_page_links(Session& s) {
  s.page_base.clear();
  s.page_links.reset();
  s.page_links_url.clear();
}

// The read loop over body, and the page's links read from it by an HTML tokenizer as it
// arrives (the page buffer still gets the tag text).
void read_page_and_links(Session& s, ByteStream& body, const std::string& url,
                         std::chrono::steady_clock::time_point deadline) {
  forget_page_links(s);
  HtmlLinks tokenizer;
  read_page(s, body, url, deadline, [&](const std::string& chunk) { tokenizer.feed(chunk); });
  tokenizer.finish();
  auto links = std::make_shared<const PageLinks>(tokenizer.take());
  s.page_base = links->base;
  s.page_links = std::move(links);
  s.page_links_url = s.current_url;
  s.page_links_buffer = s.sourceview.size();
}

// Reads the answer of t (its head in) into the page buffer, as the page of url.
void read_web_answer(Session& s, const std::string& url, WebTransfer& t, ByteStream& body,
                     std::chrono::steady_clock::time_point deadline) {
  // The page is the one really read: its relative links resolve against the last redirect.
  page_is(s, t.final_url());
  status(s, "Request " + url);
  net_put(s, kIndicatorReceiving);
  read_page_and_links(s, body, url, deadline);
  if (t.failure() == WebFailure::stalled)
    status(s, "Not connected: " + s.current_host + " (" + t.failure_text() + ")");
}

void page_read(Session& s) {
  status(s, "Disconnecting " + s.current_host);
  net_put(s, kIndicatorAtRest);
  status(s, kPageLoaded);
}

// A kept body read as the transport hands one out: in chunks of at most the receive size.
class KeptBody : public ByteStream {
 public:
  explicit KeptBody(const std::string& body) : body_(body) {}
  bool at_end() override { return at_ >= body_.size(); }
  int receive_chunk(std::string& chunk, int max) override {
    chunk = body_.substr(at_, static_cast<size_t>(max));
    at_ += chunk.size();
    return static_cast<int>(chunk.size());
  }

 private:
  const std::string& body_;
  size_t at_ = 0;
};

}  // namespace

bool ophalen_web(Session& s, const std::string& url) {
  auto deadline = s.steady_now() + kPageFetchTime;
  page_is(s, url);
  forget_page_links(s);

  bool emptied = false;
  const auto waited_before = politeness(s).waited;
  std::unique_ptr<WebTransfer> t = open_web_request(s, url, s.sourceview, true, &emptied);
  if (t) s.page_status = t->status();
  // Waiting for the host (its gap, a Retry-After) is not the fetch's own time.
  const auto waited = politeness(s).waited - waited_before;
  if (waited > waited.zero())
    deadline += std::chrono::duration_cast<std::chrono::steady_clock::duration>(waited);
  if (t) {
    std::unique_ptr<ByteStream> body = web_body(s, *t);
    read_web_answer(s, url, *t, *body, deadline);
  }
  page_read(s);
  return emptied;
}

bool ophalen_flight(Session& s, WebFlight& flight, int id, const std::string& url) {
  net_put(s, kIndicatorSending);
  inc16(s.pages_count);
  show_counters(s);
  s.page_status = 0;
  s.page_body.clear();
  page_is(s, url);
  forget_page_links(s);
  status(s, "Connecting " + s.current_host);

  bool attempted = false;
  WebTransfer* t = flight.claim(id, attempted);
  // The fetch's own time runs from its answer: waiting for a place, or for the host (its gap, a
  // Retry-After), is not part of it.
  const auto deadline = s.steady_now() + kPageFetchTime;
  if (t) s.page_status = t->status();
  if (attempted) {
    s.sourceview.clear();
    s.show(Part::page_buffers);
    s.tag_capture = true;
  }
  if (t) {
    std::unique_ptr<ByteStream> body = flight.body(id);
    read_web_answer(s, url, *t, *body, deadline);
  }
  flight.drop(id);
  page_read(s);
  return attempted;
}

void keep_checked_page(Session& s, const std::string& url, const std::string& final_url, int status,
                       std::string body) {
  const std::string key = web_status_key(url);
  if (body.size() > s.web_kept_limit || web_page_kept(s, key)) return;
  s.web_kept_bytes += body.size();
  s.web_kept.push_back({key, final_url, status, std::move(body)});
  while (s.web_kept_bytes > s.web_kept_limit && !s.web_kept.empty()) {
    s.web_kept_bytes -= s.web_kept.front().body.size();
    s.web_kept.pop_front();
  }
}

bool web_page_kept(const Session& s, const std::string& url) {
  const std::string key = web_status_key(url);
  for (const Session::KeptPage& p : s.web_kept)
    if (p.url == key) return true;
  return false;
}

bool ophalen_kept(Session& s, const std::string& url) {
  const std::string key = web_status_key(url);
  auto it = std::find_if(s.web_kept.begin(), s.web_kept.end(),
                         [&](const Session::KeptPage& p) { return p.url == key; });
  if (it == s.web_kept.end()) return false;
  const Session::KeptPage page = std::move(*it);
  s.web_kept_bytes -= page.body.size();
  s.web_kept.erase(it);

  net_put(s, kIndicatorSending);
  inc16(s.pages_count);
  show_counters(s);
  s.page_body.clear();
  s.page_status = page.status;
  s.sourceview.clear();
  s.show(Part::page_buffers);
  s.tag_capture = true;
  s.page_base.clear();
  page_is(s, page.final_url);
  if (page.status > 0) s.web_status[key] = page.status;
  status(s, "Request " + url);
  net_put(s, kIndicatorReceiving);
  KeptBody body(page.body);
  read_page_and_links(s, body, url, s.steady_now() + kPageFetchTime);
  page_read(s);
  return true;
}

void BaseFinder::feed(const std::string& chunk) {
  if (over_) return;
  std::string text = carry_ + chunk;
  seen_ += chunk.size();
  const std::string lc = lcase(text);
  // A base element counts only in the head.
  const size_t head_end = std::min(lc.find("</head"), lc.find("<body"));
  for (size_t at = lc.find("<base"); at < head_end; at = lc.find("<base", at + 1)) {
    const size_t end = lc.find('>', at);
    if (end == std::string::npos) {
      // The element goes on in the next chunk.
      carry_ = text.substr(at, kBaseCarry);
      if (carry_.size() >= kBaseCarry) over_ = true;
      return;
    }
    const char after = at + 5 < lc.size() ? lc[at + 5] : '>';
    if (after != ' ' && after != '\t' && after != '\n' && after != '\r' && after != '/' &&
        after != '>')
      continue;  // <basefont> and the like
    // href="..." within the element, after a blank.
    for (size_t h = lc.find("href", at + 5); h != std::string::npos && h < end;
         h = lc.find("href", h + 4)) {
      const char before = lc[h - 1];
      if (before != ' ' && before != '\t' && before != '\n' && before != '\r') continue;
      size_t v = h + 4;
      while (v < end && (lc[v] == ' ' || lc[v] == '\t' || lc[v] == '\n' || lc[v] == '\r')) ++v;
      if (v >= end || lc[v] != '=') continue;
      ++v;
      while (v < end && (lc[v] == ' ' || lc[v] == '\t' || lc[v] == '\n' || lc[v] == '\r')) ++v;
      std::string value = text.substr(v, end - v + 1);
      // The value as an attribute holds it: quoted, or up to a blank or ">".
      if (!value.empty() && (value[0] == '"' || value[0] == '\'')) {
        const size_t close = value.find(value[0], 1);
        value = value.substr(1, close == std::string::npos ? std::string::npos : close - 1);
      } else {
        value = value.substr(0, value.find_first_of(" \t\n\r>"));
      }
      base_ = decode_references(value);
      over_ = true;
      return;
    }
  }
  if (head_end != std::string::npos || seen_ > kBaseSearchBytes) {
    over_ = true;
    return;
  }
  carry_ = text.size() > 8 ? text.substr(text.size() - 8) : text;  // a "<base" cut in two
}

}  // namespace wd
