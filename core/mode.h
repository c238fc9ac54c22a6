// How the rules reach the web: the classic mode (one request line over the sockets, the page
// read to a count of reads) or today's web (the transport through the request engine, the
// browser's tokenizer, a verdict kept per address). One strategy of each kind; the session holds
// the one of its mode, chosen when the mode changes (net/modes.h), and the rules' code asks it
// instead of the switch.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

namespace wd {

class ByteStream;
struct Session;

// A page a mode asked for the export collector: its body for the collector's read, then the end
// of its request.
class ModePage {
 public:
  virtual ~ModePage() = default;
  // The answer's body; null when there is none to read.
  virtual ByteStream* body() = 0;
  // Each chunk as the collector takes it into sourceview3.
  virtual void chunk_read(const std::string& chunk) = 0;
  // The body is read: what the mode learns of the page is set (its base) before the scan.
  virtual void read_done(Session& s) = 0;
  // After the scan: the request ends (closed, or dropped from the engine).
  virtual void end(Session& s) = 0;
};

// One link check as a mode fetches it ("fetch and keep"); the check reads the body and judges
// the page itself (error words, text terms), the same in both modes.
class ModeCheck {
 public:
  virtual ~ModeCheck() = default;
  // The answer's body; null when there is none to read (link_reason may already say why).
  virtual ByteStream* body() = 0;
  // Without a body: the link is not reachable; link_reason is set to why.
  virtual void no_answer(Session& s) = 0;
  // The body is read into the first stored entries of check_table (whole when the stream was at
  // its end): the mode keeps what it keeps of the page, and its request ends or stays for close.
  virtual void read_done(Session& s, size_t stored, bool whole) = 0;
  // Whether the page says it is an error page by what the mode reads of it beside the head tags
  // (the tokenizer's title and meta contents); false when the mode reads nothing more.
  virtual bool says_error_page(Session& s, size_t stored) = 0;
  // The head tags' error words count (else the text search alone reads them).
  virtual bool reads_error_words() const = 0;
  // After the scan of the page: the connection closes.
  virtual void close(Session& s) = 0;
  // The verdict is made: the mode keeps it (and a Break's cut is said as not checked).
  virtual void verdict(Session& s) = 0;
};

class ModeStrategy {
 public:
  virtual ~ModeStrategy() = default;
  // The position of the switch this strategy serves; only the choice of a strategy reads it.
  virtual bool web() const = 0;

  // ---- Fetching a page (ophalen, after the counters and the status): the page buffer, the tag
  // table and the current page filled; false when no attempt was made.
  virtual bool fetch_page(Session& s, const std::string& url) const = 0;
  // A counter of the tables, the pages or the hits goes one up: 64 bits wide, or 16 bits that
  // stop at 32767.
  virtual void count_one(int64_t& counter) const = 0;
  // The page buffer is read to its capacity in bytes, never to a count of reads, and a full tag
  // table on an engine's result page is a limit that stopped taking links.
  virtual bool reads_to_capacity() const = 0;
  // After a fetch of address, the current page is the one the fetch really read (the last
  // redirect's), not address itself.
  virtual bool fetch_keeps_address_read(const std::string& address) const = 0;
  // The page the user opened was read: a check of a link back to it takes this answer.
  virtual void start_page_read(Session& s, const std::string& address) const = 0;

  // ---- The link check: null when its verdict is known already (then set, no request).
  virtual std::unique_ptr<ModeCheck> fetch_for_check(Session& s, const std::string& url) const = 0;

  // ---- The export collector's page of address.
  virtual std::unique_ptr<ModePage> fetch_for_export(Session& s,
                                                     const std::string& address) const = 0;

  // ---- The links of a page: found first (by the page's tokenizer when it read the page in the
  // buffer) and admitted together, so that their checks can be in flight at once; else each is
  // admitted as the scan finds it.
  virtual bool admits_page_links_together() const = 0;
  // Fase 2 keeps several rows in flight as requests of the engine (with a transport there).
  virtual bool follows_in_flight(const Session& s) const = 0;

  // ---- Sites are asked for their robots.txt (its rules, its sitemaps).
  virtual bool reads_robots_txt() const = 0;

  // ---- The links to #anchors of the pages read are kept and judged against the pages' ids
  // (with the option on).
  virtual bool judges_anchors(const Session& s) const = 0;

  // ---- A link's text resolved against the current page.
  virtual std::string resolve_link(Session& s, const std::string& text) const = 0;

  // ---- The report's footer says the mode after the version ("" for the classic one).
  virtual std::string report_note() const = 0;
};

}  // namespace wd
