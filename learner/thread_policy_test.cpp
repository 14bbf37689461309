#include "learner/thread_policy.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

constexpr size_t Big = 100000;  // units of work enough for eight threads

// A machine as the policy sees it: how many times faster than one thread each
// level counts, how many times longer the first count on more threads after
// one on another level takes (its workers were asleep), and how many
// processors the rest of the machine leaves free.
struct Machine {
  double SpeedUp[4] = {1, 1.9, 3.5, 6};
  double Cold = 5;
  double Free = 16;
};

ThreadPolicy DefaultOn(int usable, const Machine& machine) {
  return ThreadPolicy(0, usable, [&machine](double, double) { return machine.Free; });
}

// `generations` counts of `work` units, `gap` seconds apart, each taking the
// time the machine gives its level (a nanosecond a unit on one thread); the
// choices made.
std::vector<ThreadChoice> Counts(ThreadPolicy& policy, const Machine& machine, int generations,
                                 size_t work = Big, double gap = 1e-6) {
  std::vector<ThreadChoice> chosen;
  for (int g = 0; g < generations; ++g) {
    const ThreadChoice c = policy.CountThreads(work);
    policy.AwakeNs(gap, c.Threads);
    const bool cold = c.Level > 0 && (chosen.empty() || chosen.back().Level != c.Level);
    policy.Measured(
        c, work,
        1e-9 * static_cast<double>(work) / machine.SpeedUp[c.Level] * (cold ? machine.Cold : 1));
    chosen.push_back(c);
  }
  return chosen;
}

int OnLevel(const std::vector<ThreadChoice>& chosen, size_t from, int level) {
  int n = 0;
  for (size_t g = from; g < chosen.size(); ++g) n += chosen[g].Level == level;
  return n;
}

}  // namespace

TEST(ThreadPolicy, AFixedNumberIsTakenWhereTheWorkGivesEachThreadEnough) {
  const size_t per = ThreadPolicy::WorkPerThread;
  const int32_t examples = ThreadPolicy::IndexExamplesPerThread;
  const struct {
    int Asked;
    size_t Work;
    int Threads;
    int32_t Examples;
    int IndexThreads;
  } cases[] = {
      {1, 100 * per, 1, 100 * examples, 1}, {3, 0, 1, 2 * examples - 1, 1},
      {3, per - 1, 1, 2 * examples, 2},     {3, per, 2, 3 * examples, 3},
      {3, 2 * per, 3, 100 * examples, 3},   {16, 5 * per + 7, 6, 7 * examples - 1, 6},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.Asked) + " threads, work " + std::to_string(c.Work));
    // The machine's load plays no part.
    ThreadPolicy policy(c.Asked, 64, [](double, double) { return 0.0; });
    EXPECT_TRUE(policy.Fixed());
    EXPECT_EQ(policy.MaxThreads(), c.Asked);
    EXPECT_EQ(policy.PoolThreads(), c.Asked);
    EXPECT_EQ(policy.PoolAwakeNs(), ThreadPolicy::FixedAwakeNs);
    for (int round = 0; round < 3; ++round) {
      const ThreadChoice chosen = policy.CountThreads(c.Work);
      EXPECT_EQ(chosen.Threads, c.Threads);
      EXPECT_EQ(chosen.Level, -1);
      EXPECT_EQ(policy.AwakeNs(1.0, chosen.Threads), ThreadPolicy::FixedAwakeNs);
      policy.Measured(chosen, c.Work, 1e-3);
    }
    EXPECT_EQ(policy.IndexThreads(c.Examples), c.IndexThreads);
  }
}

