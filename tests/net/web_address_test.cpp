// Today's web resolves a link as browsers do: one table of link texts against a page address
// (and the page's <base href>), with what each becomes.
#include "net/web_address.h"

#include <gtest/gtest.h>

#include "net/address.h"

namespace wd {
namespace {

struct AddressCase {
  const char* page;  // current_url
  const char* base;  // the page's <base href>, "" for none
  const char* text;  // what follows the link attribute
  const char* expected;
};

class WebAddresses : public ::testing::TestWithParam<AddressCase> {};

TEST_P(WebAddresses, ResolveAsBrowsersDo) {
  const AddressCase& c = GetParam();
  Session s;
  s.web_mode = true;
  s.current_url = c.page;
  s.page_base = c.base;
  EXPECT_EQ(resolve_link(s, c.text), c.expected) << c.page << " + " << c.text;
  EXPECT_EQ(s.current_url, c.page);  // the page's address is never changed
}

constexpr const char* kPage = "https://site.test:8443/dir/sub/page.htm?old=1";

INSTANTIATE_TEST_SUITE_P(
    Table, WebAddresses,
    ::testing::Values(
        // Absolute, in any letter case; the scheme is written small.
        AddressCase{kPage, "", "\"https://other.test/x.htm\"", "https://other.test/x.htm"},
        AddressCase{kPage, "", "HTTPS://Other.test/X.htm>", "https://Other.test/X.htm"},
        AddressCase{kPage, "", "Http://h.test", "http://h.test/"},
        AddressCase{kPage, "", "file:///home/u/a.htm", "file:///home/u/a.htm"},
        // The page's scheme, host, port and folder.
        AddressCase{kPage, "", "//cdn.test/lib.js", "https://cdn.test/lib.js"},
        AddressCase{kPage, "", "/top.htm", "https://site.test:8443/top.htm"},
        AddressCase{kPage, "", "a.htm", "https://site.test:8443/dir/sub/a.htm"},
        AddressCase{kPage, "", "./a.htm", "https://site.test:8443/dir/sub/a.htm"},
        AddressCase{kPage, "", "../a.htm", "https://site.test:8443/dir/a.htm"},
        AddressCase{kPage, "", "../../../../a.htm", "https://site.test:8443/a.htm"},
        AddressCase{kPage, "", "x/./y/../z.htm", "https://site.test:8443/dir/sub/x/z.htm"},
        AddressCase{kPage, "", "?q=2", "https://site.test:8443/dir/sub/page.htm?q=2"},
        AddressCase{kPage, "", "", "https://site.test:8443/dir/sub/page.htm?old=1"},
        AddressCase{"http://h.test", "", "a.htm", "http://h.test/a.htm"},
        // The fragment is dropped; references are decoded; quotes of either kind end the value.
        AddressCase{kPage, "", "#top", "https://site.test:8443/dir/sub/page.htm?old=1"},
        AddressCase{kPage, "", "b.htm#part", "https://site.test:8443/dir/sub/b.htm"},
        AddressCase{kPage, "", "\"s.php?a=1&amp;b=2\" class=x>",
                    "https://site.test:8443/dir/sub/s.php?a=1&b=2"},
        AddressCase{kPage, "", "'c&#47;d.htm' x", "https://site.test:8443/dir/sub/c/d.htm"},
        AddressCase{kPage, "", "e&#x2F;f.htm>", "https://site.test:8443/dir/sub/e/f.htm"},
        AddressCase{kPage, "", "  \" spaced.htm \"", "https://site.test:8443/dir/sub/spaced.htm"},
        AddressCase{kPage, "", "a&b.htm", "https://site.test:8443/dir/sub/a&b.htm"},
        // The base of the page, itself resolved against the page.
        AddressCase{kPage, "http://cdn.test/base/", "a.htm", "http://cdn.test/base/a.htm"},
        AddressCase{kPage, "/other/", "a.htm", "https://site.test:8443/other/a.htm"},
        AddressCase{kPage, "/other/", "/root.htm", "https://site.test:8443/root.htm"},
        // No pages: not admitted.
        AddressCase{kPage, "", "javascript:void(0)", ""},
        AddressCase{kPage, "", "JavaScript:go()", ""},
        AddressCase{kPage, "", "data:text/html,<b>", ""},
        AddressCase{kPage, "", "tel:+3112345", ""},
        AddressCase{kPage, "", "mailto:someone@site.test", ""},
        AddressCase{kPage, "", "mailto://someone@site.test", ""},
        AddressCase{kPage, "", "ftp://files.test/a", ""},
        // Without a page address a relative link has nothing to stand on.
        AddressCase{"", "", "x.htm", ""}));

TEST(WebAddresses, SwitchedOffTheClassicGlueStands) {
  Session s;
  s.current_url = "http://h.test/dir/page.htm";
  EXPECT_EQ(resolve_link(s, "/a.htm"), "http://h.test/dir//a.htm");
  EXPECT_EQ(resolve_link(s, "https://x.test/"), "http://h.test/dir/https://x.test/");
}

TEST(DecodeReferences, NamedAndNumericOnesAndNothingElse) {
  EXPECT_EQ(decode_references("a&amp;b&lt;c&gt;d&quot;e&apos;f"), "a&b<c>d\"e'f");
  EXPECT_EQ(decode_references("&#65;&#x42;&#X43;"), "ABC");
  EXPECT_EQ(decode_references("&nbsp;"), "\xC2\xA0");
  EXPECT_EQ(decode_references("&copy; &amp &#xZZ; &#;"), "&copy; &amp &#xZZ; &#;");
  // Out of range, as browsers read them: the replacement character.
  EXPECT_EQ(decode_references("&#0;&#xD800;&#1114112;"), "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD");
}

}  // namespace
}  // namespace wd
