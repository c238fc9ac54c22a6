// The links of a page as the HTML tokenizer finds them, the same whether the body comes whole,
// byte by byte or in the read loop's chunks, and cut anywhere.
#include "net/html_links.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace wd {
namespace {

struct HtmlCase {
  const char* name;
  std::string page;
  std::vector<std::string> links;
  std::string base = "";
};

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

class HtmlTable : public ::testing::TestWithParam<HtmlCase> {};

TEST_P(HtmlTable, TheLinksABrowserSees) {
  const HtmlCase& c = GetParam();
  for (size_t n : {c.page.size() + 1, size_t{256}, size_t{7}, size_t{1}}) {
    const PageLinks r = in_chunks(c.page, n);
    EXPECT_EQ(values(r), c.links) << "chunks of " << n;
    EXPECT_EQ(r.base, c.base) << "chunks of " << n;
    EXPECT_EQ(r.bytes, c.page.size());
  }
  // Cut in two anywhere.
  for (size_t k = 1; k < c.page.size(); ++k) {
    HtmlLinks t;
    t.feed(c.page.substr(0, k));
    t.feed(c.page.substr(k));
    t.finish();
    ASSERT_EQ(values(t.result()), c.links) << "cut after " << k;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, HtmlTable,
    ::testing::Values(
        HtmlCase{"quotes",
                 "<a href=\"d.htm\">d</a><a href='s.htm'>s</a><a href=n.htm>n</a>",
                 {"d.htm", "s.htm", "n.htm"}},
        HtmlCase{"letter case",
                 "<A HREF=\"u.htm\">u</A><a HrEf=m.htm><IMG SRC=\"p.png\">",
                 {"u.htm", "m.htm", "p.png"}},
        HtmlCase{"white space",
                 "<a\nhref = \"nl.htm\"><a\thref=\ttab.htm><a  \r\n href\n=\n'q.htm'>",
                 {"nl.htm", "tab.htm", "q.htm"}},
        HtmlCase{"other attributes first",
                 "<a name=x class='l' href=\"after.htm\" id=y>",
                 {"after.htm"}},
        HtmlCase{"character references",
                 "<a href=\"a?x=1&amp;y=2&#38;z=3&#x26;w=&lt;&quot;\">"
                 "<a href=plain&amp;more.htm>",
                 {"a?x=1&y=2&z=3&w=<\"", "plain&more.htm"}},
        HtmlCase{"base",
                 "<html><head><base href=\"http://b.test/d/\"><base href=/no/></head>"
                 "<body><a href=r.htm></body>",
                 {"r.htm"},
                 "http://b.test/d/"},
        HtmlCase{"base without href is no base",
                 "<base target=_top><base href=/yes/><a href=x>",
                 {"x"},
                 "/yes/"},
        HtmlCase{"every element that links",
                 "<a href=a><area href=area><link rel=next href=link><img src=img>"
                 "<iframe src=iframe></iframe><frameset><frame src=frame></frameset>",
                 {"a", "area", "link", "img", "iframe", "frame"}},
        HtmlCase{"elements and attributes that do not link",
                 "<img href=no.htm><a src=no2.htm><script href=s.js></script><form action=f>"
                 "<div href=d.htm><img data-src=lazy.png><a name=anchor>",
                 {}},
        HtmlCase{"comments are skipped",
                 "<!-- <a href=c.htm> --><a href=real.htm><!--x-->",
                 {"real.htm"}},
        HtmlCase{"script and style bodies are skipped",
                 "<head><script>var s = '<a href=s.htm>'; if (a<b) c('</scr' + 'ipt>');</script>"
                 "<style>a { } /* <a href=st.htm> */</style></head>"
                 "<body><a href=after.htm><SCRIPT type=text/javascript>x</SCRIPT ><a href=b.htm>",
                 {"after.htm", "b.htm"}},
        HtmlCase{"the stop words of tag extraction cut nothing",
                 "<a href=\"homepage.htm\">Home page</a><a href=/pages/x>not found</a>"
                 "<a href=\"/error/name=3\">error</a><a href='/not yet.htm'>",
                 {"homepage.htm", "/pages/x", "/error/name=3", "/not yet.htm"}},
        HtmlCase{"the bytes of the page, whatever it declares",
                 "<meta charset=utf-8><a href=\"caf\xC3\xA9.htm\"><a href=\"na\xEFve.htm\">",
                 {"caf\xC3\xA9.htm", "na\xEFve.htm"}},
        HtmlCase{"a long address stays whole",
                 "<a href=\"/" + std::string(300, 'x') + "\">",
                 {"/" + std::string(300, 'x')}},
        HtmlCase{"broken markup",
                 "<p><a href=\"open.htm\"<b>bold</b><a href=ok.htm></p></div></a><a href=>",
                 {"open.htm", "ok.htm", ""}}),
    [](const auto& info) {
      std::string n = info.param.name;
      for (char& c : n)
        if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
      return n;
    });

// The network cuts a body where it likes, differently run after run; the links must not follow
// the cuts. A quote that never closes once made the last link end where the last chunk began.
TEST(HtmlLinks, TheLinksDoNotDependOnWhereTheChunksEnd) {
  std::string long_page;
  for (int k = 0; k < 400; ++k)
    long_page += "<p>text " + std::to_string(k) + " <a href=\"p" + std::to_string(k) +
                 ".htm\">p</a><script>x=\"<a href=no.htm>\"</script>\n";
  const std::string pages[] = {
      "<A!HrEf = \"&#104\xBD\x8BtN:HHHHHHHHHHHHHHA\tHrEf = \"&#104\xBD"
      "4\xBD\x8BtN:HHHHHHHHHHHHHHA\tHr>ubody</a>",
      long_page + "<a href=\"open.htm>tail text",
      long_page + "<a href=last.htm>",
  };
  for (const std::string& page : pages) {
    const PageLinks whole = html_links_of(page);
    ASSERT_FALSE(whole.empty());
    for (size_t n :
         {size_t{1}, size_t{2}, size_t{3}, size_t{7}, size_t{256}, size_t{4095}, size_t{5000}}) {
      const PageLinks r = in_chunks(page, n);
      EXPECT_EQ(values(r), values(whole)) << "chunks of " << n;
      ASSERT_EQ(r.size(), whole.size());
      for (size_t i = 0; i < r.size(); ++i)
        EXPECT_EQ(r.offset(i), whole.offset(i)) << "chunks of " << n;
    }
    // Chunks of uneven lengths, each as long as its first byte says (as the fuzz target cuts).
    HtmlLinks uneven;
    for (size_t at = 0; at < page.size();) {
      const size_t n = 1 + static_cast<unsigned char>(page[at]) % 65;
      uneven.feed(page.substr(at, n));
      at += n;
    }
    uneven.finish();
    EXPECT_EQ(values(uneven.result()), values(whole)) << "uneven chunks";
  }
}

// The end of a script, a style or a comment that falls on the edge of a block the parser is
// given, and a chunk of the network cut inside it too: what follows it is markup again, read
// once, and nothing before it is.
struct EndAtEdgeCase {
  const char* name;
  std::string open;    // the element or comment up to its last bytes of text
  std::string inside;  // the last bytes of its text, right before the end
  std::string end;     // what ends it
};

TEST(HtmlLinks, AnEndCutAtTheEdgeOfABlockStillEnds) {
  // The blocks are 4096 bytes: the end is put at every place from a little before that edge to
  // just after it.
  constexpr size_t kEdge = 4096;
  const EndAtEdgeCase cases[] = {
      {"script", "<script>var s = '<a href=in.htm>'; var t = '</div>';", " if (a<b) c();",
       "</script>"},
      {"script in capitals with a space", "<SCRIPT>document.write('<img src=in.png>');", " x();",
       "</SCRIPT >"},
      {"script ended by a bare less-than", "<script>var u = '<a href=in.htm>';", " a<",
       "</script>"},
      {"style", "<style>/* <a href=in.htm> */ a { color: red }", " b { }", "</style>"},
      {"comment", "<!-- <a href=in.htm> <img src=in.png> ", " - -- ", "-->"},
  };
  const std::string head = "<html><body><a href=before.htm>b</a>";
  const std::string tail = "<a href=after.htm>a</a><img src=after.png><a href=last.htm>";
  const std::vector<std::string> want = {"before.htm", "after.htm", "after.png", "last.htm"};
  for (const EndAtEdgeCase& c : cases) {
    for (size_t at = kEdge - 24; at <= kEdge + 2; ++at) {
      // Filler between the opening and the last bytes of text puts the end at `at`.
      const size_t fixed = head.size() + c.open.size() + c.inside.size();
      ASSERT_LT(fixed, at);
      const std::string page =
          head + c.open + std::string(at - fixed, ' ') + c.inside + c.end + tail;
      ASSERT_EQ(page.compare(at, c.end.size(), c.end), 0);
      const PageLinks whole = html_links_of(page);
      EXPECT_EQ(values(whole), want) << c.name << ", the end at " << at << ", one feed";
      // Two feeds, cut at every place inside the end and on either side of it.
      for (size_t k = 0; k <= c.end.size(); ++k) {
        HtmlLinks t;
        t.feed(page.substr(0, at + k));
        t.feed(page.substr(at + k));
        t.finish();
        EXPECT_EQ(values(t.result()), want)
            << c.name << ", the end at " << at << ", cut after " << at + k;
      }
    }
    // Byte by byte, the end right at the edge.
    const size_t fixed = head.size() + c.open.size() + c.inside.size();
    const std::string page =
        head + c.open + std::string(kEdge - 4 - fixed, ' ') + c.inside + c.end + tail;
    EXPECT_EQ(values(in_chunks(page, 1)), want) << c.name << ", byte by byte";
  }
}

TEST(HtmlLinks, AnAddressBeyondTheLongestIsLeftOut) {
  const PageLinks r =
      html_links_of("<a href=\"/" + std::string(kLongestPageLink, 'x') + "\"><a href=short.htm>");
  EXPECT_EQ(values(r), std::vector<std::string>{"short.htm"});
}

TEST(HtmlLinks, EachLinkKnowsAboutWhereItStood) {
  const std::string page =
      std::string(1000, ' ') + "<a href=a.htm>" + std::string(3000, ' ') + "<a href=b.htm>";
  const PageLinks r = in_chunks(page, 256);
  ASSERT_EQ(r.size(), 2u);
  EXPECT_LE(r.offset(0), 1300u);
  EXPECT_GE(r.offset(1), 4000u);
}

}  // namespace
}  // namespace wd