// On a machine where more threads count faster, the default measures one
// thread, tries the most threads it may take and keeps them, measuring one
// thread again every RateEvery-th count; on fewer usable processors a level
// takes as many as there are, and on one it never leaves one thread.
TEST(ThreadPolicy, TheDefaultKeepsTheThreadsThatGain) {
  const Machine machine;
  for (const int usable : {8, 3, 2, 1}) {
    SCOPED_TRACE(std::to_string(usable) + " processors");
    ThreadPolicy policy = DefaultOn(usable, machine);
    EXPECT_FALSE(policy.Fixed());
    EXPECT_EQ(policy.MaxThreads(), usable);
    EXPECT_EQ(policy.PoolThreads(), std::min(usable, 1 << ThreadPolicy::MostLevel));
    EXPECT_EQ(policy.PoolAwakeNs(), ThreadPolicy::DefaultAwakeNs);
    const std::vector<ThreadChoice> chosen = Counts(policy, machine, 300);
    EXPECT_EQ(chosen[0].Level, 0);  // nothing measured yet
    // The lowest level with threads for every processor.
    int top = 0;
    while ((1 << top) < usable) ++top;
    for (size_t g = 1; g < chosen.size(); ++g) {
      const bool rate = (g + 1) % ThreadPolicy::RateEvery == 0;
      ASSERT_EQ(chosen[g].Level, rate ? 0 : top) << "count " << g + 1;
      ASSERT_EQ(chosen[g].Threads, rate ? 1 : std::min(1 << top, usable)) << "count " << g + 1;
    }
  }
}

// Each level is kept only while it gains enough over the one below: one run
// over a machine whose speed-ups change, phase after phase. A level that loses
// is tried again less and less often, and taken again once it gains.
TEST(ThreadPolicy, TheDefaultLeavesLevelsThatLoseAndFindsThemAgain) {
  const struct {
    double SpeedUp1, SpeedUp2;
    int Kept;
  } phases[] = {
      {1.9, 3.5, 2},
      {0.8, 0.6, 0},                              // threads slower than one
      {1.9, ThreadPolicy::FirstGain * 0.95, 1},   // four not enough faster than one
      {1.9, 1.9 * ThreadPolicy::Gain * 0.95, 1},  // nor than two
      {1.9, 3.5, 2},                              // the machine free again
  };
  Machine machine;
  ThreadPolicy policy = DefaultOn(4, machine);
  const int length = 6000;
  for (const auto& p : phases) {
    SCOPED_TRACE("speed-ups " + std::to_string(p.SpeedUp1) + ", " + std::to_string(p.SpeedUp2));
    machine.SpeedUp[1] = p.SpeedUp1;
    machine.SpeedUp[2] = p.SpeedUp2;
    const std::vector<ThreadChoice> chosen = Counts(policy, machine, length);
    // Over the last thousand counts the level kept, but for one thread's rate
    // every RateEvery-th count and the trials above.
    const size_t last = length - 1000;
    const int rates = p.Kept == 0 ? 0 : 1000 / ThreadPolicy::RateEvery + 1;
    if (p.Kept == 1)  // a level that gains over one but not over the next is tried often
      EXPECT_GT(OnLevel(chosen, last, 1), 2 * OnLevel(chosen, last, 2));
    else
      EXPECT_GE(OnLevel(chosen, last, p.Kept), 1000 - rates - 10);
    if (p.Kept == 0) {
      const int tried = length - OnLevel(chosen, 0, 0);
      const int triedLate = length / 2 - OnLevel(chosen, length / 2, 0);
      EXPECT_GT(tried, 0);
      EXPECT_LT(triedLate, tried / 4);
      // A trial ends once it lost outright: its first count, not measured,
      // and one more.
      int run = 0;
      for (size_t g = 100; g < chosen.size(); ++g) {
        run = chosen[g].Level > 0 && chosen[g].Level == chosen[g - 1].Level ? run + 1 : 0;
        ASSERT_LT(run, 2) << "count " << g;
      }
    }
  }
}

