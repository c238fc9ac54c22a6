// The bounds of what the link reader gives its tokenizer, so that a page costs its bytes whatever
// its shape: a start tag keeps its first attributes and those within its first bytes, and the
// links of every later tag; the nesting goes no deeper than the bound and loses no link; and a
// long parse yields between its blocks, so that Break ends it at once.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "core/session.h"
#include "net/html_links.h"
#include "net/web_fetch.h"
#include "support/fakes.h"

namespace wd {
namespace {

std::vector<std::string> values(const PageLinks& r) {
  std::vector<std::string> out;
  for (size_t i = 0; i < r.size(); ++i) out.emplace_back(r.value(i));
  return out;
}

PageLinks in_chunks(const std::string& page, size_t n) {
  HtmlLinks t;
  for (size_t i = 0; i < page.size(); i += n) t.feed(page.substr(i, n));
  t.finish();
  return t.take();
}

// n attributes that name no link.
std::string plain_attributes(size_t n) {
  std::string out;
  for (size_t i = 0; i < n; ++i) out += " a" + std::to_string(i) + "=\"" + std::to_string(i) + "\"";
  return out;
}

struct ShapeCase {
  const char* name;
  std::string page;
  std::vector<std::string> links;
  // The same page with the tag as the bound leaves it: the tokenizer reads both alike.
  std::string bounded;
};

const std::string kFill = plain_attributes(kMostTagAttributes - 1);
const std::string kLongValue = " data-x=\"" + std::string(kLongestTag, 'x') + "\"";

class TagBounds : public ::testing::TestWithParam<ShapeCase> {};

TEST_P(TagBounds, TheTagKeepsWhatStandsWithinTheBoundAndEveryLaterTagItsLinks) {
  const ShapeCase& c = GetParam();
  for (size_t n : {c.page.size(), size_t{4096}, size_t{256}, size_t{7}}) {
    const PageLinks r = in_chunks(c.page, n);
    EXPECT_EQ(values(r), c.links) << "chunks of " << n;
    EXPECT_EQ(r.bytes, c.page.size());
    // A link after the cut stands where the body has it, not where the parser's shorter input
    // did.
    const size_t next = c.page.rfind("<a href=\"next.htm\"");
    ASSERT_NE(next, std::string::npos);
    ASSERT_FALSE(r.empty());
    EXPECT_GE(r.offset(r.size() - 1), next) << "chunks of " << n;
    EXPECT_LE(r.offset(r.size() - 1), c.page.size()) << "chunks of " << n;
  }
  EXPECT_EQ(values(html_links_of(c.bounded)), c.links);
}

INSTANTIATE_TEST_SUITE_P(
    Shapes, TagBounds,
    ::testing::Values(ShapeCase{"attributes_the_last_within_the_bound_counts",
                                "<img" + kFill + " src=\"kept.png\" srcset=\"cut.png\"" +
                                    plain_attributes(1000) + "><a href=\"next.htm\">n</a>",
                                {"kept.png", "next.htm"},
                                "<img" + kFill + " src=\"kept.png\"><a href=\"next.htm\">n</a>"},
                      ShapeCase{"attributes_a_value_passed_over_holds_a_tag",
                                "<a href=\"first.htm\"" + kFill + plain_attributes(300) +
                                    " title='<a href=\"fake.htm\">'><a href=\"next.htm\">n</a>",
                                {"first.htm", "next.htm"},
                                "<a href=\"first.htm\"" + kFill + "><a href=\"next.htm\">n</a>"},
                      ShapeCase{"attributes_of_a_script_its_text_stays_script",
                                "<script" + kFill + " x=1 src=\"cut.js\">" +
                                    "<a href=\"in-script.htm\"></script><a href=\"next.htm\">n</a>",
                                {"next.htm"},
                                "<script" + kFill + " x=1><a href=\"in-script.htm\"></script>" +
                                    "<a href=\"next.htm\">n</a>"},
                      ShapeCase{
                          "attributes_of_a_closed_script_it_stays_closed",
                          "<script" + kFill + " x=1 y=2 />" + "<a href=\"next.htm\">n</a></script>",
                          {"next.htm"},
                          "<script" + kFill + " x=1 /><a href=\"next.htm\">n</a></script>"},
                      ShapeCase{"length_a_long_value_ends_what_is_kept",
                                "<img src=\"kept.png\"" + kLongValue +
                                    " srcset=\"cut.png\"><a href=\"next.htm\">n</a>",
                                {"kept.png", "next.htm"},
                                "<img src=\"kept.png\"><a href=\"next.htm\">n</a>"},
                      ShapeCase{"length_a_tag_just_within_it_is_whole",
                                "<img" + kLongValue.substr(0, kLongestTag - 64) +
                                    "\" srcset=\"kept.png\"><a href=\"next.htm\">n</a>",
                                {"kept.png", "next.htm"},
                                "<img srcset=\"kept.png\"><a href=\"next.htm\">n</a>"}),
    [](const auto& info) { return std::string(info.param.name); });

// The tokenizer given a page as it arrives, and asked how deep it holds the nesting.
class Nesting : public ::testing::Test {
 protected:
  // What the parser holds open once it was given page (a padding of text makes sure it was).
  size_t open_after(const std::string& page) {
    t.feed(page + std::string(3 * 4096, 'x'));
    return t.open_elements();
  }
  HtmlLinks t;
  static std::string repeat(const std::string& text, size_t n) {
    std::string out;
    for (size_t i = 0; i < n; ++i) out += text;
    return out;
  }
};

TEST_F(Nesting, GoesNoDeeperThanTheBoundAndLosesNoLink) {
  const size_t deep = 2 * kMostOpenElements;
  EXPECT_EQ(open_after("<html><head><title>T</title></head><body>" + repeat("<div>", deep)),
            kMostOpenElements);
  t.feed("<a href=\"deep.htm\">d</a>" + repeat("</span>", deep) + "<a href=\"after.htm\">a</a>");
  t.finish();
  EXPECT_EQ(values(t.result()), (std::vector<std::string>{"deep.htm", "after.htm"}));
  EXPECT_EQ(t.result().title, "T");
}

TEST_F(Nesting, ElementsClosedAtOnceTakeNoPlace) {
  // At the bound, <br> and "<p/>" close as they open: the elements they stand in stay open.
  EXPECT_EQ(
      open_after("<body>" + repeat("<div>", kMostOpenElements + 10) + repeat("<br><span/>", 50)),
      kMostOpenElements);
}

TEST_F(Nesting, AScriptPastTheBoundIsStillAScript) {
  open_after("<body>" + repeat("<div>", kMostOpenElements + 10) +
             "<script><a href=\"in-script.htm\"></script><a href=\"after.htm\">a</a>");
  t.finish();
  EXPECT_EQ(values(t.result()), (std::vector<std::string>{"after.htm"}));
}

// A page of blocks of links, given to the tokenizer whole.
std::string page_of_links(int n) {
  std::string page = "<html><body>";
  for (int i = 0; i < n; ++i) page += "<p><a href=\"p" + std::to_string(i) + ".htm\">link</a></p>";
  return page + "</body></html>";
}

TEST(TokenizerStop, IsAskedBetweenBlocksAndEndsTheReadingThere) {
  const std::string page = page_of_links(2000);  // some 80 KB: tens of blocks
  const size_t all = html_links_of(page).size();
  for (int asked_at : {1, 2, 5}) {
    HtmlLinks t;
    int asked = 0;
    t.feed(page, [&] { return ++asked >= asked_at; });
    EXPECT_EQ(asked, asked_at);
    EXPECT_TRUE(t.stopped());
    const size_t read = t.result().size();
    // The blocks before the stop are read, nothing after it (not even at the end of the body).
    EXPECT_LT(read, all);
    if (asked_at > 1) {
      EXPECT_GT(read, 0u);
    }
    for (size_t i = 0; i < read; ++i) EXPECT_LT(t.result().offset(i), asked_at * 4096u);
    t.feed(page, [&] { return ++asked > 0; });
    t.finish();
    EXPECT_EQ(t.result().size(), read);
    EXPECT_EQ(asked, asked_at);
  }
}

// The page fetch of a kept body: a comment of 100 KB is given to the tokenizer in one piece
// (the read loop holds a "<" without its ">" up to a bound, then gives it on), which the
// tokenizer parses in tens of blocks. The session's clock moves 60 ms at each look, more than
// a slice: the parse yields between its blocks, and Break there ends the reading at once.
class LongParse : public ::testing::Test {
 protected:
  LongParse() : display(s) {
    s.display = &display;
    s.web_mode = true;
    s.steady_now = [this] { return clock += std::chrono::milliseconds(60); };
    s.yield = [this] {
      const int chunks = reading_statuses();
      if (s.break_requested) {
        ++after_break;
      } else if (chunks == chunks_at_last_yield) {
        // More than one yield in a chunk: the tokenizer's, between its blocks.
        if (++parse_yields == break_at_parse_yield) {
          s.break_requested = true;
          chunks_at_break = chunks;
        }
      }
      chunks_at_last_yield = chunks;
    };
  }
  int reading_statuses() const {
    int n = 0;
    for (const std::string& line : display.statuses) n += line.starts_with("Reading (");
    return n;
  }
  std::vector<std::string> read() {
    const std::string url = "http://shapes.test/";
    keep_checked_page(s, url, url, 200, page);
    EXPECT_TRUE(ophalen_kept(s, url));
    return s.page_links ? values(*s.page_links) : std::vector<std::string>{};
  }

  const std::string page = "<a href=\"first.htm\">f</a><!--" + std::string(100000, 'x') +
                           "--><a href=\"after.htm\">a</a>";
  Session s;
  test::RecordingDisplay display;
  std::chrono::steady_clock::time_point clock{};
  int parse_yields = 0;
  int after_break = 0;
  int chunks_at_break = 0;
  int chunks_at_last_yield = 0;
  int break_at_parse_yield = 0;
};

TEST_F(LongParse, YieldsBetweenItsBlocks) {
  EXPECT_EQ(read(), (std::vector<std::string>{"first.htm", "after.htm"}));
  EXPECT_GT(parse_yields, 1);
}

TEST_F(LongParse, EndsAtOnceOnBreak) {
  break_at_parse_yield = 2;
  EXPECT_EQ(read(), (std::vector<std::string>{"first.htm"}));
  EXPECT_EQ(parse_yields, 2);
  // The reading ended at the Break: no chunk more, and one yield at most as the read loop ends.
  EXPECT_EQ(reading_statuses(), chunks_at_break);
  EXPECT_LE(after_break, 1);
}

}  // namespace
}  // namespace wd
