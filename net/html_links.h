// The links of a page as a browser's HTML tokenizer finds them, read chunk by chunk while the
// body arrives: href and src of <a>, <area>, <link>, <img>, <iframe> and <frame>; the resources
// a browser loads with the page: src of <script>, <audio>, <video>, <track>, <embed>, <source>
// and <input type=image>, each candidate of srcset (<img>, <source>), poster of <video>, data of
// <object>. Attribute names in any letter case, values in any quotes or none, character
// references decoded; nothing in comments or in the bodies of <script> and <style>, and what
// follows </html> is read as a browser reads it (as part of the body). The first <base href> is
// kept too, and for the judgement of a page the text of its <title> and its meta tags' content;
// when asked, the page's ids as well (the targets of links to its #anchors).
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace wd {

// A value longer than this is no address a page means to be followed; it is left out.
inline constexpr size_t kLongestPageLink = 4096;
// The title's text and each meta content are kept up to this many bytes, and this many meta
// contents in all: what a page says of itself stands at their start.
inline constexpr size_t kLongestHeadText = 4096;
inline constexpr size_t kMostMetaContents = 64;
// The ids a page's anchors are judged by, at most (an id or a name counts each time it stands):
// a page with more is a generated one whose anchors are not judged, its ids are not kept.
inline constexpr size_t kMostPageIds = 10000;

// What the tokenizer is given of a page, so that reading a page costs time in proportion to its
// bytes whatever its shape: libxml2 compares each attribute of a tag with every one before it,
// and looks for the element of each end tag through every element open. A start tag keeps its
// first kMostTagAttributes attributes, and those that end within its first kLongestTag bytes;
// the rest of the tag is passed over, up to its own end. Past kMostOpenElements open elements
// a new one takes the place of the one it stands in (the nesting goes no deeper).
inline constexpr size_t kMostTagAttributes = 256;
inline constexpr size_t kLongestTag = 1024 * 1024;
inline constexpr size_t kMostOpenElements = 256;

// What a link leads to: a page, which fase 2 may follow, or a resource the page loads (a script,
// a style sheet, a picture, a media file, an embedded object), which is checked but never
// followed as a page.
enum class LinkKind : uint8_t { page, resource };

// What a page's links are, once read: the values one after the other in one text (a long page
// holds tens of thousands of short values; one string each would cost several times the bytes).
struct PageLinks {
  std::string base;  // the first <base href>; empty when the page has none
  size_t bytes = 0;  // the body's length
  // The text of the page's first <title> (its references decoded, markup inside left out) and
  // the content of each <meta>, in page order; each bounded by kLongestHeadText.
  std::string title;
  std::vector<std::string> meta_contents;
  // With ids gathered: the value of id of each element and of name of each <a> (the first of
  // its name in the tag, when not empty), as the page holds them with their references decoded,
  // in page order. ids_known says they are the page's whole set: gathered, a body that begins
  // as markup does (after blanks and a byte order mark; a PDF or a text is no page of ids), and
  // no more of them than kMostPageIds; a page read only in part says so where it is read.
  std::vector<std::string> ids;
  bool ids_known = false;

  size_t size() const { return links_.size(); }
  bool empty() const { return links_.empty(); }
  // The i-th link in page order, as the attribute holds it, its references decoded.
  std::string_view value(size_t i) const {
    const uint32_t begin = i == 0 ? 0 : links_[i - 1].end;
    return std::string_view(text_).substr(begin, links_[i].end - begin);
  }
  // About where in the body the i-th link stood (bytes the parser had read then).
  size_t offset(size_t i) const { return links_[i].at & kOffsetBits; }
  LinkKind kind(size_t i) const {
    return (links_[i].at & kResourceBit) ? LinkKind::resource : LinkKind::page;
  }
  void add(std::string_view value, size_t offset, LinkKind kind = LinkKind::page);

 private:
  static constexpr uint32_t kResourceBit = 0x80000000u;
  static constexpr uint32_t kOffsetBits = 0x7FFFFFFFu;
  struct Link {
    uint32_t end;  // where its value ends in text_
    uint32_t at;   // the offset, and in its top bit whether the link is a resource
  };
  std::string text_;
  std::vector<Link> links_;
};

class HtmlLinks {
 public:
  // gather_ids: the page's ids are gathered too (PageLinks::ids).
  explicit HtmlLinks(bool gather_ids = false);
  ~HtmlLinks();
  HtmlLinks(const HtmlLinks&) = delete;
  HtmlLinks& operator=(const HtmlLinks&) = delete;

  // stop is asked between the blocks the parser is given; once it says so, the tokenizer
  // reads nothing more of the page (not what it holds either): its links are those read so far.
  void feed(const std::string& chunk, const std::function<bool()>& stop = {});
  // The end of the body: what the tokenizer still held is read.
  void finish();
  bool stopped() const { return stopped_; }
  // The elements the parser holds open now (never more than kMostOpenElements).
  size_t open_elements() const;

  const PageLinks& result() const { return result_; }
  PageLinks take() { return std::move(result_); }

  // libxml2's SAX callbacks.
  void element(const char* name, const char** attributes);
  void element_end(const char* name);
  void characters(const char* text, int length);

 private:
  struct Parser;
  std::unique_ptr<Parser> parser_;
  // Where the parser stands in the body: its bytes read so far.
  size_t parsed();

  // Cuts the tags past the bounds out of the body before the parser sees it.
  class Bounds;
  std::unique_ptr<Bounds> bounds_;
  std::string held_;  // what the parser has not been given yet
  // Where bytes of the body were passed over: from that many bytes given to the parser on, the
  // body stands that many bytes further (in the order given).
  struct Skip {
    size_t given;
    size_t skipped;
  };
  std::vector<Skip> skips_;
  size_t skip_at_ = 0;  // the skips before the parser's place (parsed() only goes forward)
  size_t skipped_ = 0;  // their bytes
  PageLinks result_;
  bool base_seen_ = false;
  bool title_seen_ = false;  // the first <title> began: later ones are no title of the page
  bool in_title_ = false;    // inside the first <title>: its text is the title
  bool finished_ = false;
  bool stopped_ = false;
  // The ids: gathered, past their bound, and how the body begins (markup: "<" after blanks and
  // a byte order mark; lead_bom_ counts the order mark's bytes read, 3 once it cannot come).
  bool gather_ids_ = false;
  bool ids_over_ = false;
  enum class Lead : uint8_t { open, markup, other };
  Lead lead_ = Lead::open;
  size_t lead_bom_ = 0;
  void read_lead(std::string_view chunk);
  void gather_ids(std::string_view element, const char** attributes);
  // Gives the parser the first n bytes of held_ (and drops them).
  void give(size_t n, bool last);
  // Past kMostOpenElements, the element just opened takes the place of the one it stands in.
  void bound_nesting(const char* name);
};

// Every link of a whole page (one feed, then the end).
PageLinks html_links_of(const std::string& page);

}  // namespace wd
