// The libcurl transport against loopback servers that answer HTTP/1.1 with canned bytes: what
// is asked (request line, Host, User-Agent, proxy), what is handed out (the decoded body only,
// in bounded pieces), where each hop goes (the connect map, redirects) and how it fails.
#include "web/curl_transport.h"

#include <curl/curl.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <set>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "core/text.h"
#include "support/http_server.h"
#include "support/nginx.h"
#include "support/temp_dir.h"
#include "support/test_ca.h"

namespace wd {
namespace {

using test::answer;
using test::HttpServer;
using test::Response;

// A page of 1634 bytes and its gzip form.
const std::string kPlain = "<html><a href=\"a.htm\">A</a>" + [] {
  std::string s;
  for (int i = 0; i < 200; ++i) s += "<b>x</b>";
  return s;
}() + "</html>";
// The length is given because the bytes hold zeros: built from the pointer alone, the string would
// end at the first one.
const std::string kGzip(
    "\x1f\x8b\x08\x00\x00\x00\x00\x00\x02\x03\xb3\xc9\x28\xc9\xcd\xb1\xb3\x49\x54\xc8\x28\x4a\x4d"
    "\xb3\x55\x4a\xd4\x03\xf2\x95\xec\x1c\x6d\xf4\x13\xed\x6c\x92\xec\x2a\x6c\xf4\x93\x46\xe9\x51"
    "\x7a\x94\x1e\xa5\x47\xe9\x51\x9a\x34\x5a\x1f\x5c\xb7\x00\x00\x0a\xfc\xe4\x71\x62\x06\x00\x00",
    69);

// What read_all saw of one transfer. The largest piece is kept beside the body because the joined
// body no longer shows whether a single take gave more than it was asked for.
struct Read {
  std::string body;
  size_t largest_piece = 0;
};

// After bytes, repeat again and again, pause_ms apart, until the transport hangs up (empty: the
// bytes alone).
Response endless(const std::string& bytes, const std::string& repeat, int pause_ms) {
  Response r;
  r.bytes = bytes;
  r.repeat = repeat;
  r.pause_ms = pause_ms;
  return r;
}

// The transport is built at the first start, from map_ and settings_ as they stand then. A test
// therefore writes its routes and settings first and starts its transfers afterwards.
class Transport : public ::testing::Test {
 protected:
  // ASSERT_TRUE leaves only this helper, not the test that called it: a rule that is not accepted
  // marks the test as failed, and its body runs on.
  void route(const std::string& rule) { ASSERT_TRUE(map_.add(rule)) << rule; }
  WebTransport& transport() {
    if (!transport_) {
      // Goes in after the routes the test has written, so it is the last rule of the map and
      // catches the hosts without a route. A route added after the first start would come behind
      // it.
      map_.add(test::closed_rule());
      transport_ = make_curl_transport(map_, settings_);
    }
    return *transport_;
  }
  // The caller owns the transfer. Held as a local of the test body, it is destroyed before the
  // transport, which is a member of the fixture and outlives the body.
  std::unique_ptr<WebTransfer> start(const std::string& url, const std::string& proxy = "",
                                     int proxy_port = 80, int time_limit_ms = 0) {
    WebRequest r;
    r.url = url;
    r.proxy_host = proxy;
    r.proxy_port = proxy_port;
    r.time_limit_ms = time_limit_ms;
    return transport().start(r);
  }
  // Drives the transfer to its end, taking at most max bytes at a time.
  Read read_all(WebTransfer& t, int max = 256) {
    // Alternates between emptying what is held and driving the network. It relies on take
    // replacing the content of piece, as the pieces are joined here, and on done() staying false
    // while body bytes are still to be taken, as the loop would otherwise leave them behind.
    Read r;
    std::string piece;
    // A transfer that never ends makes the expectations of the test fail after 20 seconds instead
    // of hanging the whole run.
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!t.done() && std::chrono::steady_clock::now() < until) {
      int n = t.take(piece, max);
      if (n > 0) {
        r.body += piece;
        r.largest_piece = std::max(r.largest_piece, piece.size());
        // Takes again before any wait, so the network is driven only when nothing is left to hand
        // out.
        continue;
      }
      transport().wait(10);
    }
    return r;
  }

