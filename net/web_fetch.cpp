#include "net/web_fetch.h"

#include <algorithm>
#include <chrono>
#include <functional>

#include "core/numbers.h"
#include "core/status.h"
#include "core/text.h"
#include "net/address.h"
#include "net/anchors.h"
#include "net/fetch.h"
#include "net/html_links.h"
#include "net/modes.h"
#include "net/posix_socket.h"
#include "net/request_engine.h"
#include "net/sitemap.h"
#include "net/sitemap_fetch.h"
#include "net/web_address.h"

namespace wd {

namespace {

// The longest a page's tokenizer parses without a yield.
constexpr std::chrono::milliseconds kParseSlice{50};

int proxy_port(const std::string& text) {
  int p = 0;
  for (char c : text) {
    if (c < '0' || c > '9' || p > 65535) return 80;
    p = p * 10 + (c - '0');
  }
  return (p >= 1 && p <= 65535) ? p : 80;
}

}  // namespace

std::string web_status_key(const std::string& url) {
  std::string key = url;
  if (!key.empty()) key[0] = lower_char(key[0]);
  return key;
}

void web_run_begins(Session& s) {
  s.web_run_began = s.steady_now();
  s.web_kept.clear();
  s.web_kept_index.clear();
  s.web_verdicts.clear();
  s.web_never_followed.clear();
  s.web_kept_bytes = 0;
  anchors_run_begins(s);
  requests_run_begins(s);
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
// arrives (the page buffer still gets the tag text); transfer: the one body comes from, if any.
void read_page_and_links(Session& s, ByteStream& body, const std::string& url,
                         std::chrono::steady_clock::time_point deadline,
                         const WebTransfer* transfer = nullptr) {
  forget_page_links(s);
  HtmlLinks tokenizer(s.web_check_anchors);
  // Between the blocks of a chunk the tokenizer parses, Break and the fetch's time end the
  // reading, and a chunk parsed longer than a slice yields: Break is honoured while a long page
  // is read, not only when a chunk is through.
  bool chunk_began = false;
  std::chrono::steady_clock::time_point slice_began;
  const std::function<bool()> stop = [&] {
    const auto now = s.steady_now();
    if (chunk_began) {
      chunk_began = false;
      slice_began = now;
    } else if (now - slice_began >= kParseSlice) {
      s.yield();
      slice_began = s.steady_now();
    }
    return s.break_requested || now >= deadline;
  };
  size_t read = 0;
  read_page(s, body, url, deadline, [&](const std::string& chunk) {
    chunk_began = true;
    read += chunk.size();
    tokenizer.feed(chunk, stop);
  });
  tokenizer.finish();
  PageLinks page = tokenizer.take();
  // A page read only in part (its time, a Break, the buffer's bytes, a transfer that failed
  // before its end) has ids not known.
  if (!body.at_end() || s.break_requested || read >= s.page_buffer_capacity ||
      (transfer && transfer->failure() != WebFailure::none)) {
    page.ids.clear();
    page.ids_known = false;
  }
  auto links = std::make_shared<const PageLinks>(std::move(page));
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
  read_page_and_links(s, body, url, deadline, &t);
  if (t.failure() == WebFailure::stalled)
    status(s, "Not connected: " + s.current_host + " (" + t.failure_text() + ")");
}

void page_read(Session& s) {
  status(s, "Disconnecting " + s.current_host);
  net_put(s, kIndicatorAtRest);
  status(s, kPageLoaded);
}

// Waits for request id's answer and reads it into the page buffer as the page of url; the
// request ends here. false when no attempt was made: the buffer still holds the previous page.
// A body that keeps a copy of what its reader took, up to a bound (the copy is dropped past it).
class CopyingBody : public ByteStream {
 public:
  CopyingBody(ByteStream& inner, std::string& copy, size_t most)
      : inner_(inner), copy_(copy), most_(most) {}
  bool at_end() override { return inner_.at_end(); }
  int receive_chunk(std::string& chunk, int max) override {
    const int n = inner_.receive_chunk(chunk, max);
    if (n > 0 && !over_) {
      copy_.append(chunk, 0, static_cast<size_t>(n));
      if (copy_.size() > most_) {
        over_ = true;
        copy_.clear();
      }
    }
    return n;
  }
  bool whole() const { return !over_; }

 private:
  ByteStream& inner_;
  std::string& copy_;
  size_t most_;
  bool over_ = false;
};

// A body whose first bytes are read ahead, to tell what it is, and then handed out first.
class PeekedBody : public ByteStream {
 public:
  explicit PeekedBody(ByteStream& inner) : inner_(inner) {}
  // The first bytes, up to n: fewer at the body's end, a Break or the deadline.
  const std::string& peek(Session& s, size_t n, std::chrono::steady_clock::time_point deadline) {
    std::string chunk;
    while (first_.size() < n && !inner_.at_end() && !s.break_requested &&
           s.steady_now() < deadline) {
      const int got = inner_.receive_chunk(chunk, static_cast<int>(n - first_.size()));
      if (got < 0) break;
      first_.append(chunk, 0, static_cast<size_t>(got));
    }
    return first_;
  }
  bool at_end() override { return at_ >= first_.size() && inner_.at_end(); }
  int receive_chunk(std::string& chunk, int max) override {
    if (at_ >= first_.size()) return inner_.receive_chunk(chunk, max);
    chunk = first_.substr(at_, static_cast<size_t>(std::max(max, 0)));
    at_ += chunk.size();
    return static_cast<int>(chunk.size());
  }

 private:
  ByteStream& inner_;
  std::string first_;
  size_t at_ = 0;
};

bool read_request(Session& s, int id, const std::string& url, bool keep = false) {
  RequestEngine& engine = requests(s);
  s.page_refusal = Reason::none;
  s.page_failure.clear();
  const Claimed c = engine.claim(id);
  // The fetch's own time runs from its answer: waiting for a place, or for the site (its gap, a
  // Retry-After), is not part of it.
  const auto deadline = s.steady_now() + kPageFetchTime;
  if (c.refused != Refused::none) s.page_refusal = refusal_reason(c.refused);
  if (c.transfer) s.page_status = c.transfer->status();
  if (s.page_refusal != Reason::none)
    s.page_failure = reason_text(s.page_refusal, 0);
  else if (!c.transfer || c.transfer->status() <= 0)
    s.page_failure = s.page_failure.empty() ? "no connection" : s.page_failure;
  else if (c.transfer->status() >= 400)
    s.page_failure = "status " + std::to_string(c.transfer->status());
  else
    s.page_failure.clear();
  const bool attempted = c.attempted && c.refused == Refused::none;
  if (attempted) {
    s.sourceview.clear();
    s.show(Part::page_buffers);
    s.tag_capture = true;
  }
  std::unique_ptr<Sitemap> sitemap;
  if (c.transfer) {
    std::unique_ptr<ByteStream> body = engine.body(id);
    const int answer = c.transfer->status();
    if (keep) {
      // The address the user opened may answer a sitemap (a page fase 2 follows is read as a
      // page): its type and first bytes tell.
      PeekedBody peeked(*body);
      if (s.web_opening && answer >= 200 && answer <= 299 &&
          sitemap_answer(c.transfer->content_type(),
                         peeked.peek(s, kSitemapSniffBytes, deadline))) {
        page_is(s, c.transfer->final_url());
        status(s, "Request " + url);
        // Its tags are no page's: the tag table holds none.
        s.tag_count = 0;
        for (std::string& entry : s.tag_table) entry.clear();
        sitemap = std::make_unique<Sitemap>(read_sitemap_stream(s, peeked, url, deadline));
      } else {
        // The page the user opened is kept, read whole, so that a link back to it is followed
        // from here, not asked again.
        std::string copy;
        CopyingBody copying(peeked, copy, s.web_kept_limit);
        read_web_answer(s, url, *c.transfer, copying, deadline);
        const int status = c.transfer->status();
        if (copying.whole() && peeked.at_end() && !s.break_requested && status >= 200 &&
            status <= 299 && c.transfer->failure() == WebFailure::none)
          keep_checked_page(s, url, c.transfer->final_url(), status, std::move(copy));
      }
    } else {
      read_web_answer(s, url, *c.transfer, *body, deadline);
    }
  }
  engine.drop(id);
  page_read(s);
  // Its locs are the page's links: an index is followed to its sitemaps first.
  if (sitemap) take_start_sitemap(s, s.current_url, *sitemap);
  return attempted;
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
  // An engine's result page is an answer the user waits for; any other is the page the user
  // opened.
  const bool start = s.engine_turn < 0;
  const int id = requests(s).add(url, start ? RequestFor::start : RequestFor::engine);
  page_is(s, url);
  forget_page_links(s);
  return read_request(s, id, url, start);
}

bool ophalen_request(Session& s, int id, const std::string& url) {
  net_put(s, kIndicatorSending);
  mode(s).count_one(s.pages_count);
  show_counters(s);
  s.page_status = 0;
  s.page_body.clear();
  page_is(s, url);
  forget_page_links(s);
  status(s, "Connecting " + s.current_host);
  return read_request(s, id, url);
}

void keep_checked_page(Session& s, const std::string& url, const std::string& final_url, int status,
                       std::string body) {
  const std::string key = web_status_key(url);
  if (body.size() > s.web_kept_limit || web_page_kept(s, key)) return;
  s.web_kept_bytes += body.size();
  s.web_kept.push_back({key, final_url, status, std::move(body)});
  s.web_kept_index[key] = std::prev(s.web_kept.end());
  while (s.web_kept_bytes > s.web_kept_limit && !s.web_kept.empty()) {
    s.web_kept_bytes -= s.web_kept.front().body.size();
    s.web_kept_index.erase(s.web_kept.front().url);
    s.web_kept.pop_front();
  }
}

void keep_page_as(Session& s, const std::string& url, const std::string& target) {
  auto at = s.web_kept_index.find(web_status_key(target));
  if (at == s.web_kept_index.end()) return;
  const Session::KeptPage& page = *at->second;
  keep_checked_page(s, url, page.final_url, page.status, page.body);
}

const Session::KeptPage* kept_page(const Session& s, const std::string& url) {
  auto at = s.web_kept_index.find(web_status_key(url));
  return at == s.web_kept_index.end() ? nullptr : &*at->second;
}

bool web_page_kept(const Session& s, const std::string& url) {
  const std::string key = web_status_key(url);
  return s.web_kept_index.count(key) > 0;
}

bool ophalen_kept(Session& s, const std::string& url) {
  const std::string key = web_status_key(url);
  auto at = s.web_kept_index.find(key);
  if (at == s.web_kept_index.end()) return false;
  const Session::KeptPage page = std::move(*at->second);
  s.web_kept_bytes -= page.body.size();
  s.web_kept.erase(at->second);
  s.web_kept_index.erase(at);

  net_put(s, kIndicatorSending);
  mode(s).count_one(s.pages_count);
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

}  // namespace wd
