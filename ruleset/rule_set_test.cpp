/*
 * Tests the functions that build, complete and report a rule set, and the slot container that
 * holds the rules. Each test builds a small material and a TRuleSet by hand, calls one function,
 * then checks the rule set, the Covered flags, the run log and the texts caught by RecordingUi.
 * Rule strings count from position 1: the condition positions come first, one per feature value,
 * followed by one position per class, so MakeMaterial({2, 3, 2}, 2) gives 7 + 2 = 9 positions.
 * Failures are expected as an error text in the RecordingUi, with the rule set left as it was.
 */
#include "ruleset/rule_set.h"

#include <gtest/gtest.h>

#include "base/random.h"
#include "base/recording_ui.h"
#include "learner/fast_eval.h"
#include "learner/learner_test_support.h"
#include "ruleset/ruleset_test_support.h"

namespace {

using ruleset_testing::AddExample;
using ruleset_testing::Bits;
using ruleset_testing::LogFile;
using ruleset_testing::MakeMaterial;
using ruleset_testing::SetRule;

// One learning set, split by whether the new rule matches, and the default expected from what
// remains. DefaultP is the share of DefaultClass among the uncovered examples of known classes:
// {1, 2, 2} left gives class 2 with 2/3.
struct DefaultsCase {
  const char* Name;
  std::vector<double> MatchedClasses;    // examples the new rule matches (value 1)
  std::vector<double> UnmatchedClasses;  // examples it leaves (value 2)
  int32_t DefaultClass;
  double DefaultP;
};

class UpdateRuleSetAndDefaultsTest : public testing::TestWithParam<DefaultsCase> {};

// With an evaluator's index and without: the same examples set aside, the
// same default.
TEST_P(UpdateRuleSetAndDefaultsTest, SetsAsideMatchesAndRecomputesTheDefault) {
  const DefaultsCase& c = GetParam();
  for (const bool indexed : {false, true}) {
    SCOPED_TRACE(indexed ? "from the index" : "with ApplyRule");
    // Two condition positions and three class positions, hence the rule length 5 below.
    auto m = MakeMaterial({2}, 3);
    // One example covered by an earlier rule: neither counted nor covered again.
    AddExample(m->LearnExamples, 3, {2});
    // The flag matters to the results: in TieGoesToTheLowerClass this class 3 example, if counted,
    // would make class 3 win with 2/3 instead of class 2 with 0.5.
    m->LearnExamples.SetCovered(1, true);
    for (double cls : c.MatchedClasses) AddExample(m->LearnExamples, cls, {1});
    for (double cls : c.UnmatchedClasses) AddExample(m->LearnExamples, cls, {2});
    FastEvaluator index(1);
    // Indexed only once the examples and the Covered flag are in place, so that the index is built
    // from the state the update starts with.
    index.Index(*m);

    auto rules = std::make_unique<TRuleSet>();
    // One rule is already held, so the new one must land in slot 2. The starting DefaultP of 0.25
    // is the expected result of no case, so a default left unrecomputed shows up.
    rules->RuleSetCount = 1;
    rules->CoveredCount = 1;
    rules->DefaultClass = 3;
    rules->DefaultP = 0.25;
    TRule fittest;
    fittest.SetChars(Bits("10010"), 5);  // f1 = v1 -> class 2
    fittest.OK = 7;
    fittest.Match = 9;
    RecordingUi ui;

    UpdateRuleSetAndDefaults(*rules, fittest, 1, *m, ui, indexed ? &index : nullptr);

    EXPECT_TRUE(ui.Errors().empty());
    ASSERT_EQ(rules->RuleSetCount, 2);
    EXPECT_EQ(rules->RuleSet[2].Bits, fittest.Chars());
    EXPECT_EQ(rules->RuleSet[2].OK, 7);
    EXPECT_EQ(rules->RuleSet[2].Match, 9);
    // The matching examples were appended right after example 1, so they are numbers 2 to 1 +
    // matched. With two matches, examples 2 and 3 are covered, 4 onwards are not, and CoveredCount
    // is 3.
    const int32_t matched = static_cast<int32_t>(c.MatchedClasses.size());
    EXPECT_EQ(rules->CoveredCount, 1 + matched);
    for (int32_t e = 2; e <= m->LearnCount(); ++e)
      EXPECT_EQ(m->LearnExamples.Covered(e), e <= 1 + matched) << "example " << e;
    EXPECT_EQ(rules->DefaultClass, c.DefaultClass);
    EXPECT_DOUBLE_EQ(rules->DefaultP, c.DefaultP);
  }
}

// Name becomes part of the test's name, so it must be unique among the cases and hold only
// letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(
    Cases, UpdateRuleSetAndDefaultsTest,
    testing::Values(
        // A wrongly classified match (class 1) is set aside all the same.
        DefaultsCase{"OneTwoTwo", {2, 1}, {1, 2, 2}, 2, 2.0 / 3.0},
        DefaultsCase{"TieGoesToTheLowerClass", {2}, {3, 2}, 2, 0.5},
        DefaultsCase{"NoneLeft", {1, 2, 3}, {}, 1, 1.0},
        // Classes outside 1..3 add to no count and so not to the total.
        DefaultsCase{"UnknownClassesCountNowhere", {}, {0, 3, 7, 1, 3}, 3, 2.0 / 3.0},
        DefaultsCase{"OnlyUnknownClassesLeft", {2}, {0}, 1, 1.0}),
    [](const testing::TestParamInfo<DefaultsCase>& info) { return std::string(info.param.Name); });