  ConnectMap map_;
  WebSettings settings_;
  // Null until the first call of transport(). Resetting it makes the next start build a new one
  // from the current map_ and settings_. As the last member it is destroyed first, while the map
  // and settings it was made from still exist.
  std::unique_ptr<WebTransport> transport_;
};

TEST_F(Transport, AsksWithHostAndUserAgentAndHandsOutTheBodyOnly) {
  HttpServer server;
  server.set_page("/dir/a.htm", answer("200 OK", "<a href=x.htm>"));
  // The rule reads host, address, port. The four-part form in other tests has the port of the URL
  // after the host, so that two ports of one host can lead to two servers.
  route("site.test:127.0.0.1:" + std::to_string(server.port()));
  auto t = start("http://site.test/dir/a.htm");
  Read r = read_all(*t);
  EXPECT_EQ(t->failure(), WebFailure::none);
  EXPECT_EQ(t->status(), 200);
  EXPECT_EQ(r.body, "<a href=x.htm>");
  // The route changes only where the connection goes. The URL keeps the name it was asked with,
  // and so does the Host line below, which shows neither the loopback address nor its port.
  EXPECT_EQ(t->final_url(), "http://site.test/dir/a.htm");
  // An ASSERT, since the next line reads the first element.
  ASSERT_EQ(server.requests().size(), 1u);
  const std::string request = server.requests()[0];
  EXPECT_TRUE(request.starts_with("GET /dir/a.htm HTTP/1.1\r\n")) << request;
  // The line end in front ties the match to the start of a header line, and the one behind it to
  // the whole value: a Host with a port added would not match.
  EXPECT_NE(request.find("\r\nHost: site.test\r\n"), std::string::npos) << request;
  EXPECT_NE(request.find("\r\nUser-Agent: Wendrel/1.24 (+http://www.example.org/wendrel/)\r\n"),
            std::string::npos)
      << request;
  // Only the presence of the line is checked, not which encodings it lists.
  EXPECT_NE(request.find("\r\nAccept-Encoding: "), std::string::npos) << request;
}

TEST_F(Transport, DecodesChunkedGzipAndNeverHandsOutMoreThanAsked) {
  HttpServer server;
  std::string chunked;
  // Cuts the 69 gzip bytes into six chunks of 10 and one of 9, with the sizes written in hex as
  // chunked coding wants them: "a" six times, then "9".
  for (size_t at = 0; at < kGzip.size(); at += 10) {
    const std::string part = kGzip.substr(at, 10);
    char size[8];
    std::snprintf(size, sizeof size, "%zx", part.size());
    chunked += std::string(size) + "\r\n" + part + "\r\n";
  }
  // A chunk of size zero ends the body.
  chunked += "0\r\n\r\n";
  Response r;
  r.bytes =
      "HTTP/1.1 200 OK\r\nContent-Encoding: gzip\r\nTransfer-Encoding: chunked\r\n"
      "Connection: close\r\n\r\n" +
      chunked;
  r.chunk_size = 7;  // the answer arrives in small pieces, split anywhere
  server.set_default(r);
  route("site.test:127.0.0.1:" + std::to_string(server.port()));
  auto t = start("http://site.test/");
  // 1634 decoded bytes at no more than 100 a time need at least 17 takes. The 69 compressed bytes
  // grow more than twentyfold, so a little input can decode to far more than one take may hand
  // out.
  Read got = read_all(*t, 100);
  EXPECT_EQ(t->failure(), WebFailure::none);
  EXPECT_EQ(got.body, kPlain);
  EXPECT_LE(got.largest_piece, 100u);
}

// Two things are shown in turn: a reader that takes nothing makes the transport stop collecting,
// and once it reads again the transfer goes on to its end with no byte lost.
TEST_F(Transport, HoldsABoundedPartOfTheBodyWhileNothingIsTaken) {
  HttpServer server;
  std::string big;
  // The lines are numbered so that a piece lost, doubled or out of order changes the text; a body
  // of one repeated letter could hide a swap.
  for (int i = 0; big.size() < 24u * 1024 * 1024; ++i) big += "line " + std::to_string(i) + "\n";
  server.set_default(answer("200 OK", big));
  route("big.test:127.0.0.1:" + std::to_string(server.port()));
  auto t = start("http://big.test/");
  // Waits a fixed time instead of until some amount is held: the point is that the amount stops
  // growing although the server has far more to send.
  const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(800);
  while (std::chrono::steady_clock::now() < until) transport().wait(10);
  EXPECT_GT(t->held(), 0u);
  // CURL_MAX_WRITE_SIZE is the most libcurl hands to a write callback at once. A piece accepted
  // just below the bound may carry the held bytes past it by up to that much.
  EXPECT_LE(t->held(), kWebBufferBound + CURL_MAX_WRITE_SIZE);
  Read r = read_all(*t, 4096);
  EXPECT_EQ(t->failure(), WebFailure::none);
  // Compared with == inside EXPECT_TRUE, because EXPECT_EQ would print both bodies of 24 MiB when
  // they differ.
  EXPECT_TRUE(r.body == big) << "read " << r.body.size() << " of " << big.size();
}

TEST_F(Transport, FollowsRedirectsHopByHopThroughTheMap) {
  HttpServer first, second;
  second.read_timeout_ms = 200;  // a TLS hello has no line end
  first.set_page("/old", answer("301 Moved Permanently", "moved body",
                                "Location: https://other.test:8443/new/page.htm\r\n"));
  // Resolved against /rel, whose directory is the root. The ".." cannot climb above the root, so
  // the target is /x/y.htm, and its query goes along.
  first.set_page("/rel", answer("302 Found", "", "Location: ../x/y.htm?q=1\r\n"));
  first.set_page("/x/y.htm?q=1", answer("200 OK", "relative target"));
  second.set_page("/new/page.htm", answer("200 OK", "second"));
  route("one.test:127.0.0.1:" + std::to_string(first.port()));
  // An https hop to a plain server fails the TLS handshake: that proves where it went. The
  // plain case goes to the second server by its own rule.
  route("other.test:8443:127.0.0.1:" + std::to_string(second.port()));
  {
    auto t = start("http://one.test/rel");
    Read r = read_all(*t);
    EXPECT_EQ(t->failure(), WebFailure::none);
    EXPECT_EQ(t->status(), 200);
    EXPECT_EQ(t->final_url(), "http://one.test/x/y.htm?q=1");
    EXPECT_EQ(r.body, "relative target");
  }
  {
    auto t = start("http://one.test/old");
    Read r = read_all(*t);
    // The final URL is that of the last hop tried, even though this hop gave no answer.
    EXPECT_EQ(t->final_url(), "https://other.test:8443/new/page.htm");
    EXPECT_EQ(r.body, "");  // the redirect's own body is never handed out
    // The kind of failure is left open here; what matters is that a failed handshake does not pass
    // for a success with an empty body.
    EXPECT_NE(t->failure(), WebFailure::none);
    ASSERT_GE(second.requests().size(), 1u);  // the TLS hello reached the routed port
  }
}

// The Content-Type is the final answer's, as it came; a redirect's own is not kept, nor one
// the answer does not send.
TEST_F(Transport, TheContentTypeIsTheFinalAnswers) {
  HttpServer server;
  server.set_page("/map",
                  answer("302 Found", "", "Content-Type: text/html\r\nLocation: /map.xml.gz\r\n"));
  server.set_page("/map.xml.gz",
                  answer("200 OK", "x", "content-type:  Application/X-Gzip ; q=1 \r\n"));
  server.set_page("/none", answer("200 OK", "y"));
  route(server.rule("one.test"));
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"http://one.test/map", "Application/X-Gzip ; q=1"},
      {"http://one.test/map.xml.gz", "Application/X-Gzip ; q=1"},
      {"http://one.test/none", ""},
  };
  for (const auto& [url, type] : cases) {
    auto t = start(url);
    read_all(*t);
    EXPECT_EQ(t->status(), 200) << url;
    EXPECT_EQ(t->content_type(), type) << url;
  }
}

// Two chains that differ by one hop pin the limit: ten redirects are followed, and the eleventh
// ends the transfer with no body handed out.
TEST_F(Transport, RefusesTooManyRedirectsAndOtherSchemes) {
  HttpServer server;
  for (int i = 0; i < 12; ++i)
    server.set_page("/r" + std::to_string(i),
                    answer("302 Found", "", "Location: /r" + std::to_string(i + 1) + "\r\n"));
  // Takes the place of the redirect to /r12 that the loop gave this path, so the chain ends here.
  server.set_page("/r11", answer("200 OK", "too far"));
  server.set_page("/ftp", answer("301 Moved", "", "Location: ftp://files.test/x\r\n"));
  route("r.test:127.0.0.1:" + std::to_string(server.port()));
  {
    auto t = start("http://r.test/r0");  // r0 .. r11: eleven redirects
    Read r = read_all(*t);
    EXPECT_EQ(t->failure(), WebFailure::redirect);
    EXPECT_EQ(r.body, "");
  }
  {
    auto t = start("http://r.test/r1");  // r1 .. r11: ten redirects
    Read r = read_all(*t);
    EXPECT_EQ(t->failure(), WebFailure::none);
    EXPECT_EQ(r.body, "too far");
  }
  {
    // files.test has no route, so an attempt to connect would meet the closed port. The failure is
    // redirect and not connect, which shows that the scheme is judged before the hop is made.
    auto t = start("http://r.test/ftp");
    read_all(*t);
    EXPECT_EQ(t->failure(), WebFailure::redirect);
  }
}

