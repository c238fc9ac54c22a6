#include "net/link_checker.h"

#include <algorithm>
#include <string_view>
#include <utility>

#include "core/status.h"
#include "core/text.h"
#include "net/address.h"
#include "net/fetch.h"
#include "net/html_links.h"
#include "net/modes.h"
#include "net/request_engine.h"
#include "net/web_fetch.h"

namespace wd {

namespace {

constexpr int kLastRead = 1500;             // reads > 1500 stop a plain check
constexpr int kLastReadTextSearch = 60000;  // and > 60000 one with the text search
constexpr long long kHeadWindow = 120;      // a title or meta tag is examined this far
constexpr long long kSeamBefore = 120;      // the end of the previous chunk in a seam
constexpr long long kSeamAfter = 128;       // the start of the next one

void prepare_text_search(Session& s) {
  s.text_term_maxlen = 0;
  s.text_terms_needed = 0;
  for (size_t k = 0; k < 5; ++k) {
    s.text_terms[k] = lcase(s.Textbox_text_search[k]);
    s.text_term_lengths[k] = static_cast<int16_t>(std::min<size_t>(s.text_terms[k].size(), 32767));
    s.text_term_maxlen = std::max(s.text_term_maxlen, s.text_term_lengths[k]);
    bool empty = s.Textbox_text_search[k].empty();
    s.text_term_hits[k] = empty;
    if (!empty) ++s.text_terms_needed;
  }
  if (s.Checkbox_or) s.text_terms_needed = 1;
  s.text_terms_found = 0;
}

// The first len characters of the maxlen-character window from i (0-based), compared with term.
bool term_at(std::string_view text, size_t i, size_t maxlen, size_t len, std::string_view term) {
  size_t window = std::min(maxlen, text.size() - i);
  size_t take = std::min(len, window);
  if (take != term.size()) return false;
  for (size_t j = 0; j < take; ++j)
    if (lower_char(text[i + j]) != term[j]) return false;
  return true;
}

// What the check found against the link, once the page is read and scanned: an error word, or
// with the text search a page without the terms (not after a Break, which left the page
// unread or unscanned; not without a term to look for).
void judge(Session& s) {
  if (!s.link_ok) {
    s.link_reason = Reason::error_page;
    return;
  }
  const bool terms = std::any_of(s.Textbox_text_search.begin(), s.Textbox_text_search.end(),
                                 [](const std::string& t) { return !t.empty(); });
  if (s.Checkbox_text_search && terms && !s.link_priority && !s.break_requested)
    s.link_reason = Reason::text_not_found;
}

// The words that make a page an error page.
bool has_error_word(std::string_view text) {
  // White space counts as one blank, as a browser shows it: "not\n found" is "not found".
  std::string flat;
  flat.reserve(text.size());
  for (char c : text) {
    const bool blank = c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f';
    if (blank && !flat.empty() && flat.back() == ' ') continue;
    flat += blank ? ' ' : lower_char(c);
  }
  for (const char* word : {"error", "sorry", "invalid", "not found"})
    if (flat.find(word) != std::string::npos) return true;
  return false;
}

// Today's web with soft 404s judged: the page says it is an error page in its own title or in a
// meta tag's content, as its tokenizer read them (never bytes of the tags after them).
bool tokenizer_says_error_page(const Session& s, size_t stored) {
  HtmlLinks tokenizer;
  for (size_t j = 0; j < stored; ++j) tokenizer.feed(s.check_table[j]);
  tokenizer.finish();
  const PageLinks& page = tokenizer.result();
  if (has_error_word(page.title)) return true;
  return std::any_of(page.meta_contents.begin(), page.meta_contents.end(),
                     [](const std::string& content) { return has_error_word(content); });
}

// Today's web: a Break cut the check short before it found anything against the link; it is
// not refused for that, and its row says it was not checked.
void interrupted(Session& s) {
  s.link_ok = true;
  s.link_reason = Reason::not_checked;
  s.link_status = 0;
}

// What the check found, kept for the run; not what a Break cut short.
void keep_verdict(Session& s, const std::string& url) {
  if (s.break_requested || s.web_verdicts.size() >= kWebVerdictsKept) return;
  s.web_verdicts[web_status_key(url)] = {s.link_ok, s.link_reason, s.link_status,
                                         s.Checkbox_text_search && s.link_priority};
}

// The classic check: the one request line over Socket2; the head tags' error words judge.
class ClassicCheck : public ModeCheck {
 public:
  ClassicCheck(Session& s, const std::string& url) {
    std::string protocol, host, pad;
    splits_url(url, protocol, host, pad);
    RequestOutcome outcome = RequestOutcome::host_refused;
    if (s.Socket2) outcome = open_request(s, *s.Socket2, s.sourceview2, host, pad, false);
    if (outcome == RequestOutcome::sent) in_ = s.Socket2.get();
  }
  ByteStream* body() override { return in_; }
  void no_answer(Session& s) override {
    if (s.link_reason == Reason::none) s.link_reason = Reason::no_connection;
    if (s.Socket2) s.Socket2->close_connection();
  }
  void read_done(Session&, size_t, bool) override {}
  bool says_error_page(Session&, size_t) override { return false; }
  bool reads_error_words() const override { return true; }
  void close(Session& s) override { s.Socket2->close_connection(); }
  void verdict(Session&) override {}

