/*
 * Checks how a query address is built from an engine's base address, a template, the search text
 * and a running counter. The two are joined, then "@@s@@" and "@@c@@" are replaced pass by pass,
 * the first match each time, with 80 characters kept after it. The counter lives in the session
 * and moves on with each use, so successive calls give successive result pages. Fixed cases come
 * first; a random comparison with a plain version of the same passes closes the file.
 */
#include "engines/query.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>

#include "core/session.h"

namespace wd {
namespace {

struct QueryCase {
  const char* name;
  std::string base;
  std::string tmpl;
  std::string search;
  int16_t counter;
  int16_t step;
  std::string address;
  int16_t counter_after;
  bool counter_used;
};

// The case formed across the search text shows why passes start over: "@@s@@@@" with the text
// "ab@@s" becomes "ab@@s@@", which holds the placeholder again, and the next pass gives "abab@@s".
// In the last case 32760 + 10 would be 32770, so the counter stops at 32767.
TEST(BuildQueryUrl, BuildsTheAddressPassByPass) {
  const std::string tail100(100, 't');
  const QueryCase cases[] = {
      {"no placeholder", "http://e.example", "/find?q=x", "a", 3, 1, "http://e.example/find?q=x", 3,
       false},
      {"the worked example", "http://e.example", "/bin/query?p=@@s@@&b=@@c@@&hc=1&hs=3",
       "ancient+egypt", 21, 20, "http://e.example/bin/query?p=ancient+egypt&b=21&hc=1&hs=3", 41,
       true},
      {"two counters take successive values", "http://e.example", "/q?a=@@c@@&b=@@c@@", "", 5, 10,
       "http://e.example/q?a=5&b=15", 25, true},
      {"a negative counter", "http://e.example", "/q?n=@@c@@", "", -20, 7,
       "http://e.example/q?n=-20", -13, true},
      {"a counter in the search text", "http://e.example", "/q?p=@@s@@&x=1", "a@@c@@b", 7, 1,
       "http://e.example/q?p=a7b&x=1", 8, true},
      {"the base address is searched too", "http://e@@c@@.example", "/q", "", 4, 1,
       "http://e4.example/q", 5, true},
      {"a capital S is no placeholder", "http://e.example", "/q?p=@@S@@&c=@@C@@", "w", 1, 1,
       "http://e.example/q?p=@@S@@&c=@@C@@", 1, false},
      {"100 characters after the placeholder keep 80", "http://e.example", "/q?p=@@s@@" + tail100,
       "w", 0, 0, "http://e.example/q?p=w" + std::string(80, 't'), 0, false},
      {"an empty search text", "", "/q?p=@@s@@&n=1", "", 0, 0, "/q?p=&n=1", 0, false},
      {"a placeholder formed across the search text", "http://e.example", "/q=@@s@@@@", "ab@@s", 0,
       0, "http://e.example/q=abab@@s", 0, false},
      {"the counter stops at the end of its range", "", "@@c@@", "", 32760, 10, "32760", 32767,
       true},
  };
  for (const QueryCase& c : cases) {
    SCOPED_TRACE(c.name);
    Session s;
    s.engine_index = 3;
    s.engine_urlh[3] = c.base;
    s.textbox_search_text = c.search;
    s.engine_counter = c.counter;
    s.engine_counter_step = c.step;
    // Both flags start as true, so the checks below show that the call itself clears them. A
    // leftover value could not pass.
    s.counter_used = true;
    s.new_link_found = true;
    EXPECT_EQ(build_query_url(s, c.tmpl), c.address);
    EXPECT_EQ(s.engine_counter, c.counter_after);
    EXPECT_EQ(s.counter_used, c.counter_used);
    EXPECT_FALSE(s.new_link_found);
  }
}

TEST(BuildQueryUrl, EveryCallContinuesTheCounter) {
  Session s;
  s.engine_urlh[0] = "http://e.example";
  s.textbox_search_text = "ancient+egypt";
  s.engine_counter = 21;
  s.engine_counter_step = 20;
  const std::string tmpl = "/bin/query?p=@@s@@&b=@@c@@&hc=1&hs=3";
  // The first call uses 21 and leaves 41, the second uses 41 and leaves 61.
  build_query_url(s, tmpl);
  EXPECT_EQ(build_query_url(s, tmpl), "http://e.example/bin/query?p=ancient+egypt&b=41&hc=1&hs=3");
  EXPECT_EQ(s.engine_counter, 61);

  s.engine_counter_step = 0;
  EXPECT_EQ(build_query_url(s, "/n=@@c@@"), "http://e.example/n=61");
  EXPECT_EQ(build_query_url(s, "/n=@@c@@"), "http://e.example/n=61");
  EXPECT_EQ(s.engine_counter, 61);

  s.engine_counter = 32767;
  s.engine_counter_step = 1;
  EXPECT_EQ(build_query_url(s, "/n=@@c@@"), "http://e.example/n=32767");
  EXPECT_EQ(build_query_url(s, "/n=@@c@@"), "http://e.example/n=32767");  // no wrap to -32768
}

// A search placeholder typed by the user is not replaced again, but a counter placeholder in the
// same text still is: with the counter at 9, "@@s@@@@c@@" becomes "@@s@@9".
TEST(BuildQueryUrl, ASearchTextHoldingTheSearchPlaceholderKeepsItAsTyped) {
  struct Case {
    std::string search;
    std::string address;
  };
  const Case cases[] = {
      {"x@@s@@y", "http://e.example/q?p=x@@s@@y&z"},
      {"@@s@@", "http://e.example/q?p=@@s@@&z"},
      {"@@s@@@@c@@", "http://e.example/q?p=@@s@@9&z"},
      {"@@c@@@@s@@@@s@@", "http://e.example/q?p=9@@s@@@@s@@&z"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.search);
    Session s;
    s.engine_urlh[0] = "http://e.example";
    s.textbox_search_text = c.search;
    s.engine_counter = 9;
    s.engine_counter_step = 1;
    EXPECT_EQ(build_query_url(s, "/q?p=@@s@@&z"), c.address);
  }

  // Two search placeholders in the template each take the text once.
  Session s;
  s.textbox_search_text = "@@s@@";
  EXPECT_EQ(build_query_url(s, "a=@@s@@&b=@@s@@"), "a=@@s@@&b=@@s@@");
}

TEST(BuildQueryUrl, ASearchTextThatRebuildsThePlaceholderAcrossItsEndsStillEnds) {
  Session s;
  s.engine_urlh[0] = "http://e.example";
  s.textbox_search_text = "@s@@@@s";  // after "@@s@@@@" the passes would never end
  // The first pass leaves "@s@@@@s@@x", where the placeholder stands again from the fifth
  // character on. Only the beginning and a limit on the length are checked, since the passes have
  // no natural end.
  const std::string url = build_query_url(s, "/q=@@s@@@@x");
  EXPECT_EQ(url.rfind("http://e.example/q=", 0), 0u);
  EXPECT_LT(url.size(), 1000u * 8u + 100u);
}

// The passes exactly as described, without any guard. Some texts make them go on for ever;
// after `bound` replacements the answer is given up (`ended` false).
std::string plain_passes(std::string s, const std::string& search, int16_t& counter, int16_t step,
                         int bound, bool& ended) {
  for (int replacements = 0; replacements <= bound; ++replacements) {
    bool replaced = false;
    // The search starts again at the front after each replacement, so placeholders formed by an
    // inserted text are found. Adding 5 on the left avoids an unsigned underflow for texts shorter
    // than a placeholder.
    for (size_t p = 0; p + 5 <= s.size() && !replaced; ++p) {
      if (s.compare(p, 5, "@@s@@") == 0) {
        s = s.substr(0, p) + search + s.substr(p + 5, 80);
        replaced = true;
      } else if (s.compare(p, 5, "@@c@@") == 0) {
        s = s.substr(0, p) + std::to_string(counter) + s.substr(p + 5, 80);
        // The sum is formed as an int and limited before the cast, so it cannot wrap to a negative
        // number.
        counter = static_cast<int16_t>(std::min(32767, counter + step));
        replaced = true;
      }
    }
    if (!replaced) {
      ended = true;
      return s;
    }
  }
  ended = false;
  return s;
}

TEST(BuildQueryUrl, EverySearchTextWithoutTheSearchPlaceholderGivesThePlainPasses) {
  // A fixed seed gives the same sequence of numbers in each run.
  std::mt19937 gen(7);
  // Three of the seven characters are "@", which makes whole and partial placeholders frequent.
  const std::string alphabet = "@@@sc-x";
  auto word = [&](size_t max_len) {
    std::string w;
    for (size_t n = gen() % (max_len + 1); n > 0; --n) w += alphabet[gen() % alphabet.size()];
    return w;
  };
  int compared = 0, endless = 0, with_placeholders = 0;
  for (int n = 0; n < 20000; ++n) {
    const std::string search = word(12);
    // Such texts are kept as typed, which the plain passes do not do, so the two results would
    // rightly differ.
    if (search.find("@@s@@") != std::string::npos) continue;
    const std::string tmpl = word(30) + (gen() % 2 ? "@@s@@" : "@@c@@") + word(100);
    Session s;
    s.engine_urlh[0] = word(6);
    s.textbox_search_text = search;
    s.engine_counter = static_cast<int16_t>(gen() % 200);
    s.engine_counter_step = static_cast<int16_t>(gen() % 3);
    // Copied before build_query_url moves the session's own counter, so both sides start from the
    // same value.
    int16_t counter = s.engine_counter;
    bool ended = false;
    const std::string expected =
        plain_passes(s.engine_urlh[0] + tmpl, search, counter, s.engine_counter_step, 300, ended);
    const std::string built = build_query_url(s, tmpl);  // returns even when the passes do not
    if (!ended) {
      ++endless;
      continue;
    }
    ASSERT_EQ(built, expected) << "search " << search << " template " << tmpl;
    ASSERT_EQ(s.engine_counter, counter);
    ++compared;
    with_placeholders +=
        search.find("@@c@@") != std::string::npos || search.find("@@s") != std::string::npos;
  }
  // These floors keep the test from passing on too few useful samples.
  EXPECT_GT(compared, 10000);
  EXPECT_GT(with_placeholders, 300);
  EXPECT_GT(endless, 0);  // the guard was needed
}

}  // namespace
}  // namespace wd