// Rule after rule taken on a random material, as a run takes them, with the
// matches from a fresh index of each search and with ApplyRule: the Covered
// flags, CoveredCount, DefaultClass and DefaultP agree after every rule, a rule
// without a class position and rules that cover what is left among them.
TEST(UpdateRuleSetAndDefaults, TheIndexSetsAsideWhatApplyRuleDoes) {
  RandomGenerator g;
  // A fixed state makes the material and the rules the same on each run.
  g.RandomState = 12;
  TMaterial plain = learner_testing::RandomMaterial(g, 9, 3, 6000);
  // Both sides start from equal examples, and each then has its own Covered flags changed by its
  // own updates.
  TMaterial indexed = plain;
  auto plainRules = std::make_unique<TRuleSet>();
  auto indexedRules = std::make_unique<TRuleSet>();
  FastEvaluator index(2);
  RecordingUi ui;
  for (int taken = 0; taken < 12; ++taken) {
    // Drawn once per round and used for both sides, so a difference can come only from how the
    // matches are found.
    RuleBits bits = learner_testing::RandomRule(g, plain);
    if (taken == 3)
      for (int c = 1; c <= plain.ClassCount; ++c) bits[plain.ConditionBits + c] = '0';
    // With '1' at all condition positions the rule accepts any value: rule 10 takes what is left,
    // and rule 11 then finds nothing to cover.
    if (taken >= 10) std::fill_n(bits.begin() + 1, plain.ConditionBits, '1');
    TRule fittest;
    fittest.SetChars(bits, plain.RuleLength);
    // Indexed anew in each round because the previous update changed the Covered flags.
    index.Index(indexed);
    UpdateRuleSetAndDefaults(*plainRules, fittest, 1, plain, ui);
    UpdateRuleSetAndDefaults(*indexedRules, fittest, 1, indexed, ui, &index);
    ASSERT_EQ(indexedRules->CoveredCount, plainRules->CoveredCount) << "rule " << taken;
    ASSERT_EQ(indexedRules->DefaultClass, plainRules->DefaultClass) << "rule " << taken;
    // Compared exactly, without a tolerance: equal counts must give the same quotient on both
    // sides.
    ASSERT_EQ(indexedRules->DefaultP, plainRules->DefaultP) << "rule " << taken;
    for (int32_t e = 1; e <= plain.LearnCount(); ++e)
      ASSERT_EQ(indexed.LearnExamples.Covered(e), plain.LearnExamples.Covered(e))
          << "rule " << taken;
  }
  // Also shows that rule 11 counted no example a second time.
  EXPECT_EQ(plainRules->CoveredCount, plain.LearnCount());
  EXPECT_TRUE(ui.Errors().empty());
}

TEST(UpdateRuleSetAndDefaults, AFullRuleSetIsRefusedWithItsBox) {
  auto m = MakeMaterial({2}, 2);
  AddExample(m->LearnExamples, 1, {1});
  auto rules = std::make_unique<TRuleSet>();
  rules->RuleSetCount = MaxRules;
  rules->DefaultClass = 2;
  rules->DefaultP = 0.75;
  TRule fittest;
  // Accepts both values and predicts class 1, so it would cover the only example if it were taken.
  // The unset flag and unchanged default therefore show that the refusal comes before any change.
  fittest.SetChars(Bits("1110"), 4);
  RecordingUi ui;

  // The 7 serves to identify the rule in the error text.
  UpdateRuleSetAndDefaults(*rules, fittest, 7, *m, ui);

  EXPECT_EQ(ui.Errors(), std::vector<std::string>{"Error in UpdateRuleSetAndDefaults! Fittest=7"});
  EXPECT_EQ(rules->RuleSetCount, MaxRules);
  EXPECT_FALSE(m->LearnExamples.Covered(1));
  EXPECT_EQ(rules->DefaultClass, 2);
  EXPECT_EQ(rules->DefaultP, 0.75);
}

