#include "program/learn.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/test_support.h"
#include "learner/learner_test_support.h"
#include "program/quiet_load.h"
#include "ruleset/ruleset_test_support.h"

namespace {

using learner_testing::AddExample;
using learner_testing::Bits;
using learner_testing::MakeMaterial;

using ruleset_testing::RuleTexts;

class LearnOptions : public ::testing::Test {
 protected:
  void SetUp() override {
    const std::string stem = testing_support::CopyExample("iris", dir.Path());
    load = LoadQuietly(stem, {});
    ASSERT_TRUE(load.Ok()) << load.Error.Text();
    settings.MinCovering = 3;
  }
  int32_t CoveredFlags() const {
    const TMaterial& m = *load.Material;
    int32_t covered = 0;
    for (int32_t e = 1; e <= m.LearnCount(); ++e) covered += m.LearnExamples.Covered(e) ? 1 : 0;
    return covered;
  }
  testing_support::TempDir dir;
  QuietLoad load;
  LearnSettings settings;
};

// Learn with Prune: the rules kept are counted on every learning example as
// a decision list, the run is the same for the same seed, and the Covered
// flags are those of the rules before the default rule.
TEST_F(LearnOptions, PruneKeepsASettledList) {
  TMaterial& m = *load.Material;
  LearnSettings s = settings;
  s.Prune = 0.3;
  const LearnResult a = Learn(m, s);
  ASSERT_TRUE(a.Ok()) << a.Error.Text();
  int32_t decided = 0;
  for (int32_t r = 1; r < a.Rules->RuleSetCount; ++r) decided += a.Rules->RuleSet[r].Match;
  EXPECT_EQ(decided, a.Covered);
  EXPECT_EQ(CoveredFlags(), a.Covered);
  EXPECT_GT(a.Trace.size(), 0U);
  const LearnResult b = Learn(m, s);
  EXPECT_EQ(RuleTexts(*a.Rules, m), RuleTexts(*b.Rules, m));
  s.Seed = 2;
  EXPECT_NE(RuleTexts(*Learn(m, s).Rules, m), RuleTexts(*a.Rules, m)) << "the seed draws nothing";
}

// The vote's first list is the run without the vote; the others come from the
// next seeds; the Covered flags are the first list's.
TEST_F(LearnOptions, AVoteKeepsTheRunAsItsFirstList) {
  TMaterial& m = *load.Material;
  const LearnResult one = Learn(m, settings);
  ASSERT_TRUE(one.Ok());
  const int32_t covered = CoveredFlags();
  LearnSettings s = settings;
  s.Vote = 3;
  const LearnResult vote = Learn(m, s);
  ASSERT_TRUE(vote.Ok()) << vote.Error.Text();
  ASSERT_EQ(vote.Voters.size(), 2U);
  EXPECT_EQ(RuleTexts(*vote.Rules, m), RuleTexts(*one.Rules, m));
  EXPECT_EQ(CoveredFlags(), covered);
  s = settings;
  s.Seed = 3;
  EXPECT_EQ(RuleTexts(*vote.Voters[1], m), RuleTexts(*Learn(m, s).Rules, m));
  EXPECT_EQ(vote.RuleCount(),
            vote.Rules->RuleSetCount + vote.Voters[0]->RuleSetCount + vote.Voters[1]->RuleSetCount);
}

// A sink that follows the window's panes, or one that says it reads none of
// them: the run is the same, and only the first is given the lines and the
// rule tables and the generation lines, which go to the message pane alone.
TEST_F(LearnOptions, ASinkThatReadsNoPaneGetsTheSameRun) {
  struct Sink : LearnProgress {
    explicit Sink(bool reads) : Reads(reads) {}
    void Line(Memo memo, const std::string& text) override {
      if (memo == Memo::Memo2 && text.rfind("Generation=", 0) == 0) ++GenerationLines;
      ++Lines;
    }
    void RuleSetChanged(const RuleTableReport&) override { ++Tables; }
    bool WantsLines(Memo memo) override { return Reads || memo != Memo::Memo2; }
    bool WantsRuleTables() override { return Reads; }
    bool Reads;
    int Lines = 0, GenerationLines = 0, Tables = 0;
  };
  TMaterial& m = *load.Material;
  for (const double prune : {0.0, 0.3}) {
    LearnSettings s = settings;
    s.Prune = prune;
    Sink reads(true), ignores(false);
    const LearnResult a = Learn(m, s, &reads);
    const LearnResult b = Learn(m, s, &ignores);
    ASSERT_TRUE(a.Ok() && b.Ok()) << a.Error.Text() << b.Error.Text();
    EXPECT_EQ(RuleTexts(*a.Rules, m), RuleTexts(*b.Rules, m));
    ASSERT_EQ(a.Trace.size(), b.Trace.size());
    EXPECT_EQ(reads.GenerationLines, static_cast<int>(a.Trace.size()));
    EXPECT_GT(reads.Tables, 0);
    EXPECT_EQ(ignores.GenerationLines, 0);
    EXPECT_EQ(ignores.Tables, 0);
    EXPECT_GT(ignores.Lines, 0) << "the lines not made for it alone still come";
  }
}

// Features of 2 values, three classes; three lists that each decide the test
// examples their own way.
TEST(TestVote, TheClassMostListsPredictTheEarliestAtATie) {
  auto m = MakeMaterial({2}, 3);
  m->TestExamples.Clear(2);
  const double tests[][2] = {{1, 1}, {2, 2}, {3, 1}, {9, 2}};
  for (const auto& row : tests) m->TestExamples.Append(row);
  LearnResult learnt;
  auto list = [&](const char* rules) {
    auto set = std::make_unique<TRuleSet>();
    for (const char* r = rules; *r != 0; r += 5)
      set->RuleSet[++set->RuleSetCount].Bits = Bits(std::string(r, 5));
    return set;
  };
  // value 1 -> class 1 and value 2 -> class 2 / everything -> 2 / value 1 -> 3
  learnt.Rules = list(
      "10100"
      "01010");
  learnt.Voters.push_back(list("11010"));
  learnt.Voters.push_back(list("10001"));
  const Evaluation e = ::Test(learnt, *m);
  // Value 1: classes 1, 2, 3 once each, the first list's 1; value 2: 2 twice.
  EXPECT_EQ(e.Examples, 4);
  EXPECT_EQ(e.Classified, 4);
  EXPECT_EQ(e.Correct, 2);  // examples 1 and 2
  EXPECT_EQ(e.Cell(1, 1), 1);
  EXPECT_EQ(e.Cell(2, 2), 1);
  EXPECT_EQ(e.Cell(3, 1), 1);
  EXPECT_EQ(e.NoClass[2], 1);
  EXPECT_TRUE(e.RuleMatch.empty());
  EXPECT_EQ(VoteLine(learnt, *m, ','), "Vote of 3 rule lists: (2/#4) #examples=4 Score=50,00%");

  // Without voters, the test of the rule set.
  learnt.Voters.clear();
  EXPECT_EQ(::Test(learnt, *m).Decided, ::Test(*learnt.Rules, *m).Decided);
}

}  // namespace
