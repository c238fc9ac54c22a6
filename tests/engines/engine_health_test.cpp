/*
 * Checks how a search engine's turn is recorded in the Session and summed up as a short verdict. A
 * turn runs from begin_engine_turn through one note_engine_page for each page to end_engine_turn,
 * after which the verdict stands in engine_health for that slot and engine_health_lines can report
 * it. Page status, page source and hit total must be set before a page is noted. The request
 * headers and the kept page body are shared session state that belongs to one turn and must not
 * reach the next.
 */
#include "engines/engine_health.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "core/session.h"

namespace wd {
namespace {

struct VerdictCase {
  const char* name;
  EngineHealth h;
  const char* verdict;
};

// The verdict text stays at its default, because the tests ask health_verdict for it.
EngineHealth health(int pages, int hits, int status, bool answered, bool challenged = false) {
  EngineHealth h;
  h.searched = true;
  h.pages = pages;
  h.hits = hits;
  h.status = status;
  h.answered = answered;
  h.challenged = challenged;
  return h;
}

TEST(EngineHealth, TheVerdictNamesWhatWentWrong) {
  // The cases fix an order of precedence. A refusal outranks earlier results: 20 hits with a last
  // status of 429 is "blocked". Results outrank other failures: 10 hits with a last 502 is still
  // "ok". Only without hits does it matter whether an answer came at all.
  const VerdictCase cases[] = {
      {"results", health(2, 20, 200, true), "ok"},
      {"results without a status (the one-line request)", health(1, 5, 0, true), "ok"},
      {"pages but no result", health(1, 0, 200, true), "markers matched nothing"},
      {"too many requests", health(1, 0, 429, false), "blocked"},
      {"forbidden", health(1, 0, 403, false), "blocked"},
      {"a challenge page with status 200", health(1, 0, 200, true, true), "blocked"},
      {"the last page turned away after results", health(3, 20, 429, true), "blocked"},
      {"nothing came back", health(1, 0, 0, false), "no answer"},
      {"a server error", health(1, 0, 503, false), "no answer"},
      {"a later page failed after results", health(2, 10, 502, true), "ok"},
  };
  for (const VerdictCase& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(health_verdict(c.h), c.verdict);
  }
}

TEST(EngineHealth, ChallengePagesAreToldFromResultPages) {
  const char* challenges[] = {
      "<script src=\"/cdn-cgi/challenge-platform/h/b/orchestrate/chl_\">",
      "<form id=\"challenge-form\" action=\"//duckduckgo.com/anomaly.js?sv=html\" method=\"POST\">",
      "<div class=\"anomaly-modal__title\">",
      "<div class=\"g-recaptcha\" data-sitekey=\"x\">",
      "<DIV CLASS=\"H-CAPTCHA\">",
      "<div class=\"cf-turnstile\">",
  };
  // The capitals in one sample show that the match ignores case.
  for (const char* page : challenges) EXPECT_TRUE(is_challenge_page(page)) << page;
  const char* results[] = {
      "<a class=\"ob\" href=\"http://egypt.test/\">",
      "",
      R"([{"URL":"http://egypt.test/","Title":"Challenge of the pyramids"}])",
  };
  // The word "Challenge" in a result's title is not enough, and an empty page is no challenge
  // either.
  for (const char* page : results) EXPECT_FALSE(is_challenge_page(page)) << page;
}

class EngineTurn : public ::testing::Test {
 protected:
  Session s;
  // Slot 1 is a JSON engine with a key and slot 2 an HTML engine without one, so the tests can see
  // whether anything leaks from one to the other.
  void SetUp() override {
    s.engine_name[1] = "Brave";
    s.engine_kind[1] = "json";
    s.engine_head[1] = "X-Subscription-Token";
    s.engine_key[1] = "k3y";
    s.engine_name[2] = "Mojeek";
    s.engine_kind[2] = "html";
  }
};

TEST_F(EngineTurn, AJsonEngineKeepsItsAnswerAndSendsItsKeyDuringItsTurnOnly) {
  begin_engine_turn(s, 1);
  EXPECT_TRUE(s.keep_page_body);
  EXPECT_EQ(s.page_headers,
            (std::vector<std::string>{"Accept: application/json", "X-Subscription-Token: k3y"}));
  EXPECT_TRUE(s.engine_health[1].searched);
  // Stands in for a fetched answer, so that the end of the turn has a body to drop.
  s.page_body = "[]";
  end_engine_turn(s, 1);
  EXPECT_FALSE(s.keep_page_body);
  EXPECT_TRUE(s.page_headers.empty());
  EXPECT_TRUE(s.page_body.empty());

  begin_engine_turn(s, 2);
  EXPECT_FALSE(s.keep_page_body);
  EXPECT_TRUE(s.page_headers.empty());
  end_engine_turn(s, 2);

  // A key without its header name goes nowhere, and neither does one that would add lines or a
  // header of its own to the request.
  const std::pair<const char*, const char*> refused[] = {
      {"", "k3y"},
      {"X-Subscription-Token", "k3y\r\nX-Evil: 1"},
      {"X-Subscription-Token", "k3y\n"},
      {"X-Evil: 1\r\nX-Subscription-Token", "k3y"},
      {"X-Subscription-Token: x", "k3y"},
      {"X Token", "k3y"},
  };
  for (const auto& [head, key] : refused) {
    SCOPED_TRACE(std::string(head) + " / " + key);
    s.engine_head[1] = head;
    s.engine_key[1] = key;
    // No turn is ended inside this loop, so each begin has to build the headers afresh; otherwise
    // the Accept line would pile up. Only the key's header is left out, and the turn still starts.
    begin_engine_turn(s, 1);
    EXPECT_EQ(s.page_headers, (std::vector<std::string>{"Accept: application/json"}));
  }
}

TEST_F(EngineTurn, EachPageIsCountedWithItsStatus) {
  reset_engine_health(s);
  begin_engine_turn(s, 2);
  s.sourceview = "<a class=\"ob\" href=\"http://a.test/\">";
  s.page_status = 200;
  s.engine_health[2].hits = 10;
  note_engine_page(s, 2, 0);
  s.page_status = 429;
  s.sourceview = "<div class=\"g-recaptcha\">";
  // The last argument is the hit total before the page. Here it is 10 against a total of 10, so
  // this page brought nothing and its source may count as a challenge.
  note_engine_page(s, 2, 10);
  end_engine_turn(s, 2);
  const EngineHealth& h = s.engine_health[2];
  EXPECT_EQ(h.pages, 2);
  EXPECT_EQ(h.hits, 10);
  // The status is that of the last page, while answered stays true from the first.
  EXPECT_EQ(h.status, 429);
  EXPECT_TRUE(h.answered);
  EXPECT_TRUE(h.challenged);
  EXPECT_EQ(h.health, "blocked");
  // A page with results is never taken for a challenge, whatever its links say.
  reset_engine_health(s);
  EXPECT_FALSE(s.engine_health[2].searched);
  begin_engine_turn(s, 2);
  s.page_status = 200;
  s.sourceview = "<a class=\"ob\" href=\"http://captcha.test/g-recaptcha-howto\">";
  s.engine_health[2].hits = 1;
  // The total rose from 0 to 1, so this page has a result and the captcha word in its link is
  // ignored.
  note_engine_page(s, 2, 0);
  end_engine_turn(s, 2);
  EXPECT_EQ(s.engine_health[2].health, "ok");
}

TEST_F(EngineTurn, OneLinePerEngineThatHadATurnWithWhatItLookedFor) {
  s.engine_json[1] = "web.results[].url";
  s.engine_link[2] = "<a class=\"ob\" href=";
  // The values are positional: searched, pages, hits, status, answered, challenged, verdict. A
  // status of 0 is reported as "none".
  s.engine_health[1] = {true, 1, 0, 0, false, false, "no answer"};
  s.engine_health[2] = {true, 3, 15, 200, true, false, "ok"};
  EXPECT_EQ(engine_health_lines(s),
            (std::vector<std::string>{
                "engine: Brave  pages: 1  hits: 0  status: none  health: no answer (looked for "
                "JSON path web.results[].url)",
                "engine: Mojeek  pages: 3  hits: 15  status: 200  health: ok (looked for marker "
                "<a class=\"ob\" href=)"}));
  reset_engine_health(s);
  // The names and markers are still set; a slot gets a line only if it was searched.
  EXPECT_TRUE(engine_health_lines(s).empty());
}

TEST_F(EngineTurn, WhatARowLooksForIsNamedAsItStands) {
  struct Case {
    const char* name;
    int slot;
    std::string link, json;
    const char* said;
  };
  // The slot's kind decides which field is named, even when the other is filled. A line break
  // becomes "?", which keeps the report on one line.
  const Case cases[] = {
      {"an html row's marker", 2, "class=\"result__a\" href=", "",
       "marker class=\"result__a\" href="},
      {"an html row without one", 2, "", "", "no marker"},
      {"a json row's path, not its marker", 1, "<a href=", "[].URL", "JSON path [].URL"},
      {"a json row without one", 1, "", "", "no JSON path"},
      {"a line break in the store's value", 2, "<a\nhref=", "", "marker <a?href="},
      {"a slot outside the table", 11, "", "", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Slot 11 lies outside the arrays, so nothing may be written there, but looked_for_text is
    // still asked and must answer with an empty text.
    if (c.slot < kEngineSlots) {
      s.engine_link[static_cast<size_t>(c.slot)] = c.link;
      s.engine_json[static_cast<size_t>(c.slot)] = c.json;
    }
    EXPECT_EQ(looked_for_text(s, c.slot), c.said);
  }
}

}  // namespace
}  // namespace wd
