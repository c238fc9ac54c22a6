#include "net/modes.h"

#include <algorithm>

#include "core/numbers.h"
#include "core/status.h"
#include "core/text.h"
#include "net/address.h"
#include "net/fetch.h"
#include "net/html_links.h"
#include "net/link_checker.h"
#include "net/request_engine.h"
#include "net/sitemap_fetch.h"
#include "net/web_address.h"
#include "net/web_fetch.h"

namespace wd {

namespace {

bool is_file_address(const std::string& url) { return lcase(left(url, 7)) == "file://"; }

// The export page of the classic mode: the one request line over Socket3, closed after the scan.
class ClassicExportPage : public ModePage {
 public:
  ClassicExportPage(Session& s, const std::string& address) {
    std::string protocol, host, pad;
    splits_url(address, protocol, host, pad);
    Socket* socket = s.Socket3.get();
    if (socket && open_request(s, *socket, s.sourceview3, host, pad, /*for_fetch=*/false) ==
                      RequestOutcome::sent)
      in_ = socket;
  }
  ByteStream* body() override { return in_; }
  void chunk_read(const std::string&) override {}
  void read_done(Session&) override {}
  void end(Session& s) override {
    if (s.Socket3) s.Socket3->close_connection();
  }

 private:
  ByteStream* in_ = nullptr;
};

// Today's web: a request of the engine; the page's links resolve against the address really
// read and the base its tokenizer found.
class WebExportPage : public ModePage {
 public:
  WebExportPage(Session& s, const std::string& address) {
    s.page_base.clear();
    RequestEngine& engine = requests(s);
    id_ = engine.add(address, RequestFor::collect);
    const Claimed c = engine.claim(id_);
    if (c.attempted && c.refused == Refused::none) s.sourceview3.clear();
    if (c.refused != Refused::none)
      status(s, "Skipped (" + reason_text(refusal_reason(c.refused), 0) + "): " + address);
    if (WebTransfer* t = c.transfer) {
      s.current_url = t->final_url();
      std::string protocol, host, pad;
      splits_url(s.current_url, protocol, host, pad);
      s.current_host = host;
      s.current_protocol = protocol;
      body_ = engine.body(id_);
    }
  }
  ByteStream* body() override { return body_.get(); }
  void chunk_read(const std::string& chunk) override { tokenizer_.feed(chunk); }
  void read_done(Session& s) override {
    tokenizer_.finish();
    s.page_base = tokenizer_.result().base;
  }
  void end(Session& s) override {
    body_.reset();
    requests(s).drop(id_);
  }

 private:
  int id_ = -1;
  std::unique_ptr<ByteStream> body_;
  HtmlLinks tokenizer_;
};

class ClassicMode : public ModeStrategy {
 public:
  bool web() const override { return false; }
  bool fetch_page(Session& s, const std::string& url) const override {
    return ophalen_socket(s, url);
  }
  void count_one(int64_t& counter) const override { wd::count_one(counter, false); }
  bool reads_to_capacity() const override { return false; }
  bool fetch_keeps_address_read(const std::string&) const override { return false; }
  void start_page_read(Session&, const std::string&) const override {}
  std::unique_ptr<ModeCheck> fetch_for_check(Session& s, const std::string& url) const override {
    return classic_check(s, url);
  }
  std::unique_ptr<ModePage> fetch_for_export(Session& s,
                                             const std::string& address) const override {
    return std::make_unique<ClassicExportPage>(s, address);
  }
  bool admits_page_links_together() const override { return false; }
  bool follows_in_flight(const Session&) const override { return false; }
  bool reads_robots_txt() const override { return false; }
  bool judges_anchors(const Session&) const override { return false; }
  std::string resolve_link(Session& s, const std::string& text) const override {
    return resolve_classic_link(s, text);
  }
  std::string report_note() const override { return ""; }
};

class WebMode : public ModeStrategy {
 public:
  bool web() const override { return true; }
  // A local page is read from disk as in the classic mode.
  bool fetch_page(Session& s, const std::string& url) const override {
    return is_file_address(url) ? ophalen_socket(s, url) : ophalen_web(s, url);
  }
  void count_one(int64_t& counter) const override { wd::count_one(counter, true); }
  bool reads_to_capacity() const override { return true; }
  bool fetch_keeps_address_read(const std::string& address) const override {
    return !is_file_address(address);
  }
  // The page is asked once in the run: a check of a link back to it takes this answer (fase 2
  // reads it from the page kept).
  // The page is asked once in the run: a check of a link back to it takes this answer (fase 2
  // reads it from the page kept). The site's robots.txt may name sitemaps: their locs start the
  // run too.
  void start_page_read(Session& s, const std::string& address) const override {
    if (s.web_verdicts.size() < kWebVerdictsKept)
      for (const std::string& key : {web_status_key(address), web_status_key(s.current_url)})
        s.web_verdicts[key] = {true, Reason::none, 0, false};
    if (s.web_sitemaps) add_robots_sitemaps(s);
  }
  std::unique_ptr<ModeCheck> fetch_for_check(Session& s, const std::string& url) const override {
    return web_check(s, url);
  }
  std::unique_ptr<ModePage> fetch_for_export(Session& s,
                                             const std::string& address) const override {
    return std::make_unique<WebExportPage>(s, address);
  }
  bool admits_page_links_together() const override { return true; }
  bool follows_in_flight(const Session& s) const override { return s.web != nullptr; }
  bool reads_robots_txt() const override { return true; }
  bool judges_anchors(const Session& s) const override { return s.web_check_anchors; }
  std::string resolve_link(Session& s, const std::string& text) const override {
    return resolve_web_link(s, text);
  }
  std::string report_note() const override { return ", Today's web (HTTPS, redirects)"; }
};

}  // namespace

const ModeStrategy& classic_mode() {
  static const ClassicMode one;
  return one;
}

const ModeStrategy& todays_web() {
  static const WebMode one;
  return one;
}

void choose_mode(const Session& s) { s.mode = s.web_mode ? &todays_web() : &classic_mode(); }

const ModeStrategy& mode(const Session& s) {
  if (!s.mode || s.mode->web() != s.web_mode) choose_mode(s);
  return *s.mode;
}

}  // namespace wd
