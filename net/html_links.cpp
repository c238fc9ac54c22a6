#include "net/html_links.h"

#include <libxml/HTMLparser.h>
#include <libxml/parser.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <mutex>
#include <string_view>
#include <vector>

#include "core/text.h"

namespace wd {

namespace {

// The longest end of a chunk kept back for the next one: "</script" and what follows its name.
constexpr size_t kHeldTail = 16;
// The body goes to the parser in blocks of this size (the last one shorter).
constexpr size_t kBlock = 4096;

// The attributes of an element that name links, and what they lead to. A single value names one
// address; srcset holds a list of candidates.
enum class Holds : uint8_t { none, address, candidates };

struct LinkAttribute {
  const char* name;
  Holds holds;
  LinkKind kind;
};

// The link attributes of element (in small letters), up to three; the first with a null name
// ends them. type and rel are what <input> and <link> say of themselves.
std::array<LinkAttribute, 3> link_attributes(std::string_view element, std::string_view type,
                                             bool resource_rel) {
  using enum LinkKind;
  constexpr LinkAttribute end{nullptr, Holds::none, page};
  auto one = [&](const char* name, LinkKind kind) {
    return std::array<LinkAttribute, 3>{LinkAttribute{name, Holds::address, kind}, end, end};
  };
  if (element == "a" || element == "area") return one("href", page);
  if (element == "link") return one("href", resource_rel ? resource : page);
  if (element == "iframe" || element == "frame") return one("src", page);
  if (element == "img" || element == "source")
    return {LinkAttribute{"src", Holds::address, resource},
            LinkAttribute{"srcset", Holds::candidates, resource}, end};
  if (element == "video")
    return {LinkAttribute{"src", Holds::address, resource},
            LinkAttribute{"poster", Holds::address, resource}, end};
  if (element == "script" || element == "audio" || element == "track" || element == "embed")
    return one("src", resource);
  if (element == "object") return one("data", resource);
  if (element == "input" && type == "image") return one("src", resource);
  return {end, end, end};
}

// A <link> whose rel names something the page loads with it, not a page of its own.
bool rel_is_resource(std::string_view rel) {
  for (size_t at = 0; at < rel.size();) {
    const size_t begin = rel.find_first_not_of(" \t\n\f\r", at);
    if (begin == std::string_view::npos) break;
    size_t end = rel.find_first_of(" \t\n\f\r", begin);
    if (end == std::string_view::npos) end = rel.size();
    const std::string token = lcase(std::string(rel.substr(begin, end - begin)));
    if (token == "stylesheet" || token == "preload" || token == "modulepreload" ||
        token == "manifest" || token.find("icon") != std::string::npos)
      return true;
    at = end;
  }
  return false;
}

bool html_space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\f' || c == '\r'; }

// The addresses of a srcset, as a browser splits it: candidates apart by commas, each an address
// up to white space (commas at its end are no part of it) and then its descriptors up to a comma
// outside parentheses.
std::vector<std::string_view> srcset_candidates(std::string_view set) {
  std::vector<std::string_view> out;
  size_t i = 0;
  while (i < set.size()) {
    while (i < set.size() && (html_space(set[i]) || set[i] == ',')) ++i;
    if (i >= set.size()) break;
    const size_t begin = i;
    while (i < set.size() && !html_space(set[i])) ++i;
    std::string_view address = set.substr(begin, i - begin);
    if (address.back() == ',') {
      // The candidate ends with its address.
      while (!address.empty() && address.back() == ',') address.remove_suffix(1);
    } else {
      bool in_parens = false;
      for (; i < set.size(); ++i) {
        if (in_parens) {
          if (set[i] == ')') in_parens = false;
        } else if (set[i] == '(') {
          in_parens = true;
        } else if (set[i] == ',') {
          ++i;
          break;
        }
      }
    }
    if (!address.empty()) out.push_back(address);
  }
  return out;
}

// The UTF-8 the parser gives, back as the page's bytes: a character below 256 is the byte it was
// read from; a character reference to one above stays in UTF-8, as the address rules decode it.
void append_page_bytes(std::string& out, std::string_view utf8) {
  const unsigned char* p = reinterpret_cast<const unsigned char*>(utf8.data());
  const unsigned char* const end = p + utf8.size();
  while (p < end) {
    if (p[0] >= 0xC2 && p[0] <= 0xC3 && end - p >= 2 && (p[1] & 0xC0) == 0x80) {
      out += static_cast<char>(((p[0] & 0x1F) << 6) | (p[1] & 0x3F));
      p += 2;
    } else {
      out += static_cast<char>(*p++);
    }
  }
}

std::string page_bytes(const char* utf8) {
  std::string out;
  append_page_bytes(out, utf8);
  return out;
}

void on_start(void* self, const xmlChar* name, const xmlChar** attributes) {
  static_cast<HtmlLinks*>(self)->element(reinterpret_cast<const char*>(name),
                                         reinterpret_cast<const char**>(attributes));
}

void on_end(void* self, const xmlChar* name) {
  static_cast<HtmlLinks*>(self)->element_end(reinterpret_cast<const char*>(name));
}

void on_text(void* self, const xmlChar* text, int length) {
  static_cast<HtmlLinks*>(self)->characters(reinterpret_cast<const char*>(text), length);
}

// Errors of a page are no errors of the program: the tokenizer recovers and says nothing.
void quiet(void*, const char*, ...) {}
void text(void*, const xmlChar*, int) {}

// libxml2 reads nothing after the end tag of <html>, where a browser goes on reading the body:
// the tag is given to it under a name it does not know, which it passes over. next: the byte
// after the name, -1 at the end of the body.
constexpr std::string_view kHtmlEnd = "</html";
constexpr std::string_view kUnknownEnd = "</h_ml";

void rename_html_ends(std::string& held, size_t n) {
  for (size_t at = held.find("</"); at != std::string::npos && at < n;
       at = held.find("</", at + 2)) {
    if (at + kHtmlEnd.size() > held.size()) break;
    bool same = true;
    for (size_t k = 2; k < kHtmlEnd.size() && same; ++k)
      same = lower_char(held[at + k]) == kHtmlEnd[k];
    if (!same) continue;
    const size_t next = at + kHtmlEnd.size();
    if (next < held.size() && !html_space(held[next]) && held[next] != '>' && held[next] != '/')
      continue;  // a longer name ("</htmlx")
    held.replace(at, kUnknownEnd.size(), kUnknownEnd);
  }
}

}  // namespace

// The body's tags as libxml2's HTML parser reads them (in recovery, as this program sets it up),
// enough to bound what it is given of each start tag: a start tag is "<" and a letter, its name,
// then attributes (a name of letters, digits and ":-_.", then "=" and a value in double quotes,
// single quotes or up to a blank or ">"; any other token up to a blank, ">" or "/>"), up to ">"
// or "/>" outside a value; a NUL ends it too. Comments end at "-->", end tags, declarations and
// processing instructions at the next ">"; after <script> and <style> the text is raw up to an
// end tag of their name. A start tag is held whole until it ends, and given as it came unless
// it passes a bound: then it is given up to the attribute that passes it, and its end after.
class HtmlLinks::Bounds {
 public:
  explicit Bounds(std::vector<Skip>& skips) : skips_(skips) {}

