#include "net/html_links.h"

#include <libxml/HTMLparser.h>
#include <libxml/parser.h>

#include <algorithm>
#include <cstring>
#include <mutex>
#include <string_view>

#include "core/text.h"

namespace wd {

namespace {

// The longest end of a chunk kept back for the next one: "</script" and what follows its name.
constexpr size_t kHeldTail = 16;
// The body goes to the parser in blocks of this size (the last one shorter).
constexpr size_t kBlock = 4096;

// The attribute of each element that names its link.
const char* link_attribute(const std::string& element) {
  if (element == "a" || element == "area" || element == "link" || element == "base") return "href";
  if (element == "img" || element == "iframe" || element == "frame") return "src";
  return nullptr;
}

// The UTF-8 the parser gives, back as the page's bytes: a character below 256 is the byte it was
// read from; a character reference to one above stays in UTF-8, as the address rules decode it.
std::string page_bytes(const char* utf8) {
  std::string out;
  for (const unsigned char* p = reinterpret_cast<const unsigned char*>(utf8); *p;) {
    if (p[0] >= 0xC2 && p[0] <= 0xC3 && (p[1] & 0xC0) == 0x80) {
      out += static_cast<char>(((p[0] & 0x1F) << 6) | (p[1] & 0x3F));
      p += 2;
    } else {
      out += static_cast<char>(*p++);
    }
  }
  return out;
}

void on_start(void* self, const xmlChar* name, const xmlChar** attributes) {
  static_cast<HtmlLinks*>(self)->element(reinterpret_cast<const char*>(name),
                                         reinterpret_cast<const char**>(attributes));
}

// Errors of a page are no errors of the program: the tokenizer recovers and says nothing.
void quiet(void*, const char*, ...) {}
void text(void*, const xmlChar*, int) {}

}  // namespace

struct HtmlLinks::Parser {
  htmlSAXHandler sax{};
  htmlParserCtxtPtr ctxt = nullptr;
  ~Parser() {
    if (ctxt) htmlFreeParserCtxt(ctxt);
  }
};

HtmlLinks::HtmlLinks() : parser_(std::make_unique<Parser>()) {
  static std::once_flag once;
  std::call_once(once, [] { xmlInitParser(); });
  htmlSAXHandler& sax = parser_->sax;
  sax.startElement = &on_start;
  sax.characters = &text;
  sax.cdataBlock = &text;
  sax.warning = &quiet;
  sax.error = &quiet;
  // Text is bytes: the page is read as Latin-1 whatever it declares (every byte one character),
  // and the values are turned back into those bytes, so that an address keeps the bytes the
  // page wrote.
  parser_->ctxt =
      htmlCreatePushParserCtxt(&sax, this, nullptr, 0, nullptr, XML_CHAR_ENCODING_8859_1);
  if (parser_->ctxt)
    htmlCtxtUseOptions(parser_->ctxt, HTML_PARSE_RECOVER | HTML_PARSE_NOERROR |
                                          HTML_PARSE_NOWARNING | HTML_PARSE_NONET |
                                          HTML_PARSE_IGNORE_ENC);
}

HtmlLinks::~HtmlLinks() = default;

void HtmlLinks::feed(const std::string& chunk) {
  if (finished_ || !parser_->ctxt || chunk.empty()) return;
  result_.bytes += chunk.size();
  held_ += chunk;
  // The parser is given the body in blocks cut where the body's own bytes say, never where a
  // chunk of the network happened to end: what it finds is a function of the page alone.
  while (held_.size() >= kBlock) {
    // The push parser of libxml2 2.9 loses its place when the name of an end tag ("</script")
    // is cut between two blocks: a last "<" of the block that no ">" follows in it, near
    // enough to its end to be such a name, begins the next block instead.
    size_t give = kBlock;
    const std::string_view block(held_.data(), kBlock);
    const size_t lt = block.rfind('<');
    if (lt != std::string_view::npos && kBlock - lt <= kHeldTail &&
        block.find('>', lt) == std::string_view::npos)
      give = lt;
    htmlParseChunk(parser_->ctxt, held_.data(), static_cast<int>(give), 0);
    held_.erase(0, give);
  }
}

void HtmlLinks::finish() {
  if (finished_) return;
  finished_ = true;
  if (!parser_->ctxt) return;
  htmlParseChunk(parser_->ctxt, held_.data(), static_cast<int>(held_.size()), 1);
  held_.clear();
}

void PageLinks::add(std::string_view value, size_t offset) {
  // A body is bounded far below 4 GB: the positions fit.
  text_ += value;
  links_.push_back({static_cast<uint32_t>(text_.size()), static_cast<uint32_t>(offset)});
}

size_t HtmlLinks::parsed() const {
  const long at = xmlByteConsumed(parser_->ctxt);
  return at < 0 ? 0 : std::min(static_cast<size_t>(at), result_.bytes);
}

void HtmlLinks::element(const char* name, const char** attributes) {
  if (!name || !attributes) return;
  const std::string element = lcase(name);
  const char* wanted = link_attribute(element);
  if (!wanted) return;
  for (const char** a = attributes; a[0]; a += 2) {
    if (lcase(a[0]) != wanted) continue;
    if (!a[1]) return;  // an attribute without a value names no address
    std::string value = page_bytes(a[1]);
    if (element == "base") {
      if (!base_seen_) result_.base = value;
      base_seen_ = true;
      return;
    }
    if (value.size() <= kLongestPageLink) result_.add(value, parsed());
    return;  // the first of a name counts, as in a browser
  }
}

PageLinks html_links_of(const std::string& page) {
  HtmlLinks links;
  links.feed(page);
  links.finish();
  return links.take();
}

}  // namespace wd
