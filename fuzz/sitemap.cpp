// Sitemaps: read_sitemap and SitemapReader over any bytes keep their bounds (at most
// kSitemapMostLocs locs, each non-empty, trimmed and shorter than kSitemapLongestLoc, at most
// kSitemapMostBytes of XML, no locs but a reason when refused, a reason only when refused), and
// the body cut anywhere reads as it reads whole. A file built of known entries (locs written
// with references, blanks and CDATA, entries of other kinds, other namespaces) must give exactly
// the locs a plain reading gives.
//
// Input: a first byte (odd: a built file, from the choices that follow; even: the bytes as
// given), then for the bytes as given the sizes of the pieces they are fed in.
#include "net/sitemap.h"

#include <cstdint>
#include <string>
#include <vector>

#include "fuzz/fuzz_input.h"

namespace {

using wd::Sitemap;
using wd::SitemapFault;
using wd::fuzz::expect;
using wd::fuzz::Input;

bool blank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

void check_bounds(const Sitemap& map) {
  expect(map.locs.size() <= wd::kSitemapMostLocs, "more locs than a sitemap may hold");
  expect(map.xml_bytes <= wd::kSitemapMostBytes, "more XML read than a sitemap may hold");
  expect((map.fault == SitemapFault::none) == wd::sitemap_fault_text(map).empty(),
         "a reason exactly when refused");
  if (map.fault != SitemapFault::none) expect(map.locs.empty(), "locs of a refused sitemap");
  for (const std::string& loc : map.locs) {
    expect(!loc.empty(), "an empty loc");
    expect(loc.size() < wd::kSitemapLongestLoc, "a loc too long");
    expect(!blank(loc.front()) && !blank(loc.back()), "a loc not trimmed");
  }
}

// Pieces of a loc: characters written plainly, as references, and blanks.
struct Piece {
  const char* written;
  const char* read;
};
const Piece kPieces[] = {{"a", "a"},       {"/", "/"},
                         {"&amp;", "&"},   {"&lt;", "<"},
                         {"&#x41;", "A"},  {"&#233;", "\xC3\xA9"},
                         {"?q=1", "?q=1"}, {"\xC3\xA9", "\xC3\xA9"},
                         {"%20", "%20"},   {"&quot;", "\""}};
const char* const kBlanks[] = {"", " ", "\n", "\t\r\n  "};
// Entries that give no loc of the file: a loc of another namespace, in another entry, outside
// an entry.
const char* const kNoLocs[] = {"<o:url><o:loc>x</o:loc></o:url>", "<url><o:loc>y</o:loc></url>",
                               "<loc>z</loc>", "<sitemap2><loc>w</loc></sitemap2>"};

struct Built {
  std::string text;
  std::vector<std::string> locs;
  bool index = false;
};

Built build(Input& in) {
  Built b;
  b.index = in.flag();
  const std::string entry = b.index ? "sitemap" : "url";
  b.text = "<?xml version=\"1.0\"?>\n<" + std::string(b.index ? "sitemapindex" : "urlset") +
           " xmlns=\"http://www.sitemaps.org/schemas/sitemap/0.9\" xmlns:o=\"urn:other\">";
  const size_t entries = in.below(12);
  for (size_t n = 0; n < entries; ++n) {
    const size_t kind = in.below(5);
    if (kind == 4) {
      b.text += in.pick(kNoLocs);
      continue;
    }
    std::string written, path;
    const size_t pieces = in.below(8);
    for (size_t i = 0; i < pieces; ++i) {
      const Piece& p = in.pick(kPieces);
      written += p.written;
      path += p.read;
    }
    if (kind == 3) written = "<![CDATA[" + path + "]]>";
    b.text += "<" + entry + ">" + in.pick(kBlanks) + "<loc>" + in.pick(kBlanks) +
              "https://a.test/" + written + in.pick(kBlanks) + "</loc><lastmod>2024</lastmod></" +
              entry + ">";
    b.locs.push_back("https://a.test/" + path);
  }
  b.text += b.index ? "</sitemapindex>" : "</urlset>";
  return b;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  Input in(data, size);
  if (in.flag()) {
    const Built b = build(in);
    const Sitemap map = wd::read_sitemap(b.text);
    check_bounds(map);
    expect(map.fault == SitemapFault::none, "a built sitemap refused");
    expect(map.kind == (b.index ? wd::SitemapKind::index : wd::SitemapKind::urlset),
           "the kind of a built sitemap");
    expect(map.locs.size() == b.locs.size(), "the locs of a built sitemap");
    for (size_t i = 0; i < b.locs.size(); ++i)
      wd::fuzz::expect_equal("a loc of a built sitemap", b.locs[i], map.locs[i]);
    return 0;
  }
  std::vector<size_t> cuts;
  const size_t count = in.below(8);
  for (size_t i = 0; i < count; ++i) cuts.push_back(1 + in.below(64));
  const std::string body = in.rest();
  const Sitemap whole = wd::read_sitemap(body);
  check_bounds(whole);
  wd::SitemapReader reader;
  size_t at = 0;
  for (size_t i = 0; at < body.size(); ++i) {
    const size_t n = cuts.empty() ? body.size() : cuts[i % cuts.size()];
    if (!reader.feed(std::string_view(body).substr(at, n))) break;
    at += n;
  }
  const Sitemap cut = reader.finish();
  check_bounds(cut);
  expect(cut.fault == whole.fault, "the same fault however the body is cut");
  expect(cut.locs == whole.locs, "the same locs however the body is cut");
  expect(cut.kind == whole.kind, "the same kind however the body is cut");
  return 0;
}
