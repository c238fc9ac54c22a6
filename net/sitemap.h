// A site's sitemap: an XML <urlset> of <url><loc> entries, or a <sitemapindex> of
// <sitemap><loc> entries that name more sitemaps, plain or gzip-compressed. Read as it arrives
// by libxml2's SAX push parser (never a tree), with no network, no DTD loaded and no entity
// expanded: a DOCTYPE is read past, and a reference to an entity it declares stands for nothing.
// The XML is bounded (kSitemapMostBytes, also what a gzip body inflates to), and so are its locs
// (kSitemapMostLocs, each shorter than kSitemapLongestLoc).
#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace wd {

// The most bytes of XML one sitemap may hold, after gzip: past it the file is refused (a gzip
// body that inflates past it is a bomb).
inline constexpr size_t kSitemapMostBytes = 50u * 1024u * 1024u;
// The most locs one sitemap may list; one more refuses the file.
inline constexpr size_t kSitemapMostLocs = 50000;
// A loc is shorter than this; a longer one is left out (and counted).
inline constexpr size_t kSitemapLongestLoc = 2048;
// How far an index is followed: at most this many of its sitemaps, and an index listed by an
// index is not followed.
inline constexpr size_t kSitemapIndexMostSitemaps = 1000;
// The most start rows all the sitemaps of one address give together.
inline constexpr size_t kSitemapMostStartRows = 200000;
// How many first bytes decide whether an answer is a sitemap.
inline constexpr size_t kSitemapSniffBytes = 1024;

enum class SitemapKind { unknown, urlset, index };

// Why a sitemap was refused (none: it was read whole).
enum class SitemapFault {
  none,
  not_xml,        // bytes that do not begin as XML does
  not_sitemap,    // XML whose root element is neither urlset nor sitemapindex
  broken_xml,     // XML with an error (the text is libxml2's)
  too_big,        // more than kSitemapMostBytes of XML
  gzip_bomb,      // a gzip body that inflates past kSitemapMostBytes
  broken_gzip,    // a gzip body that cannot be inflated
  too_many_locs,  // more than kSitemapMostLocs locs
};

struct Sitemap {
  SitemapKind kind = SitemapKind::unknown;
  SitemapFault fault = SitemapFault::none;
  std::string detail;             // the parser's words (broken_xml), the root's name (not_sitemap)
  std::vector<std::string> locs;  // trimmed, in file order; empty when refused
  size_t long_locs = 0;           // locs left out for their length
  size_t xml_bytes = 0;           // the XML read (after gzip)
  bool gzip = false;
};

// What the fault is, in words for the status line ("gzip bomb: more than 50 MB inflated").
std::string sitemap_fault_text(const Sitemap& map);

// Whether an answer is to be read as a sitemap: its content type says XML or gzip and its first
// bytes do not say otherwise, or its first bytes are gzip's or begin an XML document whose root
// element is urlset or sitemapindex. first holds the body's first bytes (up to
// kSitemapSniffBytes of them).
bool sitemap_answer(std::string_view content_type, std::string_view first);

// Reads a sitemap chunk by chunk.
class SitemapReader {
 public:
  SitemapReader();
  ~SitemapReader();
  SitemapReader(const SitemapReader&) = delete;
  SitemapReader& operator=(const SitemapReader&) = delete;

  // false once the reader has stopped at a fault: nothing more is read.
  bool feed(std::string_view bytes);
  // The end of the body; the sitemap as read. Once only.
  Sitemap finish();

  // libxml2's callbacks.
  void element(std::string_view local, const char* uri);
  void element_end();
  void characters(const char* text, int length);

 private:
  void feed_xml(const char* data, size_t size, bool last);
  // One block to the parser; false at a fault.
  bool parse_block(const char* data, size_t size, bool end);
  // XML for the parser, up to kSitemapMostBytes in all; past it the fault over.
  bool take_xml(std::string_view xml, SitemapFault over);
  void fault(SitemapFault why, std::string detail = {});

  struct Parser;
  std::unique_ptr<Parser> parser_;
  Sitemap map_;
  bool started_ = false;  // the first bytes were seen: gzip or not
  bool stopped_ = false;
  bool finished_ = false;
  bool inflate_end_ = false;  // the gzip stream ended: what follows is not read
  int xml_first_ = -1;    // the XML's first byte past blanks and a byte order mark; -1: none yet
  size_t xml_given_ = 0;  // the XML bytes given to the parser
  int depth_ = 0;
  std::string root_uri_;
  bool in_entry_ = false;  // inside url (urlset) or sitemap (index), a child of the root
  bool in_loc_ = false;
  bool loc_long_ = false;
  std::string loc_;
};

// A whole sitemap at once.
Sitemap read_sitemap(std::string_view bytes);

}  // namespace wd