// The request's follow is asked with each redirect's next address, absolute; where it declines,
// the transfer ends with that redirect counted and its next address never asked.
TEST_F(Transport, AFollowThatDeclinesEndsTheTransferAtThatRedirect) {
  HttpServer server;
  server.set_page("/old", answer("301 Moved Permanently", "moved", "Location: /ok\r\n"));
  server.set_page("/temp", answer("302 Found", "", "Location: /old\r\n"));
  server.set_page("/ok", answer("200 OK", "the page"));
  route(server.rule("one.test"));
  struct Case {
    const char* url;
    const char* declined;  // the one address follow declines
    int hops;
    bool permanent;
    int status;
    std::vector<std::string> asked;  // the targets the server was asked, in order
  };
  const std::vector<Case> cases = {
      {"/old", "http://one.test/ok", 1, true, 301, {"/old"}},
      {"/temp", "http://one.test/ok", 2, false, 301, {"/temp", "/old"}},
      {"/temp", "http://one.test/old", 1, false, 302, {"/temp"}},
  };
  size_t seen = 0;
  for (const Case& c : cases) {
    std::vector<std::string> offered;
    WebRequest request;
    request.url = std::string("http://one.test") + c.url;
    request.follow = [&](const std::string& next) {
      offered.push_back(next);
      return next != c.declined;
    };
    auto t = transport().start(request);
    Read r = read_all(*t);
    SCOPED_TRACE(std::string(c.url) + " declining " + c.declined);
    EXPECT_TRUE(t->stopped());
    EXPECT_TRUE(t->done());
    EXPECT_EQ(t->failure(), WebFailure::none);
    EXPECT_EQ(t->final_url(), c.declined);
    EXPECT_EQ(t->redirect_hops(), c.hops);
    EXPECT_EQ(t->redirects_permanent(), c.permanent);
    EXPECT_EQ(t->status(), c.status);
    EXPECT_EQ(r.body, "");
    EXPECT_EQ(offered.back(), c.declined);
    std::vector<std::string> asked;
    const std::vector<std::string> all = server.requests();
    for (size_t i = seen; i < all.size(); ++i) {
      const size_t b = all[i].find(' ') + 1;
      asked.push_back(all[i].substr(b, all[i].find(' ', b) - b));
    }
    seen = all.size();
    EXPECT_EQ(asked, c.asked);
  }
  // A follow that agrees changes nothing: the answer at the end of the redirects.
  WebRequest request;
  request.url = "http://one.test/temp";
  request.follow = [](const std::string&) { return true; };
  auto t = transport().start(request);
  Read r = read_all(*t);
  EXPECT_FALSE(t->stopped());
  EXPECT_EQ(t->status(), 200);
  EXPECT_EQ(t->redirect_hops(), 2);
  EXPECT_EQ(r.body, "the page");
}

// ---- Which answers are redirects, and where an engine's header lines go.

TEST_F(Transport, EachRedirectStatusIsFollowedToItsTarget) {
  // The number goes into the paths and bodies, so that each status has pages of its own and an
  // answer taken from another status shows up in the body.
  const std::pair<int, const char*> codes[] = {{301, "301 Moved Permanently"},
                                               {302, "302 Found"},
                                               {303, "303 See Other"},
                                               {307, "307 Temporary Redirect"},
                                               {308, "308 Permanent Redirect"}};
  // Two servers, so that each status is tried both across hosts, with an absolute Location, and
  // within one host, with a relative one.
  HttpServer server, target;
  for (const auto& [code, status] : codes) {
    const std::string n = std::to_string(code);
    server.set_page("/moved" + n, answer(status, "the redirect's own body",
                                         "Location: http://to.test/landing" + n + "\r\n"));
    // A bare name replaces the last part of the path: from /relative301, "here301.htm" leads to
    // /here301.htm.
    server.set_page("/relative" + n, answer(status, "", "Location: here" + n + ".htm\r\n"));
    server.set_page("/here" + n + ".htm", answer("200 OK", "here " + n));
    target.set_page("/landing" + n, answer("200 OK", "landed " + n));
  }
  route("from.test:127.0.0.1:" + std::to_string(server.port()));
  route("to.test:127.0.0.1:" + std::to_string(target.port()));
  for (const auto& [code, status] : codes) {
    SCOPED_TRACE(status);
    const std::string n = std::to_string(code);
    struct Case {
      std::string url, final_url, body;
    };
    const Case cases[] = {
        {"http://from.test/moved" + n, "http://to.test/landing" + n, "landed " + n},
        {"http://from.test/relative" + n, "http://from.test/here" + n + ".htm", "here " + n},
    };
    for (const Case& c : cases) {
      auto t = start(c.url);
      Read r = read_all(*t);
      EXPECT_EQ(t->failure(), WebFailure::none) << c.url << ": " << t->failure_text();
      EXPECT_EQ(t->status(), 200) << c.url;
      EXPECT_EQ(t->final_url(), c.final_url) << c.url;
      EXPECT_EQ(r.body, c.body) << c.url;
    }
  }
  // Every hop asked with GET, the 303's and the 307's and 308's too.
  const std::vector<std::string> got = server.requests(), landed = target.requests();
  // Five statuses times three requests: /moved, /relative and /here. The landing pages are asked
  // of the other server, once for each status.
  EXPECT_EQ(got.size(), 15u);  // two redirects and one target per status
  EXPECT_EQ(landed.size(), 5u);
  for (const std::string& request : got) EXPECT_TRUE(request.starts_with("GET /")) << request;
  for (const std::string& request : landed)
    EXPECT_TRUE(request.starts_with("GET /landing")) << request;
}

