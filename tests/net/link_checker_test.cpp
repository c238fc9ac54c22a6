// The link checker: error words in titles and meta tags, the seam between chunks, the read
// limits and the text search. A scripted socket gives exact chunk boundaries; the loopback
// server shows the check over a real connection.
#include "net/link_checker.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "core/text.h"
#include "net/posix_socket.h"
#include "support/fakes.h"
#include "support/http_server.h"
#include "support/scripted_socket.h"

namespace wd {
namespace {

// Hands out the given chunks one per receive; at_end once all are given.
class ScriptedSocket : public Socket {
 public:
  // Each entry is what one receive hands over, so a test decides exactly where the page text is
  // cut.
  std::vector<std::string> chunks;
  bool host_ok = true;
  bool connect_ok = true;
  std::vector<std::string> sent;
  // Index of the next chunk to give. A test that fills chunks by hand for a second check must set
  // this back to 0, or the reading goes on from where the first check ended; page() does it
  // itself.
  size_t next = 0;
  // Counts calls, so a close on a socket that never connected is seen too.
  int closes = 0;

  bool set_host(const std::string& host) override { return host_ok && !host.empty(); }
  void set_ports(const std::string&, const std::string&) override {}
  // A failed connection shows only through is_connected(), since opening returns nothing.
  void open_connection() override { connected_ = connect_ok; }
  bool is_connected() override { return connected_; }
  int send_text(const std::string& text) override {
    sent.push_back(text);
    return static_cast<int>(text.size());
  }
  bool at_end() override { return next >= chunks.size(); }
  // The int argument is ignored: a chunk comes whole, whatever its size. Past the last chunk the
  // text is emptied and 0 returned.
  int receive_chunk(std::string& chunk, int) override {
    chunk = next < chunks.size() ? chunks[next++] : std::string();
    return static_cast<int>(chunk.size());
  }
  void close_connection() override {
    ++closes;
    connected_ = false;
  }

 private:
  bool connected_ = false;
};

class LinkCheckTest : public ::testing::Test {
 protected:
  LinkCheckTest() {
    s.display = &display;
    auto scripted = std::make_unique<ScriptedSocket>();
    // The raw pointer is taken before the move, since the session owns the socket afterwards. It
    // may be used only while Socket2 still holds this socket.
    socket = scripted.get();
    s.Socket2 = std::move(scripted);
  }
  // The page cut into chunks of n bytes.
  void page(const std::string& text, size_t n = 256) {
    socket->chunks.clear();
    socket->next = 0;
    // A text of 300 characters at the default size gives chunks of 256 and 44. An empty text gives
    // no chunk, so at_end() is true from the start.
    for (size_t at = 0; at < text.size(); at += n) socket->chunks.push_back(text.substr(at, n));
  }
  bool check(const std::string& url = "http://host/a.htm") {
    check_link(s, url);
    return s.link_ok;
  }
  int reads() const {
    // Reads are counted by their status lines. The lines pile up over several checks, so a test
    // that counts a second check must clear them first.
    return static_cast<int>(
        std::count_if(display.statuses.begin(), display.statuses.end(),
                      [](const std::string& l) { return starts_with(l, "Reading link ("); }));
  }

