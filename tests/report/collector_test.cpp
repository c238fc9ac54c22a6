// The export data collector and mask_tags: which tags are gathered from a page served on
// loopback, the lines they give, the status lines, the reading limit and the failures.
#include "report/collector.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "net/connect_map.h"
#include "net/posix_socket.h"
#include "report/report.h"
#include "support/fakes.h"
#include "support/http_server.h"
#include "support/scripted_socket.h"

namespace wd {
namespace {

// Keeps the written lines in memory in the order they come, so a test can compare the whole
// output, line breaks between entries included.
struct Lines : ReportWriter {
  std::vector<std::string> lines;
  void line(const std::string& text) override { lines.push_back(text); }
};

using V = std::vector<std::string>;

// ---- mask_tags

class MaskTagsTest : public ::testing::Test {
 protected:
  MaskTagsTest() { s_.current_url = "http://host/dir/page.htm"; }
  V mask(const std::string& tag) {
    Lines out;
    mask_tags(s_, out, tag);
    return out.lines;
  }
  Session s_;
};

TEST_F(MaskTagsTest, TitleAndMetaWindowsAreMaskedUpToTheFirstClosingTag) {
  // Each "<" and ">" turns into "#", and the text stops at the first "</". The "#" before "</li>"
  // is that closing tag's own "<", which is why the windows without a closing tag get no extra "#"
  // at their end.
  EXPECT_EQ(mask("<title>Home</title><meta name=x>"), V{"<li>#title#Home#</li>"});
  // A meta tag without a closing tag runs to the end of the window, line breaks as they are.
  EXPECT_EQ(mask("<meta name=\"k\" content=\"a\">\r\n<link>"),
            V{"<li>#meta name=\"k\" content=\"a\"#\r\n#link#</li>"});
  // A "<" that does not open a closing tag does not stop the text.
  EXPECT_EQ(mask("<titl<<b>x"), V{"<li>#titl##b#x</li>"});
}

// A link value may hold tabs and line breaks (only blanks, quotes and "#" cut it): in the link
// line they are percent-encoded, and an "&" of the shown address is escaped.
TEST_F(MaskTagsTest, ControlBytesOfALinkValueCannotBreakItsLine) {
  // The expected list stands in its own parentheses because the macro would otherwise split it at
  // the commas between its braces.
  EXPECT_EQ(mask("href=\"a\tb\r\nc.htm?x=1&y=2\">"),
            (V{"<li>",
               "<a href=\"http://host/dir/a%09b%0D%0Ac.htm?x=1&y=2\" > "
               "http://host/dir/a%09b%0D%0Ac.htm?x=1&amp;y=2</a>",
               "</li>"}));
}

TEST_F(MaskTagsTest, LinkWindowsGiveTheResolvedAddress) {
  // The first six windows spell one address in different ways, so they share this result: an
  // opening line, the link line and a closing line.
  const V a_htm = {"<li>", "<a href=\"http://host/dir/a.htm\" > http://host/dir/a.htm</a>",
                   "</li>"};
  struct Case {
    const char* window;
    V expected;
  } cases[] = {
      {"href=\"a.htm\">Home</a>", a_htm},
      {"href=a.htm>Home</a>", a_htm},
      {"href=a.htm#part>Home</a>", a_htm},  // the fragment is cut
      {"href=\"a.htm#part\">", a_htm},
      {" src=\"a.htm\" width=1>", a_htm},
      {" src=a.htm alt=x>", a_htm},
      {"href=http://other/b.htm>",
       {"<li>", "<a href=\"http://other/b.htm\" > http://other/b.htm</a>", "</li>"}},
  };
  for (const Case& c : cases) EXPECT_EQ(mask(c.window), c.expected) << c.window;
}

TEST_F(MaskTagsTest, OnlyTheExactKeysCountAsLinks) {
  // Upper case is no link key: the window is written as a title or meta window would be.
  EXPECT_EQ(mask("HREF=a.htm>"), V{"<li>HREF=a.htm#</li>"});
  // With a blank in front, as in the cases above, the same value is resolved as a link. Without it
  // the window takes the plain text path, where only the ">" changes.
  EXPECT_EQ(mask("src=a.htm>"), V{"<li>src=a.htm#</li>"});
}

// ---- collect_export_data against a loopback server

class CollectorTest : public ::testing::Test {
 protected:
  CollectorTest() : display_(s_) {
    // Requests for site.example end at the loopback server; the other host used with this fixture,
    // nowhere.example, must never reach it.
    map_.add(server_.rule("site.example"));
    map_.add(test::closed_rule());
    s_.Socket3 = make_posix_socket(s_, map_);
    s_.display = &display_;
  }

