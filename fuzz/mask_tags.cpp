// The report's tag masking: the lines mask_tags writes for a window of a page, read back as the
// browser reads them. They must hold no markup but their own (no "<" or ">" in a text, an
// attribute value that no quote, blank or control byte can leave), and they must give the window
// masked by the rule (a title or meta window keeps the page's own character references) and the
// address resolved from it.
//
// Input: the current page's address (length first), a byte choosing the key the window begins
// with, then the rest of the window (at most 120 characters in all, as the collector cuts it).
#include <cstdint>
#include <string>
#include <vector>

#include "core/session.h"
#include "core/text.h"
#include "fuzz/fuzz_input.h"
#include "net/address.h"
#include "report/report.h"

namespace {

using wd::fuzz::expect;
using wd::fuzz::expect_equal;

struct Lines : wd::ReportWriter {
  std::vector<std::string> lines;
  void line(const std::string& text) override { lines.push_back(text); }
};

// "<" and ">" become "#"; the window ends after the "<" that opens the first closing tag.
std::string plain_masked(const std::string& window) {
  const size_t closing = window.find("</");
  std::string masked = window.substr(0, closing == std::string::npos ? closing : closing + 1);
  for (char& c : masked)
    if (c == '<' || c == '>') c = '#';
  return masked;
}

// The character references a text may hold, and the characters they stand for.
struct Reference {
  std::string text;
  char c;
};
const Reference kReferences[] = {{"&amp;", '&'},  {"&lt;", '<'},  {"&gt;", '>'},
                                 {"&quot;", '"'}, {"&#34;", '"'}, {"&#38;", '&'},
                                 {"&#60;", '<'},  {"&#62;", '>'}, {"&#39;", '\''}};

const Reference* reference_at(const std::string& html, size_t at) {
  for (const Reference& r : kReferences)
    if (html.compare(at, r.text.size(), r.text) == 0) return &r;
  return nullptr;
}

// The text as the browser shows it: character references replaced by their characters.
std::string shown_text(const std::string& html) {
  std::string out;
  for (size_t i = 0; i < html.size();) {
    if (const Reference* r = reference_at(html, i)) {
      out += r->c;
      i += r->text.size();
    } else {
      out += html[i++];
    }
  }
  return out;
}

// A text between tags: no markup, and every "&" begins a reference.
void check_text(const std::string& html, const char* what) {
  if (html.find_first_of("<>") != std::string::npos) wd::fuzz::fail(what, "", html);
  for (size_t at = html.find('&'); at != std::string::npos; at = html.find('&', at + 1))
    if (!reference_at(html, at)) wd::fuzz::fail(what, "", html);
}

int hex(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// An address the report wrote, read back: the "%XX" sequences (the report writes bytes below 33
// and 127 so) decoded, after the references when with_references. Nothing when the address held
// a "%" of its own, since its "%XX" could not be told apart.
bool read_back(const std::string& written, const std::string& address, bool with_references,
               std::string& out) {
  if (address.find('%') != std::string::npos) return false;
  const std::string text = with_references ? shown_text(written) : written;
  out.clear();
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '%' && i + 2 < text.size() && hex(text[i + 1]) >= 0 && hex(text[i + 2]) >= 0) {
      out += static_cast<char>(hex(text[i + 1]) * 16 + hex(text[i + 2]));
      i += 2;
    } else {
      out += text[i];
    }
  }
  return true;
}

// The address inside href="...": it cannot leave the quotes or split at a blank or a control
// byte, and read back it is the address. A "&" of the address may stand as it is (a page's own
// "&amp;" then reaches the browser as the page meant it) or be written as a reference.
void check_href(const std::string& value, const std::string& address) {
  for (char c : value) {
    const auto u = static_cast<unsigned char>(c);
    if (u <= 32 || u == 127 || c == '"' || c == '<' || c == '>')
      wd::fuzz::fail("href holds a byte that ends or bends the attribute", address, value);
  }
  std::string as_is, referenced;
  if (read_back(value, address, false, as_is) && read_back(value, address, true, referenced) &&
      as_is != address)
    expect_equal("href read back", address, referenced);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  wd::fuzz::Input in(data, size);
  const std::string current_url = in.text(60);
  static const char* keys[] = {"<meta", "<titl", "href=", "href=\"", " src=", " src=\"", ""};
  const std::string window = wd::left(in.pick(keys) + in.rest(), 120);

  static wd::Session s, plain;
  s.current_url = plain.current_url = current_url;
  Lines out;
  wd::mask_tags(s, out, window);

  const std::string masked = plain_masked(window);
  size_t value_at = 0;
  if (wd::starts_with(window, "href=\"") || wd::starts_with(window, " src=\""))
    value_at = 6;
  else if (wd::starts_with(window, "href=") || wd::starts_with(window, " src="))
    value_at = 5;

  if (value_at == 0) {
    expect(out.lines.size() == 1, "one line for a title or meta window");
    const std::string& line = out.lines[0];
    expect(wd::starts_with(line, "<li>") && wd::ends_with(line, "</li>"), "list item");
    // A title or meta window is a piece of the page's own source: its character references
    // reach the browser as the page meant them, so only "<" and ">" are masked.
    const std::string text = line.substr(4, line.size() - 9);
    if (text.find_first_of("<>") != std::string::npos)
      wd::fuzz::fail("markup in a masked window", "", text);
    expect_equal("masked window", masked, text);
    return 0;
  }

  // The value: up to the first blank, "#" (a masked "<" or ">", or a fragment) or quote.
  std::string value = masked.substr(std::min(value_at, masked.size()), 120);
  value = value.substr(0, value.find_first_of(" #\""));
  const std::string address = wd::resolve_link(plain, value);
  expect_equal("current page after the link", plain.current_url, s.current_url);

  expect(out.lines.size() == 3, "three lines for a link window");
  expect(out.lines[0] == "<li>" && out.lines[2] == "</li>", "list item around the link");
  const std::string& a = out.lines[1];
  const std::string open = "<a href=\"";
  expect(wd::starts_with(a, open) && wd::ends_with(a, "</a>"), "link line");
  const size_t quote = a.find('"', open.size());
  expect(quote != std::string::npos && a.compare(quote, 4, "\" > ") == 0, "end of href");
  check_href(a.substr(open.size(), quote - open.size()), address);
  const std::string text = a.substr(quote + 4, a.size() - quote - 8);
  check_text(text, "markup or a bare \"&\" in a link's text");
  std::string back;
  if (read_back(text, address, true, back)) expect_equal("link text read back", address, back);
  return 0;
}