  Session s;
  // Built from s, so it must stay declared after it.
  test::RecordingDisplay display{s};
  ScriptedSocket* socket = nullptr;
};

struct TitleCase {
  const char* page;
  bool ok;
};

class LinkCheckTitles : public LinkCheckTest, public ::testing::WithParamInterface<TitleCase> {};

// The whole path is run, from request to verdict, with the page given in chunks of up to 256
// characters.
TEST_P(LinkCheckTitles, JudgesThePageByItsHead) {
  page(GetParam().page);
  EXPECT_EQ(check(), GetParam().ok) << GetParam().page;
}

// The words match in either case and must be complete: "404 Not Found" is bad, while "Errata"
// shares only its first three letters with "error" and stays good. A word after the first "</" no
// longer counts, even when that mark closes another tag.
INSTANTIATE_TEST_SUITE_P(
    Pages, LinkCheckTitles,
    ::testing::Values(TitleCase{"<html><head><title>404 Not Found</title></head></html>", false},
                      TitleCase{"<title>Not found</title>", false},
                      TitleCase{"<title>Errata</title>", true},
                      TitleCase{"<title>Sorry, gone</title>", false},
                      TitleCase{"<title>Invalid request</title>", false},
                      TitleCase{"<title>Fine</title><body>error</body>", true},
                      // Capitals are not examined.
                      TitleCase{"<TITLE>Error</TITLE>", true},
                      // Without a "</", the whole 120-character window counts, tags after it too.
                      TitleCase{"<meta name=\"x\" content=\"y\"><p>An error occurred", false},
                      TitleCase{"<meta name=\"description\" content=\"an error-free page\"></meta>",
                                false},
                      TitleCase{"<meta name=\"x\"></x> error", true}, TitleCase{"", true}));

TEST_F(LinkCheckTest, RefusedLinkIsBadAndShowsOnlyTheCheckingLine) {
  socket->connect_ok = false;
  // Starts away from zero, so that the 0 expected below can only come from the check.
  s.ProgressBar2.set_value(50);
  EXPECT_FALSE(check("http://host/x"));
  EXPECT_EQ(display.statuses, std::vector<std::string>{"Checking link http://host/x"});
  // The socket is closed once even though the connection was refused.
  EXPECT_EQ(socket->closes, 1);
  EXPECT_EQ(s.ProgressBar2.value, 0);
  socket->host_ok = false;
  EXPECT_FALSE(check("http://host/x"));
}

TEST_F(LinkCheckTest, StatusLinesAndRequest) {
  page("<title>x</title>");
  EXPECT_TRUE(check("http://host/d/a.htm"));
  // The request is the path alone on one line, without a protocol version or header lines.
  EXPECT_EQ(socket->sent, std::vector<std::string>{"GET /d/a.htm\r\n"});
  EXPECT_EQ(display.statuses, (std::vector<std::string>{"Checking link http://host/d/a.htm",
                                                        "Reading link (0Kb) http://host/d/a.htm",
                                                        "Scanning link http://host/d/a.htm"}));
  EXPECT_EQ(s.sourceview2, "<title>x</title>");
  EXPECT_EQ(s.check_count, 1);
  EXPECT_EQ(s.Picture2, 17);
  EXPECT_EQ(s.ProgressBar2.value, 0);
}

TEST_F(LinkCheckTest, TitleCutByTheChunkBoundaryIsFoundThroughTheSeam) {
  // 250 blanks and the six characters of "<title" fill the first chunk to exactly 256, so the
  // closing ">" opens the second. Neither chunk holds the whole tag, and only text joined across
  // the boundary can show it.
  std::string head = std::string(250, ' ') + "<title";
  ASSERT_EQ(head.size(), 256u);
  socket->chunks = {head, ">Page not found</title>"};
  EXPECT_FALSE(check());
  // Without the error word the seam finds the "</" and the link stays good.
  socket->chunks = {head, ">Welcome</title> not found"};
  // The first check used up both chunks and left the index at 2.
  socket->next = 0;
  EXPECT_TRUE(check());
}

TEST_F(LinkCheckTest, ReadsAreLimitedWithoutTextSearch) {
  // More chunks than the limit lets through, so the reading ends by the limit and not because the
  // page is over.
  socket->chunks.assign(2000, std::string(256, 'x'));
  EXPECT_TRUE(check());
  EXPECT_EQ(reads(), 1501);
  EXPECT_EQ(s.check_count, 1501);
  EXPECT_EQ(s.sourceview2.size(), 1501u * 256u);
}

// One byte every ten seconds would hold a check for hours before its read limit: the check's
// reading is bounded in time, ends as the read limit ends it, and judges what came.
TEST_F(LinkCheckTest, ASlowServerIsLeftWhenTheCheckTimeIsUp) {
  // Both modes are run because text search lifts the limit of 1501 reads, so the time must bound
  // the check by itself.
  for (bool text_search : {false, true}) {
    SCOPED_TRACE(text_search);
    s.Checkbox_text_search = text_search;
    auto now = std::chrono::steady_clock::time_point{} + std::chrono::hours(1);
    // The session reads the same variable that the drip socket is given, so time passes without
    // any real waiting.
    s.steady_now = [&] { return now; };
    auto owned = std::make_unique<test::DripSocket>(now, std::chrono::seconds(10));
    // Taken before the move, because the test still needs the counters afterwards. The fixture's
    // own pointer names the replaced socket and is not used here.
    test::DripSocket& drip = *owned;
    s.Socket2 = std::move(owned);
    const auto start = now;
    EXPECT_TRUE(check());
    // One receive takes ten seconds, so a limit of 60 seconds would mean 6 receives.
    EXPECT_EQ(drip.receives, kLinkCheckTime / std::chrono::seconds(10));
    EXPECT_EQ(now - start, kLinkCheckTime);
    EXPECT_EQ(s.check_count, drip.receives);
    EXPECT_FALSE(drip.is_connected());
  }
}

TEST_F(LinkCheckTest, TextSearchReadsOnButStoresAtMostTheTable) {
  s.Checkbox_text_search = true;
  // Small chunks keep the page buffer out of play: even 6000 of them make 96,000 bytes, less than
  // the 384,256 stored in the test of the read limit.
  socket->chunks.assign(2000, std::string(16, 'x'));
  check();
  // Well past the 1501 reads at which a check without text search ends.
  EXPECT_EQ(reads(), 2000);
  socket->chunks.assign(6000, std::string(16, 'x'));
  socket->next = 0;
  // Without this the 2000 lines of the first check would be counted again.
  display.statuses.clear();
  check();
  // Entry 5000 filled: reading stops there.
  EXPECT_EQ(reads(), 5001);
  EXPECT_EQ(s.check_count, kTagTableLast);
}

TEST_F(LinkCheckTest, FullSecondBufferStopsReadingAndTheScanCoversWhatWasStored) {
  // Two chunks of 256 make 512 and fit; a third would make 768. It is therefore read but not
  // stored, which gives three reads and a count of two. The title starts at 300, inside the second
  // chunk.
  s.page_buffer_capacity = 600;
  page(std::string(300, 'x') + "<title>Error</title>" + std::string(2000, 'y'));
  EXPECT_FALSE(check());  // the title came within what was stored
  EXPECT_EQ(s.check_count, 2);
  EXPECT_EQ(reads(), 3);
  // Here the title starts at 1000, behind the 512 characters that are stored, so the scan never
  // meets it and the link stays good.
  page(std::string(1000, 'x') + "<title>Error</title>");
  EXPECT_TRUE(check());
}

TEST_F(LinkCheckTest, BreakStopsReadingAndTheScanWithTheResultSoFar) {
  page(std::string(5000, 'x') + "<title>Error</title>");
  test::ScriptedYield y;
  // The break is raised from inside the check, while it yields. The page has 20 chunks and its bad
  // title stands in the last one, so after a single read nothing speaks against the link.
  y.at[1] = [this] { s.break_requested = true; };
  s.yield = y.fn();
  EXPECT_TRUE(check());
  EXPECT_EQ(reads(), 1);
}

struct TermCase {
  const char* name;
  // The two check boxes are set as opposites from this one value.
  bool use_or;
  // Terms by box position; an empty string leaves a gap. There may be no more of them than the
  // session has boxes.
  std::vector<std::string> boxes;
  const char* page;
  bool priority;
};

class LinkCheckTerms : public LinkCheckTest, public ::testing::WithParamInterface<TermCase> {};

// Finding terms changes the priority alone: the link stays good whether they are found or not.
TEST_P(LinkCheckTerms, TextSearchSetsPriority) {
  const TermCase& c = GetParam();
  s.Checkbox_text_search = true;
  s.Checkbox_or = c.use_or;
  s.Checkbox_and = !c.use_or;
  for (size_t k = 0; k < c.boxes.size(); ++k) s.Textbox_text_search[k] = c.boxes[k];
  // Cleared first, so that a true afterwards comes from this check.
  s.link_priority = false;
  // For example "beta, then ALPHA" arrives as "beta, t", "hen ALP" and "HA", which cuts the second
  // term in two.
  page(c.page, 7);  // terms across chunk boundaries are found through the seam
  check();
  EXPECT_EQ(s.link_priority, c.priority);
  EXPECT_TRUE(s.link_ok);
}

// Empty boxes are passed over: with gaps, AND needs just "Beta" and "gam", in either case and also
// inside longer words. With no term at all the priority is not set. The names become test names
// unchanged, so they must be unique and free of blanks and punctuation.
INSTANTIATE_TEST_SUITE_P(
    Terms, LinkCheckTerms,
    ::testing::Values(
        TermCase{"OrOneOfTwo", true, {"alpha", "beta"}, "<p>only beta here</p>", true},
        TermCase{"AndOneOfTwo", false, {"alpha", "beta"}, "<p>only beta here</p>", false},
        TermCase{"AndBoth", false, {"alpha", "beta"}, "beta, then ALPHA", true},
        TermCase{"OrNone", true, {"alpha", "beta"}, "gamma", false},
        TermCase{"AllBoxesEmpty", true, {}, "anything at all", false},
        TermCase{"AndWithGaps", false, {"", "Beta", "", "", "gam"}, "xGAMMAx betA", true},
        // At a title start no term is looked for; inside the title it is.
        TermCase{"TermInsideTitle", true, {"<title"}, "<title>x</title>", false},
        TermCase{"TermAfterTitleStart", true, {"title"}, "<title>x</title>", true}),
    [](const auto& info) { return std::string(info.param.name); });

// The scan of a checked page yields per chunk, not per byte: a page of 40 chunks of 100 bytes
// costs a few yields a chunk (its read, its scan), not thousands; the error title in the last
// chunk is still found.
TEST_F(LinkCheckTest, TheScanYieldsPerChunkNotPerByte) {
  const std::string tail = "<title>Error</title>";
  page(std::string(4000 - tail.size(), 'x') + tail, 100);
  const int chunks = static_cast<int>(socket->chunks.size());
  ASSERT_EQ(chunks, 40);
  test::ScriptedYield y;
  s.yield = y.fn();
  EXPECT_FALSE(check());
  EXPECT_GE(y.calls, 2 * chunks);  // one for each read, at least one for each chunk scanned
  EXPECT_LE(y.calls, 4 * chunks);
}

// One text handed to the head-tag scan is one yield; a Break asked in it leaves the text unread.
TEST(ScanHeadTags, YieldsOnceForTheTextAndABreakThereLeavesItUnread) {
  const std::string text = std::string(1000, 'x') + "<title>Error</title>";
  for (bool break_at_yield : {false, true}) {
    Session s;
    test::ScriptedYield y;
    if (break_at_yield) y.at[1] = [&s] { s.break_requested = true; };
    s.yield = y.fn();
    s.link_ok = true;
    scan_head_tags(s, text);
    EXPECT_EQ(y.calls, 1) << break_at_yield;
    EXPECT_EQ(s.link_ok, break_at_yield) << break_at_yield;
  }
}

TEST(CheckErrorWords, EndsAtTheFirstCloseMark) {
  // Calls the word check directly on one text. The pairs "not foun" and "not found", "invali" and
  // "invalid" show that a word cut short does not count.
  struct Case {
    const char* text;
    bool ok;
  } cases[] = {{"<title>ERROR</title>", false}, {"<title>x</title>error", true},
               {"<title>not foun", true},       {"<title>not found", false},
               {"<title>invalid", false},       {"<title>invali", true},
               {"</title>sorry", true},         {"<meta sorry", false}};
  for (const Case& c : cases) {
    Session s;
    // Starts good, so a false result is the work of the call.
    s.link_ok = true;
    check_error_words(s, c.text);
    EXPECT_EQ(s.link_ok, c.ok) << c.text;
  }
}

TEST(CheckLinkOverLoopback, BadTitleFromARealServer) {
  test::HttpServer server;
  server.set_page("/gone.htm", {"<html><title>404 Not Found</title>"});
  server.set_page("/ok.htm", {"<html><title>Errata</title>"});
  ConnectMap map;
  // The first rule leads "host" to the loopback server. No rule names "unrouted", and its check
  // must fail without reaching the server.
  ASSERT_TRUE(map.add(server.rule("host")));
  ASSERT_TRUE(map.add(test::closed_rule()));
  Session s;
  s.Socket2 = make_posix_socket(s, map, SocketTimeouts{5000, 5000});
  check_link(s, "http://host/gone.htm");
  EXPECT_FALSE(s.link_ok);
  check_link(s, "http://host/ok.htm");
  EXPECT_TRUE(s.link_ok);
  check_link(s, "http://unrouted/ok.htm");
  EXPECT_FALSE(s.link_ok);
  // The exact list also proves that one check sends one request and that the unrouted link sent
  // none here.
  EXPECT_EQ(server.requests(), (std::vector<std::string>{"GET /gone.htm\r\n", "GET /ok.htm\r\n"}));
}

}  // namespace
}  // namespace wd