  // Appends to out what the parser is given of bytes.
  void scan(std::string_view bytes, std::string& out) {
    const char* p = bytes.data();
    const char* const end = p + bytes.size();
    while (p < end) {
      // Runs no tag stands in go at once.
      if (state_ == State::text || state_ == State::raw || state_ == State::to_gt ||
          state_ == State::raw_to_gt) {
        const char wanted = (state_ == State::text || state_ == State::raw) ? '<' : '>';
        const void* hit = std::memchr(p, wanted, static_cast<size_t>(end - p));
        const char* stop = hit ? static_cast<const char*>(hit) : end;
        put(out, std::string_view(p, static_cast<size_t>(stop - p)));
        p = stop;
        if (p == end) break;
      }
      step(*p++, out);
    }
  }

  // The end of the body: a start tag still open goes as far as it was kept.
  void end(std::string& out) {
    if (in_start_tag()) tag_ends(out, Close::none);
    if (state_ == State::lt) put(out, '<');
    state_ = State::text;
  }

 private:
  enum class State : uint8_t {
    text,
    lt,         // after "<"
    bang,       // after "<!"
    bang_dash,  // after "<!-"
    comment,    // up to "-->"
    to_gt,      // an end tag, a declaration, a processing instruction: up to ">"
    end_lt,     // after "</"
    tag_name,   // the first states of a start tag
    before_attribute,
    slash,  // a "/" where an attribute may begin: "/>" or a token
    attribute_name,
    after_name,
    before_value,
    double_quoted,
    single_quoted,
    unquoted,
    token,        // what is no attribute name, up to a blank, ">" or "/>"
    token_slash,  // a "/" in it
    raw,          // the text of <script> or <style>
    raw_lt,
    raw_name,   // "</" and as much of the element's name as matched
    raw_after,  // "</" and the whole name: one more name character makes it another
    raw_to_gt,  // an end tag of another name inside the raw text
  };
  enum class Close : uint8_t { none, gt, slash_gt };