// Every slot up to the limit reads as empty until written; a slot keeps what
// was written while others are made; a copy is its own; Clear empties all.
TEST(RuleSlots, ReadEmptyUntilWrittenAndKeepWhatWasWritten) {
  RuleSlots slots;
  // Reads go through a const reference, so looking at an unwritten slot is tested apart from
  // writing one.
  const RuleSlots& read = slots;
  for (size_t n : {size_t{0}, size_t{1}, size_t{31}, size_t{32}, size_t{MaxRules}}) {
    EXPECT_EQ(read[n].OK, 0) << n;
    // Zero here is the null character, not the digit '0' that a written rule holds.
    EXPECT_EQ(read[n].Bits[1], 0) << n;
  }
  // This reference is held while a far slot is written, then compared by address: entries must
  // stay in place, or references held by callers would dangle.
  TRuleSetEntry& first = slots[1];
  first.OK = 7;
  first.Bits[1] = '1';
  slots[MaxRules].Match = 9;  // made after the first slot's block
  EXPECT_EQ(&first, &slots[1]) << "a slot moved when another block was made";
  EXPECT_EQ(read[1].OK, 7);
  EXPECT_EQ(read[MaxRules].Match, 9);
  EXPECT_EQ(read[MaxRules - 40].Match, 0);
  // Changing OK in the copy must leave the original at 7, while the values not touched, Bits[1]
  // and the last slot's Match, carry over.
  RuleSlots copy = slots;
  copy[1].OK = 8;
  EXPECT_EQ(read[1].OK, 7) << "the copy shares its slots";
  EXPECT_EQ(copy[1].Bits[1], '1');
  EXPECT_EQ(copy[MaxRules].Match, 9);
  slots.Clear();
  EXPECT_EQ(read[1].OK, 0);
  EXPECT_EQ(read[MaxRules].Match, 0);
}

TEST(MakeDefaultRule, AcceptsEverythingPredictsTheDefaultClassAndClearsTheCounts) {
  auto m = MakeMaterial({2, 3, 2}, 2);
  auto rules = std::make_unique<TRuleSet>();
  rules->DefaultClass = 2;
  // The stale text has '0' in the conditions and names class 1, at position 8. The default rule
  // must turn positions 1 to 7 to '1' and move the class to position 9, while the filler at 14
  // stays.
  SetRule(*rules, 4, "0000000100000", 12, 30);  // a stale rule in the slot
  RecordingUi ui;

  MakeDefaultRule(*rules, 4, *m, ui);

  EXPECT_TRUE(ui.Errors().empty());
  EXPECT_EQ(BitsText(rules->RuleSet[4].Bits, 13), "1111111010000");
  EXPECT_EQ(rules->RuleSet[4].Bits[14], 'x');
  EXPECT_EQ(rules->RuleSet[4].OK, 0);
  EXPECT_EQ(rules->RuleSet[4].Match, 0);
}

TEST(MakeDefaultRule, BadSlotOrDefaultClassGivesTheBoxAndWritesNothing) {
  auto m = MakeMaterial({2, 3, 2}, 2);
  auto rules = std::make_unique<TRuleSet>();
  SetRule(*rules, 1, "000000010", 5, 6);
  RecordingUi ui;

  rules->DefaultClass = 2;
  // Slots run from 1 to MaxRules, so 0 and MaxRules + 1 are the nearest bad values on either side.
  MakeDefaultRule(*rules, 0, *m, ui);
  MakeDefaultRule(*rules, MaxRules + 1, *m, ui);
  // Class 3 would sit at position 7 + 3 = 10, but the rule ends at 9. The slot itself is valid
  // here, so its old rule must survive.
  rules->DefaultClass = 3;  // no such class: its position lies past the rule
  MakeDefaultRule(*rules, 1, *m, ui);

  EXPECT_EQ(ui.Errors(), std::vector<std::string>(3, "Error in MakeDefaultRule!"));
  EXPECT_EQ(BitsText(rules->RuleSet[1].Bits, 9), "000000010");
  EXPECT_EQ(rules->RuleSet[1].OK, 5);
}

// A first rule to report and the log lines expected from it on. FromRule 4 with three rules held
// leaves just the default line.
struct PerformanceCase {
  int32_t FromRule;
  std::vector<std::string> LogLines;
};

