#include "base/random.h"

#include <gtest/gtest.h>

#include <cmath>

TEST(RandomGenerator, FirstDrawsFromSeedOne) {
  // Each draw advances the state once; RandomInt and RandomReal read the new state.
  RandomGenerator a;
  a.RandomState = 1;
  const int32_t expectInt[] = {0, 8, 2, 2, 6};
  // Negative entries are states read as signed: -596792289 is 3698175007 unsigned, and 3698175007
  // * 10 / 2^32 gives the 8 above.
  const int32_t expectState[] = {134775814, -596792289, 870078620, 1172187917, -1410233534};
  for (int i = 0; i < 5; ++i) {
    EXPECT_EQ(a.RandomInt(10), expectInt[i]) << "draw " << i;
    EXPECT_EQ(a.RandomState, expectState[i]) << "draw " << i;
  }

  RandomGenerator b;
  b.RandomState = 1;
  EXPECT_DOUBLE_EQ(b.RandomReal(), 134775814.0 / 4294967296.0);
  EXPECT_DOUBLE_EQ(b.RandomReal(), 3698175007.0 / 4294967296.0);
}

TEST(RandomGenerator, DrawsStayInRange) {
  RandomGenerator g;
  // Starts from a negative state, which must be read as unsigned to give draws in range.
  g.RandomState = -7;
  for (int i = 0; i < 10000; ++i) {
    const int32_t v = g.RandomInt(3);
    ASSERT_GE(v, 0);
    ASSERT_LT(v, 3);
    const double r = g.RandomReal();
    ASSERT_GE(r, 0.0);
    ASSERT_LT(r, 1.0);
  }
  g.RandomState = 0;
  EXPECT_EQ(g.RandomInt(1), 0);
}

// A state lies below the number exactly when its real draw lies below the
// chance: at the states either side of each limit, for chances at the ends,
// between the draws' steps, tiny, beyond 1 and no number.
TEST(RandomGenerator, StatesBelowAChanceAreThoseWhoseDrawIsBelowIt) {
  for (const double chance : {0.0, -0.0, -1.0, 0.5, 0.9, 0.1, 1 - 0x1p-33, 1 - 0x1p-32, 1.0, 2.0,
                              0x1p-40, 3 * 0x1p-33, 1e-300, HUGE_VAL, -HUGE_VAL, std::nan("")}) {
    const uint64_t below = RandomGenerator::StatesBelow(chance);
    ASSERT_LE(below, uint64_t{1} << 32) << chance;
    for (const int64_t near : {int64_t{-2}, int64_t{-1}, int64_t{0}, int64_t{1}}) {
      const int64_t state = static_cast<int64_t>(below) + near;
      if (state < 0 || state > 0xffffffff) continue;
      EXPECT_EQ(static_cast<uint64_t>(state) < below,
                RandomGenerator::RealOf(static_cast<uint32_t>(state)) < chance)
          << chance << " at " << state;
    }
  }
}