 private:
  ByteStream* in_ = nullptr;
};

// Today's web: a request of the engine (the checks of a page may be in flight together); only a
// 2xx answer (after redirects) is reachable, a page read whole is kept for fase 2, and the
// verdict is kept for the run.
class WebCheck : public ModeCheck {
 public:
  WebCheck(Session& s, const std::string& url) : s_(s), url_(url) {
    // The checks of a page start together: the one for url may be in flight already.
    RequestEngine& engine = requests(s);
    engine_ = &engine;
    id_ = engine.find(url, RequestFor::check);
    if (id_ < 0) id_ = engine.add(url, RequestFor::check);
    const Claimed c = engine.claim(id_);
    if (c.transfer && c.transfer->stopped()) {
      // Redirected to an address this run has the answer of: that answer is the link's.
      stopped_at_ = c.transfer->final_url();
      return;
    }
    if (c.failure == WebFailure::certificate) {
      // Its site's certificate was refused (for the link, or for its site's robots.txt): the
      // reason keeps the transport's words.
      s.link_reason = Reason::certificate;
      s.link_status = c.failure_text.empty() ? 0 : reason_text_number(s, c.failure_text);
    } else if (c.refused != Refused::none) {
      // robots.txt asked first: its site does not let the link be requested, or gave no answer.
      s.link_reason = refusal_reason(c.refused);
      status(s, "Skipped (" + reason_text(s.link_reason, 0) + "): " + url);
    }
    if (c.attempted && c.refused == Refused::none) {
      s.sourceview2.clear();
      s.show(Part::page_buffers);
    }
    transfer_ = c.transfer;
    if (transfer_ && (transfer_->status() < 200 || transfer_->status() > 299)) {
      // An answer, but not a good one: its status is the reason (no status: no answer).
      if (transfer_->status() > 0) {
        s.link_reason = Reason::status;
        s.link_status = static_cast<uint16_t>(std::min(transfer_->status(), 65535));
      }
      transfer_ = nullptr;
    }
    if (transfer_) body_ = engine.body(id_);
  }
  // Its request stays until the verdict is kept, so that a redirect to url meanwhile is not
  // followed to ask it again.
  ~WebCheck() override {
    if (s_.web_requests.get() == engine_) engine_->drop(id_);
  }
  // The body's bytes after those the check read, onto page, while they fit what may be kept;
  // true when the body ended.
  bool read_rest(Session& s, std::string& page) {
    std::string chunk;
    while (!body_->at_end()) {
      const int n = body_->receive_chunk(chunk, kReceiveChunk);
      if (n > 0) page.append(chunk, 0, static_cast<size_t>(n));
      if (page.size() > s.web_kept_limit) return false;
      s.yield();
      if (s.break_requested) return false;
    }
    return true;
  }
  // Where a redirect led that was not followed; empty: the answer is this check's own.
  const std::string& stopped_at() const { return stopped_at_; }
  ByteStream* body() override { return body_.get(); }
  void no_answer(Session& s) override {
    requests(s).drop(id_);
    if (s.link_reason == Reason::none && s.break_requested)
      interrupted(s);  // the wait for its answer was cut short
    else if (s.link_reason == Reason::none)
      s.link_reason = Reason::no_connection;
    keep_verdict(s, url_);
  }
  void read_done(Session& s, size_t stored, bool whole) override {
    // A page read whole is kept for fase 2, which then need not fetch it again (not a marked
    // link: fase 2 never fetches it); one whose connection broke before its end is not whole.
    if (is_unscanned(url_) && !s.break_requested) {
      std::string page;
      for (size_t j = 0; j < stored; ++j) page += s.check_table[j];
      // The check judges a page by its first reads; the rest of a long page fase 2 will follow
      // is read here, so that the page is asked once in the run.
      if (!whole) whole = read_rest(s, page);
      if (whole && !s.break_requested && transfer_->failure() == WebFailure::none) {
        // The checks of its links may start now, before fase 2 comes to it.
        requests(s).read_whole(id_, page);
        keep_checked_page(s, url_, transfer_->final_url(), transfer_->status(), std::move(page));
      }
    }
    body_.reset();
  }
  // The answer judges the page; what the page says of itself only with soft 404s judged.
  bool says_error_page(Session& s, size_t stored) override {
    return s.web_soft404 && !s.break_requested && tokenizer_says_error_page(s, stored);
  }
  // The text search alone reads the head tags.
  bool reads_error_words() const override { return false; }
  void close(Session&) override {}
  void verdict(Session& s) override {
    if (s.break_requested && s.link_reason != Reason::error_page) interrupted(s);
    keep_verdict(s, url_);
  }

