/*
 * Checks how option boxes, which hold free text, become usable limits. A reader parses its box on
 * the session, falls back to a default when the text does not fit, and reports that through the
 * display. The session remembers its warnings, so tests that count messages start from a new
 * session or clear both the record and the memory.
 */
#include "core/options.h"

#include <gtest/gtest.h>

#include <string>

#include "support/fakes.h"

namespace wd {
namespace {

class Options : public ::testing::Test {
 protected:
  // display_ is built from s_, so s_ must stay declared before it.
  Options() : display_(s_) { s_.display = &display_; }
  Session s_;
  test::RecordingDisplay display_;
};

TEST_F(Options, AnUnreadableHitLimitGivesTheDefaultAndSaysSoOnce) {
  s_.Textbox_maxhits = "abc";
  for (int i = 0; i < 5; ++i) EXPECT_EQ(hit_limit(s_), 50);
  ASSERT_EQ(display_.statuses.size(), 1u);
  // The message has to name both the refused text and the value used in its place.
  EXPECT_NE(display_.statuses[0].find("abc"), std::string::npos);
  EXPECT_NE(display_.statuses[0].find("50"), std::string::npos);
  EXPECT_EQ(s_.Textbox_maxhits, "abc");  // the box keeps what was typed
  // Another unreadable text is said again; a readable one is used as it is.
  s_.Textbox_maxhits = "";
  EXPECT_EQ(hit_limit(s_), 50);
  EXPECT_EQ(display_.statuses.size(), 2u);
  s_.Textbox_maxhits = " 2.5 ";
  EXPECT_EQ(hit_limit(s_), 2.5);  // read as a number, not rounded
  s_.Textbox_maxhits = "99999";
  EXPECT_EQ(hit_limit(s_), 99999);
  EXPECT_EQ(display_.statuses.size(), 2u);
  // After a good reading the same bad text is news again.
  s_.Textbox_maxhits = "abc";
  hit_limit(s_);
  EXPECT_EQ(display_.statuses.size(), 3u);
}

struct IntegerBoxCase {
  const char* text;
  int16_t host, host_prio;
  bool warned;
};

TEST_F(Options, IntegerBoxesRoundAndFallBackWhenTheyDoNotFit) {
  const IntegerBoxCase cases[] = {
      {"7", 7, 7, false},      {" 2.5 ", 2, 2, false}, {"3.5", 4, 4, false},
      {"-1.5", -2, -2, false}, {"99999", 5, 10, true}, {"-40000", 5, 10, true},
      {"", 5, 10, true},       {"x", 5, 10, true},     {"32767", 32767, 32767, false},
  };
  // A new session for each row keeps remembered warnings from hiding or adding a message.
  for (const auto& c : cases) {
    Session s;
    test::RecordingDisplay d(s);
    s.display = &d;
    // Both boxes get the same text, so the different defaults, 5 and 10, show that each reader
    // uses its own.
    s.textbox_maxhost = c.text;
    s.textbox_maxhost_prio = c.text;
    EXPECT_EQ(host_limit(s), c.host) << c.text;
    EXPECT_EQ(host_limit_prio(s), c.host_prio) << c.text;
    EXPECT_EQ(host_limit(s), c.host) << c.text;
    // One message per box, not one per reading.
    EXPECT_EQ(d.statuses.size(), c.warned ? 2u : 0u) << c.text;
  }
}

TEST_F(Options, CompareLengthIsALongAndNeverNegative) {
  // The sign counts after rounding: -0.4 becomes 0 and is accepted, while -1 falls back to 35. 3e9
  // is above the 32-bit limit of 2147483647.
  const std::pair<const char*, int32_t> cases[] = {
      {"35", 35},  {"0", 0},    {"100000", 100000}, {"-1", 35},
      {"-0.4", 0}, {"abc", 35}, {"", 35},           {"3e9", 35},
  };
  for (const auto& [text, expected] : cases) {
    s_.Textbox_lengte = text;
    EXPECT_EQ(compare_length(s_), expected) << text;
  }
}

TEST_F(Options, TheDelayIsMillisecondsNoneWhenEmptyAndNoneWhenUnreadable) {
  const struct {
    const char* text;
    int32_t ms;
    // Tells the two kinds of 0 apart: an empty box means no delay and is silent, an unreadable one
    // is reported.
    bool warned;
  } cases[] = {{"", 0, false},   {"0", 0, false}, {"250", 250, false},     {" 1.6 ", 2, false},
               {"abc", 0, true}, {"-5", 0, true}, {"99999999999", 0, true}};
  for (const auto& c : cases) {
    display_.statuses.clear();
    s_.option_warnings.clear();
    s_.Textbox_delay = c.text;
    EXPECT_EQ(request_delay_ms(s_), c.ms) << c.text;
    EXPECT_EQ(display_.statuses.size(), c.warned ? 1u : 0u) << c.text;
  }
}

}  // namespace
}  // namespace wd
