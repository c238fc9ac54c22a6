#include "net/sitemap.h"

#include <libxml/parser.h>
#include <libxml/tree.h>
#include <libxml/xmlerror.h>
#include <zlib.h>

#include <algorithm>
#include <climits>
#include <mutex>

#include "core/text.h"

namespace wd {

namespace {

// The XML bytes the parser is given at once, and the most inflating makes at a time.
constexpr size_t kXmlBlock = 64 * 1024;
constexpr size_t kInflateBlock = 64 * 1024;
constexpr size_t kEncodingBytes = 4;

bool is_blank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

std::string_view trimmed(std::string_view t) {
  while (!t.empty() && is_blank(t.front())) t.remove_prefix(1);
  while (!t.empty() && is_blank(t.back())) t.remove_suffix(1);
  return t;
}

bool gzip_magic(std::string_view first) {
  return first.size() >= 2 && first[0] == '\x1f' && first[1] == '\x8b';
}

// The name of the root element as the first bytes of an XML document write it (its prefix
// dropped): past a byte order mark, blanks, the XML declaration, processing instructions,
// comments and a DOCTYPE (with its internal subset). Empty when the bytes do not show one.
std::string root_element(std::string_view t) {
  if (t.substr(0, 3) == "\xEF\xBB\xBF") t.remove_prefix(3);
  for (;;) {
    while (!t.empty() && is_blank(t.front())) t.remove_prefix(1);
    if (t.empty() || t.front() != '<') return {};
    size_t end = std::string_view::npos;
    if (t.substr(0, 2) == "<?") {
      end = t.find("?>");
      if (end != std::string_view::npos) end += 2;
    } else if (t.substr(0, 4) == "<!--") {
      end = t.find("-->", 4);
      if (end != std::string_view::npos) end += 3;
    } else if (t.substr(0, 9) == "<!DOCTYPE") {
      const size_t open = t.find('[');
      const size_t close = t.find('>');
      if (open != std::string_view::npos && open < close) {
        end = t.find("]", open);
        if (end != std::string_view::npos) end = t.find('>', end);
      } else {
        end = close;
      }
      if (end != std::string_view::npos) ++end;
    } else {
      t.remove_prefix(1);
      const size_t stop = t.find_first_of(" \t\r\n/>");
      if (stop == std::string_view::npos) return {};
      std::string_view name = t.substr(0, stop);
      const size_t colon = name.find(':');
      if (colon != std::string_view::npos) name.remove_prefix(colon + 1);
      return std::string(name);
    }
    if (end == std::string_view::npos) return {};
    t.remove_prefix(end);
  }
}

void on_start(void* self, const xmlChar* local, const xmlChar*, const xmlChar* uri, int,
              const xmlChar**, int, int, const xmlChar**) {
  static_cast<SitemapReader*>(self)->element(reinterpret_cast<const char*>(local),
                                             reinterpret_cast<const char*>(uri));
}

void on_end(void* self, const xmlChar*, const xmlChar*, const xmlChar*) {
  static_cast<SitemapReader*>(self)->element_end();
}

void quiet(void*, const char*, ...) {}

void on_text(void* self, const xmlChar* text, int length) {
  static_cast<SitemapReader*>(self)->characters(reinterpret_cast<const char*>(text), length);
}

std::string megabytes(size_t bytes) { return std::to_string(bytes / (1024 * 1024)) + " MB"; }

}  // namespace

struct SitemapReader::Parser {
  // Only the callbacks the reader needs: no entity declarations kept, no entity looked up, no
  // external subset: nothing a DOCTYPE says is loaded or expanded.
  xmlSAXHandler sax{};
  xmlParserCtxtPtr ctxt = nullptr;
  z_stream z{};
  bool inflating = false;
  bool member_end = false;  // one gzip member ended: another may follow
  std::string first;        // the first bytes, until they show whether the body is gzip
  std::string held;         // XML not given to the parser yet: less than a block
  ~Parser() {
    if (ctxt) {
      // The declarations of a DOCTYPE are kept in a document of the parser's own, which is
      // its caller's to free.
      if (ctxt->myDoc) xmlFreeDoc(ctxt->myDoc);
      ctxt->myDoc = nullptr;
      xmlFreeParserCtxt(ctxt);
    }
    if (inflating) inflateEnd(&z);
  }
};

std::string sitemap_fault_text(const Sitemap& map) {
  switch (map.fault) {
    case SitemapFault::none:
      return {};
    case SitemapFault::not_xml:
      return "not XML";
    case SitemapFault::not_sitemap:
      return "not a sitemap (its root element is " + map.detail + ")";
    case SitemapFault::broken_xml:
      return "broken XML (" + map.detail + ")";
    case SitemapFault::too_big:
      return "too big: more than " + megabytes(kSitemapMostBytes) + " of XML";
    case SitemapFault::gzip_bomb:
      return "gzip bomb: more than " + megabytes(kSitemapMostBytes) + " inflated";
    case SitemapFault::broken_gzip:
      return "broken gzip (" + map.detail + ")";
    case SitemapFault::too_many_locs:
      return "too many locs: more than " + std::to_string(kSitemapMostLocs);
  }
  return {};
}

bool sitemap_answer(std::string_view content_type, std::string_view first) {
  if (gzip_magic(first)) return true;
  const std::string root = root_element(first);
  if (root == "urlset" || root == "sitemapindex") return true;
  std::string type = lcase(std::string(trimmed(content_type.substr(0, content_type.find(';')))));
  const bool says = type == "application/xml" || type == "text/xml" || type == "application/gzip" ||
                    type == "application/x-gzip";
  // XML of another kind (a feed, XHTML) is read as a page, as before.
  return says && root.empty();
}

SitemapReader::SitemapReader() : parser_(std::make_unique<Parser>()) {
  static std::once_flag once;
  std::call_once(once, [] { xmlInitParser(); });
  // A document's bytes the declared encoding cannot convert are told through libxml2's generic
  // error channel, which writes to standard error; the fault is reported here instead.
  xmlSetGenericErrorFunc(nullptr, &quiet);
  xmlSAXHandler& sax = parser_->sax;
  sax.initialized = XML_SAX2_MAGIC;
  sax.startElementNs = &on_start;
  sax.endElementNs = &on_end;
  sax.characters = &on_text;
  sax.cdataBlock = &on_text;
}

SitemapReader::~SitemapReader() = default;

void SitemapReader::fault(SitemapFault why, std::string detail) {
  if (map_.fault != SitemapFault::none) return;
  map_.fault = why;
  map_.detail = std::move(detail);
  stopped_ = true;
  if (parser_->ctxt) xmlStopParser(parser_->ctxt);
}

void SitemapReader::element(std::string_view local, const char* uri) {
  if (stopped_) return;
  ++depth_;
  const std::string_view ns = uri ? uri : "";
  if (depth_ == 1) {
    root_uri_ = ns;
    if (local == "urlset")
      map_.kind = SitemapKind::urlset;
    else if (local == "sitemapindex")
      map_.kind = SitemapKind::index;
    else
      fault(SitemapFault::not_sitemap, std::string(local.substr(0, 64)));
  } else if (depth_ == 2) {
    const std::string_view entry = map_.kind == SitemapKind::urlset ? "url" : "sitemap";
    in_entry_ = local == entry && ns == root_uri_;
  } else if (depth_ == 3 && in_entry_ && local == "loc" && ns == root_uri_) {
    in_loc_ = true;
    loc_long_ = false;
    loc_.clear();
  }
}

void SitemapReader::element_end() {
  if (stopped_) return;
  if (depth_ == 3 && in_loc_) {
    in_loc_ = false;
    const std::string_view loc = trimmed(loc_);
    if (loc_long_ || loc.size() >= kSitemapLongestLoc) {
      ++map_.long_locs;
    } else if (!loc.empty()) {
      if (map_.locs.size() >= kSitemapMostLocs) {
        fault(SitemapFault::too_many_locs);
        return;
      }
      map_.locs.emplace_back(loc);
    }
  } else if (depth_ == 2) {
    in_entry_ = false;
  }
  --depth_;
}

void SitemapReader::characters(const char* text, int length) {
  if (stopped_ || !in_loc_ || depth_ != 3 || length <= 0 || loc_long_) return;
  // Blanks around a loc are dropped at its end; this much room leaves them room too.
  if (loc_.size() + static_cast<size_t>(length) > 2 * kSitemapLongestLoc) {
    loc_long_ = true;
    loc_.clear();
    return;
  }
  loc_.append(text, static_cast<size_t>(length));
}

bool SitemapReader::parse_block(const char* data, size_t size, bool end) {
  Parser& p = *parser_;
  xmlParseChunk(p.ctxt, data, static_cast<int>(size), end ? 1 : 0);
  if (stopped_) return false;
  if (p.ctxt->wellFormed) return true;
  // Bytes that do not begin as XML does are no XML; the rest is XML broken somewhere.
  if (map_.kind == SitemapKind::unknown && xml_first_ != '<') {
    fault(SitemapFault::not_xml);
  } else {
    const xmlError* e = xmlCtxtGetLastError(p.ctxt);
    std::string words = e && e->message ? std::string(trimmed(e->message)) : "";
    if (e) words = "line " + std::to_string(e->line) + ": " + words;
    fault(SitemapFault::broken_xml, words);
  }
  return false;
}

void SitemapReader::feed_xml(const char* data, size_t size, bool last) {
  if (stopped_) return;
  Parser& p = *parser_;
  static constexpr char kByteOrderMark[] = "\xEF\xBB\xBF";
  for (size_t i = 0; xml_first_ < 0 && i < size; ++i) {
    const size_t at = xml_given_ + i;
    if (!is_blank(data[i]) && !(at < 3 && data[i] == kByteOrderMark[at]))
      xml_first_ = static_cast<unsigned char>(data[i]);
  }
  xml_given_ += size;
  // libxml2's push parser reads some documents (in other encodings) differently when they are
  // cut otherwise: it is made with the first kEncodingBytes, which tell the encoding, and then
  // given blocks of kXmlBlock bytes, whatever pieces the XML came in.
  if (!p.ctxt) {
    const size_t take = std::min(size, kEncodingBytes - p.held.size());
    p.held.append(data, take);
    data += take;
    size -= take;
    if (p.held.size() < kEncodingBytes && !last) return;
    const size_t first = std::min(p.held.size(), kEncodingBytes);
    p.ctxt = xmlCreatePushParserCtxt(&p.sax, this, p.held.data(), static_cast<int>(first), nullptr);
    if (!p.ctxt) {
      fault(SitemapFault::not_xml);
      return;
    }
    // No network, no messages of libxml2's own on standard error; neither XML_PARSE_NOENT
    // (entities expanded) nor XML_PARSE_DTDLOAD.
    xmlCtxtUseOptions(p.ctxt, XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING);
    p.held.clear();
  }
  bool ended = false;
  if (!p.held.empty()) {
    const size_t take = std::min(size, kXmlBlock - p.held.size());
    p.held.append(data, take);
    data += take;
    size -= take;
    if (p.held.size() < kXmlBlock && !last) return;
    ended = last && size == 0;
    if (!parse_block(p.held.data(), p.held.size(), ended)) return;
    p.held.clear();
  }
  while (size >= kXmlBlock && !(last && size == kXmlBlock)) {
    if (!parse_block(data, kXmlBlock, false)) return;
    data += kXmlBlock;
    size -= kXmlBlock;
  }
  if (last) {
    if (!ended) parse_block(data, size, true);
  } else {
    p.held.append(data, size);
  }
}

bool SitemapReader::take_xml(std::string_view xml, SitemapFault over) {
  // The XML up to the bound is read, whatever pieces it came in; then the fault.
  const size_t room = kSitemapMostBytes - map_.xml_bytes;
  const size_t n = std::min(xml.size(), room);
  map_.xml_bytes += n;
  feed_xml(xml.data(), n, false);
  if (xml.size() > room) fault(over);
  return !stopped_;
}

bool SitemapReader::feed(std::string_view bytes) {
  if (stopped_ || finished_) return false;
  Parser& p = *parser_;
  if (!started_) {
    p.first.append(bytes);
    if (p.first.size() < 2) return true;
    started_ = true;
    map_.gzip = gzip_magic(p.first);
    if (map_.gzip) {
      if (inflateInit2(&p.z, 16 + MAX_WBITS) != Z_OK) {
        fault(SitemapFault::broken_gzip, "cannot inflate");
        return false;
      }
      p.inflating = true;
    }
    const std::string first = std::move(p.first);
    p.first.clear();
    return feed(first);
  }
  if (!map_.gzip) return take_xml(bytes, SitemapFault::too_big);
  std::string out(kInflateBlock, '\0');
  while (!inflate_end_ && !stopped_) {
    if (p.member_end) {
      // Another member follows only where a gzip header begins; anything else is not read.
      if (bytes.empty()) break;
      if (bytes.front() != '\x1f') {
        inflate_end_ = true;
        break;
      }
      inflateReset(&p.z);
      p.member_end = false;
    }
    const size_t in = std::min<size_t>(bytes.size(), UINT_MAX);
    p.z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(bytes.data()));
    p.z.avail_in = static_cast<uInt>(in);
    p.z.next_out = reinterpret_cast<Bytef*>(out.data());
    p.z.avail_out = static_cast<uInt>(out.size());
    const int rc = inflate(&p.z, Z_NO_FLUSH);
    bytes.remove_prefix(in - p.z.avail_in);
    const size_t made = out.size() - p.z.avail_out;
    if (rc == Z_BUF_ERROR && made == 0) break;  // it waits for more input
    // What came out before a broken place is read first, so that where the body was cut
    // never decides which fault is told.
    if (!take_xml(std::string_view(out.data(), made), SitemapFault::gzip_bomb)) break;
    if (rc != Z_OK && rc != Z_STREAM_END && rc != Z_BUF_ERROR) {
      fault(SitemapFault::broken_gzip, p.z.msg ? p.z.msg : "cannot inflate");
      break;
    }
    if (rc == Z_STREAM_END) {
      p.member_end = true;
      continue;
    }
    // Output left inside the inflater comes out only while the block is filled to its end.
    if (bytes.empty() && made < out.size()) break;
  }
  return !stopped_;
}

Sitemap SitemapReader::finish() {
  if (finished_) return {};
  finished_ = true;
  Parser& p = *parser_;
  if (!started_ && !stopped_) {
    // Fewer than two bytes came: they are read as they are.
    started_ = true;
    if (!p.first.empty()) feed_xml(p.first.data(), p.first.size(), false);
  }
  if (!stopped_ && map_.gzip && !p.member_end && !inflate_end_)
    fault(SitemapFault::broken_gzip, "the compressed data ends early");
  if (!stopped_) feed_xml(nullptr, 0, true);
  if (!stopped_ && map_.kind == SitemapKind::unknown) fault(SitemapFault::not_xml);
  if (map_.fault != SitemapFault::none) map_.locs.clear();
  return std::move(map_);
}

Sitemap read_sitemap(std::string_view bytes) {
  SitemapReader reader;
  reader.feed(bytes);
  return reader.finish();
}

}  // namespace wd