 private:
  Session& s_;
  std::string url_;
  std::string stopped_at_;
  RequestEngine* engine_ = nullptr;
  int id_ = -1;
  WebTransfer* transfer_ = nullptr;
  std::unique_ptr<ByteStream> body_;
};

// A page read whole in this run and kept (the page opened, a page a check read): its check
// reads it from there, never asking it again. Only good answers are kept.
class KeptCheck : public ModeCheck {
 public:
  KeptCheck(const std::string& url, std::string body) : url_(url), body_(std::move(body)) {}
  ByteStream* body() override { return &stream_; }
  void no_answer(Session& s) override { keep_verdict(s, url_); }
  void read_done(Session&, size_t, bool) override {}
  bool says_error_page(Session& s, size_t stored) override {
    return s.web_soft404 && !s.break_requested && tokenizer_says_error_page(s, stored);
  }
  bool reads_error_words() const override { return false; }
  void close(Session&) override {}
  void verdict(Session& s) override {
    if (s.break_requested && s.link_reason != Reason::error_page) interrupted(s);
    keep_verdict(s, url_);
  }

 private:
  // The body in chunks of at most the size asked, as the transport hands one out.
  class Stream : public ByteStream {
   public:
    explicit Stream(const std::string& body) : body_(body) {}
    bool at_end() override { return at_ >= body_.size(); }
    int receive_chunk(std::string& chunk, int max) override {
      chunk = body_.substr(at_, static_cast<size_t>(std::max(max, 0)));
      at_ += chunk.size();
      return static_cast<int>(chunk.size());
    }

   private:
    const std::string& body_;
    size_t at_ = 0;
  };