  static bool blank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }
  static bool letter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
  static bool name_start(char c) { return letter(c) || c == '_' || c == ':' || c == '.'; }
  static bool name_char(char c) {
    return letter(c) || (c >= '0' && c <= '9') || c == ':' || c == '-' || c == '_' || c == '.';
  }

  bool in_start_tag() const { return state_ >= State::tag_name && state_ <= State::token_slash; }

  void put(std::string& out, std::string_view bytes) {
    out += bytes;
    given_ += bytes.size();
  }
  void put(std::string& out, char c) { put(out, std::string_view(&c, 1)); }

  // A byte of the start tag: held, or passed over once the tag was cut.
  void hold(char c, std::string& out) {
    if (cut_) {
      ++passed_;
      return;
    }
    tag_ += c;
    if (tag_.size() > kLongestTag)
      cut(attribute_at_ == std::string::npos ? tag_.size() : attribute_at_, out);
  }

  // The tag is given up to at; the rest of it is passed over.
  void cut(size_t at, std::string& out) {
    passed_ += tag_.size() - at;
    tag_.resize(at);
    put(out, tag_);
    tag_.clear();
    cut_ = true;
  }

  // An attribute (or a token that is none) begins at the held byte at.
  void attribute_begins(size_t at, std::string& out) {
    attribute_at_ = at;
    if (++attributes_ > kMostTagAttributes && !cut_) cut(at, out);
  }
  void attribute_ends() { attribute_at_ = std::string::npos; }

  void tag_ends(std::string& out, Close close) {
    if (!cut_) {
      if (close != Close::none) tag_ += '>';
      put(out, tag_);
    } else {
      if (close == Close::slash_gt) --passed_;  // its "/" was passed over, and goes again
      skips_.push_back({given_, passed_});
      if (close == Close::slash_gt) put(out, '/');
      if (close != Close::none) put(out, '>');
    }
    const bool raw = close != Close::slash_gt && (name_ == "script" || name_ == "style");
    raw_name_ = raw ? name_ : std::string();
    tag_.clear();
    name_.clear();
    cut_ = false;
    passed_ = 0;
    attributes_ = 0;
    attribute_ends();
    state_ = raw ? State::raw : State::text;
  }

