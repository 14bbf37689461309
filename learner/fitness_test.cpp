#include "learner/fitness.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <vector>

#include "base/random.h"
#include "learner/learner_test_support.h"

namespace {

using learner_testing::AddExample;
using learner_testing::Bits;
using learner_testing::Learner;
using learner_testing::MakeMaterial;

// --- ApplyRule ----------------------------------------------------------------------

struct ApplyCase {
  const char* Rule;
  std::vector<double> Example;  // class, then the three value numbers
  int32_t Expected;
};

TEST(ApplyRule, MatchesValueByValueAndPredictsTheHighestClassSet) {
  // Features of 2, 3 and 2 values; 1110101 01 reads: feature 1 any value,
  // feature 2 value 1 or 3, feature 3 value 2, then class 2.
  const auto m = MakeMaterial({2, 3, 2}, 2);
  const ApplyCase cases[] = {
      {"111010101", {1, 1, 1, 2}, 2},
      {"111010101", {2, 2, 3, 2}, 2},
      {"111010101", {1, 1, 2, 2}, 0},  // feature 2 rejects value 2
      {"111010101", {1, 1, 1, 1}, 0},  // feature 3 rejects value 1
      {"111010111", {1, 1, 1, 2}, 2},  // two classes set: the higher one
      {"111010110", {1, 1, 1, 2}, 1},
      {"111010100", {1, 1, 1, 2}, 0},  // no class set
      {"11x0x0x01", {1, 1, 1, 2}, 2},  // only '0' rejects
      {"11x0x0x01", {1, 1, 2, 2}, 0},
      // A value number outside its block passes only a block without '0'.
      {"111111101", {1, 0, 2, 1}, 2},
      {"111111101", {1, 3, 4, 2}, 2},
      {"111011101", {1, 1, 4, 2}, 0},
      {"101111101", {1, -1, 1, 1}, 0},
      // Value numbers are rounded, a tie to the even one.
      {"110101101", {1, 1, 2.5, 1}, 2},
      {"110011101", {1, 1, 2.5, 1}, 0},
      {"110011101", {1, 1, 2.6, 1}, 2},
  };
  for (const ApplyCase& c : cases) {
    TMaterial& mm = *m;
    mm.LearnExamples.Clear(4);
    mm.LearnExamples.Append(c.Example.data());
    EXPECT_EQ(ApplyRule(mm, Bits(c.Rule), mm.LearnExamples[1]), c.Expected)
        << c.Rule << " on " << c.Example[1] << "," << c.Example[2] << "," << c.Example[3];
  }
}

TEST(ApplyRule, ALayoutBeyondTheRuleStringMatchesNothing) {
  auto m = MakeMaterial({2, 3, 2}, 2);
  AddExample(*m, 1, {1, 1, 1});
  const RuleBits all = Bits(std::string(MaxRuleLength, '1'));
  EXPECT_EQ(ApplyRule(*m, all, m->LearnExamples[1]), 2);
  m->ClassCount = MaxRuleLength;
  EXPECT_EQ(ApplyRule(*m, all, m->LearnExamples[1]), 0);
}

// --- FitnessF -------------------------------------------------------------------------

struct FitnessCase {
  int32_t OK, Match, MinCovering;
  double Expected;
};

TEST(FitnessF, RewardsReliableRulesThatCoverMore) {
  const FitnessCase cases[] = {
      {1, 1, 1, 50},
      {36, 36, 1, 97.297297297297291},
      {4, 3, 1, 100},
      {2, 3, 1, 50},
      // The quotient in extended precision, then the product: one unit in the
      // last place above what 64-bit arithmetic gives.
      {1, 2, 1, 0x1.0aaaaaaaaaaabp+5},
      {99, 99, 100, 0},  // below MinCovering
      {100, 100, 100, 99.009900990099013},
      {0, 50, 1, 0},
      {0, 0, 0, 0},
      {-1, 5, 1, 0},
  };
  for (const FitnessCase& c : cases) {
    Learner l(2);
    l.Params.MinCovering = c.MinCovering;
    l.Set(2, "", 7, c.OK, c.Match);
    EXPECT_EQ(FitnessF(*l.Pop, l.Context(), 2), c.Expected) << c.OK << "/" << c.Match;
  }
}

// The Laplace quotient asks more matches of a rule the more classes there
// are; the covering gate is the same.
TEST(FitnessF, LaplaceAddsOneRightOfEachClass) {
  const FitnessCase cases[] = {
      {1, 1, 1, 200.0 / 3},  // 2 / 3 with two classes
      {36, 36, 1, 3700.0 / 38}, {3, 4, 1, 400.0 / 6}, {0, 50, 1, 0}, {99, 99, 100, 0},
  };
  for (const FitnessCase& c : cases) {
    Learner l(2);
    l.Params.MinCovering = c.MinCovering;
    l.Set(2, "", 7, c.OK, c.Match);
    LearnerContext cx = l.Context();
    cx.Fitness = FitnessKind::Laplace;
    EXPECT_DOUBLE_EQ(FitnessF(*l.Pop, cx, 2), c.Expected) << c.OK << "/" << c.Match;
  }
  // Five classes: a rule right on all of 8 examples scores 9/13.
  Learner l(2);
  l.Material = MakeMaterial({2, 3, 2}, 5);
  l.Set(2, "", 7, 8, 8);
  LearnerContext cx = l.Context();
  cx.Fitness = FitnessKind::Laplace;
  EXPECT_DOUBLE_EQ(FitnessF(*l.Pop, cx, 2), 900.0 / 13);
}

TEST(FitnessF, AMissingElementGivesMinusHundredAndItsBox) {
  Learner l(2);
  EXPECT_EQ(FitnessF(*l.Pop, l.Context(), 0), -100);
  EXPECT_EQ(FitnessF(*l.Pop, l.Context(), 6), -100);
  EXPECT_EQ(l.Ui.Errors(), std::vector<std::string>(2, "Error in FitnessF!"));
}

// --- CalculatePopFitness ------------------------------------------------------------------

// The tiny material with eight learning examples, one of them covered, one of
// a class number that is no class.
void AddExamples(TMaterial& m) {
  AddExample(m, 1, {1, 1, 1});
  AddExample(m, 1, {2, 2, 2});
  AddExample(m, 2, {1, 3, 2});
  AddExample(m, 2, {2, 1, 2});
  AddExample(m, 2, {1, 1, 2});
  AddExample(m, 1, {1, 1, 2});  // covered
  AddExample(m, 0, {1, 3, 2});  // class name not found
  AddExample(m, 1, {2, 3, 1});
  m.LearnExamples.SetCovered(6, true);
}

TEST(CalculatePopFitness, CountsTheUncoveredExamplesAndReportsTheGeneration) {
  Learner l(4);
  AddExamples(*l.Material);
  l.Set(1, "111111110");  // matches everything
  l.Set(2, "111010101");  // feature 2 value 1 or 3, feature 3 value 2, class 2
  l.Set(3, "110001101");  // feature 2 rejects every value
  l.Set(4, "111111111");  // both classes set: OK for either
  l.Pop->Generation = 12;
  l.Pop->PatienceCount = 5;

  CalculatePopFitness(*l.Pop, l.Context(), 1);

  EXPECT_TRUE(l.Ui.Errors().empty());
  const int32_t ok[] = {3, 3, 0, 6}, match[] = {7, 4, 0, 7};
  for (int k = 1; k <= 4; ++k) {
    EXPECT_EQ(l.Pop->Pop[k]->OK, ok[k - 1]) << k;
    EXPECT_EQ(l.Pop->Pop[k]->Match, match[k - 1]) << k;
    EXPECT_EQ(l.Pop->Pop[k]->Fitness, FitnessF(*l.Pop, l.Context(), k)) << k;
  }
  EXPECT_EQ(l.Pop->Pop[4]->Fitness, 75);
  EXPECT_EQ(l.Pop->FittestIndex, 4);
  EXPECT_EQ(l.Pop->MaxFit, 75);
  EXPECT_EQ(l.Pop->AvgFit, (37.5 + 60 + 0 + 75) / 4);
  EXPECT_EQ(l.Pop->PatienceCount, 0);
  EXPECT_EQ(l.Ui.Lines(Memo::Memo2),
            std::vector<std::string>{"Generation=12 MaxFit=75.00 AvgFit=43.13 Perf=6/7->85.71%"});
}

TEST(CalculatePopFitness, NewElementsOnlyAndTheLineInTheLocalesForm) {
  Learner l(3);
  l.DecimalSeparator = ',';
  AddExamples(*l.Material);
  l.Set(1, "111010101", 60, 3, 4);  // carried over: counts and fitness stay
  l.Set(2, "111111101");
  l.Set(3, "111010101");
  l.Pop->Generation = 2;

  CalculatePopFitness(*l.Pop, l.Context(), 2);

  EXPECT_EQ(l.Pop->Pop[1]->Match, 4);
  EXPECT_EQ(l.Pop->Pop[1]->Fitness, 60);
  EXPECT_EQ(l.Pop->Pop[2]->OK, 3);
  EXPECT_EQ(l.Pop->Pop[2]->Match, 7);
  EXPECT_EQ(l.Pop->Pop[3]->Match, 4);
  // Element 3 ties with element 1: no improvement, the lower index stays.
  EXPECT_EQ(l.Pop->FittestIndex, 1);
  EXPECT_EQ(l.Pop->PatienceCount, 1);
  EXPECT_EQ(l.Ui.Lines(Memo::Memo2),
            std::vector<std::string>{"Generation=2 MaxFit=60,00 AvgFit=52,50 Perf=3/4->75,00%"});
}

TEST(CalculatePopFitness, AllZeroPopulationAndARuleOfAllMatches) {
  Learner l(3);
  AddExamples(*l.Material);
  l.Params.MinCovering = 100;  // nobody reaches it
  for (int k = 1; k <= 3; ++k) l.Set(k, "111111101");
  l.Pop->Generation = 1;
  l.Pop->PatienceCount = 3;
  CalculatePopFitness(*l.Pop, l.Context(), 1);
  EXPECT_EQ(l.Pop->MaxFit, 0);
  EXPECT_EQ(l.Pop->AvgFit, 0);
  EXPECT_EQ(l.Pop->FittestIndex, 1);
  EXPECT_EQ(l.Pop->PatienceCount, 4);
  EXPECT_EQ(l.Ui.Lines(Memo::Memo2),
            std::vector<std::string>{"Generation=1 MaxFit=0.00 AvgFit=0.00 Perf=3/7->42.86%"});
}

TEST(CalculatePopFitness, AFittestThatMatchesNothingHasNoPercentage) {
  Learner l(2);
  AddExamples(*l.Material);
  l.Set(1, "000000001");
  l.Set(2, "110001101");
  CalculatePopFitness(*l.Pop, l.Context(), 1);
  EXPECT_EQ(l.Pop->Pop[1]->Match, 0);
  EXPECT_EQ(l.Ui.Lines(Memo::Memo2),
            std::vector<std::string>{"Generation=0 MaxFit=0.00 AvgFit=0.00 Perf=0/0"});
}

TEST(CalculatePopFitness, FromIndexAbovePopSizeOnlyRecomputesTheStatistics) {
  Learner l(3);
  AddExamples(*l.Material);
  l.Set(1, "111111101", 20, 1, 4);
  l.Set(2, "111111101", 80, 4, 4);
  l.Set(3, "111111101", 20, 1, 4);
  CalculatePopFitness(*l.Pop, l.Context(), 4);
  for (int k = 1; k <= 3; ++k) EXPECT_EQ(l.Pop->Pop[k]->Match, 4);
  EXPECT_EQ(l.Pop->FittestIndex, 2);
  EXPECT_EQ(l.Pop->MaxFit, 80);
  EXPECT_EQ(l.Pop->AvgFit, 40);
  EXPECT_EQ(l.Pop->PatienceCount, 0);
  EXPECT_EQ(l.Ui.Lines(Memo::Memo2),
            std::vector<std::string>{"Generation=0 MaxFit=80.00 AvgFit=40.00 Perf=4/4->100.00%"});
}

// The average is the sum rounded through long double after every addition,
// then divided: pairs where the plain double sum differs, sums far apart and
// near, zeros, overflow and infinity; then long sums of values spread over
// sixty binary orders, of both signs, a third of them 0.
TEST(CalculatePopFitness, TheAverageRoundsEverySumThroughLongDouble) {
  const auto reference = [](const std::vector<double>& f) {
    double sum = f[0];
    for (size_t k = 1; k < f.size(); ++k)
      sum = static_cast<double>(static_cast<long double>(sum) + f[k]);
    return static_cast<double>(static_cast<long double>(sum) / static_cast<long double>(f.size()));
  };
  std::vector<std::vector<double>> cases = {
      {1, 0x1p-53 + 0x1p-105},  // rounded twice: 1; once: 1 + 2^-52
      {0x1p53, 1 + 0x1p-52},
      {0x1.0000000000001p10, 1 + 0x1p-52},
      {0x1p12, 1 + 0x1p-41 + 0x1p-52},  // twice: 4097; once: 4097 + 2^-40
      {0x1p11, 1 + 0x1p-52},
      {-0.0, 0},
      {0, 0x1p-1074},
      {1e308, 1e308},
      {HUGE_VAL, 1},
      {3, -3},
  };
  RandomGenerator g;
  g.RandomState = 7;
  for (int round = 0; round < 8; ++round) {
    std::vector<double> f(500);
    for (double& x : f)
      x = g.RandomInt(3) == 0 ? 0
                              : std::ldexp(1 + g.RandomReal(), g.RandomInt(60) - 30) *
                                    (g.RandomInt(4) == 0 ? -1 : 1);
    cases.push_back(f);
  }
  for (const std::vector<double>& f : cases) {
    const auto n = static_cast<int32_t>(f.size());
    Learner l(n);
    for (int32_t k = 1; k <= n; ++k) l.Pop->Pop[k]->Fitness = f[static_cast<size_t>(k - 1)];
    CalculatePopFitness(*l.Pop, l.Context(), n + 1);
    const double expected = reference(f);
    // The same double, bit for bit (0 and -0 apart too).
    EXPECT_EQ(std::bit_cast<uint64_t>(l.Pop->AvgFit), std::bit_cast<uint64_t>(expected))
        << f[0] << " + " << f[1] << ": " << l.Pop->AvgFit << " for " << expected;
  }
}

TEST(CalculatePopFitness, AMissingElementShowsItsBoxAndWritesNoLine) {
  for (int32_t fromIndex : {0, 1}) {
    Learner l(3);
    AddExamples(*l.Material);
    l.Params.PopSize = fromIndex == 0 ? 3 : 7;
    CalculatePopFitness(*l.Pop, l.Context(), fromIndex);
    EXPECT_EQ(l.Ui.Errors(), std::vector<std::string>{"Error in CalculatePopFitness!"});
    EXPECT_TRUE(l.Ui.Lines(Memo::Memo2).empty());
  }
}

}  // namespace
