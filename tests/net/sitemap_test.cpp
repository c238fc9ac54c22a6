// The sitemap reader: urlset and sitemapindex, gzip, references and blanks in locs, a DOCTYPE
// whose entities are never fetched or expanded, the bounds (bytes, inflated bytes, locs, a loc's
// length), broken XML and broken gzip; the same result however the body is cut; and which
// answers are read as sitemaps.
#include "net/sitemap.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/gzip.h"
#include "support/http_server.h"
#include "support/temp_dir.h"

namespace wd {
namespace {

using test::answer;
using test::gzip;
using test::HttpServer;

// Builds sitemap bodies in memory and checks what the reader makes of them: kind, addresses, fault
// and the text that explains the fault. The helpers below wrap addresses into a urlset or pad it
// to a given size, and gzip packs the result where a case needs it. The main table reads each body
// twice, whole through read_sitemap and in pieces through a SitemapReader, and both must agree.
// Separate tests cover external entities, a reader fed on after its fault, and the decision
// whether an answer is a sitemap at all. The loopback server serves only to show that it is not
// asked.
const std::string kNs = "http://www.sitemaps.org/schemas/sitemap/0.9";

// The inner text goes in unescaped, so a case can pass broken markup or elements that do not
// belong there.
std::string urlset(const std::string& inner) {
  return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<urlset xmlns=\"" + kNs + "\">" + inner +
         "</urlset>\n";
}

// The address is not escaped either: callers write "&amp;" or a CDATA section themselves, and a
// bare "&" would make the XML broken.
std::string url(const std::string& loc) { return "<url><loc>" + loc + "</loc></url>"; }

// At least n bytes of entries that hold no loc.
std::string filler(size_t n) {
  // One entry is 41 bytes, and the text ends on a whole entry: filler(100) gives three of them,
  // 123 bytes.
  const std::string entry = "<url><lastmod>2024-01-01</lastmod></url>\n";
  std::string out;
  // The loop overshoots n by less than one entry, so this much room avoids every regrowth, which
  // counts when n is kSitemapMostBytes.
  out.reserve(n + entry.size());
  while (out.size() < n) out += entry;
  return out;
}

// The addresses are numbered from 0 to n - 1 and thus all different, so the number of locs is n
// whether or not equal ones are merged.
std::string many_urls(size_t n) {
  std::string inner;
  for (size_t i = 0; i < n; ++i) inner += url("https://a.test/" + std::to_string(i));
  return urlset(inner);
}

struct ReadCase {
  const char* name;
  std::string body;
  // Compared only when the case expects no fault; in the other rows the value is not checked.
  SitemapKind kind;
  SitemapFault fault;
  // Empty in every row that expects a fault, even where a good loc stands before the broken place:
  // a sitemap with a fault gives no addresses at all.
  std::vector<std::string> locs;
  // How many locs were left out for their length. Such a loc is counted and is no fault, so the
  // others are still read.
  size_t long_locs = 0;
};

// GoogleTest prints the parameter of a test through this operator. It shows the short name in
// place of a raw dump of the object, and has to stand in the namespace of ReadCase to be found.
std::ostream& operator<<(std::ostream& o, const ReadCase& c) { return o << c.name; }

class SitemapTable : public ::testing::TestWithParam<ReadCase> {};

// The body is read whole first, and that result is held against the table. The reads in pieces are
// then held against the whole read, so a difference there points at the cutting and not at the
// expected values.
TEST_P(SitemapTable, ReadsTheLocsOrSaysWhyNot) {
  const ReadCase& c = GetParam();
  const Sitemap map = read_sitemap(c.body);
  EXPECT_EQ(map.fault, c.fault) << sitemap_fault_text(map);
  // The fault and its text go together: the text is empty exactly when there is no fault.
  if (c.fault == SitemapFault::none) {
    EXPECT_EQ(map.kind, c.kind);
    EXPECT_TRUE(sitemap_fault_text(map).empty());
  } else {
    EXPECT_FALSE(sitemap_fault_text(map).empty());
  }
  EXPECT_EQ(map.locs, c.locs);
  EXPECT_EQ(map.long_locs, c.long_locs);
  // Cut into pieces of one, seven and 4096 bytes, the body reads the same.
  for (size_t piece : {size_t{1}, size_t{7}, size_t{4096}}) {
    // Large bodies are cut only into pieces of 4096, since feeding tens of megabytes byte by byte
    // would take far too long. The row with a loc of some 100000 bytes stays below this bound and
    // is read in all three sizes.
    if (c.body.size() > 200000 && piece < 4096) continue;
    // A new reader for each size, as a reader carries its state from one feed to the next. With
    // pieces of one byte, the byte order mark, the gzip signature and the references all arrive
    // split.
    SitemapReader reader;
    // feed returns false once the reader wants no more, and finish then still gives the result.
    // For an empty body the loop does not run at all, so finish alone has to report not_xml.
    for (size_t at = 0; at < c.body.size(); at += piece)
      if (!reader.feed(std::string_view(c.body).substr(at, piece))) break;
    const Sitemap cut = reader.finish();
    EXPECT_EQ(cut.fault, map.fault) << "pieces of " << piece << ": " << sitemap_fault_text(cut);
    EXPECT_EQ(cut.locs, map.locs) << "pieces of " << piece;
  }
}

// Used both plain and gzipped. The address ending in ".gz" is only text here: the reader returns
// the addresses of an index and does not follow them.
const std::string kIndex = "<?xml version=\"1.0\"?><sitemapindex xmlns=\"" + kNs +
                           "\"><sitemap><loc>https://a.test/one.xml</loc>"
                           "<lastmod>2024-01-01</lastmod></sitemap>"
                           "<sitemap><loc>https://a.test/two.xml.gz</loc></sitemap></sitemapindex>";

INSTANTIATE_TEST_SUITE_P(
    Cases, SitemapTable,
    ::testing::Values(
        ReadCase{"urlset",
                 urlset(url("https://a.test/") + "<url><loc>https://a.test/b.htm</loc>"
                                                 "<lastmod>2024-01-01</lastmod>"
                                                 "<priority>0.5</priority></url>"),
                 SitemapKind::urlset,
                 SitemapFault::none,
                 {"https://a.test/", "https://a.test/b.htm"}},
        ReadCase{"sitemap index",
                 kIndex,
                 SitemapKind::index,
                 SitemapFault::none,
                 {"https://a.test/one.xml", "https://a.test/two.xml.gz"}},
        ReadCase{"gzip", gzip(urlset(url("https://a.test/z"))), SitemapKind::urlset,
                 SitemapFault::none, {"https://a.test/z"}},
        ReadCase{"gzip index", gzip(kIndex), SitemapKind::index, SitemapFault::none,
                 {"https://a.test/one.xml", "https://a.test/two.xml.gz"}},
        ReadCase{"two gzip members", gzip(urlset(url("https://a.test/m1")).substr(0, 20)) +
                 gzip(urlset(url("https://a.test/m1")).substr(20)),
                 SitemapKind::urlset, SitemapFault::none, {"https://a.test/m1"}},
        ReadCase{"references and a CDATA section",
                 urlset(url("https://a.test/?a=1&amp;b=&lt;2&gt;&#x26;c=&#233;&quot;") +
                        url("<![CDATA[https://a.test/cd?x=1&y=2]]>")),
                 SitemapKind::urlset,
                 SitemapFault::none,
                 {"https://a.test/?a=1&b=<2>&c=\xC3\xA9\"", "https://a.test/cd?x=1&y=2"}},
        ReadCase{"blanks around locs, an empty loc",
                 urlset(url("\n   https://a.test/x \t\r\n") + url("  ") +
                        "<url>\n <loc>\n https://a.test/y\n </loc>\n</url>"),
                 SitemapKind::urlset,
                 SitemapFault::none,
                 {"https://a.test/x", "https://a.test/y"}},
        ReadCase{"a byte order mark, comments, a prefix, the old namespace",
                 "\xEF\xBB\xBF<!-- made by hand --><s:urlset "
                 "xmlns:s=\"http://www.google.com/schemas/sitemap/0.84\">"
                 "<s:url><s:loc>https://a.test/p</s:loc></s:url></s:urlset>",
                 SitemapKind::urlset,
                 SitemapFault::none,
                 {"https://a.test/p"}},
        // Only url/loc counts: a picture's loc, a loc outside url, a loc of another
        // namespace and a sitemap entry in a urlset are none of its pages.
        ReadCase{"only the locs of url entries",
                 "<urlset xmlns=\"" + kNs +
                     "\" xmlns:image=\"http://www.google.com/schemas/sitemap-image/1.1\">"
                     "<loc>https://a.test/outside</loc>"
                     "<url><loc>https://a.test/page</loc><image:image><image:loc>"
                     "https://a.test/pic.jpg</image:loc></image:image>"
                     "<image:loc>https://a.test/other-ns</image:loc></url>"
                     "<sitemap><loc>https://a.test/wrong-entry</loc></sitemap></urlset>",
                 SitemapKind::urlset,
                 SitemapFault::none,
                 {"https://a.test/page"}},
        ReadCase{"an empty urlset", urlset(""), SitemapKind::urlset, SitemapFault::none, {}},
        ReadCase{"a loc of 2047 bytes kept, one of 2048 left out",
                 urlset(url("https://a.test/" + std::string(2047 - 15, 'a')) +
                        url("https://a.test/" + std::string(2048 - 15, 'b')) +
                        url("https://a.test/" + std::string(100000, 'c'))),
                 SitemapKind::urlset,
                 SitemapFault::none,
                 {"https://a.test/" + std::string(2047 - 15, 'a')},
                 2},
        ReadCase{"50000 locs", many_urls(50000), SitemapKind::urlset, SitemapFault::none,
                 [] {
                   // Built by a loop with the same numbering as many_urls, and the two must be
                   // kept in step. Exactly 50000 locs are accepted; with one more, in the next
                   // row, none are returned.
                   std::vector<std::string> locs;
                   for (int i = 0; i < 50000; ++i)
                     locs.push_back("https://a.test/" + std::to_string(i));
                   return locs;
                 }()},
        ReadCase{"50001 locs", many_urls(50001), SitemapKind::urlset,
                 SitemapFault::too_many_locs, {}},
        ReadCase{"more than 50 MB of XML",
                 urlset(url("https://a.test/") + filler(kSitemapMostBytes)),
                 SitemapKind::urlset, SitemapFault::too_big, {}},
        ReadCase{"a gzip bomb",
                 gzip(urlset(url("https://a.test/") + filler(kSitemapMostBytes))),
                 SitemapKind::urlset, SitemapFault::gzip_bomb, {}},
        ReadCase{"XML of another kind", "<?xml version=\"1.0\"?><rss><channel/></rss>",
                 SitemapKind::unknown, SitemapFault::not_sitemap, {}},
        ReadCase{"HTML", "<!DOCTYPE html><html><body><a href=x>x</a></body></html>",
                 SitemapKind::unknown, SitemapFault::not_sitemap, {}},
        ReadCase{"plain text", "https://a.test/one\nhttps://a.test/two\n", SitemapKind::unknown,
                 SitemapFault::not_xml, {}},
        ReadCase{"nothing", "", SitemapKind::unknown, SitemapFault::not_xml, {}},
        ReadCase{"one byte", "x", SitemapKind::unknown, SitemapFault::not_xml, {}},
        ReadCase{"a broken declaration", "<?xml version=\"1.0\"", SitemapKind::unknown,
                 SitemapFault::broken_xml, {}},
        ReadCase{"a tag not closed as opened",
                 urlset(url("https://a.test/ok") + "<url><loc>https://a.test/x</lox></url>"),
                 SitemapKind::urlset, SitemapFault::broken_xml, {}},
        ReadCase{"cut short",
                 [] {
                   const std::string whole = urlset(url("https://a.test/ok"));
                   // The last 12 bytes are "l>" and the closing urlset tag with its line break, so
                   // the text ends in the middle of "</url>". The complete loc before it is not
                   // returned either.
                   return whole.substr(0, whole.size() - 12);
                 }(),
                 SitemapKind::urlset, SitemapFault::broken_xml, {}},
        ReadCase{"an entity nobody declared", urlset(url("https://a.test/&nbsp;")),
                 SitemapKind::urlset, SitemapFault::broken_xml, {}},
        // Declared entities are not expanded: a thousand-fold one is refused at once.
        ReadCase{"entities that multiply",
                 "<?xml version=\"1.0\"?><!DOCTYPE urlset [<!ENTITY a \"aaaaaaaaaa\">"
                 "<!ENTITY b \"&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;\">"
                 "<!ENTITY c \"&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;\">]>"
                 "<urlset><url><loc>https://a.test/&c;</loc></url></urlset>",
                 SitemapKind::urlset, SitemapFault::broken_xml, {}},
        ReadCase{"gzip whose data is broken", std::string("\x1f\x8b\x08\0\0\0\0\0\0\x03\xff\xff garbage", 20),
                 SitemapKind::unknown, SitemapFault::broken_gzip, {}},
        ReadCase{"gzip cut short", gzip(urlset(url("https://a.test/ok"))).substr(0, 30),
                 SitemapKind::unknown, SitemapFault::broken_gzip, {}},
        ReadCase{"gzip of something else", gzip("just text"), SitemapKind::unknown,
                 SitemapFault::not_xml, {}}));

// A DOCTYPE that names an external entity and an external DTD on a loopback server: neither is
// fetched, and the entity stands for nothing (the sitemap that uses it is refused).
TEST(SitemapEntities, AnExternalEntityIsNeitherFetchedNorExpanded) {
  HttpServer server;
  // This answer goes out for any path and looks like an address, so an entity that was fetched and
  // expanded would show up as a loc as well as in the request log.
  server.set_default(answer("200 OK", "https://secret.test/from-the-server"));
  test::TempDir dir;
  // The file really exists, so the entity stays empty because it is not read and not because
  // nothing is there. The directory object has to outlive the reads below.
  const std::string secret = dir.write("secret.txt", "https://secret.test/from-a-file");
  const std::string http = "http://127.0.0.1:" + std::to_string(server.port());
  // Three ways to outside content: a general entity over http, one from a file, and a parameter
  // entity that would pull in a DTD. In the third, "&e;" is declared nowhere in the body itself.
  const std::vector<std::string> bodies = {
      "<?xml version=\"1.0\"?><!DOCTYPE urlset [<!ENTITY e SYSTEM \"" + http +
          "/e.txt\">]><urlset><url><loc>&e;</loc></url></urlset>",
      "<?xml version=\"1.0\"?><!DOCTYPE urlset [<!ENTITY e SYSTEM \"file://" + secret +
          "\">]><urlset><url><loc>&e;</loc></url></urlset>",
      "<?xml version=\"1.0\"?><!DOCTYPE urlset [<!ENTITY % p SYSTEM \"" + http +
          "/p.dtd\"> %p;]><urlset><url><loc>https://a.test/&e;</loc></url></urlset>",
  };
  for (const std::string& body : bodies) {
    const Sitemap map = read_sitemap(body);
    EXPECT_EQ(map.fault, SitemapFault::broken_xml) << body << ": " << sitemap_fault_text(map);
    EXPECT_TRUE(map.locs.empty()) << body;
  }
  // An external DTD is not loaded: the sitemap reads as it would without it.
  const Sitemap with_dtd = read_sitemap("<?xml version=\"1.0\"?><!DOCTYPE urlset SYSTEM \"" + http +
                                        "/s.dtd\"><urlset><url><loc>https://a.test/d"
                                        "</loc></url></urlset>");
  // This body uses no entity, so naming an external DTD is no fault in itself; the faults above
  // come from the references.
  EXPECT_EQ(with_dtd.fault, SitemapFault::none) << sitemap_fault_text(with_dtd);
  EXPECT_EQ(with_dtd.locs, std::vector<std::string>{"https://a.test/d"});
  // Waits a while for a request before concluding that none came, since one sent late would be
  // missed by looking at the log at once.
  EXPECT_FALSE(server.wait_for_requests(1, 300));
  EXPECT_TRUE(server.requests().empty());
}

TEST(SitemapReader, StopsAtItsFaultAndSaysWhy) {
  SitemapReader reader;
  // The root element alone settles the fault: feed returns false although the document is not
  // closed and 100000 bytes of entries follow it.
  EXPECT_FALSE(reader.feed("<?xml version=\"1.0\"?>\n<feed>" + filler(100000)));
  // A proper urlset fed afterwards changes nothing: the reader stays at its first fault, which
  // finish reports below.
  EXPECT_FALSE(reader.feed(urlset(url("https://a.test/"))));
  const Sitemap map = reader.finish();
  EXPECT_EQ(map.fault, SitemapFault::not_sitemap);
  EXPECT_EQ(sitemap_fault_text(map), "not a sitemap (its root element is feed)");
  // The body holds no loc at all, so the inflated size is what stops it.
  EXPECT_EQ(sitemap_fault_text(read_sitemap(gzip(urlset(filler(kSitemapMostBytes))))),
            "gzip bomb: more than 50 MB inflated");
  EXPECT_EQ(sitemap_fault_text(read_sitemap(many_urls(kSitemapMostLocs + 1))),
            "too many locs: more than 50000");
  // The open url element meets the closing urlset tag. Only the start of the text is compared,
  // which leaves the line number and the parser's own wording free.
  const std::string broken = sitemap_fault_text(read_sitemap(urlset("<url>")));
  EXPECT_TRUE(broken.starts_with("broken XML (line ")) << broken;
}

struct AnswerCase {
  const char* content_type;
  // The beginning of the body, which may break off anywhere: in a comment, within the gzip header,
  // or before the first byte.
  std::string first;
  bool sitemap;
};

TEST(SitemapAnswer, TheTypeOrTheFirstBytesDecide) {
  // A sitemap root or the gzip signature is enough under any type, even text/html. An XML or gzip
  // type is enough as long as the bytes do not show another root: the comment that breaks off
  // passes, while rss and html roots do not. With no bytes at all the type decides alone, so empty
  // text/xml is taken and empty text/html is not. Letter case and a charset after the type make no
  // difference.
  const std::vector<AnswerCase> cases = {
      {"application/xml", urlset(""), true},
      {"text/xml; charset=UTF-8", "<?xml version=\"1.0\"?>\n<sitemapindex>", true},
      {"text/html", "<?xml version=\"1.0\"?><!-- x --><urlset xmlns=\"x\">", true},
      {"", "\xEF\xBB\xBF  <!DOCTYPE urlset [<!ENTITY a \"b\">]>\n<s:urlset xmlns:s=\"x\">", true},
      {"application/octet-stream", gzip(urlset("")).substr(0, 10), true},
      {"application/gzip", "\x1f\x8b", true},
      // XML or gzip by its type but not by its bytes: read as a sitemap, to say why not.
      {"Application/X-Gzip", "not gzip at all", true},
      {"application/xml", "<?xml version=\"1.0\"?><!-- a comment longer than the first bytes",
       true},
      {"text/xml", "", true},
      // XML of another kind is a page, as before; and so is anything else.
      {"application/xml", "<?xml version=\"1.0\"?><rss version=\"2.0\">", false},
      {"text/xml", "<html xmlns=\"http://www.w3.org/1999/xhtml\">", false},
      {"text/html", "<!DOCTYPE html><html><body>", false},
      {"text/html", "", false},
      {"text/plain", "https://a.test/\n", false},
      {"application/xhtml+xml", "<?xml version=\"1.0\"?><html>", false},
  };
  for (const AnswerCase& c : cases)
    EXPECT_EQ(sitemap_answer(c.content_type, c.first), c.sitemap)
        << c.content_type << " / " << c.first;
}

}  // namespace
}  // namespace wd