  void step(char c, std::string& out) {
    for (;;) {
      switch (state_) {
        case State::text:
          if (c == '<')
            state_ = State::lt;
          else
            put(out, c);
          return;
        case State::lt:
          if (letter(c)) {
            tag_ = "<";
            name_.assign(1, lower_char(c));
            state_ = State::tag_name;
            hold(c, out);
            return;
          }
          put(out, '<');
          if (c == '!') state_ = State::bang;
          if (c == '?') state_ = State::to_gt;
          if (c == '/') state_ = State::end_lt;
          if (state_ != State::lt) return put(out, c);
          state_ = State::text;
          continue;
        case State::bang:
          state_ = c == '-' ? State::bang_dash : State::to_gt;
          if (c == '-') return put(out, c);
          continue;
        case State::bang_dash:
          state_ = c == '-' ? State::comment : State::to_gt;
          dashes_ = 0;
          if (c == '-') return put(out, c);
          continue;
        case State::comment:
          if (c == '>' && dashes_ >= 2) state_ = State::text;
          dashes_ = c == '-' ? dashes_ + 1 : 0;
          return put(out, c);
        case State::to_gt:
          if (c == '>') state_ = State::text;
          return put(out, c);
        case State::end_lt:
          state_ = name_start(c) ? State::to_gt : State::text;
          if (state_ == State::to_gt) return put(out, c);
          continue;
        case State::tag_name:
          if (name_char(c)) {
            if (name_.size() < 8) name_ += lower_char(c);
            return hold(c, out);
          }
          state_ = State::before_attribute;
          continue;
        case State::before_attribute:
          if (blank(c)) return hold(c, out);
          if (c == '>') return tag_ends(out, Close::gt);
          if (c == '\0') break;
          if (c == '/') {
            slash_at_ = tag_.size();
            state_ = State::slash;
            return hold(c, out);
          }
          attribute_begins(tag_.size(), out);
          state_ = name_start(c) ? State::attribute_name : State::token;
          return hold(c, out);
        case State::slash:
          if (c == '>') return tag_ends(out, Close::slash_gt);
          // The "/" begins a token.
          attribute_begins(slash_at_, out);
          state_ = State::token;
          continue;
        case State::attribute_name:
          if (name_char(c)) return hold(c, out);
          state_ = State::after_name;
          continue;
        case State::after_name:
          if (blank(c)) return hold(c, out);
          if (c == '=') {
            state_ = State::before_value;
            return hold(c, out);
          }
          attribute_ends();
          state_ = State::before_attribute;
          continue;
        case State::before_value:
          if (blank(c)) return hold(c, out);
          if (c == '>') return tag_ends(out, Close::gt);
          if (c == '\0') break;
          state_ = c == '"'    ? State::double_quoted
                   : c == '\'' ? State::single_quoted
                               : State::unquoted;
          return hold(c, out);
        case State::double_quoted:
        case State::single_quoted:
          if (c == '\0') break;
          if (c == (state_ == State::double_quoted ? '"' : '\'')) {
            attribute_ends();
            state_ = State::before_attribute;
          }
          return hold(c, out);
        case State::unquoted:
          if (c == '>') return tag_ends(out, Close::gt);
          if (c == '\0') break;
          if (blank(c)) {
            attribute_ends();
            state_ = State::before_attribute;
          }
          return hold(c, out);
        case State::token:
          if (c == '>') return tag_ends(out, Close::gt);
          if (c == '\0') break;
          if (blank(c)) {
            attribute_ends();
            state_ = State::before_attribute;
          } else if (c == '/') {
            state_ = State::token_slash;
          }
          return hold(c, out);
        case State::token_slash:
          if (c == '>') return tag_ends(out, Close::slash_gt);
          state_ = State::token;
          continue;
        case State::raw:
          if (c == '<') state_ = State::raw_lt;
          return put(out, c);
        case State::raw_lt:
          if (c == '/') {
            state_ = State::raw_name;
            raw_matched_ = 0;
            return put(out, c);
          }
          state_ = State::raw;
          continue;
        case State::raw_name:
          if (lower_char(c) != raw_name_[raw_matched_]) {
            state_ = State::raw;
            continue;
          }
          if (++raw_matched_ == raw_name_.size()) state_ = State::raw_after;
          return put(out, c);
        case State::raw_after:
          // "</scripts" ends no script: the parser reads it as an end tag of its own, and the
          // raw text goes on after it.
          state_ = name_char(c) ? State::raw_to_gt : State::to_gt;
          continue;
        case State::raw_to_gt:
          if (c == '>') state_ = State::raw;
          return put(out, c);
      }
      // A NUL ends the start tag where it stands; the NUL is text.
      tag_ends(out, Close::none);
      state_ = State::text;
    }
  }

  std::vector<Skip>& skips_;
  State state_ = State::text;
  size_t given_ = 0;   // the bytes put out
  std::string tag_;    // the start tag held, from its "<"
  std::string name_;   // its name in small letters, up to 8 of them
  bool cut_ = false;   // past a bound: the rest of the tag is passed over
  size_t passed_ = 0;  // the bytes of the tag passed over
  size_t attributes_ = 0;
  size_t attribute_at_ = std::string::npos;  // where the attribute being read began in tag_
  size_t slash_at_ = 0;
  int dashes_ = 0;
  std::string raw_name_;  // "script" or "style" while their text is read
  size_t raw_matched_ = 0;
};

struct HtmlLinks::Parser {
  htmlSAXHandler sax{};
  htmlParserCtxtPtr ctxt = nullptr;
  ~Parser() {
    if (ctxt) htmlFreeParserCtxt(ctxt);
  }
};

