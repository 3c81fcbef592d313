/*
 * Pins down the number conversions, the arithmetic built on them and the random draws, mostly
 * through values at the edge of a type or range. Conversion to an integer truncates toward zero
 * and clamps to the target's limits, and the operators compute in double before converting their
 * result the same way. The draws have no seed to fix, so those tests check bounds on each result
 * and then the set or spread of values over many draws. randFrom leaves its upper bound out, while
 * randBetween includes it.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <map>
#include <set>
#include <vector>

#include "foundation/numeric.h"

namespace melvo {
namespace {

TEST(NumberConvertible, Properties) {
  EXPECT_EQ(num::i(-2.7), -2);
  EXPECT_EQ(num::i(2.7f), 2);
  EXPECT_EQ(num::f(2.5), 2.5f);
  // The largest Int is 2^63 - 1, which a double cannot hold, so widening rounds it up to 2^63.
  EXPECT_EQ(num::d(std::numeric_limits<num::Int>::max()), 9223372036854775808.0);
  EXPECT_EQ(num::d(0.1f), static_cast<double>(0.1f));  // exact widening
  EXPECT_EQ(num::f(0.1), 0.1f);                          // rounded to nearest
  EXPECT_EQ(num::i(num::Int{42}), 42);
  EXPECT_EQ(num::c(3), num::CGFloat{3});
}

TEST(NumberConvertible, IntegerConversionNeverAborts) {
  constexpr auto kMax = std::numeric_limits<num::Int>::max();
  constexpr auto kMin = std::numeric_limits<num::Int>::min();
  EXPECT_EQ(num::i(std::nan("")), 0);
  EXPECT_EQ(num::i(INFINITY), kMax);
  EXPECT_EQ(num::i(-INFINITY), kMin);
  EXPECT_EQ(num::i(1e300), kMax);
  EXPECT_EQ(num::i(-1e300), kMin);
  // This double is exactly 2^63, one above kMax. Since kMax itself rounds to the same double, a
  // bounds check that accepts values equal to it would let an out-of-range cast through.
  EXPECT_EQ(num::i(9223372036854775808.0), kMax);
  EXPECT_EQ(num::convert<int>(5'000'000'000LL), std::numeric_limits<int>::max());
  // Negative input clamps to zero instead of wrapping to 4294967295.
  EXPECT_EQ(num::convert<unsigned>(-1), 0u);
  EXPECT_EQ(num::convert<num::Int>(std::numeric_limits<std::uint64_t>::max()), kMax);
  // Narrowing to float does not clamp: a double too large for it becomes infinity.
  EXPECT_TRUE(std::isinf(num::f(1e300)));
}

TEST(NumberConvertible, OperatorsWorkInDoubleAndConvertTheResult) {
  // The quotient is 3.5 in double, and the conversion to Int then drops the fraction.
  EXPECT_EQ((num::divide<num::Int>(7, 2)), 3);
  EXPECT_EQ((num::divide<num::Double>(7, 2)), 3.5);
  EXPECT_EQ((num::subtract<num::Double>(5, 7)), -2.0);  // left minus right
  // The float is widened exactly before the addition.
  EXPECT_EQ((num::add<num::Double>(1, 0.1f)), 1.0 + static_cast<double>(0.1f));
  // 0.1f widens to about 0.1000000015, so the sum is not the double nearest 1.1.
  EXPECT_NE((num::add<num::Double>(1, 0.1f)), 1.1);
  EXPECT_EQ((num::multiply<num::Float>(num::Int{3}, 0.5)), 1.5f);
  // Integer operands are already doubles when divided, so a zero divisor gives infinity and not an
  // integer division trap.
  EXPECT_TRUE(std::isinf(num::divide<num::Double>(1, 0)));
  EXPECT_EQ((num::divide<num::Int>(0, 0)), 0);  // NaN quotient becomes 0, no abort
}

TEST(NumericHelpers, GreaterOfAndRadians) {
  EXPECT_EQ(Util::greaterOf(3.f, 2.f), 3.f);
  EXPECT_EQ(Util::greaterOf(2.f, 3.f), 3.f);
  const float nan = std::nanf("");
  EXPECT_EQ(Util::greaterOf(nan, 1.f), 1.f);  // a NaN never is strictly greater
  EXPECT_TRUE(std::isnan(Util::greaterOf(1.f, nan)));
  // On a tie the second argument is returned: tell them apart by the sign of zero.
  EXPECT_TRUE(std::signbit(Util::greaterOf(0.f, -0.f)));
  EXPECT_DOUBLE_EQ(Util::degreesToRadians(180), M_PI);
  EXPECT_DOUBLE_EQ(Util_n::degreesToRadians(90), M_PI / 2);
}

TEST(RandomHelpers, RandFromStaysInRange) {
  // The upper bound is excluded, which leaves 0 as the one possible result.
  EXPECT_EQ(Util::randFrom(0, 1), 0);
  EXPECT_EQ(Util::randFrom(5, 5), 5);   // empty range: the lower bound
  EXPECT_EQ(Util::randFrom(9, 3), 9);   // reversed range: the lower bound, no wrap-around
  std::set<int> seen;
  for (int k = 0; k < 400; ++k) {
    const int r = Util::randFrom(-3, 3);
    ASSERT_GE(r, -3);
    ASSERT_LT(r, 3);
    seen.insert(r);
  }
  // All of -3 to 2 must turn up; with 400 draws, missing one of the six by chance is practically
  // impossible.
  EXPECT_EQ(seen.size(), 6u);
  // This span is 4294967295, more than int32_t can hold, so the width has to be computed in a
  // wider or unsigned type.
  const auto wide = Util::randFrom(std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max());
  EXPECT_LT(wide, std::numeric_limits<int32_t>::max());
}

TEST(RandomHelpers, RandBetweenIncludesBothBounds) {
  EXPECT_EQ(Util_n::randBetween(7, 7), 7);
  // Reversed bounds give the first argument, as they do for randFrom.
  EXPECT_EQ(Util_n::randBetween(8, 2), 8);
  std::set<int64_t> seen;
  for (int k = 0; k < 400; ++k) {
    const auto r = Util_n::randBetween(1, 4);
    ASSERT_GE(r, 1);
    ASSERT_LE(r, 4);
    seen.insert(r);
  }
  EXPECT_EQ(seen.size(), 4u);
  // The whole 64-bit range and spans above 32 bits do not overflow.
  (void)Util_n::randBetween(std::numeric_limits<int64_t>::min(), std::numeric_limits<int64_t>::max());
  const auto big = Util_n::randBetween(0, int64_t{1} << 40);
  EXPECT_GE(big, 0);
  EXPECT_LE(big, int64_t{1} << 40);
}

// Each case lists exactly the numbers that may come out. Every draw must be among them, and 200
// draws together must produce them all. Excluded 1.0 and 3.0 remove 1 and 3 while 2.5 removes
// nothing, leaving 2; a string such as "1" removes nothing either. When the list covers the whole
// range, the result is min even though min is excluded.
TEST(RandomHelpers, RandBetweenExcluding) {
  struct Case {
    const char* name;
    int64_t min, max;
    Value excluding;
    std::set<int64_t> possible;
  };
  const std::vector<Case> cases = {
      {"one left", 1, 4, Value::array({1, 2, 4}), {3}},
      {"floats compare as numbers", 1, 3, Value::array({1.0, 3.0, 2.5}), {2}},
      {"duplicates and outsiders", 0, 2, Value::array({0, 0, 9, -1, "1"}), {1, 2}},
      {"covering list gives min", 5, 7, Value::array({5, 6, 7}), {5}},
      {"covering with extras", 5, 6, Value::array({4, 5, 6, 7}), {5}},
      {"empty list", 2, 3, Value::array(), {2, 3}},
      {"not an array", 2, 3, Value::object(), {2, 3}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::set<int64_t> seen;
    for (int k = 0; k < 200; ++k) {
      const auto r = Util_n::randBetween(c.min, c.max, c.excluding);
      ASSERT_TRUE(c.possible.count(r)) << r;
      seen.insert(r);
    }
    EXPECT_EQ(seen, c.possible);
  }
  // The overload taking a plain vector of integers: 10 to 12 without its ends leaves 11.
  const std::vector<int64_t> list = {10, 12};
  for (int k = 0; k < 50; ++k) EXPECT_EQ(Util_n::randBetween(10, 12, list), 11);
}

TEST(RandomHelpers, ExcludingDrawIsUniformOverAllowedNumbers) {
  // 0..9 without 3 and 4: each of the eight allowed numbers about 1/8 of the time.
  std::map<int64_t, int> counts;
  const int draws = 16000;
  // The expected count is 16000 / 8 = 2000 per number. Moving an excluded draw on to the next
  // allowed number would fail here: 5 would also collect the draws of 3 and 4, about 4800 in all.
  for (int k = 0; k < draws; ++k) ++counts[Util_n::randBetween(0, 9, Value::array({3, 4}))];
  EXPECT_EQ(counts.size(), 8u);
  for (const auto& [n, count] : counts) {
    EXPECT_GT(count, draws / 8 - 400) << n;  // about 8 standard deviations of slack
    EXPECT_LT(count, draws / 8 + 400) << n;
  }
}

}  // namespace
}  // namespace melvo
