// The services the core needs from outside, as small interfaces. Each has a real implementation
// (POSIX sockets in net/, Qt in platform/) and a scripted one for tests.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace wd {

// The most a reader of a socket takes in one receive.
inline constexpr int kReceiveChunk = 256;

// What a read loop reads from: a connection's bytes as they arrive.
class ByteStream {
 public:
  virtual ~ByteStream() = default;
  // True once the peer has closed and every received byte has been read (or the connection
  // counts as closed because a wait timed out).
  virtual bool at_end() = 0;
  // Waits for data; puts up to max received bytes into chunk and returns their number. 0 when
  // nothing came (a timeout), negative on an error.
  virtual int receive_chunk(std::string& chunk, int max) = 0;
};

// A TCP client carrying one request at a time. The eight operations of the socket component.
class Socket : public ByteStream {
 public:
  // Sets the remote host; false when the name cannot be used (the caller treats that as a
  // failed request).
  virtual bool set_host(const std::string& host) = 0;
  // Both settings name the one remote port ("80").
  virtual void set_ports(const std::string& local, const std::string& remote) = 0;
  // Returns when the attempt is over.
  virtual void open_connection() = 0;
  virtual bool is_connected() = 0;
  // The bytes of text go out one each; -1 on failure, else the number sent.
  virtual int send_text(const std::string& text) = 0;
  // No error when no connection stands.
  virtual void close_connection() = 0;
};

// ---- Today's web: a transport that speaks HTTP/1.1 and HTTP/2 (over TLS too), follows
// redirects and decodes the body. It carries any number of transfers at once; nothing of it runs
// on a thread of its own: wait() drives every transfer for one slice, and the callers yield to
// the event loop between slices.

// Why a transfer ended without an answer.
enum class WebFailure {
  none,
  address,      // no http or https address, or one the transport cannot use
  connect,      // no connection: refused, unreachable, timed out, closed before an answer
  certificate,  // the server's certificate was not trusted
  redirect,     // more than kWebRedirects redirects, or one to another scheme than http or https
  stalled,      // the server went silent past the timeout
  broken,       // the connection broke after the answer began (the body read so far stands)
  too_much,     // the head (status lines, header lines, interim answers, trailers) went past
                // kWebHeadBound: "Server sent too much"
  too_slow,     // the whole transfer went past the request's time limit before its head was in
  cancelled,    // the transport ended before the transfer did
};

// The most redirects a transfer follows: one more is a failure (WebFailure::redirect).
inline constexpr int kWebRedirects = 10;

// The most bytes of head a transfer takes in all: its status lines, header lines, interim (1xx)
// answers and trailers together, over every redirect hop.
inline constexpr size_t kWebHeadBound = 256 * 1024;

struct WebRequest {
  std::string url;         // absolute, http:// or https:// (any letter case)
  std::string proxy_host;  // empty: no proxy, whatever the environment says
  int proxy_port = 80;
  // Header lines ("Name: value") the request adds, on hops to the first hop's scheme, host and
  // port only: they may hold an engine's key, which must not follow a redirect elsewhere.
  std::vector<std::string> headers;
  // The bound on the whole transfer, from its first byte sent to the last byte of its trailers
  // (the head, interim answers and redirects included); 0: none. Past it the transfer ends: as
  // too_slow before the head of its final answer is in, else as broken (the body read stands).
  int time_limit_ms = 0;
  // Asked before a redirect is followed, with the next hop's address (absolute, as the transport
  // will ask it); false: the transfer ends there (stopped), as the asker knows that address's
  // answer already. Empty: every redirect is followed.
  std::function<bool(const std::string& next_url)> follow;
};

// One request and its answer. The answer's body arrives decoded, held in a bounded buffer: the
// transfer pauses while the buffer is full and goes on when the bytes are taken.
class WebTransfer {
 public:
  virtual ~WebTransfer() = default;
  // The head of the final answer is in (redirects followed), or the transfer failed.
  virtual bool head_done() const = 0;
  // The last HTTP status seen (of the final answer once head_done); 0 when none.
  virtual int status() const = 0;
  // The address of the answer being read: the request's, or the last redirect's.
  virtual const std::string& final_url() const = 0;
  // The redirects followed to reach final_url (0: none), and whether every one of them was
  // permanent (301, 308); false without a redirect.
  virtual int redirect_hops() const { return 0; }
  virtual bool redirects_permanent() const { return false; }
  // The request's follow declined the next redirect: the transfer ended with that redirect
  // counted, final_url its address (never asked), status the redirect's, no body, no failure.
  virtual bool stopped() const { return false; }
  virtual WebFailure failure() const = 0;
  // The seconds the final answer's Retry-After asks to wait (a date counted from now, never
  // below 0); -1 when it has none.
  virtual long long retry_after() const { return -1; }
  // The final answer's Content-Type as it came (empty when it named none).
  virtual const std::string& content_type() const {
    static const std::string none;
    return none;
  }
  // The transport's own words for a failure (for the status line); empty without one.
  virtual const std::string& failure_text() const = 0;
  // Takes up to max body bytes that have arrived into chunk (replacing it); their number, 0
  // when none are waiting.
  virtual int take(std::string& chunk, int max) = 0;
  // The transfer is over (complete or failed) and every body byte was taken.
  virtual bool done() const = 0;
  // The transfer is over (complete or failed); body bytes may still wait to be taken. It then
  // holds no connection.
  virtual bool received() const { return done(); }
  // Body bytes that arrived and wait to be taken: bounded while the transfer pauses.
  virtual size_t held() const = 0;
};