  // Each call gets a fresh writer and returns only its own lines, but the session stays, so boxes
  // ticked before one call still hold in the next.
  V collect(const std::string& page, const std::string& address = kPage) {
    server_.set_default({page, 0, 0});
    Lines out;
    collect_export_data(s_, address, out);
    return out.lines;
  }

  // Static because the default argument of collect() cannot name a non-static member.
  static inline const std::string kPage = "http://site.example/dir/page.htm";
  // Declaration order matters: display_ is built from s_, and members go in reverse order, so the
  // session and its socket are destroyed before the map and the server.
  test::HttpServer server_;
  ConnectMap map_;
  Session s_;
  test::RecordingDisplay display_;
};

TEST_F(CollectorTest, TitleInCapitalsIsNotGathered) {
  s_.Checkbox_export_title = true;
  EXPECT_EQ(collect("<html><TITLE>Big</TITLE><title>Home</title></html>"),
            V{"<li>#title#Home#</li>"});
  EXPECT_EQ(server_.requests(), V{"GET /dir/page.htm\r\n"});
  // The collector leaves the page's address, host and protocol in the session. Whoever interrupts
  // another page's scan has to put the former values back.
  EXPECT_EQ(s_.current_url, kPage);
  EXPECT_EQ(s_.current_host, "site.example");
  EXPECT_EQ(s_.current_protocol, "http://");
}

TEST_F(CollectorTest, AnchorAndLinkElementAreBothGathered) {
  s_.Checkbox_export_href = true;
  EXPECT_EQ(
      collect("<link rel=stylesheet href=\"s.css\"><a href=a.htm>A</a>"),
      (V{"<li>", "<a href=\"http://site.example/dir/s.css\" > http://site.example/dir/s.css</a>",
         "</li>", "<li>",
         "<a href=\"http://site.example/dir/a.htm\" > http://site.example/dir/a.htm</a>",
         "</li>"}));
}

TEST_F(CollectorTest, SourceAfterABlankIsFoundAndAfterALineBreakNot) {
  s_.Checkbox_export_img = true;
  EXPECT_EQ(
      collect("<img src=\"p.gif\"><img\nsrc=\"q.gif\"><img\r\nsrc=r.gif>"),
      (V{"<li>", "<a href=\"http://site.example/dir/p.gif\" > http://site.example/dir/p.gif</a>",
         "</li>"}));
}

TEST_F(CollectorTest, EachKeyNeedsItsOwnBoxAndEachFindGivesItsOwnLines) {
  const std::string page = "<meta name=a><title>T</title><a href=x.htm> <img src=y.gif>";
  s_.Checkbox_export_meta = true;
  // The meta window has no closing tag of its own and runs on to "</title>". It therefore swallows
  // the title, and the adjoining "><" shows as "##".
  EXPECT_EQ(collect(page), V{"<li>#meta name=a##title#T#</li>"});
  s_.Checkbox_export_meta = false;
  s_.Checkbox_export_title = true;
  EXPECT_EQ(collect(page), V{"<li>#title#T#</li>"});
  s_.Checkbox_export_meta = s_.Checkbox_export_href = s_.Checkbox_export_img = true;
  // One line for the meta window, one for the title, whose box is still ticked from above, and
  // three for each of the two links.
  EXPECT_EQ(collect(page).size(), 1u + 1u + 3u + 3u);
}

TEST_F(CollectorTest, ScannedEntryResolvesAgainstTheAddressAsStored) {
  s_.Checkbox_export_href = true;
  V lines = collect("<a href=a.htm>", "Http://site.example/dir/page.htm");
  // Stops the test here on a wrong count, since lines[1] would otherwise read past the end.
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_EQ(lines[1],
            "<a href=\"Http://site.example/dir/a.htm\" > Http://site.example/dir/a.htm</a>");
}

TEST_F(CollectorTest, UnreachableHostLeavesNothingAndTheReadingStatus) {
  s_.Checkbox_export_title = true;
  s_.ProgressBar1.set_max(50);
  // Starts the bar away from 0, so the 0 expected at the end shows that the collector reset it
  // even though no page came.
  s_.ProgressBar1.set_value(20);
  EXPECT_TRUE(collect("<title>x</title>", "http://nowhere.example/a.htm").empty());
  EXPECT_EQ(server_.connections(), 0);
  EXPECT_EQ(s_.textbox_status, "Reading export data http://nowhere.example/a.htm");
  EXPECT_EQ(s_.ProgressBar1.value, 0);
}

TEST_F(CollectorTest, ShortPageIsScannedAndTheBarKeepsItsMaximum) {
  s_.Checkbox_export_title = true;
  // The page has 19 bytes, less than one step of a hundred, so this maximum must survive; the page
  // of 2500 bytes in the next test sets it to 25.
  s_.ProgressBar1.set_max(7);
  EXPECT_EQ(collect("<title>Tiny</title>"), V{"<li>#title#Tiny#</li>"});
  EXPECT_EQ(s_.ProgressBar1.max, 7);
  EXPECT_EQ(s_.ProgressBar1.value, 0);
  EXPECT_EQ(s_.sourceview3, "<title>Tiny</title>");
}

TEST_F(CollectorTest, StatusLinesAndProgressFollowThePage) {
  s_.Checkbox_export_title = true;
  std::vector<double> values;
  s_.yield = [&] { values.push_back(s_.ProgressBar1.value); };
  collect(std::string(2500, 'x'));
  V scanning;
  // Reading and scanning share one list of statuses, so the scanning lines are picked out by their
  // prefix.
  for (const std::string& st : display_.statuses)
    if (st.rfind("Scanning", 0) == 0) scanning.push_back(st);
  // 2500 positions give lines at 1, 101 and so on to 2401, which is 25, plus the opening one. The
  // Kb figures are whole units rounded down: 1001 still shows 0, 1101 shows 1.
  ASSERT_EQ(scanning.size(), 26u);  // "Scanning " and one line per hundred positions
  EXPECT_EQ(scanning[0], "Scanning " + kPage);
  EXPECT_EQ(scanning[1], "Scanning (0Kb of 2Kb) " + kPage);
  EXPECT_EQ(scanning[11], "Scanning (0Kb of 2Kb) " + kPage);  // position 1001
  EXPECT_EQ(scanning[12], "Scanning (1Kb of 2Kb) " + kPage);  // position 1101
  EXPECT_EQ(scanning[25], "Scanning (2Kb of 2Kb) " + kPage);  // position 2401
  EXPECT_EQ(display_.statuses.front(), "Reading export data " + kPage);
  EXPECT_EQ(s_.ProgressBar1.max, 25);
  EXPECT_EQ(values.back(), 24);  // the value at the last scan yield, before it returns to 0
  EXPECT_EQ(s_.ProgressBar1.value, 0);
}

TEST_F(CollectorTest, LeavesTheLinkCheckStateAlone) {
  s_.Checkbox_export_title = true;
  s_.link_ok = true;
  // The collector fills sourceview3 through Socket3, so a link check waiting in a yield keeps its
  // page and verdict.
  s_.sourceview2 = "a link check's page";
  collect("<title>x</title>");
  EXPECT_TRUE(s_.link_ok);
  EXPECT_EQ(s_.sourceview2, "a link check's page");
}

TEST_F(CollectorTest, BreakWhileReadingWritesNothing) {
  s_.Checkbox_export_title = true;
  // The title stands at the very front, so it may already have arrived when Break is set; the
  // empty output shows that what was read is not scanned.
  server_.set_default({"<title>a</title>" + std::string(3000, ' '), 100, 5});
  s_.yield = [&] { s_.break_requested = true; };
  Lines out;
  collect_export_data(s_, kPage, out);
  EXPECT_TRUE(out.lines.empty());
  // The collector leaves the flag set for its caller to see; export_command clears it when a new
  // export starts.
  EXPECT_TRUE(s_.break_requested);
}

// A server that sends a byte at every read and never closes.
class EndlessSocket : public Socket {
 public:
  int receives = 0;
  int closes = 0;
  bool set_host(const std::string&) override { return true; }
  void set_ports(const std::string&, const std::string&) override {}
  void open_connection() override {}
  bool is_connected() override { return true; }
  int send_text(const std::string& text) override { return static_cast<int>(text.size()); }
  // Neither this nor is_connected() ever reports an end, so only the collector's own limits can
  // stop the reading.
  bool at_end() override { return false; }
  int receive_chunk(std::string& chunk, int) override {
    ++receives;
    chunk = "<";
    return 1;
  }
  void close_connection() override { ++closes; }
};

TEST(CollectorLimitTest, ServerThatNeverClosesIsReadForAtMost30001Passes) {
  Session s;
  auto socket = std::make_unique<EndlessSocket>();
  // Ownership moves into the session below; this pointer stays usable for the counters as long as
  // the session holds the socket.
  EndlessSocket* raw = socket.get();
  s.Socket3 = std::move(socket);
  Lines out;
  collect_export_data(s, "http://endless/", out);
  // The limit lets one read more than the constant through. Each read brings one byte, so the
  // buffer's size must equal the same count.
  EXPECT_EQ(raw->receives, kExportReadPasses + 1);
  EXPECT_EQ(s.sourceview3.size(), static_cast<size_t>(kExportReadPasses + 1));
  EXPECT_EQ(raw->closes, 1);
}

// A server that drips one byte every ten seconds is read for the collector's time only, and
// the page that came is scanned as usual.
TEST(CollectorLimitTest, ASlowServerIsLeftWhenTheExportPageTimeIsUp) {
  Session s;
  s.Checkbox_export_title = true;
  auto now = std::chrono::steady_clock::time_point{} + std::chrono::hours(1);
  // The collector's clock reads the local variable that the socket moves forward, so the test runs
  // through the whole time limit without waiting.
  s.steady_now = [&] { return now; };
  auto owned = std::make_unique<test::DripSocket>(now, std::chrono::seconds(10));
  test::DripSocket& drip = *owned;
  s.Socket3 = std::move(owned);
  const auto start = now;
  Lines out;
  collect_export_data(s, "http://slow.test/", out);
  // Dividing two durations gives a plain count of reads. Together with the next check this needs
  // kExportPageTime to be a multiple of ten seconds.
  EXPECT_EQ(drip.receives, kExportPageTime / std::chrono::seconds(10));
  EXPECT_EQ(now - start, kExportPageTime);
  EXPECT_EQ(s.sourceview3, std::string(static_cast<size_t>(drip.receives), 'x'));
  EXPECT_FALSE(drip.is_connected());
}

TEST(CollectorLimitTest, FullBufferDropsChunksSilently) {
  Session s;
  // Chunks of one byte fill the buffer to exactly 100; the bytes that follow are dropped, and the
  // call still returns normally.
  s.page_buffer_capacity = 100;
  s.Socket3 = std::make_unique<EndlessSocket>();
  Lines out;
  collect_export_data(s, "http://endless/", out);
  EXPECT_EQ(s.sourceview3.size(), 100u);
}

}  // namespace
}  // namespace wd
