#include "program/pruning.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>

#include "learner/learner_test_support.h"
#include "ruleset/ruleset_test_support.h"

namespace {

using learner_testing::AddExample;
using learner_testing::Bits;
using learner_testing::MakeMaterial;

using ruleset_testing::RuleTexts;

TEST(HoldBack, HoldsTheShareOfEachClassTheSameWayForASeed) {
  auto m = MakeMaterial({2}, 2);
  for (int e = 0; e < 18; ++e) AddExample(*m, e < 10 ? 1 : (e < 15 ? 2 : 7), {1});
  const std::vector<char> held = HoldBack(*m, 0.4, 5);
  int perClass[3] = {};
  for (int32_t e = 1; e <= 18; ++e)
    if (held[static_cast<size_t>(e - 1)]) ++perClass[e <= 10 ? 0 : (e <= 15 ? 1 : 2)];
  // round(10 * 0.4), round(5 * 0.4) and, of the examples of no class, round(1.2).
  EXPECT_EQ(perClass[0], 4);
  EXPECT_EQ(perClass[1], 2);
  EXPECT_EQ(perClass[2], 1);
  EXPECT_EQ(HoldBack(*m, 0.4, 5), held);
  std::set<std::vector<char>> seen;
  for (uint64_t seed = 1; seed <= 5; ++seed) seen.insert(HoldBack(*m, 0.4, seed));
  EXPECT_GT(seen.size(), 1U) << "the seed draws nothing";
  const std::vector<char> none = HoldBack(*m, 0, 5);
  EXPECT_EQ(std::count(none.begin(), none.end(), 1), 0);

  const std::unique_ptr<TMaterial> part = LearningPart(*m, held, 0);
  EXPECT_EQ(part->LearnCount(), 18 - 7);
  EXPECT_EQ(part->RuleLength, m->RuleLength);
}

// Features A (2 values) and B (3 values), classes 1 and 2. The list
//   R1 A=1 and B=1 -> 1,  R2 B=3 -> 1,  default -> 2
// was learnt on examples 1 to 3; 4 to 10 are held back. Counted by hand: R1
// without its B condition decides the held-back examples 4, 9 and 10 right,
// R2 decides 5 and 6 wrong, where the default takes them right; the list goes
// from 3 of the 7 held-back examples right to 7.
class PruneSmallList : public ::testing::Test {
 protected:
  void SetUp() override {
    const double examples[][3] = {{1, 1, 1}, {1, 2, 3}, {2, 2, 2}, {1, 1, 2}, {2, 2, 3},
                                  {2, 2, 3}, {2, 2, 1}, {2, 2, 2}, {1, 1, 1}, {1, 1, 2}};
    for (const auto& e : examples) AddExample(*m, e[0], {e[1], e[2]});
    rules->RuleSetCount = 3;
    rules->RuleSet[1].Bits = Bits("1010010");
    rules->RuleSet[2].Bits = Bits("1100110");
    rules->RuleSet[3].Bits = Bits("1111101");
  }
  std::unique_ptr<TMaterial> m = MakeMaterial({2, 3}, 2);
  std::unique_ptr<TRuleSet> rules = std::make_unique<TRuleSet>();
  const std::vector<char> held = {0, 0, 0, 1, 1, 1, 1, 1, 1, 1};
};

TEST_F(PruneSmallList, DropsTheUselessConditionAndTheHarmfulRule) {
  EXPECT_EQ(HeldBackCorrect(*rules, *m, held), 3);
  const PruneFigures f = PruneRuleList(*rules, *m, held);
  EXPECT_EQ(f.RulesBefore, 2);
  EXPECT_EQ(f.RulesAfter, 1);
  EXPECT_EQ(f.ConditionsBefore, 3);
  EXPECT_EQ(f.ConditionsAfter, 1);
  EXPECT_EQ(f.CorrectBefore, 3);
  EXPECT_EQ(f.CorrectAfter, 7);
  // R1 is A=1 -> 1; the default takes class 2, which five of the six
  // examples R1 leaves have.
  EXPECT_EQ(RuleTexts(*rules, *m), (std::vector<std::string>{"1011110", "1111101"}));
  EXPECT_EQ(rules->DefaultClass, 2);
  EXPECT_DOUBLE_EQ(rules->DefaultP, 5.0 / 6);
  EXPECT_EQ(rules->RuleSet[1].OK, 4);
  EXPECT_EQ(rules->RuleSet[1].Match, 4);
  EXPECT_EQ(rules->RuleSet[2].OK + rules->RuleSet[2].Match, 0);
  EXPECT_EQ(rules->CoveredCount, 4);
  for (int32_t e = 1; e <= 10; ++e)
    EXPECT_EQ(m->LearnExamples.Covered(e), e == 1 || e == 4 || e >= 9) << e;
  EXPECT_EQ(HeldBackCorrect(*rules, *m, held), 7);
}

// Whatever the list, pruning never leaves fewer held-back examples right.
TEST(PruneRuleList, NeverLosesOnTheHeldBackExamples) {
  RandomGenerator g;
  g.RandomState = 7;
  for (int round = 0; round < 40; ++round) {
    TMaterial m = learner_testing::RandomMaterial(g, 4, 3, 60, 4);
    auto rules = std::make_unique<TRuleSet>();
    rules->RuleSetCount = 1 + g.RandomInt(6);
    for (int32_t r = 1; r <= rules->RuleSetCount; ++r)
      rules->RuleSet[r].Bits = learner_testing::RandomRule(g, m);
    std::vector<char> held(60);
    for (char& h : held) h = g.RandomInt(3) == 0 ? 1 : 0;
    const PruneFigures f = PruneRuleList(*rules, m, held);
    EXPECT_GE(f.CorrectAfter, f.CorrectBefore) << "round " << round;
    EXPECT_EQ(HeldBackCorrect(*rules, m, held), f.CorrectAfter) << "round " << round;
    EXPECT_LE(f.RulesAfter, f.RulesBefore);
  }
}

TEST_F(PruneSmallList, SettlingCountsTheListAndChoosesTheDefault) {
  // A rule behind one without conditions decides nothing and goes.
  rules->RuleSetCount = 4;
  rules->RuleSet[4].Bits = Bits("1010001");
  SettleRuleList(*rules, *m);
  EXPECT_EQ(RuleTexts(*rules, *m), (std::vector<std::string>{"1010010", "1100110", "1111101"}));
  EXPECT_EQ(rules->RuleSet[1].Match, 2);  // examples 1 and 9
  EXPECT_EQ(rules->RuleSet[2].Match, 3);  // 2, 5 and 6
  EXPECT_EQ(rules->RuleSet[2].OK, 1);
  EXPECT_EQ(rules->DefaultClass, 2);  // of 3, 4, 7, 8, 10: 2, 1, 2, 2, 1
  EXPECT_DOUBLE_EQ(rules->DefaultP, 0.6);
  EXPECT_EQ(rules->CoveredCount, 5);

  // A list that decides every example gets no default rule.
  rules->RuleSetCount = 2;
  rules->RuleSet[1].Bits = Bits("0111110");  // A=2 -> 1
  rules->RuleSet[2].Bits = Bits("1011101");  // A=1 -> 2
  SettleRuleList(*rules, *m);
  EXPECT_EQ(rules->RuleSetCount, 2);
  EXPECT_EQ(rules->CoveredCount, 10);
  EXPECT_EQ(rules->DefaultClass, 1);
  EXPECT_EQ(rules->DefaultP, 1);
}

}  // namespace