  std::string url_;
  std::string body_;
  Stream stream_{body_};
};

}  // namespace

std::unique_ptr<ModeCheck> classic_check(Session& s, const std::string& url) {
  return std::make_unique<ClassicCheck>(s, url);
}

namespace {

// The verdict kept for url, set as the check's; false when none is kept.
bool take_verdict(Session& s, const std::string& url) {
  auto known = s.web_verdicts.find(web_status_key(url));
  if (known == s.web_verdicts.end()) return false;
  s.link_ok = known->second.ok;
  s.link_reason = known->second.reason;
  s.link_status = known->second.status;
  if (known->second.priority) s.link_priority = true;
  return true;
}

// The checks whose redirect was not followed and that wait for the answer of where it led, the
// first outermost. One thread checks, so one list serves.
std::vector<std::string>& taking_answers() {
  static std::vector<std::string> links;
  return links;
}

// url redirected to target, whose answer the run has or is getting: target's verdict is url's.
// target is checked now when its own check has not judged it yet (its request runs already).
// Redirects that lead back to a check waiting here, or one after another past the bound, would
// never end when followed: no connection, as the transport's bound on redirects gives.
void take_target_answer(Session& s, const std::string& url, const std::string& target) {
  std::vector<std::string>& taking = taking_answers();
  const std::string key = web_status_key(target);
  if (!web_verdict_known(s, target)) {
    const bool loop = std::find(taking.begin(), taking.end(), key) != taking.end();
    if (loop || taking.size() >= static_cast<size_t>(kWebRedirects)) {
      status(s, "Not followed: More than " + std::to_string(kWebRedirects) + " redirects");
      s.link_ok = false;
      s.link_reason = Reason::no_connection;
      s.link_status = 0;
      keep_verdict(s, url);
      return;
    }
    taking.push_back(web_status_key(url));
    check_link(s, target);
    taking.pop_back();
  }
  s.link_ok = true;
  s.link_reason = Reason::none;
  s.link_status = 0;
  if (!take_verdict(s, target)) {
    interrupted(s);  // a Break ended the check of target before its verdict
    return;
  }
  // The answer of the address it led to is the link's: its status, and its page for fase 2.
  if (auto st = s.web_status.find(key); st != s.web_status.end())
    s.web_status[web_status_key(url)] = st->second;
  keep_page_as(s, url, target);
  keep_verdict(s, url);
}

}  // namespace

std::unique_ptr<ModeCheck> web_check(Session& s, const std::string& url) {
  // Checked before in this run: the same verdict, no request.
  if (take_verdict(s, url)) return nullptr;
  if (const Session::KeptPage* page = kept_page(s, url))
    return std::make_unique<KeptCheck>(url, page->body);
  auto check = std::make_unique<WebCheck>(s, url);
  if (check->stopped_at().empty()) return check;
  // Its request stays while the answer is taken: a redirect back to url meanwhile is not
  // followed either.
  take_target_answer(s, url, check->stopped_at());
  return nullptr;
}

void check_link(Session& s, const std::string& url) {
  net_put(s, kIndicatorSending);
  status(s, "Checking link " + url);
  s.link_ok = true;
  s.link_reason = Reason::none;
  s.link_status = 0;
  const auto deadline = s.steady_now() + kLinkCheckTime;

  // Fetch and keep, as the mode does it.
  std::unique_ptr<ModeCheck> fetch = mode(s).fetch_for_check(s, url);
  if (!fetch) {
    net_put(s, kIndicatorAtRest);
    return;
  }
  if (!fetch->body()) {
    s.link_ok = false;
    fetch->no_answer(s);
    s.ProgressBar2.set_value(0);
    s.show(Part::progress);
    return;
  }

  ByteStream& socket = *fetch->body();
  net_put(s, kIndicatorReceiving);
  int reads = 0;
  s.check_count = 0;
  size_t stored = 0;  // entries of check_table filled by this check
  std::string chunk;
  while (!socket.at_end()) {
    ++reads;
    status(s, "Reading link (" + std::to_string(reads / 4) + "Kb) " + url);
    int n = socket.receive_chunk(chunk, kReceiveChunk);
    if (n >= 1) {
      if (chunk.size() > static_cast<size_t>(n)) chunk.resize(static_cast<size_t>(n));
      if (!buffer_append(s, s.sourceview2, chunk)) break;
      s.check_table[static_cast<size_t>(s.check_count)] = chunk;
      ++stored;
      if (s.check_count >= kTagTableLast) break;
      ++s.check_count;
    }
    if (reads > (s.Checkbox_text_search ? kLastReadTextSearch : kLastRead)) break;
    if (s.steady_now() >= deadline) break;
    s.yield();
    if (s.break_requested) break;
  }
  s.show(Part::page_buffers);
  fetch->read_done(s, stored, socket.at_end());

  // Judge the page: the same in both modes.
  net_put(s, kIndicatorAtRest);
  status(s, "Scanning link " + url);
  if (fetch->says_error_page(s, stored)) s.link_ok = false;
  prepare_text_search(s);
  s.ProgressBar2.set_max(static_cast<double>(stored) / 100.0);
  s.show(Part::progress);

  const bool error_words = fetch->reads_error_words();
  for (size_t j = 0; j < stored; ++j) {
    s.ProgressBar2.set_value(static_cast<double>(j) / 100.0);
    s.show(Part::progress);
    s.yield();
    if (s.break_requested) break;
    std::string seam;
    if (j > 0) seam = right(s.check_table[j - 1], kSeamBefore);
    seam += left(s.check_table[j], kSeamAfter);
    if (!s.link_ok) break;
    scan_head_tags(s, seam, error_words);
    if (s.link_priority || !s.link_ok) break;
    scan_head_tags(s, s.check_table[j], error_words);
    if (s.link_priority || !s.link_ok) break;
  }

  fetch->close(s);
  s.ProgressBar2.set_value(0);
  s.show(Part::progress);
  judge(s);
  fetch->verdict(s);
}

bool web_verdict_known(const Session& s, const std::string& url) {
  return s.web_verdicts.count(web_status_key(url)) > 0;
}

void scan_head_tags(Session& s, const std::string& text, bool error_words) {
  // One yield for the chunk: its bytes are scanned at once.
  s.yield();
  if (s.break_requested) return;
  for (size_t i = 0; i < text.size(); ++i) {
    const size_t p = i + 1;
    if (error_words && (match_at(text, p, "<meta ") || match_at(text, p, "<title"))) {
      check_error_words(s, mid(text, static_cast<long long>(p), kHeadWindow));
      if (!s.link_ok) return;
      continue;
    }
    if (!s.Checkbox_text_search) continue;
    const size_t maxlen = static_cast<size_t>(std::max<int16_t>(s.text_term_maxlen, 0));
    for (size_t k = 0; k < 5; ++k) {
      if (s.text_term_hits[k]) continue;
      size_t len = static_cast<size_t>(std::max<int16_t>(s.text_term_lengths[k], 0));
      if (term_at(text, i, maxlen, len, s.text_terms[k])) {
        s.text_term_hits[k] = true;
        ++s.text_terms_found;
      }
      if (s.text_terms_found == s.text_terms_needed) {
        s.link_priority = true;
        return;
      }
    }
  }
}

void check_error_words(Session& s, const std::string& text) {
  for (size_t p = 1; p <= text.size(); ++p) {
    if (match_at(text, p, "</")) return;
    if (lower_match_at(text, p, "error") || lower_match_at(text, p, "sorry") ||
        lower_match_at(text, p, "invalid") || lower_match_at(text, p, "not found")) {
      s.link_ok = false;
      return;
    }
  }
}

}  // namespace wd
