#include "learner/breeding.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <set>

#include "learner/learner_test_support.h"

namespace {

using learner_testing::Learner;
using learner_testing::MakeMaterial;
using learner_testing::Text;

// The first random population from seed 1 (see the population's tests), given
// fitness by hand and sorted; OK tags each element with its index before the
// sort, Match with ten more.
//   1 111101101 F50 (was 2)    5 101000110 F20 (was 3)
//   2 111011101 F50 (was 4)    6 101101110 F10 (was 1)
//   3 001000001 F40 (was 7)    7 100100110 F0  (was 5)
//   4 101010001 F30 (was 6)
void SortedFirstPopulation(Learner& l) {
  GenerateRandomPop(*l.Pop, l.Context(), 1);
  const double fitness[] = {10, 50, 20, 50, 0, 30, 40};
  for (int k = 1; k <= 7; ++k) {
    TRule& e = *l.Pop->Pop[k];
    e.Fitness = fitness[k - 1];
    e.OK = k;
    e.Match = 10 + k;
  }
  SortPopulation(*l.Pop, 7, l.Ui);
}

void ExpectRules(const Learner& l, const std::vector<std::string>& rules) {
  for (size_t k = 1; k <= rules.size(); ++k)
    EXPECT_EQ(l.Rule(static_cast<int32_t>(k)), rules[k - 1]) << "element " << k;
}

void ExpectNumbers(const TRule& e, double fitness, int32_t ok, int32_t match, int k) {
  EXPECT_EQ(e.Fitness, fitness) << "element " << k;
  EXPECT_EQ(e.OK, ok) << "element " << k;
  EXPECT_EQ(e.Match, match) << "element " << k;
}

TEST(UpdatePop, OneGenerationFromSeedOne) {
  Learner l(7);
  SortedFirstPopulation(l);
  ASSERT_EQ(l.Rule(1), "111101101");
  RandomGenerator g = l.Random;

  UpdatePop(*l.Pop, l.Context(), 4);

  EXPECT_TRUE(l.Ui.Errors().empty());
  // The draws, in their order.
  const auto take = [&] { return TakePopEl(*l.Pop, {*l.Material, l.Params, g, l.Ui}, 7); };
  const auto cut = [&] { return g.RandomInt(7) + 1; };
  // 2 - Survivors 2 and 4; 2 and 1 again are already taken; then 5.
  EXPECT_EQ(take(), 2);
  EXPECT_EQ(take(), 4);
  EXPECT_EQ(take(), 2);
  EXPECT_EQ(take(), 1);
  EXPECT_EQ(take(), 5);
  // 3 - Parents 3 and 6 cut at 4 and 5, then 7 and 4 cut at 3 and 1.
  EXPECT_EQ(take(), 3);
  EXPECT_EQ(take(), 6);
  EXPECT_EQ(cut(), 4);
  EXPECT_EQ(cut(), 5);
  EXPECT_EQ(take(), 7);
  EXPECT_EQ(take(), 4);
  EXPECT_EQ(cut(), 3);
  EXPECT_EQ(cut(), 1);
  // 4 - One real draw per child; none mutates.
  for (int child = 5; child <= 7; ++child) EXPECT_GE(g.RandomReal(), 0.001);
  EXPECT_EQ(l.Random.RandomState, g.RandomState);

  // Survivors in the order drawn, with their numbers; the children cleared.
  ExpectRules(l, {"111101101", "111011101", "101010001", "101000110",  // survivors
                  "001000001", "101101110",                            // 3 x 6
                  "101100110"});                                       // 7 x 4
  ExpectNumbers(*l.Pop->Pop[1], 50, 2, 12, 1);
  ExpectNumbers(*l.Pop->Pop[2], 50, 4, 14, 2);
  ExpectNumbers(*l.Pop->Pop[3], 30, 6, 16, 3);
  ExpectNumbers(*l.Pop->Pop[4], 20, 3, 13, 4);
  for (int k = 5; k <= 7; ++k) ExpectNumbers(*l.Pop->Pop[k], 0, 0, 0, k);
  // The second child of 7 x 4 went to the spare element.
  EXPECT_EQ(Text(l.Pop->NextPop[8]->Chars(), 9), "100010001");
  EXPECT_EQ(l.Pop->NextPop[9]->At(1), 'X');
  EXPECT_EQ(l.Pop->Pop[8]->At(1), 'x');
}

TEST(UpdatePop, EqualPicksAreDrawnAgainAndAChildMutates) {
  Learner l(7);
  SortedFirstPopulation(l);
  // A state from which the first pair is one element twice and child 6 mutates.
  l.Random.RandomState = 1845;
  RandomGenerator g = l.Random;

  UpdatePop(*l.Pop, l.Context(), 4);

  const auto take = [&] { return TakePopEl(*l.Pop, {*l.Material, l.Params, g, l.Ui}, 7); };
  const auto cut = [&] { return g.RandomInt(7) + 1; };
  EXPECT_EQ(take(), 6);
  EXPECT_EQ(take(), 5);
  EXPECT_EQ(take(), 7);
  EXPECT_EQ(take(), 7);  // 7 and 7: no children
  EXPECT_EQ(take(), 7);
  EXPECT_EQ(take(), 3);
  EXPECT_EQ(take(), 6);
  EXPECT_EQ(cut(), 4);
  EXPECT_EQ(cut(), 7);
  EXPECT_EQ(take(), 2);
  EXPECT_EQ(take(), 5);
  EXPECT_EQ(cut(), 5);
  EXPECT_EQ(cut(), 2);
  EXPECT_GE(g.RandomReal(), 0.001);
  EXPECT_LT(g.RandomReal(), 0.001);
  EXPECT_EQ(cut(), 4);  // the mutated position of child 6
  EXPECT_GE(g.RandomReal(), 0.001);
  EXPECT_EQ(l.Random.RandomState, g.RandomState);

  ExpectRules(l, {"111101101", "101101110", "101000110", "100100110",  // survivors
                  "001001101", "101000010",  // 3 x 6 cut at 4..7; child 6 mutated at 4
                  "111001101"});             // 2 x 5 cut at 2..5
  EXPECT_EQ(Text(l.Pop->NextPop[8]->Chars(), 9), "101010110");
  ExpectNumbers(*l.Pop->Pop[2], 10, 1, 11, 2);
}

TEST(UpdatePop, SurvivorsAreDistinctUnchangedAndTheFittestFirst) {
  Learner l(500);
  GenerateRandomPop(*l.Pop, l.Context(), 1);
  RandomGenerator fitnessDraws;
  fitnessDraws.RandomState = 5;
  for (int generation = 1; generation <= 5; ++generation) {
    // Fitness for the new elements, a tag for every element, then the sort.
    for (int k = 1; k <= 500; ++k) {
      TRule& e = *l.Pop->Pop[k];
      if (generation == 1 || k > 300) e.Fitness = fitnessDraws.RandomInt(40) * 2.5;
      e.OK = k;
    }
    SortPopulation(*l.Pop, 500, l.Ui);
    std::vector<TRule> before(501);
    for (int k = 1; k <= 500; ++k) before[k] = *l.Pop->Pop[k];
    std::vector<int32_t> whereIs(501);
    for (int k = 1; k <= 500; ++k) whereIs[before[k].OK] = k;

    UpdatePop(*l.Pop, l.Context(), 300);

    ASSERT_TRUE(l.Ui.Errors().empty());
    std::set<int32_t> survivors;
    for (int k = 1; k <= 300; ++k) {
      const TRule& e = *l.Pop->Pop[k];
      const TRule& old = before[whereIs[e.OK]];
      ASSERT_TRUE(survivors.insert(e.OK).second) << "survives twice: " << e.OK;
      ASSERT_EQ(e.Chars(), old.Chars()) << k;
      ASSERT_EQ(e.Fitness, old.Fitness) << k;
    }
    EXPECT_EQ(l.Pop->Pop[1]->Chars(), before[1].Chars());
    EXPECT_EQ(l.Pop->Pop[1]->Fitness, before[1].Fitness);
    for (int k = 301; k <= 500; ++k) {
      const TRule& e = *l.Pop->Pop[k];
      ASSERT_EQ(e.Fitness, 0);
      ASSERT_EQ(e.OK, 0);
      ASSERT_EQ(e.Match, 0);
      const std::string classes = l.Rule(k).substr(7);
      ASSERT_TRUE(classes == "10" || classes == "01") << l.Rule(k);
    }
    // 200 children of 100 pairs: the spare elements stay as they were made.
    for (int k = 501; k <= 503; ++k) EXPECT_EQ(l.Pop->NextPop[k]->At(1), 'X');
  }
}

// After breeding, the sort merges the survivors, in the order of their old
// places, with the sorted children: the order must stay that of the bubble
// sort of exchanging neighbours, on tie-heavy fitness and when a survivor's
// fitness was changed after the breeding.
TEST(UpdatePop, TheSortAfterBreedingGivesTheBubbleOrder) {
  const struct {
    std::vector<double> Levels;
    bool ChangeASurvivor;
  } cases[] = {
      {{0, 0, 0, 25, 50, -0.0}, false},
      {{0, 12.5}, false},
      {{-HUGE_VAL, 0, HUGE_VAL, 3}, false},
      {{7}, false},
      {{}, false},  // empty: a fresh value per element
      {{0, 25, 50}, true},
  };
  for (const auto& c : cases) {
    Learner l(500);
    GenerateRandomPop(*l.Pop, l.Context(), 1);
    RandomGenerator g;
    g.RandomState = 91;
    const auto draw = [&](int k) {
      return c.Levels.empty() ? k * 0.25 + g.RandomInt(7)
                              : c.Levels[static_cast<size_t>(
                                    g.RandomInt(static_cast<int32_t>(c.Levels.size())))];
    };
    for (int k = 1; k <= 500; ++k) l.Pop->Pop[k]->Fitness = draw(k);
    SortPopulation(*l.Pop, 500, l.Ui);
    for (int generation = 1; generation <= 4; ++generation) {
      SCOPED_TRACE("generation " + std::to_string(generation));
      UpdatePop(*l.Pop, l.Context(), 300);
      for (int k = 301; k <= 500; ++k) l.Pop->Pop[k]->Fitness = draw(k);
      if (c.ChangeASurvivor) l.Pop->Pop[200]->Fitness = 1000;
      std::vector<std::pair<double, TRule*>> bubble(501);
      for (int k = 1; k <= 500; ++k) bubble[k] = {l.Pop->Pop[k]->Fitness, l.Pop->Pop[k]};
      for (bool exchanged = true; exchanged;) {
        exchanged = false;
        for (size_t j = 1; j < 500; ++j)
          if (bubble[j].first < bubble[j + 1].first) {
            std::swap(bubble[j], bubble[j + 1]);
            exchanged = true;
          }
      }
      SortPopulation(*l.Pop, 500, l.Ui);
      for (int k = 1; k <= 500; ++k) ASSERT_EQ(l.Pop->Pop[k], bubble[k].second) << k;
    }
    EXPECT_TRUE(l.Ui.Errors().empty());
  }
}

// --- TwoPointCrossover and Mutate ---------------------------------------------------------

TEST(TwoPointCrossover, ExchangesTheSegmentBetweenTheCutsAndNeverTheClass) {
  Learner l(4);
  l.Set(1, "111111110");
  l.Set(2, "000000001");
  for (int32_t state = 1; state <= 300; ++state) {
    l.Random.RandomState = state;
    RandomGenerator g = l.Random;
    const int32_t c1 = g.RandomInt(7) + 1, c2 = g.RandomInt(7) + 1;
    const int32_t lo = std::min(c1, c2), hi = std::max(c1, c2);
    l.Pop->NextPop[3]->Fitness = 5;

    TwoPointCrossover(*l.Pop, l.Context(), 2, 1, 2);

    std::string first = "1111111", second = "0000000";
    for (int p = lo + 1; p <= hi; ++p) std::swap(first[p - 1], second[p - 1]);
    // The children carry the rule positions; the filler behind them is not copied.
    ASSERT_EQ(Text(l.Pop->NextPop[3]->Chars(), 9), first + "10") << state;
    ASSERT_EQ(Text(l.Pop->NextPop[4]->Chars(), 9), second + "01") << state;
    ASSERT_EQ(l.Random.RandomState, g.RandomState);
    ASSERT_EQ(l.Pop->NextPop[3]->Fitness, 5);
  }
  // Identical parents: two copies.
  TwoPointCrossover(*l.Pop, l.Context(), 2, 1, 1);
  EXPECT_EQ(Text(l.Pop->NextPop[3]->Chars(), 9), "111111110");
  EXPECT_EQ(Text(l.Pop->NextPop[4]->Chars(), 9), "111111110");
  EXPECT_TRUE(l.Ui.Errors().empty());
}

// Rules of several words: the children and the mutated rule are those of
// exchanging and flipping characters, for every pair of cut points drawn.
TEST(TwoPointCrossover, RulesOfManyWordsAsCharacters) {
  Learner l(4);
  l.Material = MakeMaterial({60, 70, 3, 80, 1}, 5);  // 214 condition positions
  const TMaterial& m = *l.Material;
  l.Params.BitString1Chance = 0.5;
  GenerateRandomPop(*l.Pop, l.Context(), 1);
  for (int round = 0; round < 400; ++round) {
    const std::string first = l.Rule(1), second = l.Rule(2);
    RandomGenerator g = l.Random;
    const int32_t c1 = g.RandomInt(m.ConditionBits) + 1, c2 = g.RandomInt(m.ConditionBits) + 1;
    const int32_t lo = std::min(c1, c2), hi = std::max(c1, c2);
    TwoPointCrossover(*l.Pop, l.Context(), 2, 1, 2);
    std::string child1 = first, child2 = second;
    for (int p = lo + 1; p <= hi; ++p) std::swap(child1[p - 1], child2[p - 1]);
    ASSERT_EQ(Text(l.Pop->NextPop[3]->Chars(), m.RuleLength), child1) << round;
    ASSERT_EQ(Text(l.Pop->NextPop[4]->Chars(), m.RuleLength), child2) << round;
    ASSERT_EQ(l.Pop->NextPop[3]->At(m.RuleLength + 1), 'X') << round;

    const int32_t flip = g.RandomInt(m.ConditionBits) + 1;
    Mutate(*l.Pop, l.Context(), round % 2 + 1);
    std::string mutated = round % 2 == 0 ? first : second;
    mutated[flip - 1] = mutated[flip - 1] == '1' ? '0' : '1';
    ASSERT_EQ(l.Rule(round % 2 + 1), mutated) << round;
    ASSERT_EQ(l.Random.RandomState, g.RandomState);
  }
  EXPECT_TRUE(l.Ui.Errors().empty());
}

TEST(Breeding, OneConditionPositionIsNeverExchangedAndAlwaysTheOneMutated) {
  Learner l(7);
  l.Material = MakeMaterial({1}, 2);
  l.Set(1, "110");
  l.Set(2, "001");
  for (int i = 0; i < 20; ++i) {
    TwoPointCrossover(*l.Pop, l.Context(), 4, 1, 2);
    ASSERT_EQ(Text(l.Pop->NextPop[5]->Chars(), 3), l.Rule(1));
    ASSERT_EQ(Text(l.Pop->NextPop[6]->Chars(), 3), "001");
    RandomGenerator g = l.Random;
    Mutate(*l.Pop, l.Context(), 1);
    g.RandomInt(1);
    ASSERT_EQ(l.Random.RandomState, g.RandomState);
    ASSERT_EQ(l.Rule(1), i % 2 == 0 ? "010" : "110");
  }
  // A whole generation breeds on it.
  GenerateRandomPop(*l.Pop, l.Context(), 1);
  SortPopulation(*l.Pop, 7, l.Ui);
  UpdatePop(*l.Pop, l.Context(), 4);
  EXPECT_TRUE(l.Ui.Errors().empty());
}

TEST(Breeding, FailuresShowTheirBoxesAndDrawNothing) {
  Learner l(7);  // 10 elements created
  SortedFirstPopulation(l);
  const int32_t state = l.Random.RandomState;
  struct Case {
    int32_t PopSize, KeepCount;
  };
  for (const Case& c : {Case{7, 0}, Case{7, 7}, Case{7, 8}, Case{7, -3}, Case{1, 1}, Case{10, 6}}) {
    l.Params.PopSize = c.PopSize;
    UpdatePop(*l.Pop, l.Context(), c.KeepCount);
  }
  l.Params.PopSize = 7;
  EXPECT_EQ(l.Ui.Errors(), std::vector<std::string>(6, "Error in UpdatePop!"));
  EXPECT_EQ(l.Rule(7), "100100110");
  EXPECT_EQ(l.Pop->NextPop[1]->At(1), 'X');

  l.Ui.ClearEvents();
  TwoPointCrossover(*l.Pop, l.Context(), 9, 1, 2);
  TwoPointCrossover(*l.Pop, l.Context(), -1, 1, 2);
  TwoPointCrossover(*l.Pop, l.Context(), 2, 0, 2);
  EXPECT_EQ(l.Ui.Errors(), std::vector<std::string>(3, "Error in TwoPointCrossover!"));
  EXPECT_EQ(l.Pop->NextPop[10]->At(1), 'X');

  l.Ui.ClearEvents();
  Mutate(*l.Pop, l.Context(), 0);
  Mutate(*l.Pop, l.Context(), 11);
  EXPECT_EQ(l.Ui.Errors(), std::vector<std::string>(2, "Error in Mutate!"));
  EXPECT_EQ(l.Random.RandomState, state);
}

}  // namespace