// Following takes both a redirect status and a Location. With either one missing, the 3xx comes
// out as a normal answer with its own status, URL and body, and without a failure.
TEST_F(Transport, ARedirectWithoutALocationAnd304AreTheAnswerItself) {
  HttpServer server;
  struct Case {
    const char* path;
    const char* status;
    const char* headers;
    const char* body;
    int code;
  };
  // The first five have a redirect status but no Location. The last two have a Location, but 304
  // and 300 are not among the statuses that are followed. The 304 has an empty body because HTTP
  // allows it none.
  const Case cases[] = {
      {"/301", "301 Moved Permanently", "", "no location 301", 301},
      {"/302", "302 Found", "", "no location 302", 302},
      {"/303", "303 See Other", "", "no location 303", 303},
      {"/307", "307 Temporary Redirect", "", "no location 307", 307},
      {"/308", "308 Permanent Redirect", "", "no location 308", 308},
      {"/304", "304 Not Modified", "Location: /elsewhere\r\n", "", 304},
      {"/300", "300 Multiple Choices", "Location: /elsewhere\r\n", "choose", 300},
  };
  for (const Case& c : cases) server.set_page(c.path, answer(c.status, c.body, c.headers));
  // Served with a 200, so that a redirect followed by mistake would succeed and be seen in the
  // status, in the body and in the list of requests.
  server.set_page("/elsewhere", answer("200 OK", "never asked for"));
  route("s.test:127.0.0.1:" + std::to_string(server.port()));
  for (const Case& c : cases) {
    const std::string url = std::string("http://s.test") + c.path;
    auto t = start(url);
    Read r = read_all(*t);
    EXPECT_EQ(t->failure(), WebFailure::none) << c.path << ": " << t->failure_text();
    EXPECT_EQ(t->status(), c.code) << c.path;
    EXPECT_EQ(t->final_url(), url) << c.path;
    EXPECT_EQ(r.body, c.body) << c.path;
  }
  const std::vector<std::string> got = server.requests();
  // One request for each case: no transfer made a second hop.
  EXPECT_EQ(got.size(), std::size(cases));
  for (const std::string& request : got)
    EXPECT_FALSE(request.starts_with("GET /elsewhere")) << request;
}

// A Location of only blanks names no address: the 3xx is the answer itself.
TEST_F(Transport, AnEmptyLocationMakesNoRedirect) {
  HttpServer server;
  const std::pair<const char*, const char*> cases[] = {
      {"/none", "Location:\r\n"}, {"/spaces", "Location:   \r\n"}, {"/tab", "Location:\t\r\n"}};
  for (const auto& [path, header] : cases)
    server.set_page(path, answer("302 Found", "an empty location", header));
  route("s.test:127.0.0.1:" + std::to_string(server.port()));
  for (const auto& [path, header] : cases) {
    const std::string url = std::string("http://s.test") + path;
    auto t = start(url);
    Read r = read_all(*t);
    EXPECT_EQ(t->failure(), WebFailure::none) << path << ": " << t->failure_text();
    EXPECT_EQ(t->status(), 302) << path;
    EXPECT_EQ(t->final_url(), url) << path;
    EXPECT_EQ(r.body, "an empty location") << path;
  }
  // An empty reference resolves to the address it stands in, so following one would ask for the
  // same page again. Three requests for three cases show that this did not happen.
  EXPECT_EQ(server.requests().size(), std::size(cases));
}

// The header lines of an engine's request (its key) go to the origin the request was made for:
// scheme, host and port. A redirect elsewhere is asked without them.
class Keys : public Transport {
 protected:
  // Fills the request itself because start() takes no header lines. The proxy and the time limit
  // keep the defaults of WebRequest.
  std::unique_ptr<WebTransfer> start_with_key(const std::string& url) {
    WebRequest r;
    r.url = url;
    // Two lines, so that code which drops or keeps only one of them is noticed.
    r.headers = {"X-Key: secret", "X-Account: 42"};
    return transport().start(r);
  }
  // True if either line is there, by its name alone and in any letter case, so a key that leaks in
  // part or with a changed value still counts. It is not the opposite of has_both: a request with
  // only one of the lines has a key but not both.
  static bool has_key(const std::string& request) {
    const std::string l = lcase(request);
    return l.find("\r\nx-key:") != std::string::npos ||
           l.find("\r\nx-account:") != std::string::npos;
  }
  // The strict side: both lines must be there exactly as the request gave them, name, value and
  // letter case.
  static bool has_both(const std::string& request) {
    return request.find("\r\nX-Key: secret\r\n") != std::string::npos &&
           request.find("\r\nX-Account: 42\r\n") != std::string::npos;
  }
};

