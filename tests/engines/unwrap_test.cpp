#include "engines/unwrap.h"

#include <gtest/gtest.h>

#include <string>

namespace wd {
namespace {

struct UnwrapCase {
  const char* address;
  const char* param;
  const char* real;
};

TEST(Unwrap, TakesTheRealAddressOutOfAWrappedOne) {
  const UnwrapCase cases[] = {
      // The redirect of a result page, as its attribute writes it ("&amp;").
      {"//duckduckgo.com/l/?uddg=https%3A%2F%2Fwww.egypt.test%2Fpyramids%2F&amp;rut=9f2c", "uddg",
       "https://www.egypt.test/pyramids/"},
      {"//duckduckgo.com/l/?uddg=http%3A%2F%2Fa.test%2Fx%3Fq%3D1%26r%3D2&rut=1", "uddg",
       "http://a.test/x?q=1&r=2"},
      // Not the first parameter; after "&" or after "&amp;".
      {"https://r.test/l/?kh=-1&uddg=http%3A%2F%2Fb.test%2F", "uddg", "http://b.test/"},
      {"https://r.test/l/?kh=-1&amp;uddg=http%3A%2F%2Fb.test%2F", "uddg", "http://b.test/"},
      // A parameter whose name only begins like it is another one.
      {"https://r.test/l/?uddgx=http%3A%2F%2Fwrong.test%2F&uddg=http%3A%2F%2Fc.test%2F", "uddg",
       "http://c.test/"},
      // Decoded once: an escape inside the real address stays one.
      {"//r.test/l/?uddg=https%3A%2F%2Fd.test%2Fa%2520b", "uddg", "https://d.test/a%20b"},
      // Bytes that would cut or split the address stay encoded.
      {"//r.test/l/?uddg=http%3A%2F%2Fe.test%2Fa%20b%22c%0D%0A", "uddg",
       "http://e.test/a%20b%22c%0D%0A"},
      // Small-letter escapes, and a path part instead of a parameter.
      {"https://r.search.test/_ylt=Aw/RV=2/RU=https%3a%2f%2fwww.f.test%2fpage/RK=2/RS=x-",
       "/RU=", "https://www.f.test/page"},
      // A fragment of the wrapper is no part of the value.
      {"//r.test/l/?uddg=http%3A%2F%2Fg.test%2F#top", "uddg", "http://g.test/"},
      // Left as they are: no parameter asked for, none there, a value that is no web address.
      {"//r.test/l/?uddg=http%3A%2F%2Fh.test%2F", "", "//r.test/l/?uddg=http%3A%2F%2Fh.test%2F"},
      {"http://plain.test/a?b=c", "uddg", "http://plain.test/a?b=c"},
      {"http://plain.test/uddg=http%3A%2F%2Fi.test", "uddg",
       "http://plain.test/uddg=http%3A%2F%2Fi.test"},
      {"//r.test/l/?uddg=javascript%3Aalert(1)", "uddg", "//r.test/l/?uddg=javascript%3Aalert(1)"},
      {"//r.test/l/?uddg=file%3A%2F%2F%2Fetc%2Fpasswd", "uddg",
       "//r.test/l/?uddg=file%3A%2F%2F%2Fetc%2Fpasswd"},
      {"//r.test/l/?uddg=", "uddg", "//r.test/l/?uddg="},
      // A broken escape is kept as it stands.
      {"//r.test/l/?uddg=http%3A%2F%2Fj.test%2F%zz%4", "uddg", "http://j.test/%zz%4"},
  };
  for (const UnwrapCase& c : cases) {
    SCOPED_TRACE(c.address);
    EXPECT_EQ(unwrap_address(c.address, c.param), c.real);
  }
}

struct LinkTextCase {
  const char* text;  // what follows a result marker in a page
  const char* handed_on;
};

TEST(Unwrap, ALinkTextGetsItsAddressUnwrappedAndQuoted) {
  const LinkTextCase cases[] = {
      {"\"//duckduckgo.com/l/?uddg=http%3A%2F%2Fk.test%2Fa&amp;rut=1\">Title</a>",
       "\"http://k.test/a\""},
      {"'//duckduckgo.com/l/?uddg=http%3A%2F%2Fk.test%2Fb' class=x>", "\"http://k.test/b\""},
      {"//duckduckgo.com/l/?uddg=http%3A%2F%2Fk.test%2Fc>", "\"http://k.test/c\""},
      // Nothing to unwrap: the text goes on as it was.
      {"\"http://k.test/d\">Title", "\"http://k.test/d\">Title"},
      {"", ""},
  };
  for (const LinkTextCase& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(unwrap_link_text(c.text, "uddg"), c.handed_on);
  }
}

}  // namespace
}  // namespace wd
