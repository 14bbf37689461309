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

TEST(FreeProcessors, FreeNowIsWhatTheOtherRunningThreadsLeave) {
  const struct {
    const char* Line;
    int Processors, Machine;
    double Free;
  } cases[] = {
      {"0.50 1.35 2.32 1/240 25425\n", 15, 15, 15},  // this thread alone
      {"0.50 1.35 2.32 3/240 25425\n", 15, 15, 13},
      {"15.9 15.0 9.1 17/260 25425\n", 15, 15, 0},   // never below none
      {"0.50 1.35 2.32 3/240 25425\n", 4, 16, 3.5},  // others spread over the machine
      {"4.50 1.35 2.32 17/240 25425\n", 4, 16, 0},
      {"0.50 1.35 2.32 0/240 25425\n", 4, 4, -1},  // not even this one
      {"0.50 1.35 2.32 9/8 25425\n", 4, 4, -1},
      {"0.50 1.35 2.32\n", 4, 4, -1},
      {"0.50 1.35 2.32 1/240 25425\n", 0, 4, -1},
      {"0.50 1.35 2.32 1/240 25425\n", 4, 2, -1},
  };
  for (const auto& c : cases)
    EXPECT_DOUBLE_EQ(FreeProcessors::FreeNow(c.Line, c.Processors, c.Machine), c.Free) << c.Line;
}

TEST(FreeProcessors, TheFirstSampleGivesWhatHoldsUntilTheFiguresAreKnown) {
  FreeProcessors free;
  // Until a second reading what the running threads leave, never negative;
  // where the system does not count them the first value, and the second
  // where it gives no figures at all.
  const double first = free.Sample(-2, -3);
  EXPECT_TRUE(first == -2 || first == -3 || first >= 0) << first;
  // Within the interval nothing new is measured.
  EXPECT_EQ(free.Sample(-4, first), first == -2 ? -4 : first);
}

}  // namespace