// The default takes no more threads than the processors left free (a little
// less than a whole one counts; the top level takes as many as are free), none
// for a count shorter than the time between two counts, and none for work too
// small to share.
TEST(ThreadPolicy, TheDefaultTakesThreadsOnlyWhereTheyCanRunAndPay) {
  const struct {
    double Free;
    size_t Work;
    double Gap;
    int Level, Threads;
  } cases[] = {
      {16, Big, 1e-6, 3, 8},
      {7.5, Big, 1e-6, 3, 8},
      {7.45, Big, 1e-6, 3, 7},
      {4.45, Big, 1e-6, 2, 4},
      {3.45, Big, 1e-6, 2, 3},
      {1.5, Big, 1e-6, 1, 2},
      {1.45, Big, 1e-6, 0, 1},
      {0, Big, 1e-6, 0, 1},
      {16, Big, 1.5e-9 * Big, 0, 1},  // the gap outlasts a count on one thread
      {16, ThreadPolicy::WorkPerThread - 1, 1e-9, 0, 1},
      {16, ThreadPolicy::WorkPerThread, 1e-9, 1, 2},
      {16, 3 * ThreadPolicy::WorkPerThread, 1e-9, 2, 4},
      {16, 7 * ThreadPolicy::WorkPerThread, 1e-9, 3, 8},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.Free) + " free, work " + std::to_string(c.Work) + ", gap " +
                 std::to_string(c.Gap));
    Machine machine;
    machine.Free = c.Free;
    ThreadPolicy policy = DefaultOn(8, machine);
    const std::vector<ThreadChoice> chosen = Counts(policy, machine, 200, c.Work, c.Gap);
    // Counts 101 to 200, the rate's among them measured on one thread.
    const int rates = 200 / ThreadPolicy::RateEvery - 100 / ThreadPolicy::RateEvery;
    EXPECT_EQ(OnLevel(chosen, 100, c.Level), 100 - rates * (c.Level > 0));
    for (size_t g = 100; g < chosen.size(); ++g) {
      if (chosen[g].Level != c.Level) continue;
      EXPECT_EQ(chosen[g].Threads, c.Threads) << "count " << g + 1;
    }
  }
}

// Waiting workers stay awake for about one gap between two counts, smoothed,
// within their bounds, and not at all while a count needs none of them.
TEST(ThreadPolicy, TheDefaultsWorkersStayAwakeForAboutOneGap) {
  const Machine machine;
  ThreadPolicy policy = DefaultOn(8, machine);
  const int64_t least = ThreadPolicy::DefaultAwakeNs;
  const auto most = static_cast<int64_t>(ThreadPolicy::MostAwakeSeconds * 1e9);
  EXPECT_EQ(policy.AwakeNs(200e-6, 1), 0);
  EXPECT_EQ(policy.AwakeNs(200e-6, 2), 300000);          // 1.5 gaps of 200 us
  EXPECT_EQ(policy.AwakeNs(600e-6, 4), 450000);          // smoothed: 300 us
  for (int g = 0; g < 50; ++g) policy.AwakeNs(1e-9, 1);  // the gaps shrink
  EXPECT_EQ(policy.AwakeNs(1e-9, 2), least);
  for (int g = 0; g < 50; ++g) policy.AwakeNs(1.0, 1);  // the gaps grow
  EXPECT_EQ(policy.AwakeNs(1.0, 2), most);
}

TEST(ThreadPolicy, TheDefaultBuildsAnIndexOnTheThreadsLeftFree) {
  const int32_t per = ThreadPolicy::IndexExamplesPerThread;
  const struct {
    int Usable;
    double Free;
    int32_t Examples;
    int Threads;
  } cases[] = {
      {8, 16, 100 * per, 8},   {8, 16, 2 * per - 1, 1}, {8, 16, 3 * per, 3},
      {8, 2.45, 100 * per, 2}, {8, 0, 100 * per, 1},    {3, 16, 100 * per, 3},
      {1, 16, 100 * per, 1},
  };
  for (const auto& c : cases) {
    Machine machine;
    machine.Free = c.Free;
    ThreadPolicy policy = DefaultOn(c.Usable, machine);
    EXPECT_EQ(policy.IndexThreads(c.Examples), c.Threads)
        << c.Usable << " usable, " << c.Free << " free, " << c.Examples << " examples";
  }
}
