#include "learner/machine_load.h"

#include <gtest/gtest.h>

namespace {

TEST(FreeProcessors, BusyElsewhereIsTheOthersShareOfTheTicks) {
  // user nice system idle iowait irq softirq steal, 100 ticks a second.
  const char* before = "cpu  1000 0 500 8000 100 0 0 0 0 0\n";
  const struct {
    const char* After;
    double OwnSeconds, Seconds, Busy;
  } cases[] = {
      {"cpu  1400 0 600 8400 100 0 0 0 0 0\n", 0, 1, 5},      // 500 busy ticks in a second
      {"cpu  1400 0 600 8400 100 0 0 0 0 0\n", 2, 1, 3},      // two of them were ours
      {"cpu  1400 0 600 8400 100 0 0 0 0 0\n", 9, 1, 0},      // never below none
      {"cpu  1000 0 500 9500 100 0 0 100 0 0\n", 0, 0.5, 2},  // stolen time is busy
      {"cpu  1000 0 500 9500 100 0 0 0 0 0\n", 0, 1, 0},
      {"cpu  900 0 500 8000 100 0 0 0 0 0\n", 0, 1, -1},  // going back: no sense
      {"cpu  1400 0 600\n", 0, 1, -1},                    // cut short
      {"intr 1 2 3 4 5 6 7 8\n", 0, 1, -1},
      {"cpu  1400 0 600 8400 100 0 0 0 0 0\n", 0, 0, -1},  // no time between
  };
  for (const auto& c : cases)
    EXPECT_DOUBLE_EQ(FreeProcessors::BusyElsewhere(before, c.After, c.OwnSeconds, c.Seconds, 100),
                     c.Busy)
        << c.After;
}

TEST(FreeProcessors, TheFirstSampleGivesWhatHoldsUntilTheFiguresAreKnown) {
  FreeProcessors free;
  const double first = free.Sample(7.0, 3.0);
  // 7 until a second reading, 3 where the system gives no figures at all.
  EXPECT_TRUE(first == 7.0 || first == 3.0) << first;
  // Within the interval nothing new is measured.
  EXPECT_EQ(free.Sample(5.0, first), first == 7.0 ? 5.0 : first);
}

}  // namespace