class WebTransport {
 public:
  WebTransport() : serial_(next_serial()) {}
  virtual ~WebTransport() = default;
  WebTransport(const WebTransport&) = delete;
  WebTransport& operator=(const WebTransport&) = delete;
  // Tells transports apart, also one made where another stood in memory: no two of a process
  // have the same number.
  uint64_t serial() const { return serial_; }
  // Starts a transfer; it moves on only inside wait(). A transfer may outlive its transport:
  // the transport's end cancels every transfer still running (it is done at once, failed as
  // cancelled, its body dropped), and one that had its whole answer keeps it; either holds
  // nothing of the transport and may be used and dropped later.
  virtual std::unique_ptr<WebTransfer> start(const WebRequest& request) = 0;
  // Drives every transfer for at most ms milliseconds; returns early when one of them moved.
  // With no transfer it waits the whole time (a pause). moved, when given, gets each transfer
  // that moved in this wait (its head came in, body bytes arrived, it ended), once each.
  virtual void wait(int ms, std::vector<WebTransfer*>* moved = nullptr) = 0;

 private:
  static uint64_t next_serial() {
    static uint64_t last = 0;  // one thread makes them
    return ++last;
  }
  uint64_t serial_;
};

// Per-user text values by section and key under the application name "wd".
class SettingsStore {
 public:
  virtual ~SettingsStore() = default;
  // The stored text, or an empty text when the key or the section is missing.
  virtual std::string read(const std::string& section, const std::string& key) = 0;
  // false when the store refused the value (a read-only or broken store).
  virtual bool write(const std::string& section, const std::string& key,
                     const std::string& value) = 0;
  virtual bool delete_section(const std::string& section) = 0;
  virtual bool delete_key(const std::string& section, const std::string& key) = 0;
  // Makes every change so far durable; false when the store cannot be written.
  virtual bool flush() { return true; }
  // Where the store keeps its values (a file name), for the message when it cannot be written.
  virtual std::string location() const { return {}; }
};

// The system's command launcher: takes "start " followed by an address, a file, "mailto:..." or
// "wordpad readme.doc". The result is never looked at.
class Launcher {
 public:
  virtual ~Launcher() = default;
  virtual void run(const std::string& command) = 0;
};

// The command that opens the program's readme. The readme option names a readme.txt, yet the
// launcher has always been given this command.
inline constexpr const char* kReadmeCommand = "start wordpad readme.doc";

// What the display is told about. The window repaints the named part; a recorder logs it.
enum class Part {
  status,        // textbox_status
  counters,      // textbox_pages, textbox_links, Textbox_skipped
  tables,        // listbox_links, listbox_skipped (entries, checks or current rows)
  lists,         // List1, List2, List3
  visibility,    // commands/placeholders, tabs, logos, Slider1, Label_fase2, Picturebox_form3
  indicator,     // Picture2, Picturebox_status, the timers
  progress,      // ProgressBar1, ProgressBar2, Slider1 value
  page_buffers,  // sourceview, sourceview2
  options,       // text boxes and check boxes of the option pages
  engines,       // Picture1 logos (or the engines' names), the engines' health
};

class Display {
 public:
  virtual ~Display() = default;
  // at_once: the rules ask for the part to be shown now, not at the next idle moment.
  virtual void changed(Part part, bool at_once) = 0;
};

// Time of day for report names.
class Clock {
 public:
  virtual ~Clock() = default;
  // "hhmm": hours 00..23, then minutes.
  virtual std::string hhmm() = 0;
};

// The generator of the random start in fase 2: x = 327680 at start-up; each draw sets
// x = (x * 1140671485 + 12820163) mod 2^24 and gives x / 2^24. Never seeded from the clock, so a
// crawl's order can be reproduced.
class Random {
 public:
  double next() {
    x_ = (x_ * 1140671485ULL + 12820163ULL) % (1ULL << 24);
    return static_cast<double>(x_) / static_cast<double>(1ULL << 24);
  }

 private:
  uint64_t x_ = 327680;
};

}  // namespace wd