TEST_F(Keys, AnEnginesKeyGoesOnlyToItsOwnHostAndPort) {
  struct Case {
    const char* name;
    std::string location;  // where the first hop sends it: "" for no redirect
    int last;              // the server of the last hop: 0 home, 1 other host, 2 other port
    bool key_on_last;
    std::string final_url;
  };
  const Case cases[] = {
      {"no redirect", "", 0, true, "http://k.test/start"},
      {"a redirect on the same origin", "/landing", 0, true, "http://k.test/landing"},
      // The address as the redirect wrote it, only its scheme in small letters.
      {"the same origin written otherwise", "HTTP://K.Test:80/landing", 0, true,
       "http://K.Test:80/landing"},
      {"another host", "http://other.test/landing", 1, false, "http://other.test/landing"},
      {"another host on the same address", "http://alias.test/landing", 0, false,
       "http://alias.test/landing"},
      {"the same host on another port", "http://k.test:8080/landing", 2, false,
       "http://k.test:8080/landing"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // New servers for each case, so the counts of requests below start from zero.
    HttpServer home, other, port;
    if (c.location.empty())
      home.set_page("/start", answer("200 OK", "landed"));
    else
      home.set_page("/start", answer("302 Found", "", "Location: " + c.location + "\r\n"));
    for (HttpServer* s : {&home, &other, &port})
      s->set_page("/landing", answer("200 OK", "landed"));
    // The servers of this case have new ports, so the routes are written anew. The old map also
    // ends in the closed rule from its first start, and new routes would come behind that. Without
    // the reset, the transport built for the last case would be used again.
    map_ = ConnectMap();
    transport_.reset();
    route("k.test:127.0.0.1:" + std::to_string(home.port()));
    route("alias.test:127.0.0.1:" + std::to_string(home.port()));
    route("other.test:127.0.0.1:" + std::to_string(other.port()));
    route("k.test:8080:127.0.0.1:" + std::to_string(port.port()));
    auto t = start_with_key("http://k.test/start");
    Read r = read_all(*t);
    EXPECT_EQ(t->failure(), WebFailure::none) << t->failure_text();
    EXPECT_EQ(t->status(), 200);
    EXPECT_EQ(t->final_url(), c.final_url);
    EXPECT_EQ(r.body, "landed");

    // In the order of Case::last, which is the index into this array.
    HttpServer* const servers[] = {&home, &other, &port};
    std::vector<std::string> hops = home.requests();
    ASSERT_FALSE(hops.empty());
    EXPECT_TRUE(hops[0].starts_with("GET /start ")) << hops[0];
    // Checked in each case, so that a missing key on the last hop means it was dropped there and
    // not that it was never sent.
    EXPECT_TRUE(has_both(hops[0])) << hops[0];  // the first hop carries every line
    if (c.location.empty()) {
      EXPECT_EQ(hops.size(), 1u);
      continue;
    }
    std::vector<std::string> last = servers[c.last]->requests();
    // The home server has already read /start, so a last hop that comes back to it is its second
    // request. On the other two servers it is the only one.
    ASSERT_EQ(last.size(), c.last == 0 ? 2u : 1u);
    const std::string& hop = last.back();
    EXPECT_TRUE(hop.starts_with("GET /landing ")) << hop;
    if (c.key_on_last)
      EXPECT_TRUE(has_both(hop)) << hop;
    else
      EXPECT_FALSE(has_key(hop)) << hop;
  }
}

// http and https of one host on a real TLS server (nginx with a certificate of the test's own
// authority), which says in its answer whether the key came and writes every request it read in
// a log of its own: https on 443, and a port that answers plain http with a redirect to https
// on the same port.
TEST_F(Keys, AnEnginesKeyNeverCrossesToAnotherScheme) {
  if (!test::Nginx::available() || !test::TestCa::available())
    GTEST_SKIP() << "nginx or openssl missing";
  // Declared before the authority that works in it, so the directory is still there when the
  // authority is destroyed.
  test::TempDir certs;
  test::TestCa ca(certs.path());
  ASSERT_TRUE(ca.ok()) << ca.error();
  ASSERT_TRUE(ca.issue("k", {"k.test"})) << ca.error();
  test::NginxServers servers;
  servers.ports = 1;
  // The certificate and key that issue("k") left in the other directory are given by content,
  // under the names the configuration below reads from @DIR@.
  servers.files = {{"k.pem", test::read_file(certs.file("k.pem"))},
                   {"k.key", test::read_file(certs.file("k.key"))}};
  // A log line holds $https, the two header lines and the path. $https is "on" over TLS and empty
  // otherwise, and a header that did not come is logged as "-", while in the answer's body it is
  // empty, as in "key []". 497 is nginx's own status for plain http sent to a TLS port; the
  // error_page line turns it into a redirect to https on port 8443, so that only the scheme
  // changes between the two hops.
  servers.blocks =
      "  log_format keys '$https|$http_x_key|$http_x_account|$request_uri';\n"
      "  server {\n"
      "    listen 127.0.0.1:@PORT0@ ssl;\n"
      "    server_name k.test;\n"
      "    ssl_certificate @DIR@/k.pem;\n"
      "    ssl_certificate_key @DIR@/k.key;\n"
      "    access_log @DIR@/keys.log keys;\n"
      "    error_page 497 https://k.test:8443/landing;\n"
      "    location = /down { return 302 http://k.test/landing; }\n"
      "    location / { return 200 'key [$http_x_key]'; }\n"
      "  }\n";
  test::Nginx web(servers);
  ASSERT_TRUE(web.running()) << web.error();
  HttpServer plain;
  plain.set_page("/up",
                 answer("301 Moved Permanently", "", "Location: https://k.test/landing\r\n"));
  plain.set_page("/landing", answer("200 OK", "plain landing"));
  const std::string tls = std::to_string(web.port(0));
  route("k.test:443:127.0.0.1:" + tls);
  route("k.test:8443:127.0.0.1:" + tls);  // both schemes of port 8443 reach the TLS port
  route("k.test:127.0.0.1:" + std::to_string(plain.port()));
  // Set before the first start, which builds the transport from settings_. The server's
  // certificate is signed by the test's own authority, and the https hops need that authority to
  // be known.
  settings_.ca_file = ca.ca_file();

  struct Case {
    const char* name;
    std::string url;
    std::string final_url;
    std::string body;
    std::string log;        // the lines the TLS server wrote for the transfer
    size_t plain_requests;  // how many the plain server read, in all
  };
  // The counts of the plain server add up over the cases: none after the first, /up makes one, the
  // 8443 case touches only nginx and leaves it at one, and /landing makes two. The 8443 case
  // writes two lines: the first begins with an empty field, as that hop was plain http and had the
  // key, and the second is TLS without it.
  const Case cases[] = {
      {"https with its key", "https://k.test/echo", "https://k.test/echo", "key [secret]",
       "on|secret|42|/echo\n", 0},
      {"http to https on the same host", "http://k.test/up", "https://k.test/landing", "key []",
       "on|-|-|/landing\n", 1},
      {"http to https on the same host and port", "http://k.test:8443/start",
       "https://k.test:8443/landing", "key []", "|secret|42|/start\non|-|-|/landing\n", 1},
      {"https to http on the same host", "https://k.test/down", "http://k.test/landing",
       "plain landing", "on|secret|42|/down\n", 2},
  };
  const std::string log_file = web.dir() + "/keys.log";
  // How much of the log belongs to earlier cases. All cases share one file, and each compares only
  // what was written after this point.
  size_t logged = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto t = start_with_key(c.url);
    Read r = read_all(*t);
    EXPECT_EQ(t->failure(), WebFailure::none) << t->failure_text();
    EXPECT_EQ(t->status(), 200);
    EXPECT_EQ(t->final_url(), c.final_url);
    EXPECT_EQ(r.body, c.body);
    // nginx writes a request's line when it has answered it; the answer was read in full.
    std::string log;
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    for (;;) {
      const std::string all = test::read_file(log_file);
      // The min keeps substr from throwing if the file reads shorter than what was already
      // counted.
      log = all.substr(std::min(logged, all.size()));
      // Only the length decides when to stop reading; the text is compared after the loop. If
      // lines are missing, the loop gives up after five seconds and the comparison shows what did
      // come.
      if (log.size() >= c.log.size() || std::chrono::steady_clock::now() > until) break;
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    EXPECT_EQ(log, c.log);
    logged += log.size();
    EXPECT_EQ(plain.requests().size(), c.plain_requests);
  }
  const std::vector<std::string> got = plain.requests();
  ASSERT_EQ(got.size(), 2u);
  // The first plain hop had the key, so its absence from the https landing in the log comes from
  // the change of scheme.
  EXPECT_TRUE(got[0].starts_with("GET /up ") && has_both(got[0])) << got[0];
  EXPECT_TRUE(got[1].starts_with("GET /landing ")) << got[1];
  EXPECT_FALSE(has_key(got[1])) << got[1];
}

TEST_F(Transport, AnUnroutedHostMeetsTheMapsLastRuleOnEveryPort) {
  // The map ends in the rule to the closed port: https to a host nobody routed is refused
  // there, never looked up.
  for (const char* url : {"http://nowhere.test/", "https://nowhere.test/",
                          "https://nowhere.test:8443/", "http://www.example.com:81/"}) {
    auto t = start(url);
    read_all(*t);
    EXPECT_EQ(t->failure(), WebFailure::connect) << url;
    // The status stays 0 because no hop gave an answer.
    EXPECT_EQ(t->status(), 0) << url;
  }
}

// A 404 or 503 is an answer like others: failure() tells only whether the transfer worked, and a
// caller that cares about the page must look at status() too.
TEST_F(Transport, StatusOfAnErrorAnswerIsKeptWithItsBody) {
  HttpServer server;
  server.set_page("/gone", answer("404 Not Found", "<title>404 Not Found</title>"));
  server.set_page("/down", answer("503 Service Unavailable", "busy"));
  route("e.test:127.0.0.1:" + std::to_string(server.port()));
  for (auto [path, code, body] : {std::tuple{"/gone", 404, "<title>404 Not Found</title>"},
                                  std::tuple{"/down", 503, "busy"}}) {
    auto t = start(std::string("http://e.test") + path);
    Read r = read_all(*t);
    EXPECT_EQ(t->failure(), WebFailure::none) << path;
    EXPECT_EQ(t->status(), code) << path;
    EXPECT_EQ(r.body, body) << path;
  }
}

TEST_F(Transport, TheProxyBoxesChooseTheProxyAndEmptyBoxesMeanNone) {
  HttpServer proxy, site;
  proxy.set_default(answer("200 OK", "from the proxy"));
  site.set_default(answer("200 OK", "from the site"));
  // The proxy's own name goes through the map as well, under the port from the box.
  route("proxy.test:8080:127.0.0.1:" + std::to_string(proxy.port()));
  route("site.test:127.0.0.1:" + std::to_string(site.port()));
  {
    auto t = start("http://site.test/p.htm", "proxy.test", 8080);
    EXPECT_EQ(read_all(*t).body, "from the proxy");
    ASSERT_EQ(proxy.requests().size(), 1u);
    // A proxy is asked with the whole URL in the request line, where a site gets only the path.
    // This tells a proxied request from one that was merely sent to the wrong server.
    EXPECT_TRUE(proxy.requests()[0].starts_with("GET http://site.test/p.htm HTTP/1.1\r\n"))
        << proxy.requests()[0];
  }
  // The environment names a proxy; with the boxes empty it is not used.
  const std::string env_proxy = "http://127.0.0.1:" + std::to_string(proxy.port());
  setenv("http_proxy", env_proxy.c_str(), 1);
  setenv("HTTP_PROXY", env_proxy.c_str(), 1);
  setenv("ALL_PROXY", env_proxy.c_str(), 1);
  auto t = start("http://site.test/q.htm");
  // Read to the end while the variables are still set, since libcurl looks at the environment when
  // it sets a transfer up, which may be later than start(). They are then cleared before the
  // checks, so that later tests in this process do not see them.
  const std::string body = read_all(*t).body;
  unsetenv("http_proxy");
  unsetenv("HTTP_PROXY");
  unsetenv("ALL_PROXY");
  EXPECT_EQ(body, "from the site");
  // Still the one request from the first part.
  EXPECT_EQ(proxy.requests().size(), 1u);
}

TEST_F(Transport, ASilentServerStallsAfterItsTimeout) {
  HttpServer server;
  server.set_default(Response::hang());
  route("quiet.test:127.0.0.1:" + std::to_string(server.port()));
  // Must come before start(), which builds the transport from settings_.
  settings_.stall_ms = 300;
  // Taken before the start, so the time measured covers at least the whole of the transfer's own
  // wait, and the lower limit of 300 ms holds.
  const auto began = std::chrono::steady_clock::now();
  auto t = start("http://quiet.test/");
  read_all(*t);
  const auto took = std::chrono::steady_clock::now() - began;
  EXPECT_EQ(t->failure(), WebFailure::stalled);
  // Wide enough for a slow machine, yet well below the 20 seconds after which read_all gives up,
  // so a transfer that never stalls fails here.
  EXPECT_LT(took, std::chrono::seconds(5));
  EXPECT_GE(took, std::chrono::milliseconds(300));
}

// The time of silence is counted for each transfer by itself. Counted over the whole transport,
// the byte every 50 ms would keep the silent one alive; counted from the start of the transfer,
// the talking one would end as well.
TEST_F(Transport, OnlyTheSilentTransferStallsWhileOneBesideItTrickles) {
  HttpServer trickle, quiet;
  // A body without end, a byte every 50 ms: far within the timeout each time.
  trickle.set_default(
      endless("HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\nConnection: close\r\n\r\n",
              "1\r\nt\r\n", 50));
  quiet.set_default(Response::hang());
  route("trickle.test:127.0.0.1:" + std::to_string(trickle.port()));
  route("quiet.test:127.0.0.1:" + std::to_string(quiet.port()));
  settings_.stall_ms = 600;
  auto talking = start("http://trickle.test/");  // the first one started, the longest running
  auto silent = start("http://quiet.test/");
  std::string body, piece;
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (!silent->done() && std::chrono::steady_clock::now() < until) {
    transport().wait(10);
    while (talking->take(piece, 4096) > 0) body += piece;
  }
  EXPECT_EQ(silent->failure(), WebFailure::stalled);
  EXPECT_EQ(silent->failure_text(), "No answer for 600 ms");
  // Still under way when the other has stalled, although it was started first.
  EXPECT_FALSE(talking->received()) << talking->failure_text();
  // How many bytes came depends on timing, so the body is compared with as many letters as it has.
  // Chunk sizes or line ends left in it would show.
  EXPECT_EQ(body, std::string(body.size(), 't'));
}

TEST_F(Transport, CarriesManyTransfersAtOnceEachWithItsOwnBody) {
  HttpServer slow, fast;
  // 20000 bytes in pieces of 1000, 5 ms apart, take about 100 ms, which leaves the fast transfers
  // time to finish first.
  Response trickle = answer("200 OK", std::string(20000, 's'));
  trickle.chunk_size = 1000;
  trickle.pause_ms = 5;
  slow.set_default(trickle);
  fast.set_default(answer("200 OK", std::string(50000, 'f')));
  route("slow.test:127.0.0.1:" + std::to_string(slow.port()));
  route("fast.test:127.0.0.1:" + std::to_string(fast.port()));
  std::vector<std::unique_ptr<WebTransfer>> transfers;
  // Even places are slow and odd ones fast, so the slow transfer 0 is started before the fast
  // transfer 1. The checks below count on this order.
  for (int i = 0; i < 4; ++i)
    transfers.push_back(start(i % 2 ? "http://fast.test/" : "http://slow.test/"));
  std::vector<std::string> bodies(transfers.size());
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  bool fast_done_first = false;
  auto all_done = [&] {
    for (auto& t : transfers)
      if (!t->done()) return false;
    return true;
  };
  std::string piece;
  while (!all_done() && std::chrono::steady_clock::now() < until) {
    // One wait drives all four transfers; then each is emptied, so that none stops at its bound
    // because another is being read.
    transport().wait(10);
    for (size_t i = 0; i < transfers.size(); ++i)
      while (transfers[i]->take(piece, 256) > 0) bodies[i] += piece;
    if (transfers[1]->done() && !transfers[0]->done()) fast_done_first = true;
  }
  for (size_t i = 0; i < transfers.size(); ++i) {
    EXPECT_EQ(transfers[i]->failure(), WebFailure::none) << i;
    EXPECT_EQ(bodies[i], std::string(i % 2 ? 50000 : 20000, i % 2 ? 'f' : 's')) << i;
  }
  // They went side by side: the quick one did not wait for the slow one before it.
  EXPECT_TRUE(fast_done_first);
}

// ---- Heads that never end, and heads too big: the time limit and the bound on the head.

using Pages = std::vector<std::pair<std::string, Response>>;

// n header lines of width letters each, every one ending in CRLF.
std::string header_lines(int n, size_t width) {
  // With a width of 1000 a line has 1011 to 1013 bytes, depending on the digits of its number. 90
  // lines make 91070 bytes, 200 make 202490 and 300 make 303790; the cases below are built on
  // these sums.
  std::string lines;
  for (int i = 0; i < n; ++i)
    lines += "X-Big-" + std::to_string(i) + ": " + std::string(width, 'a') + "\r\n";
  return lines;
}

// The head of a chunked answer, its one chunk and its last one; trailers may follow.
const std::string kChunkedHello =
    "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\nConnection: close\r\n\r\n5\r\nhello\r\n0\r\n";

struct HeadCase {
  const char* name;
  Pages pages;  // the transfer asks for "/"
  WebFailure failure;
  std::string body;  // what was read before it ended
  std::string text;  // its failure text
};

// Ends the transfer of each case as it comes, then a plain page on the same transport.
class Heads : public Transport {
 protected:
  // The servers are new for each case, so the map and the transport are too. Both transfers of a
  // case share one transport, to show that ending the first by force leaves nothing behind that
  // harms the next.
  void run(const HeadCase& c, int time_limit_ms) {
    SCOPED_TRACE(c.name);
    HttpServer hostile, good;
    for (const auto& [target, response] : c.pages) hostile.set_page(target, response);
    good.set_default(answer("200 OK", "still fine"));
    map_ = ConnectMap();
    transport_.reset();
    route("hostile.test:127.0.0.1:" + std::to_string(hostile.port()));
    // Routed now, though asked for last: the first start closes the map with its last rule.
    route("good.test:127.0.0.1:" + std::to_string(good.port()));
    const auto began = std::chrono::steady_clock::now();
    auto t = start("http://hostile.test/", "", 80, time_limit_ms);
    Read r = read_all(*t);
    EXPECT_TRUE(t->done());
    // Some of these servers send without end, so only the transport's own limits can finish the
    // transfer in this time.
    EXPECT_LT(std::chrono::steady_clock::now() - began, std::chrono::seconds(10));
    EXPECT_EQ(t->failure(), c.failure);
    EXPECT_EQ(t->failure_text(), c.text);
    EXPECT_EQ(r.body, c.body);
    // Holds also where no whole head came: a failure settles the head too, so a caller that waits
    // for it does not wait forever.
    EXPECT_TRUE(t->head_done());

    // Where the first transfer has used up its time limit, this one still gets a full one of its
    // own, as the limit counts from the start of each transfer.
    auto after = start("http://good.test/", "", 80, time_limit_ms);
    Read fine = read_all(*after);
    EXPECT_EQ(after->failure(), WebFailure::none);
    EXPECT_EQ(after->status(), 200);
    EXPECT_EQ(fine.body, "still fine");
  }
};

TEST_F(Heads, AHeadThatNeverEndsEndsAtTheTimeLimitOrTheBound) {
  const std::string slow = "The answer took longer than 1.5 s";
  const std::string much = "Server sent too much";
  const std::string hints = "HTTP/1.1 103 Early Hints\r\nLink: </s.css>; rel=preload\r\n\r\n";
  // Ten redirects, each a little slow: together past the limit, each alone well within it.
  Pages hops;
  for (int i = 0; i < 10; ++i) {
    Response hop = answer("302 Found", "", "Location: /h" + std::to_string(i + 1) + "\r\n");
    // The status line, the Location and the blank line are at least 37 bytes, so three pieces of
    // 16 with two pauses: 200 ms or more for each hop. Ten hops take at least 2 s against a limit
    // of 1.5 s. Ten redirects are still allowed, so it is the time that ends this chain and not
    // its length.
    hop.chunk_size = 16;
    hop.pause_ms = 100;
    hops.emplace_back(i == 0 ? "/" : "/h" + std::to_string(i), hop);
  }
  hops.emplace_back("/h10", answer("200 OK", "arrived"));
  // Bytes that keep coming do not extend the limit, and with lines two seconds apart it must
  // strike while nothing arrives. Before the final head has ended, the failure is too_slow or
  // too_much. In the trailer cases the body has already been read, so it is broken and "hello" is
  // kept, while the text still names the cause.
  const HeadCase cases[] = {
      {"header lines trickled",
       {{"/", endless("HTTP/1.1 200 OK\r\n", "X-Slow: 1\r\n", 250)}},
       WebFailure::too_slow,
       "",
       slow},
      {"header lines two seconds apart",
       {{"/", endless("HTTP/1.1 200 OK\r\n", "X-Slow: 1\r\n", 2000)}},
       WebFailure::too_slow,
       "",
       slow},
      {"interim answers without end",
       {{"/", endless("", hints, 100)}},
       WebFailure::too_slow,
       "",
       slow},
      {"interim answers without end at full speed",
       {{"/", endless("", hints, 0)}},
       WebFailure::too_much,
       "",
       much},
      {"redirect hops that together take too long", hops, WebFailure::too_slow, "", slow},
      {"trailers trickled after the body",
       {{"/", endless(kChunkedHello, "X-Trailer: 1\r\n", 250)}},
       WebFailure::broken,
       "hello",
       slow},
      {"trailers without end",
       {{"/", endless(kChunkedHello, "X-Trailer: " + std::string(1000, 't') + "\r\n", 0)}},
       WebFailure::broken,
       "hello",
       much},
  };
  // 1500 ms is the "1.5 s" of the expected text.
  for (const HeadCase& c : cases) run(c, 1500);
}

TEST_F(Heads, AHeadPastTheBoundIsTooMuchOverEveryHopAndInterimAnswer) {
  const std::string much = "Server sent too much";
  // Thirty interim heads of 10138 bytes each, 304140 in all. Each is small, so only a sum over all
  // of them passes the bound.
  std::string interim;
  for (int i = 0; i < 30; ++i)
    interim += "HTTP/1.1 103 Early Hints\r\n" + header_lines(10, 1000) + "\r\n";
  Pages hops;  // each hop's head about 90 KiB: three of them are past the bound
  for (int i = 0; i < 3; ++i)
    hops.emplace_back(
        i == 0 ? "/" : "/h" + std::to_string(i),
        answer("302 Found", "",
               "Location: /h" + std::to_string(i + 1) + "\r\n" + header_lines(90, 1000)));
  hops.emplace_back("/h3", answer("200 OK", "arrived"));
  // The head of 200 lines, over 202000 bytes, passes, so the bound lies above that, and two
  // redirect hops of some 91000 bytes still fit: it is the third that goes too far. The single
  // line of 200000 letters is shorter than the head that passes and still fails, so one line alone
  // has a tighter limit than the whole head.
  const HeadCase cases[] = {
      {"header lines past the bound",
       {{"/", answer("200 OK", "body", header_lines(300, 1000))}},
       WebFailure::too_much,
       "",
       much},
      {"one header line longer than any",
       {{"/", answer("200 OK", "body", "X-Big: " + std::string(200000, 'a') + "\r\n")}},
       WebFailure::too_much,
       "",
       much},
      {"interim answers that add up",
       {{"/", endless(interim + answer("200 OK", "body").bytes, "", 0)}},
       WebFailure::too_much,
       "",
       much},
      {"redirect hops that add up", hops, WebFailure::too_much, "", much},
      {"a head below the bound",
       {{"/", answer("200 OK", "body", header_lines(200, 1000))}},
       WebFailure::none,
       "body",
       ""},
  };
  for (const HeadCase& c : cases) run(c, 0);
}

// ---- What a wait reports as moved.

// What the caller can see of a transfer; a change of it in a wait is a move.
struct Seen {
  bool head_done;
  bool received;
  size_t held;
  WebFailure failure;
  // Compares all four fields, so a change in any one of them counts as a move.
  bool operator==(const Seen&) const = default;
};

Seen seen(const WebTransfer& t) { return {t.head_done(), t.received(), t.held(), t.failure()}; }

TEST_F(Transport, AWaitListsEachTransferThatMovedOnceAndNeverADestroyedOne) {
  HttpServer quick, trickle, silent, big;
  quick.set_default(answer("200 OK", "quick"));
  Response slow = answer("200 OK", std::string(10000, 's'));
  slow.chunk_size = 500;
  slow.pause_ms = 20;
  trickle.set_default(slow);
  silent.set_default(Response::hang());
  big.set_default(answer("200 OK", std::string(1024 * 1024, 'b')));
  route("quick.test:127.0.0.1:" + std::to_string(quick.port()));
  route("trickle.test:127.0.0.1:" + std::to_string(trickle.port()));
  route("silent.test:127.0.0.1:" + std::to_string(silent.port()));
  route("big.test:127.0.0.1:" + std::to_string(big.port()));

  std::vector<std::unique_ptr<WebTransfer>> live;
  live.push_back(start("http://quick.test/"));
  live.push_back(start("http://trickle.test/"));
  live.push_back(start("http://silent.test/"));
  // Kept to look the silent transfer up in the set at the end.
  WebTransfer* const hung = live[2].get();
  std::vector<std::string> bodies(live.size());
  std::set<WebTransfer*> ever;
  std::string piece;
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (!(live[0]->done() && live[1]->done()) && std::chrono::steady_clock::now() < until) {
    std::vector<Seen> before;
    // Taken right before the wait, because the takes at the end of each round change held() as
    // well, and only what the wait itself changed is to be compared.
    for (auto& t : live) before.push_back(seen(*t));
    std::vector<WebTransfer*> moved;
    transport().wait(500, &moved);
    std::set<WebTransfer*> listed(moved.begin(), moved.end());
    // The set drops repeats, so the sizes differ if a transfer was listed twice.
    EXPECT_EQ(listed.size(), moved.size()) << "a transfer listed twice in one wait";
    for (WebTransfer* m : moved)
      EXPECT_TRUE(std::any_of(live.begin(), live.end(), [m](auto& t) { return t.get() == m; }));
    for (size_t i = 0; i < live.size(); ++i) {
      // Checked in one direction only: a visible change must be listed, but a listed transfer need
      // not show one here. This comes before the takes below, which would change held().
      if (seen(*live[i]) != before[i]) {
        EXPECT_TRUE(listed.count(live[i].get())) << i;
      }
      while (live[i]->take(piece, 4096) > 0) bodies[i] += piece;
    }
    ever.insert(moved.begin(), moved.end());
  }
  EXPECT_EQ(bodies[0], "quick");
  EXPECT_EQ(bodies[1], std::string(10000, 's'));
  EXPECT_TRUE(ever.count(live[0].get()));
  EXPECT_TRUE(ever.count(live[1].get()));
  EXPECT_FALSE(ever.count(hung));  // it never moved

  // Transfers that move between waits are listed at the next one, unless they are gone by then:
  // two that fail at their start, and one whose kept body bytes come in while it is read.
  auto paused = start("http://big.test/");
  const auto full_by = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  // Drives without taking until the bound is reached, so that the transfer is paused and the take
  // further down has a pause to end.
  while (paused->held() < kWebBufferBound && std::chrono::steady_clock::now() < full_by)
    transport().wait(10);
  ASSERT_GE(paused->held(), kWebBufferBound);
  // A scheme the transport does not carry fails inside start(), before any wait, so the next wait
  // is the first that can report it.
  auto kept = start("ftp://files.test/a");
  auto gone = start("ftp://files.test/b");
  // The address is kept only to be compared. No transfer is started after the two are destroyed,
  // so no live one can have taken over their addresses.
  WebTransfer* const gone_at = gone.get();
  EXPECT_GT(paused->take(piece, 60000), 0);  // below half the bound: the pause ends
  WebTransfer* const paused_at = paused.get();
  // Both have moved since the last wait and are destroyed before the next. If they stayed on the
  // transport's list, the caller would be given pointers to objects that no longer exist.
  gone.reset();
  paused.reset();
  std::vector<WebTransfer*> moved;
  transport().wait(10, &moved);
  // Exactly once: the failure at the start is neither lost nor told twice.
  EXPECT_EQ(std::count(moved.begin(), moved.end(), kept.get()), 1);
  EXPECT_EQ(std::count(moved.begin(), moved.end(), gone_at), 0);
  EXPECT_EQ(std::count(moved.begin(), moved.end(), paused_at), 0);
}

// The same text that the first test looks for in the User-Agent line of a real request; here the
// function is asked directly.
TEST(WebUserAgent, NamesTheProgramAndItsHome) {
  EXPECT_EQ(web_user_agent(), "Wendrel/1.24 (+http://www.example.org/wendrel/)");
}

}  // namespace
}  // namespace wd
