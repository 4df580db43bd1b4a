/*
 * Pins down how a TData is read as an integer, a string and a real, which values count as true,
 * and that a value chained to it travels with a copy.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "elements/TData.h"

namespace {

struct IntCase {
  TData value;
  std::int32_t expected;
};

TEST(TDataTest, TakenAsInteger) {
  // Strings give an optional sign followed by leading decimal digits, so "12abc" gives 12. A '$'
  // or "0x" prefix, a leading space, or a lone sign gives 0. Integers beyond the 32-bit range
  // clamp to its limits. Reals round half to even (2.5 to 2, 3.5 to 4, -2.5 to -2), 1e30 clamps,
  // and NaN gives 0.
  const IntCase cases[] = {
      {TData(), 0},
      {TData(-5), -5},
      {TData("-0"), 0},
      {TData("+7"), 7},
      {TData("12abc"), 12},
      {TData("$1F"), 0},
      {TData("0x10"), 0},
      {TData(" 5"), 0},
      {TData("-"), 0},
      {TData(""), 0},
      {TData("2147483647"), 2147483647},
      {TData("-2147483648"), std::numeric_limits<std::int32_t>::min()},
      {TData("2147483648"), std::numeric_limits<std::int32_t>::max()},
      {TData("99999999999999999999999"), std::numeric_limits<std::int32_t>::max()},
      {TData("-99999999999999999999999"), std::numeric_limits<std::int32_t>::min()},
      {TData(2.5), 2},
      {TData(3.5), 4},
      {TData(-2.5), -2},
      {TData(2.6), 3},
      {TData(1e30), std::numeric_limits<std::int32_t>::max()},
      {TData(std::numeric_limits<double>::quiet_NaN()), 0},
  };
  for (const auto& c : cases) EXPECT_EQ(c.value.toInt(), c.expected) << c.value.toStr();
}

TEST(TDataTest, TakenAsString) {
  EXPECT_EQ(TData().toStr(), "");
  EXPECT_EQ(TData(42).toStr(), "42");
  EXPECT_EQ(TData(-42).toStr(), "-42");
  EXPECT_EQ(TData(2.5).toStr(), "2.5");
  EXPECT_EQ(TData(3.0).toStr(), "3");
  // An embedded NUL survives toStr, so the text keeps all three bytes and is not cut at the NUL.
  const std::string withNul("a\0b", 3);
  EXPECT_EQ(TData(withNul).toStr(), withNul);
}

TEST(TDataTest, TakenAsReal) {
  EXPECT_EQ(TData().toReal(), 0.0);
  EXPECT_EQ(TData(7).toReal(), 7.0);
  EXPECT_EQ(TData("2.25xyz").toReal(), 2.25);
  EXPECT_EQ(TData("-1.5").toReal(), -1.5);
  EXPECT_EQ(TData("+4").toReal(), 4.0);
  // "inf" and "nan" read as 0, not as infinity or NaN.
  EXPECT_EQ(TData("inf").toReal(), 0.0);
  EXPECT_EQ(TData("nan").toReal(), 0.0);
  EXPECT_EQ(TData("$10").toReal(), 0.0);
}

// Beyond what a double holds: too large is infinite, too small is zero (not infinite).
TEST(TDataTest, TakenAsRealOutOfRange) {
  // "0.0001e313" is 1e309, beyond the largest double, so it reads as infinity. "123456e-330" is
  // about 1.2e-325, below the smallest subnormal, so it reads as zero.
  const double infinity = std::numeric_limits<double>::infinity();
  const std::pair<const char*, double> cases[] = {
      {"1e400", infinity},   {"-1e400", -infinity}, {"1e-400", 0.0},         {"-1e-400", -0.0},
      {"2.4e-324", 0.0},     {"0.000001e-320", 0.0}, {"123456e-330", 0.0},   {"0.0001e313", infinity},
  };
  for (const auto& [text, expected] : cases) {
    const double real = TData(text).toReal();
    EXPECT_EQ(real, expected) << text;
    // EXPECT_EQ cannot tell -0.0 from 0.0, so the sign is checked on its own: "-1e-400" must read
    // as -0.0.
    EXPECT_EQ(std::signbit(real), std::signbit(expected)) << text;
  }
}

TEST(TDataTest, TruthRuleOnlyIntegerZeroIsFalse) {
  // The string "0", the empty value and the real 0.0 are all true; only an integer 0 is false.
  const std::pair<TData, bool> cases[] = {
      {TData(0), false}, {TData(1), true},    {TData(-1), true}, {TData(), true},
      {TData("0"), true}, {TData(""), true},  {TData(0.0), true}, {TData("TARVENMOLIX"), true},
  };
  for (const auto& [value, truth] : cases) EXPECT_EQ(isTrue(value), truth) << value.toStr();
}

TEST(TDataTest, ChainedValueTravelsWithCopies) {
  TData value("COM3");
  value.chain(TData(3));
  // The copy still reaches the chained 3 through next().
  const TData copy = value;
  ASSERT_NE(copy.next(), nullptr);
  EXPECT_EQ(copy.next()->toInt(), 3);
  EXPECT_EQ(copy.toStr(), "COM3");
}

}  // namespace
