// Tag extraction: what the page buffer and the tag table keep of a page arriving in chunks.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "core/session.h"
#include "core/text.h"
#include "net/fetch.h"

namespace wd {
namespace {

std::string upper(std::string t) {
  for (char& c : t)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);
  return t;
}

struct TagCase {
  const char* name;
  bool capture_before;
  std::vector<std::string> chunks;
  std::string returned;              // all chunks' results, joined
  std::vector<std::string> entries;  // entries 0..tag_count
  bool capture_after;
};

class ExtractTagsCases : public ::testing::TestWithParam<TagCase> {};

TEST_P(ExtractTagsCases, FillsTableAndReturnsCapturedText) {
  const TagCase& c = GetParam();
  Session s;
  s.tag_capture = c.capture_before;
  std::string returned;
  for (const std::string& chunk : c.chunks) returned += extract_tags(s, chunk);
  EXPECT_EQ(returned, c.returned);
  std::vector<std::string> entries(s.tag_table.begin(), s.tag_table.begin() + s.tag_count + 1);
  EXPECT_EQ(entries, c.entries);
  EXPECT_EQ(s.tag_capture, c.capture_after);
}

INSTANTIATE_TEST_SUITE_P(
    Pages, ExtractTagsCases,
    ::testing::Values(
        // The first characters of a page are captured before any "<".
        TagCase{"PlainTextStart",
                true,
                {"Hi there> <a href=x>tail"},
                "Hi there><a href=x>",
                {"Hi there>", "<a href=x>", ""},
                false},
        // A ">" in plain text closes the open entry, empty or not.
        TagCase{
            "BareGreaterThanClosesEmptyEntry", false, {"x>y<hr>z"}, "<hr>", {"", "<hr>"}, false},
        TagCase{"ListItemJoinsAnchor",
                false,
                {"<li><a href=\"x.htm\">text"},
                "<li><a href=\"x.htm\">",
                {"<li><a href=\"x.htm\">", ""},
                false},
        TagCase{"CapitalListItemIsOwnEntry",
                false,
                {"<LI><a href=\"x.htm\">"},
                "<LI><a href=\"x.htm\">",
                {"<LI>", "<a href=\"x.htm\">", ""},
                false},
        TagCase{"CloseAnchorJoinsNextTag",
                false,
                {"<a href=x>link</a> <img src=y>"},
                "<a href=x></a><img src=y>",
                {"<a href=x>", "</a><img src=y>", ""},
                false},
        // A stop word ends the capture inside a tag; the tag's ">" still closes the entry.
        TagCase{"StopWordPage",
                false,
                {"<a href=\"page2.htm\">x<b>"},
                "<a href=\"<b>",
                {"<a href=\"", "<b>"},
                false},
        TagCase{"StopWordName", false, {"<a name=top>"}, "<a n", {"<a n", ""}, false},
        TagCase{"StopWordsInAnyCase",
                false,
                {"<x NOT y><z ErRoR>"},
                "<x <z ",
                {"<x ", "<z ", ""},
                false},
        // href and src= start a capture outside a tag too.
        TagCase{"HrefOutsideTag",
                false,
                {"see href=a.htm now> z"},
                "href=a.htm now>",
                {"href=a.htm now>", ""},
                false},
        TagCase{"SrcOutsideTag", false, {"SRC=b.gif x"}, "SRC=b.gif x", {"SRC=b.gif x"}, true},
        // A word split between chunks is missed; the open entry and the capture carry over.
        TagCase{"StartWordSplitIsMissed", false, {"xx hr", "ef=a.htm>"}, "", {"", ""}, false},
        TagCase{"StopWordSplitIsMissed",
                false,
                {"<a href=\"pa", "ge.htm\">"},
                "<a href=\"page.htm\">",
                {"<a href=\"page.htm\">", ""},
                false},
        // An uncaptured ">" after a formatting tag leaves the entry open.
        TagCase{"FormattingTagThenBareGreaterThan",
                false,
                {"<br>x>y<a>"},
                "<br><a>",
                {"<br><a>", ""},
                false},
        TagCase{"NearFormattingTagsClose",
                false,
                {"<pre><li ><td>"},
                "<pre><li ><td>",
                {"<pre>", "<li >", "<td>"},
                false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ExtractTags, EveryFormattingTagKeepsTheEntryOpen) {
  const char* tags[] = {"<li>", "</li>",   "<ul>",     "</ul>",     "<p>",  "</p>",
                        "<br>", "<hr>",    "<i>",      "</i>",      "<b>",  "</b>",
                        "</a>", "</form>", "<center>", "</center>", "<td>", "</td>",
                        "<tr>", "</tr>",   "<table>",  "</table>"};
  for (const char* tag : tags) {
    Session s;
    extract_tags(s, std::string(tag) + "<a>");
    EXPECT_EQ(s.tag_count, 1) << tag;
    EXPECT_EQ(s.tag_table[0], std::string(tag) + "<a>");
    // Upper case is not recognised.
    Session u;
    extract_tags(u, upper(tag) + "<a>");
    EXPECT_EQ(u.tag_count, 2) << tag;
  }
}

TEST(ExtractTags, StopsAtTheLastEntry) {
  Session s;
  s.tag_count = kTagTableLast;
  // Once entry 5000 is open, a chunk adds only up to its first closing ">".
  EXPECT_EQ(extract_tags(s, "<a>b<c>"), "<a>");
  EXPECT_EQ(extract_tags(s, "<d><e>"), "<d>");
  EXPECT_EQ(s.tag_count, kTagTableLast);
  EXPECT_EQ(s.tag_table[kTagTableLast], "<a><d>");
  // A formatting tag does not close it, so it does not stop the chunk either.
  EXPECT_EQ(extract_tags(s, "<li><f>"), "<li><f>");
  EXPECT_EQ(s.tag_table[kTagTableLast], "<a><d><li><f>");
}

TEST(ExtractTags, FillsTheTableFromManyTags) {
  Session s;
  std::string page;
  for (int i = 0; i < 6000; ++i) page += "<a>";
  for (size_t at = 0; at < page.size(); at += 256) extract_tags(s, page.substr(at, 256));
  EXPECT_EQ(s.tag_count, kTagTableLast);
  EXPECT_EQ(s.tag_table[0], "<a>");
  EXPECT_EQ(s.tag_table[kTagTableLast - 1], "<a>");
}

// The rule followed literally, one character at a time; the fast version must agree with it.
std::string reference_extract(Session& s, const std::string& chunk) {
  static const char* formatting[] = {"<li>", "</li>",   "<ul>",     "</ul>",     "<p>",  "</p>",
                                     "<br>", "<hr>",    "<i>",      "</i>",      "<b>",  "</b>",
                                     "</a>", "</form>", "<center>", "</center>", "<td>", "</td>",
                                     "<tr>", "</tr>",   "<table>",  "</table>"};
  std::string result;
  for (long long p = 1; p <= static_cast<long long>(chunk.size()); ++p) {
    std::string w = lcase(mid(chunk, p, 4));
    char c = chunk[static_cast<size_t>(p - 1)];
    if (w == "page" || w == "not " || w == "erro" || w == "ame=") {
      s.tag_capture = false;
      continue;
    }
    if (w == "href" || w == "src=" || c == '<') s.tag_capture = true;
    std::string& entry = s.tag_table[static_cast<size_t>(s.tag_count)];
    if (s.tag_capture) {
      result += c;
      entry += c;
    }
    if (c != '>') continue;
    s.tag_capture = false;
    bool keep_open = false;
    for (const char* f : formatting) keep_open = keep_open || ends_with(entry, f);
    if (keep_open) continue;
    if (s.tag_count == kTagTableLast) return result;
    ++s.tag_count;
  }
  return result;
}

TEST(ExtractTags, AgreesWithTheLiteralRuleOnRandomPages) {
  const std::vector<std::string> pieces = {
      "<", ">", "<li>", "</LI>", "<a href=\"", "page", "PaGe", "not ", "NOT", "erro", "r",
      "ame=", "n", "href", "HREF", "src=", "sRc", "</center>", "<table>", "</a>", "x", " ", "\"",
      "<p>", "<br", "e", "a", "=", "</form>", "<td>", "<i>", "\r\n",
      // Bytes next to the letters in the code table, and bytes above 127.
      "@", "`", "P\xc1GE", "\x10", "\xe0", "[", "{", "AME\x1d", std::string("\0", 1),
      std::string("not\0", 4),
      // Every formatting tag, and near misses.
      "<center>", "</table>", "<tr>", "</tr>", "</td>", "<ul>", "</ul>", "<b>", "</b>", "<hr>",
      "</p>", "</i>", "</li>", "<<li>", "<li >", "</centre>", "<table >", "<TD>"};
  std::mt19937 rng(12345);
  for (int round = 0; round < 200; ++round) {
    std::string page;
    while (page.size() < 3000) page += pieces[rng() % pieces.size()];
    Session fast, slow;
    fast.tag_capture = slow.tag_capture = (round % 2) == 0;
    if (round % 7 == 0) fast.tag_count = slow.tag_count = kTagTableLast - 20;
    size_t at = 0;
    while (at < page.size()) {
      size_t n = 1 + rng() % 300;
      std::string chunk = page.substr(at, n);
      at += n;
      ASSERT_EQ(extract_tags(fast, chunk), reference_extract(slow, chunk)) << "round " << round;
      ASSERT_EQ(fast.tag_count, slow.tag_count);
      ASSERT_EQ(fast.tag_capture, slow.tag_capture);
    }
    for (int i = 0; i <= fast.tag_count; ++i)
      ASSERT_EQ(fast.tag_table[static_cast<size_t>(i)], slow.tag_table[static_cast<size_t>(i)]);
  }
}

}  // namespace
}  // namespace wd
