/*
 * Checks how a URL is split into protocol, host and path, and how a link text found on a page is
 * turned into a full URL. Splitting writes its three parts into the caller's strings. Resolving
 * returns the URL but may also append a slash to the session's current_url, which the links after
 * it then build on, so those tests check the session as well as the result.
 */
#include "net/address.h"

#include <gtest/gtest.h>

#include <string>

namespace wd {
namespace {

struct SplitCase {
  std::string url, protocol, host, pad;
};

TEST(SplitsUrl, GivesProtocolHostAndPath) {
  const std::string long_path = "/" + std::string(200, 'p');
  const SplitCase cases[] = {
      {"http://host/dir/page.htm", "http://", "host", "/dir/page.htm"},
      {"http://host", "http://", "host", "/"},
      {"http://host/", "http://", "host", "/"},
      {"http://host:81/x.htm", "http://", "host", ":81/x.htm"},
      {"host/x.htm", "", "host", "/x.htm"},
      {"HTTP://Host/X.htm", "HTTP://", "Host", "/X.htm"},
      {"file://C:/web/index.htm", "file://", "C:/web/", "index.htm"},
      {"file://C:\\web\\index.htm", "file://", "C:\\web\\", "index.htm"},
      {"file:///srv/site/a/b.htm", "file://", "srv/site/a/", "b.htm"},
      {"file://index.htm", "file://", "index.htm", ""},  // no separator: host runs to the end
      // Nothing but ":" and "/" after the protocol.
      {"http://", "http://", "", "/"},
      {"http:///:/", "http://", "", "/"},
      {"file://", "file://", "", ""},
      {"file://:/:/", "file://", "", ""},
      // The first ":" after position 10: no protocol, the host from position 1.
      {"longhostname:80/x", "", "longhostname", ":80/x"},
      // A colon at position 10 still ends a protocol.
      {"abcdefghi:/x", "abcdefghi:/x", "x", "/"},
      {"", "", "", "/"},
      // The host search starts right after the colon, not after the protocol.
      {"mailto:a@b.c", "mailto:a@", "a@b.c", "/"},
      {"http://host" + long_path, "http://", "host", long_path.substr(0, 120)},
      {"file://d/" + std::string(130, 'f'), "file://", "d/", std::string(120, 'f')},
  };
  for (const auto& c : cases) {
    // The strings start out filled, so a part that should come back empty fails if the function
    // merely leaves it alone.
    std::string protocol = "old", host = "old", pad = "old";
    splits_url(c.url, protocol, host, pad);
    EXPECT_EQ(protocol, c.protocol) << c.url;
    EXPECT_EQ(host, c.host) << c.url;
    EXPECT_EQ(pad, c.pad) << c.url;
  }
}

struct ResolveCase {
  // The last field is current_url after the call; it differs from the first only where a slash was
  // appended.
  std::string current_url, text, result, current_after;
};

TEST(ResolveLink, GluesRelativeLinksToTheBaseAndCutsAtTheFirstStop) {
  const std::string page = "http://host/dir/page.htm";
  const ResolveCase cases[] = {
      {page, "a.htm", "http://host/dir/a.htm", page},
      {"http://host", "a.htm", "http://host/a.htm", "http://host/"},
      {page, "/a.htm", "http://host/dir//a.htm", page},
      {page, "\"x.htm\" target=y", "http://host/dir/x.htm", page},
      {page, "HTTP://Host/X.htm>", "HTTP://Host/X.htm", page},
      {page, "http://other/y.htm\">text", "http://other/y.htm", page},
      {page, " x.htm", "http://host/dir/", page},
      {page, "", "http://host/dir/", page},
      {page, "\"", "http://host/dir/", page},
      {page, "FILE://x", "http://host/dir/FILE://x", page},
      {page, "Ftp://x", "http://host/dir/Ftp://x", page},
      {page, "ftp://x/y", "ftp://x/y", page},
      {page, "file://C:/a.htm", "file://C:/a.htm", page},
      {page, "gopher://g/1", "gopher://g/1", page},
      {page, "mailto://me", "mailto://me", page},
      {page, "mailto:me@host", "http://host/dir/mailto:me@host", page},
      {page, "'x.htm'", "http://host/dir/'x.htm'", page},
      {"http://ab/x.htm", "y.htm", "http://ab/x.htm/y.htm", "http://ab/x.htm/"},
      {"http://abc/x.htm", "y.htm", "http://abc/y.htm", "http://abc/x.htm"},
      {"", "x.htm", "/x.htm", "/"},
      {"nohost", "x", "nohost/x", "nohost/"},
      {page, "a<b", "http://host/dir/a", page},
  };
  for (const auto& c : cases) {
    Session s;
    s.current_url = c.current_url;
    EXPECT_EQ(resolve_link(s, c.text), c.result) << c.current_url << " + " << c.text;
    EXPECT_EQ(s.current_url, c.current_after) << c.current_url << " + " << c.text;
  }
}

TEST(ResolveLink, TheAppendedSlashServesTheLaterLinksOfThePage) {
  Session s;
  s.current_url = "http://host";
  EXPECT_EQ(resolve_link(s, "a.htm"), "http://host/a.htm");
  EXPECT_EQ(resolve_link(s, "b.htm"), "http://host/b.htm");
  // The slash is added once: the second call finds it at position 12 and uses it as the end of the
  // base.
  EXPECT_EQ(s.current_url, "http://host/");
}

TEST(ResolveLink, AQuotedTextIsTakenTo120Characters) {
  Session s;
  s.current_url = "http://host/dir/page.htm";
  // That is 9 + 200 = 209 characters, so the quoted form keeps the 9 and 111 of the a's.
  const std::string target = "http://x/" + std::string(200, 'a');
  EXPECT_EQ(resolve_link(s, "\"" + target), target.substr(0, 120));
  // Without the quote nothing is cut: callers take what they take.
  EXPECT_EQ(resolve_link(s, target), target);
}

}  // namespace
}  // namespace wd
