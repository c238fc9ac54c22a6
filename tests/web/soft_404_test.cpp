// Today's web judges a checked link by its answer: a 2xx is reachable. What the page says of
// itself (an error word in its title or a meta tag's content, a "soft 404") refuses it only
// with Soft 404 set, read by the tokenizer and never from bytes of the tags that follow; the
// classic mode keeps its own judgement. The resources a page loads are checked and never
// followed; a check cut short by Break refuses nothing.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "core/session.h"
#include "harvest/admission.h"
#include "net/connect_map.h"
#include "net/link_checker.h"
#include "net/web_fetch.h"
#include "run/open_commands.h"
#include "support/fakes.h"
#include "support/http_server.h"
#include "support/scripted_socket.h"
#include "web/curl_transport.h"

namespace wd {
namespace {

using test::answer;
using test::HttpServer;
using test::Response;

constexpr const char* kSite = "http://site.test";

std::string target_of(const std::string& request) {
  const size_t sp = request.find(' ');
  const size_t end = request.find_first_of(" \r\n", sp + 1);
  return request.substr(sp + 1, end - sp - 1);
}

class Soft404 : public ::testing::Test {
 protected:
  Soft404() : display(s) {
    s.display = &display;
    s.web_mode = true;
    s.web_robots = false;
    s.web_wait_slice_ms = 10;
    s.Checkbox_check = true;
    s.Checkbox_clear = true;
    s.Checkbox_stayhost = true;
    s.textbox_maxhost = "30000";
    s.textbox_maxhost_prio = "30000";
    s.Textbox_lengte = "120";
    map.add(server.rule("site.test"));
    map.add(test::closed_rule());
    s.web = make_curl_transport(map);
  }
  ~Soft404() override { s.web.reset(); }
  // The page being scanned is the site's index, as when fase 2 reads it.
  void on_index() {
    s.current_url = std::string(kSite) + "/index.htm";
    s.current_host = "site.test";
    s.current_protocol = "http://";
  }
  int times_asked(const std::string& target) const {
    const std::vector<std::string> r = server.requests();
    return static_cast<int>(std::count_if(
        r.begin(), r.end(), [&](const std::string& q) { return target_of(q) == target; }));
  }

