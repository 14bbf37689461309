/*
 * Pins the generator to exact draws and states from seed 1, then checks the ranges of its draws
 * over 10000 rounds.
 */
#include "base/random.h"

#include <gtest/gtest.h>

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
