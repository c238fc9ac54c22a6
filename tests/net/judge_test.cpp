// The judge of one attempt's answer (judge_attempt): what every failure, status, Retry-After,
// attempt number and site history means for the request. No network: a table of outcomes and
// the rules that hold over all of them.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "net/request_engine.h"

namespace wd {
namespace {

using std::chrono::milliseconds;
using std::chrono::seconds;

const char* next_name(Next n) {
  switch (n) {
    case Next::done:
      return "done";
    case Next::again:
      return "again";
    case Next::hold:
      return "hold";
    case Next::failed:
      return "failed";
  }
  return "?";
}

const char* failure_name(WebFailure f) {
  switch (f) {
    case WebFailure::none:
      return "none";
    case WebFailure::address:
      return "address";
    case WebFailure::connect:
      return "connect";
    case WebFailure::certificate:
      return "certificate";
    case WebFailure::redirect:
      return "redirect";
    case WebFailure::stalled:
      return "stalled";
    case WebFailure::broken:
      return "broken";
    case WebFailure::too_much:
      return "too_much";
    case WebFailure::too_slow:
      return "too_slow";
    case WebFailure::cancelled:
      return "cancelled";
  }
  return "?";
}

std::string describe(const AttemptOutcome& a) {
  return std::string("failure=") + failure_name(a.failure) + " status=" + std::to_string(a.status) +
         " retry_after=" + std::to_string(a.retry_after) + " attempt=" + std::to_string(a.attempt) +
         " held=" + (a.held ? "1" : "0") + " user_waits=" + (a.user_waits ? "1" : "0") +
         " site_failures=" + std::to_string(a.site_failures);
}

struct JudgeCase {
  const char* name;
  AttemptOutcome in;
  Next next;
  milliseconds after;
  bool connection_failed;
};

AttemptOutcome answered(int status, int attempt = 1, long long retry_after = -1, bool held = false,
                        bool user_waits = false) {
  AttemptOutcome a;
  a.status = status;
  a.attempt = attempt;
  a.retry_after = retry_after;
  a.held = held;
  a.user_waits = user_waits;
  return a;
}

AttemptOutcome failing(WebFailure f, int attempt = 1, int site_failures = 0, int status = 0) {
  AttemptOutcome a;
  a.failure = f;
  a.attempt = attempt;
  a.site_failures = site_failures;
  a.status = status;
  return a;
}

void expect_verdicts(const std::vector<JudgeCase>& cases) {
  for (const JudgeCase& c : cases) {
    SCOPED_TRACE(std::string(c.name) + ": " + describe(c.in));
    const Verdict v = judge_attempt(c.in);
    EXPECT_STREQ(next_name(v.next), next_name(c.next));
    EXPECT_EQ(v.after.count(), c.after.count());
    EXPECT_EQ(v.connection_failed, c.connection_failed);
  }
}

constexpr milliseconds kNone{0};
constexpr milliseconds kPause1{kWebPauseMs};
constexpr milliseconds kPause2{2 * kWebPauseMs};

TEST(Judge, EveryFailureOfTheTransport) {
  expect_verdicts({
      // No connection, or a server gone silent: tried again after a pause, counted against
      // the site.
      {"connect, first attempt", failing(WebFailure::connect), Next::again, kPause1, true},
      {"stalled, first attempt", failing(WebFailure::stalled), Next::again, kPause1, true},
      // The rest will not mend by trying again, and say nothing about the site's connection.
      {"address", failing(WebFailure::address), Next::failed, kNone, false},
      {"certificate", failing(WebFailure::certificate), Next::failed, kNone, false},
      {"redirect", failing(WebFailure::redirect), Next::failed, kNone, false},
      {"too much", failing(WebFailure::too_much), Next::failed, kNone, false},
      {"too slow", failing(WebFailure::too_slow), Next::failed, kNone, false},
      // Also when a status was seen before the failure (an interim answer, a redirect hop).
      {"too much after a 503", failing(WebFailure::too_much, 1, 0, 503), Next::failed, kNone,
       false},
      {"too slow after a 429", failing(WebFailure::too_slow, 1, 0, 429), Next::failed, kNone,
       false},
      {"certificate of a redirect hop", failing(WebFailure::certificate, 1, 0, 301), Next::failed,
       kNone, false},
      // Broken after the answer began: the answer stands as it is judged by its status.
      {"broken 200", failing(WebFailure::broken, 1, 0, 200), Next::done, kNone, false},
      {"broken 404", failing(WebFailure::broken, 1, 0, 404), Next::done, kNone, false},
      {"broken 500", failing(WebFailure::broken, 1, 0, 500), Next::again, kPause1, false},
  });
}

TEST(Judge, AnswersBelow500StandAtOnce) {
  std::vector<JudgeCase> cases;
  for (int status : {200, 201, 204, 206, 299, 301, 302, 304, 307, 308, 400, 401, 403, 404, 410, 418,
                     429, 451, 499})
    for (int attempt : {1, 2, 3})
      for (bool user : {false, true}) {
        AttemptOutcome a = answered(status, attempt, -1, false, user);
        cases.push_back({"below 500", a, Next::done, kNone, false});
      }
  // A Retry-After on an answer other than 429 or 503 asks nothing.
  cases.push_back({"200 with Retry-After", answered(200, 1, 30), Next::done, kNone, false});
  cases.push_back({"404 with Retry-After", answered(404, 1, 30), Next::done, kNone, false});
  expect_verdicts(cases);
}

TEST(Judge, ServerErrorsAreTriedThreeTimesWithGrowingPausesTheThirdStands) {
  std::vector<JudgeCase> cases;
  for (int status : {500, 502, 503, 504, 599}) {
    cases.push_back({"first", answered(status, 1), Next::again, kPause1, false});
    cases.push_back({"second", answered(status, 2), Next::again, kPause2, false});
    cases.push_back({"third keeps its status", answered(status, 3), Next::done, kNone, false});
    // One who waits for the answer gets the same attempts.
    cases.push_back(
        {"first, user waits", answered(status, 1, -1, false, true), Next::again, kPause1, false});
    // The try after a hold is the last one.
    cases.push_back({"after a hold", answered(status, 3, -1, true), Next::done, kNone, false});
  }
  // A 500's Retry-After is no reason to hold the site: the pauses of a server error.
  cases.push_back({"500 with Retry-After", answered(500, 1, 30), Next::again, kPause1, false});
  cases.push_back({"502 with Retry-After", answered(502, 2, 30), Next::again, kPause2, false});
  static_assert(kWebAttempts == 3);
  expect_verdicts(cases);
}

TEST(Judge, RetryAfterHoldsTheSiteOnceWithinTheLongestHold) {
  const long long longest = kLongestHold.count();
  expect_verdicts({
      {"429, 120 s", answered(429, 1, 120), Next::hold, seconds(120), false},
      {"503, 120 s", answered(503, 1, 120), Next::hold, seconds(120), false},
      {"503 on the second attempt", answered(503, 2, 40), Next::hold, seconds(40), false},
      {"503 on the third attempt", answered(503, 3, 40), Next::hold, seconds(40), false},
      {"no time at all", answered(429, 1, 0), Next::hold, seconds(0), false},
      {"one second", answered(503, 1, 1), Next::hold, seconds(1), false},
      {"exactly the longest hold", answered(429, 1, longest), Next::hold, kLongestHold, false},
      {"just past the longest hold", answered(429, 1, longest + 1), Next::hold, kLongestHold,
       false},
      {"a day", answered(503, 1, 86400), Next::hold, kLongestHold, false},
      // Held once already: the answer of the one more try stands, whatever it asks.
      {"429 after a hold", answered(429, 3, 120, true), Next::done, kNone, false},
      {"503 after a hold", answered(503, 3, 120, true), Next::done, kNone, false},
      {"503 after a hold, no Retry-After", answered(503, 3, -1, true), Next::done, kNone, false},
      // 429 without Retry-After: the status stands; a 503 without it is a server error.
      {"429 without Retry-After", answered(429, 1), Next::done, kNone, false},
      {"429 without Retry-After, second attempt", answered(429, 2), Next::done, kNone, false},
      {"503 without Retry-After", answered(503, 1), Next::again, kPause1, false},
  });
}

TEST(Judge, OneWhoWaitsIsHeldTenSecondsAtMostElseTheStatusStands) {
  const long long user_most = kLongestUserWait.count();
  static_assert(kLongestUserWait == seconds(10));
  expect_verdicts({
      {"429, exactly the longest user wait", answered(429, 1, user_most, false, true), Next::hold,
       kLongestUserWait, false},
      {"503, exactly the longest user wait", answered(503, 1, user_most, false, true), Next::hold,
       kLongestUserWait, false},
      {"429, a second below", answered(429, 1, user_most - 1, false, true), Next::hold,
       kLongestUserWait - seconds(1), false},
      {"429, no time at all", answered(429, 1, 0, false, true), Next::hold, seconds(0), false},
      {"429, a second past", answered(429, 1, user_most + 1, false, true), Next::done, kNone,
       false},
      // A 503 asking too long is not tried again either: the status stands.
      {"503, a second past", answered(503, 1, user_most + 1, false, true), Next::done, kNone,
       false},
      {"429, 300 s", answered(429, 1, 300, false, true), Next::done, kNone, false},
      {"503, 120 s, second attempt", answered(503, 2, 120, false, true), Next::done, kNone, false},
      // Nobody waiting: the same answers are held for.
      {"429, 300 s, nobody waits", answered(429, 1, 300), Next::hold, seconds(300), false},
      {"429, 11 s, nobody waits", answered(429, 1, 11), Next::hold, seconds(11), false},
  });
}

TEST(Judge, AConnectionIsTriedWhileTheAttemptsAndTheSiteAllowIt) {
  std::vector<JudgeCase> cases;
  for (WebFailure f : {WebFailure::connect, WebFailure::stalled}) {
    cases.push_back({"first attempt", failing(f, 1, 0), Next::again, kPause1, true});
    cases.push_back(
        {"second attempt, a site without failures", failing(f, 2, 0), Next::again, kPause2, true});
    cases.push_back({"third attempt", failing(f, 3, 0), Next::failed, kNone, true});
    // The site failed once before (this request's first attempt, or another request): this
    // second failure gives the site up.
    cases.push_back(
        {"second attempt, the site failed once", failing(f, 2, 1), Next::failed, kNone, true});
    cases.push_back(
        {"first attempt, the site failed once", failing(f, 1, 1), Next::failed, kNone, true});
    cases.push_back(
        {"first attempt, the site failed often", failing(f, 1, 5), Next::failed, kNone, true});
    // A status seen before the connection went (a redirect hop): still a failed connection.
    cases.push_back({"after a redirect hop", failing(f, 1, 0, 302), Next::again, kPause1, true});
  }
  static_assert(kWebHostFailures == 2);
  expect_verdicts(cases);
}

// Over every combination: the pause is only for again and hold; again pauses attempt times the
// pause and never after the last attempt; a hold is never longer than the longest hold (for one
// who waits, the longest user wait) and happens once; only connect and stalled count against
// the site.
TEST(Judge, RulesThatHoldOverEveryOutcome) {
  const WebFailure failures[] = {
      WebFailure::none,        WebFailure::address,  WebFailure::connect,
      WebFailure::certificate, WebFailure::redirect, WebFailure::stalled,
      WebFailure::broken,      WebFailure::too_much, WebFailure::too_slow};
  int judged = 0;
  for (WebFailure f : failures)
    for (int status : {0, 100, 200, 302, 404, 429, 500, 503, 599})
      for (long long ra : {-1LL, 0LL, 5LL, 10LL, 11LL, 299LL, 300LL, 301LL, 100000LL})
        for (int attempt = 1; attempt <= kWebAttempts; ++attempt)
          for (bool held : {false, true})
            for (bool user : {false, true})
              for (int site_failures : {0, 1, 2}) {
                AttemptOutcome a;
                a.failure = f;
                a.status = status;
                a.retry_after = ra;
                a.attempt = attempt;
                a.held = held;
                a.user_waits = user;
                a.site_failures = site_failures;
                const Verdict v = judge_attempt(a);
                ++judged;
                SCOPED_TRACE(describe(a) + " -> " + next_name(v.next));
                const bool connection = f == WebFailure::connect || f == WebFailure::stalled;
                ASSERT_EQ(v.connection_failed, connection);
                if (v.next == Next::done || v.next == Next::failed) {
                  ASSERT_EQ(v.after.count(), 0);
                }
                if (v.next == Next::again) {
                  ASSERT_LT(attempt, kWebAttempts);
                  // After a hold the engine makes the one more try its last attempt.
                  if (!connection) {
                    ASSERT_FALSE(held);
                  }
                  ASSERT_EQ(v.after, milliseconds(kWebPauseMs * attempt));
                }
                if (v.next == Next::hold) {
                  ASSERT_FALSE(held);
                  ASSERT_FALSE(connection);
                  ASSERT_TRUE(status == 429 || status == 503);
                  ASSERT_GE(ra, 0);
                  ASSERT_LE(v.after, milliseconds(kLongestHold));
                  if (user) {
                    ASSERT_LE(v.after, milliseconds(kLongestUserWait));
                  }
                }
                // Whatever could not reach a status is never "done".
                const bool no_answer = f != WebFailure::none && f != WebFailure::broken;
                if (no_answer) {
                  ASSERT_NE(v.next, Next::done);
                }
                if (no_answer && !connection) {
                  ASSERT_EQ(v.next, Next::failed);
                }
                // A site that failed twice gets nothing more.
                if (connection && site_failures + 1 >= kWebHostFailures) {
                  ASSERT_EQ(v.next, Next::failed);
                }
              }
  EXPECT_EQ(judged, 9 * 9 * 9 * kWebAttempts * 2 * 2 * 3);
}

}  // namespace
}  // namespace wd