  HttpServer server;
  ConnectMap map;
  Session s;
  test::RecordingDisplay display;
};

struct PageCase {
  const char* name;
  std::string status;  // the answer's status line
  std::string body;
  Reason off;       // today's web, Soft 404 clear
  Reason on;        // today's web, Soft 404 set
  bool classic_ok;  // the classic mode's check of the same bytes
};

TEST_F(Soft404, TheAnswerDecidesAndTheTitleOnlyWhenAsked) {
  const std::vector<PageCase> cases = {
      {"plain", "200 OK", "<title>Home</title>", Reason::none, Reason::none, true},
      {"errors", "200 OK", "<title>Errors and Exceptions</title>", Reason::none, Reason::error_page,
       false},
      {"cmake", "200 OK", "<title>CMAKE_ERROR_DEPRECATED &mdash; CMake</title>", Reason::none,
       Reason::error_page, false},
      // The window after "<meta " ran on into the next tag's title attribute.
      {"selfclosing", "200 OK",
       "<head><meta charset=\"utf-8\" /><link rel=\"prev\" title=\"Errors and Exceptions\" "
       "href=\"errors.html\"><title>Tutorial</title></head>",
       Reason::none, Reason::none, false},
      {"metacontent", "200 OK",
       "<meta name=\"description\" content=\"Sorry, this page has moved\"><title>Moved</title>",
       Reason::none, Reason::error_page, false},
      {"metaname", "200 OK", "<meta name=\"error-reporting\" content=\"none\"><title>Fine</title>",
       Reason::none, Reason::none, false},
      {"body", "200 OK", "<title>Fine</title><p>Not found here, sorry, invalid input</p>",
       Reason::none, Reason::none, true},
      {"spaced", "200 OK", "<title>Page not\n   found</title>", Reason::none, Reason::error_page,
       true},
      {"svgtitle", "200 OK", "<title>Home</title><body><svg><title>Error</title></svg>",
       Reason::none, Reason::none, false},
      {"gone", "404 Not Found", "<title>Gone</title>", Reason::status, Reason::status, true},
  };
  test::ScriptedSocket* classic_net = nullptr;
  Session classic;
  test::RecordingDisplay classic_display(classic);
  classic.display = &classic_display;
  classic_net = &test::install_scripted_socket(classic);
  classic.Socket2 = std::move(classic.Socket1);
  for (const PageCase& c : cases) {
    server.set_page(std::string("/") + c.name, answer(c.status, c.body));
    classic_net->set_page("site.test", std::string("/") + c.name, c.body);
  }
  for (const bool soft : {false, true}) {
    s.web_soft404 = soft;
    web_run_begins(s);  // a new run: no verdict kept from the other setting
    for (const PageCase& c : cases) {
      const std::string url = std::string(kSite) + "/" + c.name;
      check_link(s, url);
      const Reason want = soft ? c.on : c.off;
      EXPECT_EQ(s.link_reason, want) << c.name << (soft ? " with" : " without") << " soft 404";
      EXPECT_EQ(s.link_ok, want == Reason::none) << c.name;
    }
  }
  // The classic mode reads its byte window whatever the option says.
  for (const bool soft : {false, true}) {
    classic.web_soft404 = soft;
    for (const PageCase& c : cases) {
      check_link(classic, std::string(kSite) + "/" + c.name);
      EXPECT_EQ(classic.link_ok, c.classic_ok) << c.name << " in the classic mode";
    }
  }
  classic.Socket2.reset();
}

TEST_F(Soft404, TheTextSearchStillReadsThePage) {
  s.Checkbox_text_search = true;
  s.Textbox_text_search[0] = "pyramids";
  server.set_page("/with", answer("200 OK", "<title>Errors and Exceptions</title>The pyramids"));
  server.set_page("/without", answer("200 OK", "<title>Egypt</title>Nothing of it"));
  struct Want {
    bool soft;
    const char* page;
    Reason reason;
    bool priority;
  };
  for (const Want& w : {Want{false, "/with", Reason::none, true},
                        Want{false, "/without", Reason::text_not_found, false},
                        Want{true, "/with", Reason::error_page, false},
                        Want{true, "/without", Reason::text_not_found, false}}) {
    s.web_soft404 = w.soft;
    web_run_begins(s);
    s.link_priority = false;
    check_link(s, std::string(kSite) + w.page);
    EXPECT_EQ(s.link_reason, w.reason) << w.page << " soft " << w.soft;
    EXPECT_EQ(s.link_priority, w.priority) << w.page << " soft " << w.soft;
  }
}

// The resources of a page are taken marked: the check (when on) asks for each once, fase 2
// never, and what a resource holds is never read for links. Links after </html> count too.
TEST_F(Soft404, AResourceIsCheckedAndNeverFollowed) {
  server.set_page("/index.htm",
                  answer("200 OK",
                         "<html><head><link rel=stylesheet href=/s.css><script src=/app.js>"
                         "</script></head><body><a href=/page.htm>p</a>"
                         "<img src=/pic.png srcset=\"/pic2.png 2x\"><video poster=/missing.png>"
                         "</video></body></html>\n<a href=/after.htm>after</a>"));
  server.set_page("/page.htm", answer("200 OK", "<title>Page</title>"));
  server.set_page("/after.htm", answer("200 OK", "<title>After</title>"));
  for (const char* r : {"/s.css", "/app.js", "/pic.png", "/pic2.png"})
    server.set_page(r, answer("200 OK", "<a href=/from-resource.htm>x</a>"));
  server.set_page("/missing.png", answer("404 Not Found", "gone"));
  server.set_page("/from-resource.htm", answer("200 OK", "<title>Never</title>"));
  s.Checkbox_follow = true;
  for (const bool check : {true, false}) {
    SCOPED_TRACE(check ? "checked" : "not checked");
    const size_t asked_before = server.requests().size();
    s.Checkbox_check = check;
    tables_clear(s);
    open_web_address(s, std::string(kSite) + "/index.htm");
    std::vector<std::string> asked;
    const std::vector<std::string> all = server.requests();
    for (size_t i = asked_before; i < all.size(); ++i) asked.push_back(target_of(all[i]));
    auto count = [&](const std::string& t) { return std::count(asked.begin(), asked.end(), t); };

    std::vector<std::string> rows;
    for (const Entry& e : s.listbox_links.entries) rows.push_back(e.text);
    for (const char* r : {"/s.css", "/app.js", "/pic.png", "/pic2.png"}) {
      // Marked when taken: fase 2 never asks for it; the check asks once.
      EXPECT_NE(std::find(rows.begin(), rows.end(), std::string("Http://site.test") + r),
                rows.end())
          << r;
      EXPECT_EQ(count(r), check ? 1 : 0) << r;
    }
    EXPECT_EQ(count("/from-resource.htm"), 0);
    EXPECT_EQ(count("/after.htm"), 1);  // read as a page after </html>, then followed
    EXPECT_NE(std::find(rows.begin(), rows.end(), "Http://site.test/page.htm"), rows.end());
    EXPECT_NE(std::find(rows.begin(), rows.end(), "Http://site.test/after.htm"), rows.end());
    if (check) {
      // A missing resource is a broken link like any other.
      ASSERT_EQ(s.broken_links.size(), 1u);
      EXPECT_EQ(s.broken_links[0].url, "Http://site.test/missing.png");
      EXPECT_EQ(s.broken_links[0].reason, Reason::status);
      EXPECT_EQ(s.broken_links[0].status, 404);
    } else {
      EXPECT_TRUE(s.broken_links.empty());
      EXPECT_EQ(count("/missing.png"), 0);
    }
  }
}

struct BreakCase {
  const char* name;
  Response response;
  const char* break_at;  // the status line after which the next yield is a Break
};

Response half_sent() {
  Response r;
  r.bytes =
      "HTTP/1.1 200 OK\r\nContent-Length: 100000\r\nConnection: close\r\n\r\n"
      "<title>Not found</title>" +
      std::string(2000, 'x');
  r.keep_open = true;
  return r;
}

// A Break cuts the check short: the link is not refused for it (no broken link, no verdict kept
// for the run); its row says it was not checked. A check of it afterwards asks again.
TEST_F(Soft404, ABreakDuringTheCheckRefusesNothing) {
  s.web_soft404 = true;
  const std::vector<BreakCase> cases = {
      {"/waiting.htm", Response::hang(), "Checking link "},
      {"/reading.htm", half_sent(), "Reading link ("},
  };
  for (const BreakCase& c : cases) server.set_page(c.name, c.response);
  EXPECT_FALSE(found_by_check(Reason::not_checked));
  EXPECT_EQ(reason_text(Reason::not_checked, 0), "not checked (interrupted)");
  for (const BreakCase& c : cases) {
    SCOPED_TRACE(c.name);
    tables_clear(s);
    s.break_requested = false;
    bool seen = false;
    s.yield = [&] {
      if (seen) s.break_requested = true;
      seen = seen || display.statuses.back().starts_with(c.break_at);
    };
    on_index();
    admit_page_links(s, {c.name}, /*values=*/true);
    ASSERT_TRUE(s.break_requested);
    ASSERT_EQ(s.listbox_links.count(), 1);
    const Entry& e = s.listbox_links.entries[0];
    EXPECT_EQ(e.text, std::string(kSite) + c.name);
    EXPECT_EQ(e.reason, Reason::not_checked);
    EXPECT_TRUE(s.listbox_skipped.entries.empty());
    EXPECT_TRUE(s.broken_links.empty());
    EXPECT_FALSE(web_verdict_known(s, std::string(kSite) + c.name));
  }
  // Once the run goes on, the link is checked afresh.
  s.yield = [] {};
  s.break_requested = false;
  server.set_page("/reading.htm", answer("404 Not Found", "gone"));
  check_link(s, std::string(kSite) + "/reading.htm");
  EXPECT_EQ(s.link_reason, Reason::status);
  EXPECT_EQ(times_asked("/reading.htm"), 2);
}

// A link to another host whose check a Break cut short stays with the other hosts, its reason
// that it was not checked, and nothing of it is kept: the next page's link to it is checked.
TEST_F(Soft404, ABreakDuringTheCheckOfAnotherHostKeepsNothing) {
  HttpServer other;
  other.set_default(Response::hang());
  ConnectMap routes;
  routes.add(server.rule("site.test"));
  routes.add(other.rule("other.test"));
  routes.add(test::closed_rule());
  s.web = make_curl_transport(routes);
  s.Checkbox_chkext = true;
  bool seen = false;
  s.yield = [&] {
    if (seen) s.break_requested = true;
    seen = seen || display.statuses.back().starts_with("Checking link ");
  };
  on_index();
  admit_page_links(s, {"http://other.test/x.htm"}, /*values=*/true);
  ASSERT_TRUE(s.break_requested);
  ASSERT_EQ(s.listbox_skipped.count(), 1);
  EXPECT_EQ(s.listbox_skipped.entries[0].reason, Reason::not_checked);
  EXPECT_TRUE(s.external_checks.empty());
  EXPECT_TRUE(s.broken_links.empty());
  s.web.reset();
}

}  // namespace
}  // namespace wd
