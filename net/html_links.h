// The links of a page as a browser's HTML tokenizer finds them, read chunk by chunk while the
// body arrives: href and src of <a>, <area>, <link>, <img>, <iframe> and <frame>, attribute
// names in any letter case, values in any quotes or none, character references decoded; nothing
// in comments or in the bodies of <script> and <style>. The first <base href> is kept too.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace wd {

// A value longer than this is no address a page means to be followed; it is left out.
inline constexpr size_t kLongestPageLink = 4096;

// What a page's links are, once read: the values one after the other in one text (a long page
// holds tens of thousands of short values; one string each would cost several times the bytes).
struct PageLinks {
  std::string base;  // the first <base href>; empty when the page has none
  size_t bytes = 0;  // the body's length

  size_t size() const { return links_.size(); }
  bool empty() const { return links_.empty(); }
  // The i-th link in page order, as the attribute holds it, its references decoded.
  std::string_view value(size_t i) const {
    const uint32_t begin = i == 0 ? 0 : links_[i - 1].end;
    return std::string_view(text_).substr(begin, links_[i].end - begin);
  }
  // About where in the body the i-th link stood (bytes the parser had read then).
  size_t offset(size_t i) const { return links_[i].offset; }
  void add(std::string_view value, size_t offset);

 private:
  struct Link {
    uint32_t end;  // where its value ends in text_
    uint32_t offset;
  };
  std::string text_;
  std::vector<Link> links_;
};

class HtmlLinks {
 public:
  HtmlLinks();
  ~HtmlLinks();
  HtmlLinks(const HtmlLinks&) = delete;
  HtmlLinks& operator=(const HtmlLinks&) = delete;

  void feed(const std::string& chunk);
  // The end of the body: what the tokenizer still held is read.
  void finish();

  const PageLinks& result() const { return result_; }
  PageLinks take() { return std::move(result_); }

  // libxml2's SAX callback.
  void element(const char* name, const char** attributes);

 private:
  struct Parser;
  std::unique_ptr<Parser> parser_;
  // Where the parser stands in the body: its bytes read so far.
  size_t parsed() const;

  std::string held_;  // what the parser has not been given yet
  PageLinks result_;
  bool base_seen_ = false;
  bool finished_ = false;
};

// Every link of a whole page (one feed, then the end).
PageLinks html_links_of(const std::string& page);

}  // namespace wd
