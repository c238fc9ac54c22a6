// A page's links as its HTML tokenizer finds them do not depend on how the body arrives: fed in
// the chunks the input chooses, the tokenizer gives the same links and the same base as fed the
// whole page at once.
//
// Input: a byte for the longest chunk (1 to 256 bytes), then the page; each chunk's length is
// taken from the page's own bytes, so that the cuts land everywhere.
#include "net/html_links.h"

#include <cstdint>
#include <string>

#include "fuzz/fuzz_input.h"

namespace {

std::string joined(const wd::PageLinks& links) {
  std::string out = "base " + links.base + "\n";
  for (size_t i = 0; i < links.size(); ++i)
    ((out += links.value(i)) += " @") += std::to_string(links.offset(i)) + "\n";
  return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  wd::fuzz::Input in(data, size);
  const size_t longest = static_cast<size_t>(in.byte()) + 1;
  const std::string page = in.rest();

  const wd::PageLinks whole = wd::html_links_of(page);

  wd::HtmlLinks chunked;
  for (size_t at = 0; at < page.size();) {
    const size_t n = 1 + static_cast<unsigned char>(page[at]) % longest;
    chunked.feed(page.substr(at, n));
    at += n;
  }
  chunked.finish();
  wd::fuzz::expect_equal("the links fed in chunks", joined(whole), joined(chunked.result()));
  wd::fuzz::expect(chunked.result().bytes == page.size(), "the body's length");
  return 0;
}
