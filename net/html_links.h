// The links of a page as a browser's HTML tokenizer finds them, read chunk by chunk while the
// body arrives: href and src of <a>, <area>, <link>, <img>, <iframe> and <frame>, attribute
// names in any letter case, values in any quotes or none, character references decoded; nothing
// in comments or in the bodies of <script> and <style>. The first <base href> is kept too.
#pragma once

#include <memory>
#include <string>
#include <vector>

namespace wd {

// A value longer than this is no address a page means to be followed; it is left out.
inline constexpr size_t kLongestPageLink = 4096;

struct PageLink {
  std::string value;  // as the attribute holds it, its references decoded
  size_t offset = 0;  // about where in the body it stood (bytes the parser had read then)
};

// What a page's links are, once read.
struct PageLinks {
  std::vector<PageLink> links;  // in page order
  std::string base;             // the first <base href>; empty when the page has none
  size_t bytes = 0;             // the body's length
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