TEST(CountRuleSetPerformance, WritesRulesFromFromRuleThenTheDefaultClass) {
  const std::string defaultLine = "Default class=2 (P=0.67)";
  const std::vector<PerformanceCase> cases = {
      {3, {"R3: 111010101 OK=36 Match=36", defaultLine}},
      {1,
       {"R1: 100111110 OK=4 Match=5", "R2: 011100101 OK=0 Match=-1", "R3: 111010101 OK=36 Match=36",
        defaultLine}},
      {4, {defaultLine}},
  };
  for (const PerformanceCase& c : cases) {
    SCOPED_TRACE(c.FromRule);
    auto m = MakeMaterial({2, 3, 2}, 2);
    auto rules = std::make_unique<TRuleSet>();
    SetRule(*rules, 1, "100111110", 4, 5);
    // A Match of -1 is logged as it stands.
    SetRule(*rules, 2, "011100101", 0, -1);
    SetRule(*rules, 3, "111010101", 36, 36);
    rules->RuleSetCount = 3;
    rules->DefaultClass = 2;
    rules->DefaultP = 2.0 / 3.0;
    LogFile log;
    RecordingUi ui;

    CountRuleSetPerformance(*rules, c.FromRule, *m, testing_support::FixedLocale(), log.Log, ui);

    EXPECT_TRUE(ui.Errors().empty());
    EXPECT_EQ(log.Lines(), c.LogLines);
    // Memo2 gets the default line alone, whichever rules went to the log.
    EXPECT_EQ(ui.Lines(Memo::Memo2), std::vector<std::string>{defaultLine});
  }
}

TEST(CountRuleSetPerformance, ShareUsesTheLocaleSeparatorAndRoundsHalfUp) {
  // The real 0.995 is stored just below 0.995 and so stays 0.99; 0.125 is exact.
  const struct {
    double P;
    const char* Text;
  } cases[] = {{0.5, "0,50"}, {1.0, "1,00"}, {0.995, "0,99"}, {0.125, "0,13"}, {2.0 / 3.0, "0,67"}};
  // No rules are set, so the log holds the default line only. The 0.125 case tells the rounding
  // rule apart: half up gives 0,13, half to even would give 0,12.
  for (const auto& c : cases) {
    auto m = MakeMaterial({2}, 2);
    auto rules = std::make_unique<TRuleSet>();
    rules->DefaultClass = 1;
    rules->DefaultP = c.P;
    LogFile log;
    RecordingUi ui;
    CountRuleSetPerformance(*rules, 1, *m, testing_support::FixedLocale(','), log.Log, ui);
    EXPECT_EQ(log.Lines(),
              std::vector<std::string>{std::string("Default class=1 (P=") + c.Text + ")"});
  }
}

TEST(CountRuleSetPerformance, ClosedRunLogGivesTheBox) {
  auto m = MakeMaterial({2}, 2);
  auto rules = std::make_unique<TRuleSet>();
  SetRule(*rules, 1, "1110");
  rules->RuleSetCount = 1;
  // Never opened, so writing the rule's line fails, and the default line must not reach Memo2
  // either.
  RunLog closed;
  RecordingUi ui;

  CountRuleSetPerformance(*rules, 1, *m, testing_support::FixedLocale(), closed, ui);

  EXPECT_EQ(ui.Errors(), std::vector<std::string>{"Error in CountRuleSetPerformance!"});
  EXPECT_TRUE(ui.Lines(Memo::Memo2).empty());
}

TEST(UpdateRuleListBox, ShowsEachRuleWithItsCountsAndClearsFirst) {
  auto m = MakeMaterial({2, 3, 2}, 2);
  auto rules = std::make_unique<TRuleSet>();
  SetRule(*rules, 1, "111010101", 36, 36);
  SetRule(*rules, 2, "111111110", 0, 0);
  RecordingUi ui;
  // An earlier line that the first update must remove.
  ui.AddLine(Memo::Memo3, "old");

  rules->RuleSetCount = 2;
  UpdateRuleListBox(*rules, *m, ui);
  EXPECT_EQ(ui.Lines(Memo::Memo3), (std::vector<std::string>{"111010101 36/36", "111111110 0/0"}));

  // Slots 1 and 2 still hold their rules; the count alone decides what is listed, so the box ends
  // up empty.
  rules->RuleSetCount = 0;
  UpdateRuleListBox(*rules, *m, ui);
  EXPECT_TRUE(ui.Lines(Memo::Memo3).empty());
  EXPECT_TRUE(ui.Errors().empty());
}

}  // namespace
