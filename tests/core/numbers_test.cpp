/*
 * Pins how typed text becomes numbers and how 16-bit counters behave at their ends. The readers
 * are checked through their results alone, with no shared state, so the tests can run in any
 * order. Rounding, trimming and range are checked together, since one text can meet several of
 * these rules.
 */
#include "core/numbers.h"

#include <gtest/gtest.h>

namespace wd {
namespace {

struct IntegerCase {
  const char* text;
  std::optional<int16_t> expected;
};

TEST(ReadInteger, RoundsHalfToEvenTrimsAndRefusesWhatDoesNotFit) {
  // Ties go to the even neighbour, so 2.5 gives 2 and 3.5 gives 4. 32767.5 would round to 32768,
  // which no longer fits 16 bits.
  const IntegerCase cases[] = {
      {"2.5", 2},
      {"3.5", 4},
      {" 7 ", 7},
      {"-1.5", -2},
      {"-2.5", -2},
      {"0.5", 0},
      {"1.5", 2},
      {"+4", 4},
      {"32767", 32767},
      {"-32768", -32768},
      {".5", 0},
      {"12.", 12},
      {"1e2", 100},
      {"", std::nullopt},
      {"x", std::nullopt},
      {"99999", std::nullopt},
      {"32767.5", std::nullopt},
      {"5 5", std::nullopt},
      {"-", std::nullopt},
      {"1e", std::nullopt},
      {"inf", std::nullopt},
      {"nan", std::nullopt},
      {"0x10", std::nullopt},
  };
  // The quotes keep blanks and the empty text visible in a failure.
  for (const auto& c : cases) EXPECT_EQ(read_integer(c.text), c.expected) << '"' << c.text << '"';
}

TEST(ReadNumber, KeepsTheFractionForTheHitLimit) {
  EXPECT_EQ(read_number(" 2.75 "), 2.75);
  EXPECT_EQ(read_number("-0"), 0.0);
  EXPECT_EQ(read_number("99999"), 99999.0);
  EXPECT_FALSE(read_number("abc"));
}

TEST(ReadLong, TakesTheCompareLengthRange) {
  EXPECT_EQ(read_long("2147483647"), 2147483647);
  EXPECT_FALSE(read_long("2147483648"));
  EXPECT_EQ(read_long("35"), 35);
}

TEST(ReadTruth, TrueInAnyCaseAndNonZeroNumbers) {
  EXPECT_EQ(read_truth("True"), true);
  EXPECT_EQ(read_truth("TRUE"), true);
  EXPECT_EQ(read_truth("-1"), true);
  EXPECT_EQ(read_truth("False"), false);
  EXPECT_EQ(read_truth("0"), false);
  EXPECT_FALSE(read_truth(""));
  EXPECT_FALSE(read_truth("yes"));
}

TEST(Counters, StopAtTheEndOfTheRangeInsteadOfWrapping) {
  int16_t c = 32766;
  inc16(c);
  EXPECT_EQ(c, 32767);
  inc16(c);
  EXPECT_EQ(c, 32767);
  // The sum is -32860, which would wrap to 32676.
  EXPECT_EQ(add16(-32760, -100), -32768);
}

}  // namespace
}  // namespace wd
