// The resources a page loads are links too, each with its kind (a page fase 2 may follow, or a
// resource that is only checked); srcset gives each of its candidates; what follows </html> is
// read as the body; and the title's text and the meta contents are what the tokenizer read, not
// a window of bytes that may run into the next tag.
#include <gtest/gtest.h>

#include <cctype>
#include <string>
#include <utility>
#include <vector>

#include "net/html_links.h"

namespace wd {
namespace {

using Link = std::pair<std::string, LinkKind>;
// Short names that keep the tables of expected links readable.
constexpr LinkKind P = LinkKind::page;
constexpr LinkKind R = LinkKind::resource;

// Pairs each address with its kind in the order found, so one comparison covers address, kind,
// order and number. The addresses are copied into strings, so the list may outlive the PageLinks
// it was made from, which is often a temporary.
std::vector<Link> links_of(const PageLinks& r) {
  std::vector<Link> out;
  for (size_t i = 0; i < r.size(); ++i) out.emplace_back(std::string(r.value(i)), r.kind(i));
  return out;
}

// The page fed in chunks of n bytes.
PageLinks in_chunks(const std::string& page, size_t n) {
  // n must be above zero, or the loop would not advance. finish() comes after the last feed and
  // before the result is taken, so that input still held back at the end of the page is dealt
  // with.
  HtmlLinks t;
  for (size_t i = 0; i < page.size(); i += n) t.feed(page.substr(i, n));
  t.finish();
  return t.take();
}

// One page and the links expected from it, in page order.
struct KindCase {
  const char* name;
  std::string page;
  std::vector<Link> links;
};

class ResourceTable : public ::testing::TestWithParam<KindCase> {};

TEST_P(ResourceTable, TheLinksAndTheirKinds) {
  const KindCase& c = GetParam();
  // One more than the page's size feeds it in a single piece and keeps the step above zero. Chunks
  // of one byte put a cut at every place inside tags, names and values, and the result must be the
  // same for all four sizes.
  for (size_t n : {c.page.size() + 1, size_t{64}, size_t{7}, size_t{1}})
    EXPECT_EQ(links_of(in_chunks(c.page, n)), c.links) << "chunks of " << n;
}

// Whole paragraphs of 31 bytes are added until n is reached, so the text may run past it: 9000
// gives 291 paragraphs, 9021 bytes. It holds no links, so it moves what follows without changing
// the expected list.
std::string long_filler(size_t n) {
  std::string out;
  while (out.size() < n) out += "<p>filler text of the page</p>\n";
  return out;
}

// The kind follows from the element, and for a link element from its rel: stylesheet, icon and
// preload give a resource, while next, canonical or no rel give a page. In srcset a comma inside
// an address belongs to it, as in the data address, but commas at its end close the candidate:
// "x.png,, y.png" gives two. Commas within parentheses do not split, so "(a, b) 2x" stays with
// y.png.
INSTANTIATE_TEST_SUITE_P(
    Cases, ResourceTable,
    ::testing::Values(
        KindCase{"pages stay pages",
                 "<a href=a.htm><area href=area.htm><iframe src=if.htm></iframe>"
                 "<frameset><frame src=fr.htm></frameset>",
                 {{"a.htm", P}, {"area.htm", P}, {"if.htm", P}, {"fr.htm", P}}},
        KindCase{"scripts, pictures and media are resources",
                 "<script src=s.js></script><img src=i.png><video src=v.mp4 poster=v.jpg>"
                 "<source src=s.webm><track src=t.vtt></video><audio src=a.ogg></audio>"
                 "<embed src=e.swf><object data=o.pdf></object>",
                 {{"s.js", R},
                  {"i.png", R},
                  {"v.mp4", R},
                  {"v.jpg", R},
                  {"s.webm", R},
                  {"t.vtt", R},
                  {"a.ogg", R},
                  {"e.swf", R},
                  {"o.pdf", R}}},
        KindCase{"the attributes in the order they stand",
                 "<video poster=first.jpg src=second.mp4><IMG SRCSET=\"x1.png\" SRC=x.png>",
                 {{"first.jpg", R}, {"second.mp4", R}, {"x1.png", R}, {"x.png", R}}},
        KindCase{"an input is a link only as a picture",
                 "<input type=image src=button.png><input type=IMAGE src=b2.png>"
                 "<input type=text src=no.png><input src=none.png>",
                 {{"button.png", R}, {"b2.png", R}}},
        KindCase{"a link element by its rel",
                 "<link href=style.css rel=stylesheet><link rel='shortcut icon' href=f.ico>"
                 "<link rel=apple-touch-icon href=t.png><link rel=preload href=font.woff2>"
                 "<link rel=next href=next.htm><link rel=canonical href=/c.htm>"
                 "<link rel=\"alternate stylesheet\" href=alt.css><link href=norel.htm>",
                 {{"style.css", R},
                  {"f.ico", R},
                  {"t.png", R},
                  {"font.woff2", R},
                  {"next.htm", P},
                  {"/c.htm", P},
                  {"alt.css", R},
                  {"norel.htm", P}}},
        KindCase{"srcset candidates",
                 "<img srcset=\"a.png 1x, b.png 2x,c.png\"><picture><source "
                 "srcset='w.jpg 480w,\n w2.jpg  800w'><source src=only.webm></picture>",
                 {{"a.png", R},
                  {"b.png", R},
                  {"c.png", R},
                  {"w.jpg", R},
                  {"w2.jpg", R},
                  {"only.webm", R}}},
        KindCase{"srcset: commas inside an address, at its end and between candidates",
                 "<img srcset=\"data:image/png;base64,AAA= 1x, , ,x.png,, y.png (a, b) 2x, "
                 "z.png\">",
                 {{"data:image/png;base64,AAA=", R}, {"x.png", R}, {"y.png", R}, {"z.png", R}}},
        KindCase{"srcset: references decoded, an empty one gives nothing",
                 "<img srcset=\"p.png?a=1&amp;b=2 2x\"><img srcset=\"\"><img srcset=' , '>",
                 {{"p.png?a=1&b=2", R}}},
        KindCase{"a source without a value, and the first of a name",
                 "<script src></script><script src=one.js src=two.js></script>",
                 {{"one.js", R}}},
        KindCase{
            "after the end of the page",
            "<html><body><a href=in.htm></body></html>\n<a href=after.htm>"
            "<img src=after.png></HTML ><script src=late.js></script></html/>"
            "<a href=last.htm>",
            {{"in.htm", P}, {"after.htm", P}, {"after.png", R}, {"late.js", R}, {"last.htm", P}}},
        KindCase{"an end tag with a longer name is no end of the page",
                 "<a href=a.htm></htmlx><a href=b.htm>",
                 {{"a.htm", P}, {"b.htm", P}}},
        KindCase{"after the end of a long page",
                 "<html><body><a href=first.htm>" + long_filler(9000) + "</body></html>" +
                     long_filler(5000) + "<a href=tail.htm><img src=tail.png>",
                 {{"first.htm", P}, {"tail.htm", P}, {"tail.png", R}}},
        KindCase{"nothing in scripts, styles or comments",
                 "<script>document.write('<img src=w.png>')</script>"
                 "<style>/* <video poster=p.jpg> */</style><!-- <script src=c.js> -->"
                 "<img src=real.png>",
                 {{"real.png", R}}}),
    [](const auto& info) {
      // Test names may not hold blanks or punctuation, so "pages stay pages" becomes
      // "pages_stay_pages". Two case names that differ only in such characters would clash.
      std::string n = info.param.name;
      for (char& c : n)
        if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
      return n;
    });

// The body cut in two anywhere, over a block's edge too: the kinds and the links after </html>
// do not follow the cuts.
TEST(PageLinksResources, TheLinksAfterTheEndDoNotDependOnTheCuts) {
  // The opening tags take 26 bytes and the filler 4061, so "</body>" starts at byte 4087 and
  // "</html>" covers 4094 to 4100, across the edge at 4096. Changing the filler's text or length
  // would move the end tag off that edge.
  std::string page = "<html><body><a href=a.htm>" + long_filler(4096 - 40);
  page += "</body></html><img src=after.png srcset=\"s1.png 1x, s2.png 2x\"><a href=b.htm>";
  const std::vector<Link> want = {
      {"a.htm", P}, {"after.png", R}, {"s1.png", R}, {"s2.png", R}, {"b.htm", P}};
  // The uncut page is checked first, so that a wrong expectation is not mistaken for an effect of
  // the cuts.
  ASSERT_EQ(links_of(html_links_of(page)), want);
  // The page is 4164 bytes long, so the cuts run from 4024, which is 63 bytes before "</body>", to
  // the last byte. They pass through both end tags, the picture with its srcset and the final
  // link.
  for (size_t k = page.size() - 140; k < page.size(); ++k) {
    HtmlLinks t;
    t.feed(page.substr(0, k));
    t.feed(page.substr(k));
    t.finish();
    ASSERT_EQ(links_of(t.result()), want) << "cut after " << k;
  }
  // Every place of the end tag around the first block's edge.
  for (size_t pad = 4070; pad < 4100; ++pad) {
    // After the three bytes of "<p>" the end tag starts at 4073 for the smallest padding and at
    // 4102 for the largest, so it lies before, across and behind the edge at 4096.
    const std::string shifted = "<p>" + std::string(pad, ' ') + "</html><a href=x.htm>";
    // Pieces of 1000 bytes end at 4000 and 5000, so the block's edge falls inside a piece and not
    // on a cut made by the test.
    ASSERT_EQ(links_of(in_chunks(shifted, 1000)), (std::vector<Link>{{"x.htm", P}}))
        << "padded by " << pad;
  }
}

// One page with the title and the meta contents expected from it; an empty title means that none
// was found.
struct HeadCase {
  const char* name;
  std::string page;
  std::string title;
  std::vector<std::string> metas;
};

class HeadTable : public ::testing::TestWithParam<HeadCase> {};

// Sizes 5 and 1 cut through tag names, quoted values and references such as "&amp;", which must
// still come out decoded and whole.
TEST_P(HeadTable, TheTitleAndTheMetaContents) {
  const HeadCase& c = GetParam();
  for (size_t n : {c.page.size() + 1, size_t{5}, size_t{1}}) {
    const PageLinks r = in_chunks(c.page, n);
    EXPECT_EQ(r.title, c.title) << "chunks of " << n;
    EXPECT_EQ(r.meta_contents, c.metas) << "chunks of " << n;
  }
}

// A title attribute on another element is not the page's title, and neither is a later title
// element inside the body. A content without a value adds no entry, so the list can be shorter
// than the number of meta tags. The reference "&#233;" becomes the single byte E9, the same as the
// raw byte before it.
INSTANTIATE_TEST_SUITE_P(
    Cases, HeadTable,
    ::testing::Values(
        HeadCase{"a self-closing meta, then a link whose title says error",
                 "<head><meta name=viewport content=\"width=device-width\" />"
                 "<link rel=\"prev\" title=\"Errors and Exceptions\" href=prev.htm>"
                 "<title>Tutorial</title></head>",
                 "Tutorial",
                 {"width=device-width"}},
        HeadCase{"the title's text, references decoded and markup left out",
                 "<title>Errors &amp; <b>Exceptions</b></title><meta content='Not found'>",
                 "Errors & Exceptions",
                 {"Not found"}},
        HeadCase{"only the first title is the page's",
                 "<title>Home</title><body><svg><title>Error icon</title></svg>",
                 "Home",
                 {}},
        HeadCase{"a meta without content, and one whose content has no value",
                 "<meta charset=utf-8><meta name=a content><meta NAME=b CONTENT=\"x\">",
                 "",
                 {"x"}},
        HeadCase{"no title in comments or scripts",
                 "<!-- <title>Sorry</title> --><script>t='<title>Invalid</title>'</script>"
                 "<title>Real</title>",
                 "Real",
                 {}},
        HeadCase{"the page's bytes",
                 "<title>Caf\xE9 &#233;</title><meta content=\"na\xEFve\">",
                 "Caf\xE9 \xE9",
                 {"na\xEFve"}}),
    [](const auto& info) {
      // Same rule as for the link cases: what is neither letter nor digit becomes an underscore.
      std::string n = info.param.name;
      for (char& c : n)
        if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
      return n;
    });

TEST(PageLinksResources, TheTitleAndTheMetaContentsAreBounded) {
  // Three times the limit, of which exactly the first kLongestHeadText characters must be kept.
  // The text is cut, not dropped.
  std::string page = "<title>" + std::string(3 * kLongestHeadText, 't') + "</title>";
  page += "<meta content=\"" + std::string(2 * kLongestHeadText, 'm') + "\">";
  // With the long one before them, these make eleven more meta tags than are kept.
  for (size_t i = 0; i < kMostMetaContents + 10; ++i)
    page += "<meta content=c" + std::to_string(i) + ">";
  page += "<a href=after.htm>";
  const PageLinks r = html_links_of(page);
  EXPECT_EQ(r.title, std::string(kLongestHeadText, 't'));
  ASSERT_EQ(r.meta_contents.size(), kMostMetaContents);
  EXPECT_EQ(r.meta_contents[0], std::string(kLongestHeadText, 'm'));
  // The long content takes entry 0 and c0 entry 1, so a number stands one place behind its entry.
  // With a limit of 10 the last entry would be 9 and hold c8.
  EXPECT_EQ(r.meta_contents.back(), "c" + std::to_string(kMostMetaContents - 2));
  // Reaching the limits ends the collecting of head texts, not the reading of the page.
  EXPECT_EQ(links_of(r), (std::vector<Link>{{"after.htm", P}}));  // the links go on
}

}  // namespace
}  // namespace wd