HtmlLinks::HtmlLinks(bool gather_ids)
    : parser_(std::make_unique<Parser>()),
      bounds_(std::make_unique<Bounds>(skips_)),
      gather_ids_(gather_ids) {
  static std::once_flag once;
  std::call_once(once, [] { xmlInitParser(); });
  htmlSAXHandler& sax = parser_->sax;
  sax.startElement = &on_start;
  sax.endElement = &on_end;
  sax.characters = &on_text;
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

void HtmlLinks::feed(const std::string& chunk, const std::function<bool()>& stop) {
  if (finished_ || stopped_ || !parser_->ctxt || chunk.empty()) return;
  if (gather_ids_ && lead_ == Lead::open) read_lead(chunk);
  result_.bytes += chunk.size();
  bounds_->scan(chunk, held_);
  // The parser is given the body in blocks cut where the body's own bytes say, never where a
  // chunk of the network happened to end: what it finds is a function of the page alone.
  while (held_.size() >= kBlock) {
    if (stop && stop()) {
      stopped_ = true;
      held_.clear();
      return;
    }
    // The push parser of libxml2 2.9 loses its place when the name of an end tag ("</script")
    // is cut between two blocks: a last "<" of the block that no ">" follows in it, near
    // enough to its end to be such a name, begins the next block instead.
    size_t give = kBlock;
    const std::string_view block(held_.data(), kBlock);
    const size_t lt = block.rfind('<');
    if (lt != std::string_view::npos && kBlock - lt <= kHeldTail &&
        block.find('>', lt) == std::string_view::npos)
      give = lt;
    this->give(give, false);
  }
}

void HtmlLinks::give(size_t n, bool last) {
  // A "</html" the block gives is whole in it, and so is the byte after it (the block ends
  // before a last "<" near its end).
  rename_html_ends(held_, n);
  htmlParseChunk(parser_->ctxt, held_.data(), static_cast<int>(n), last ? 1 : 0);
  held_.erase(0, n);
}

void HtmlLinks::read_lead(std::string_view chunk) {
  constexpr std::string_view kOrderMark = "\xEF\xBB\xBF";
  for (char c : chunk) {
    if (lead_bom_ < kOrderMark.size() && c == kOrderMark[lead_bom_]) {
      ++lead_bom_;
      continue;
    }
    // A byte order mark begun is one whole, or the body begins with other bytes.
    if (lead_bom_ > 0 && lead_bom_ < kOrderMark.size()) {
      lead_ = Lead::other;
      return;
    }
    lead_bom_ = kOrderMark.size();
    if (html_space(c)) continue;
    lead_ = c == '<' ? Lead::markup : Lead::other;
    return;
  }
}

void HtmlLinks::gather_ids(std::string_view element, const char** attributes) {
  if (ids_over_) return;
  // The first attribute of a name counts, as in a browser; an empty value is no id.
  auto note = [&](std::string_view wanted) {
    for (const char** a = attributes; a[0]; a += 2) {
      if (lcase(a[0]) != wanted) continue;
      if (!a[1] || !a[1][0]) return;
      if (result_.ids.size() >= kMostPageIds) {
        ids_over_ = true;
        result_.ids = {};
        return;
      }
      result_.ids.push_back(page_bytes(a[1]));
      return;
    }
  };
  note("id");
  if (element == "a" && !ids_over_) note("name");
}

void HtmlLinks::finish() {
  if (finished_) return;
  finished_ = true;
  // A page stopped is read no further.
  if (!parser_->ctxt || stopped_) return;
  bounds_->end(held_);
  give(held_.size(), true);
  result_.ids_known = gather_ids_ && !ids_over_ && lead_ == Lead::markup;
}

size_t HtmlLinks::open_elements() const {
  return parser_->ctxt ? static_cast<size_t>(std::max(parser_->ctxt->nameNr, 0)) : 0;
}

void PageLinks::add(std::string_view value, size_t offset, LinkKind kind) {
  // A body is bounded far below 2 GB: the positions fit, the kind in the offset's top bit.
  text_ += value;
  const uint32_t at = static_cast<uint32_t>(std::min<size_t>(offset, kOffsetBits)) |
                      (kind == LinkKind::resource ? kResourceBit : 0u);
  links_.push_back({static_cast<uint32_t>(text_.size()), at});
}

size_t HtmlLinks::parsed() {
  const long consumed = xmlByteConsumed(parser_->ctxt);
  const size_t at = consumed < 0 ? 0 : static_cast<size_t>(consumed);
  // The bytes passed over before the parser's place stand in the body too.
  for (; skip_at_ < skips_.size() && skips_[skip_at_].given <= at; ++skip_at_)
    skipped_ += skips_[skip_at_].skipped;
  return std::min(at + skipped_, result_.bytes);
}

void HtmlLinks::bound_nesting(const char* name) {
  htmlParserCtxtPtr c = parser_->ctxt;
  if (!c || c->nameNr <= static_cast<int>(kMostOpenElements) ||
      c->nameTab[c->nameNr - 1] != reinterpret_cast<const xmlChar*>(name))
    return;
  // An element the parser closes at once (<br>, "<x/>") leaves the nesting as it was.
  const htmlElemDesc* info = htmlTagLookup(reinterpret_cast<const xmlChar*>(name));
  const xmlChar* at = c->input ? c->input->cur : nullptr;
  if ((info && info->empty) || (at && at[0] == '/' && at[1] == '>')) return;
  c->nameTab[c->nameNr - 2] = c->nameTab[c->nameNr - 1];
  c->nameTab[--c->nameNr] = nullptr;
  c->name = c->nameTab[c->nameNr - 1];
}

void HtmlLinks::element(const char* name, const char** attributes) {
  if (!name) return;
  bound_nesting(name);
  const std::string element = lcase(name);
  if (gather_ids_ && attributes) gather_ids(element, attributes);
  if (element == "title") {
    in_title_ = !title_seen_;
    title_seen_ = true;
    return;
  }
  if (!attributes) return;
  // The first of a name counts, as in a browser; null when the element has none, or it has no
  // value.
  auto first = [&](std::string_view wanted) -> const char* {
    for (const char** a = attributes; a[0]; a += 2)
      if (lcase(a[0]) == wanted) return a[1];
    return nullptr;
  };
  if (element == "meta") {
    const char* content = first("content");
    if (content && result_.meta_contents.size() < kMostMetaContents) {
      std::string value = page_bytes(content);
      if (value.size() > kLongestHeadText) value.resize(kLongestHeadText);
      result_.meta_contents.push_back(std::move(value));
    }
    return;
  }
  if (element == "base") {
    // An href without a value names no address, and is no base.
    const char* href = first("href");
    if (!href) return;
    if (!base_seen_) result_.base = page_bytes(href);
    base_seen_ = true;
    return;
  }
  std::string type, rel;
  if (element == "input") {
    const char* t = first("type");
    if (t) type = lcase(t);
  }
  if (element == "link") {
    const char* r = first("rel");
    if (r) rel = r;
  }
  const auto wanted = link_attributes(element, type, element == "link" && rel_is_resource(rel));
  if (!wanted[0].name) return;
  // In the order the attributes stand, each name once. Where the parser stands is asked once
  // for the element: libxml2 counts it anew over what it holds at each asking.
  size_t at = std::string::npos;
  auto where = [&] { return at != std::string::npos ? at : (at = parsed()); };
  std::array<bool, 3> seen{};
  for (const char** a = attributes; a[0]; a += 2) {
    const std::string attribute = lcase(a[0]);
    for (size_t k = 0; k < wanted.size() && wanted[k].name; ++k) {
      if (seen[k] || attribute != wanted[k].name) continue;
      seen[k] = true;
      if (!a[1]) break;  // an attribute without a value names no address
      const std::string value = page_bytes(a[1]);
      if (wanted[k].holds == Holds::candidates) {
        for (std::string_view c : srcset_candidates(value))
          if (c.size() <= kLongestPageLink) result_.add(c, where(), wanted[k].kind);
      } else if (value.size() <= kLongestPageLink) {
        result_.add(value, where(), wanted[k].kind);
      }
      break;
    }
  }
}

void HtmlLinks::element_end(const char* name) {
  if (in_title_ && name && lcase(name) == "title") in_title_ = false;
}

void HtmlLinks::characters(const char* text, int length) {
  if (!in_title_ || length <= 0 || result_.title.size() >= kLongestHeadText) return;
  append_page_bytes(result_.title, std::string_view(text, static_cast<size_t>(length)));
  if (result_.title.size() > kLongestHeadText) result_.title.resize(kLongestHeadText);
}

PageLinks html_links_of(const std::string& page) {
  HtmlLinks links;
  links.feed(page);
  links.finish();
  return links.take();
}

}  // namespace wd
