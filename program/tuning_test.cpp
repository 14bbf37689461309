#include "program/tuning.h"

#include <gtest/gtest.h>

#include <set>

#include "base/test_support.h"
#include "ruleset/rule_text.h"

namespace {

class Tuning : public ::testing::Test {
 protected:
  void SetUp() override {
    const std::string stem = testing_support::CopyExample("iris", dir_.Path());
    std::string error;
    ASSERT_TRUE(LoadCvMaterial(stem, false, material_, error)) << error;
  }
  testing_support::TempDir dir_;
  CvMaterial material_;
};

// The learning part of an outer fold holds every example outside the fold,
// in order, and none of the fold's own: the inner folds drawn on it never
// see the outer test examples.
TEST_F(Tuning, TheInnerFoldsSeeNoOuterTestExample) {
  const std::vector<int> foldOf = AssignFolds(material_.Classes, 3, FoldSeed(1, 0));
  const TMaterial& all = *material_.Examples;
  for (int fold = 1; fold <= 3; ++fold) {
    const CvMaterial part = MaterialOutside(material_, foldOf, fold);
    // The part's examples, as a fold of it reads them.
    const std::unique_ptr<TMaterial> copy =
        FoldMaterial(part, std::vector<int>(part.Classes.size(), 0), -1);
    const TMaterial& inside = *copy;
    int32_t next = 1;
    for (int32_t e = 1; e <= all.LearnCount(); ++e) {
      if (foldOf[static_cast<size_t>(e - 1)] == fold) continue;
      ASSERT_LE(next, inside.LearnCount());
      for (int f = 0; f <= all.FeatureCount; ++f)
        ASSERT_EQ(inside.LearnExamples.Value(next, f), all.LearnExamples.Value(e, f));
      EXPECT_EQ(part.Classes[static_cast<size_t>(next - 1)],
                material_.Classes[static_cast<size_t>(e - 1)]);
      ++next;
    }
    EXPECT_EQ(next - 1, inside.LearnCount()) << "an example of fold " << fold << " is inside";
    EXPECT_EQ(part.Examples, material_.Examples) << "the part is a view of the material";
  }
}

// Each outer fold is tested on its own examples with the point its inner
// folds ranked first; the runs counted are the runs announced; the choice on
// all examples is the best point of the sweep over the inner folds.
TEST_F(Tuning, EachOuterFoldTestsTheInnerChoice) {
  TunePlan plan;
  plan.Outer.Stem = "iris";
  plan.Outer.Folds = 3;
  plan.Outer.Base = {{"pop", "30"}, {"maxgen", "40"}, {"bitchance", "0.5"}};
  plan.Outer.Grid = {{"mincover", {"2", "60"}}};
  plan.InnerFolds = 2;
  const std::vector<CvPoint> points = GridPoints(plan.Outer);
  int last = 0, total = 0;
  const TuneResult result = RunTune(material_, plan, points, 2, [&](int done, int all) {
    EXPECT_GT(done, last);
    last = done;
    total = all;
  });
  EXPECT_EQ(last, TuneRunCount(plan, 2));
  EXPECT_EQ(total, last);
  ASSERT_EQ(result.Folds.size(), 3U);
  int tested = 0;
  for (const TuneFold& f : result.Folds) {
    ASSERT_TRUE(f.Test.Ok) << f.Test.Error;
    // A covering of 60 of about 66 learning examples learns only the default rule.
    EXPECT_EQ(f.Chosen, (CvPoint{{"mincover", "2"}}));
    tested += f.Test.TestCount;
  }
  EXPECT_EQ(tested, 99);
  CvPlan sweep = plan.Outer;
  sweep.Folds = plan.InnerFolds;
  const std::vector<CvRunResult> runs = RunPlan(material_, sweep, points, 1, {});
  EXPECT_EQ(result.ChosenOnAll,
            points[static_cast<size_t>(RankPoints(points, runs, sweep.Folds, 3).front())]);
  EXPECT_NE(TuneCsv(plan, result).find("\npooled,,,,99,"), std::string::npos)
      << TuneCsv(plan, result);
}

// The rules to keep, learnt on the schedule alongside the outer runs, are
// those LearnChosen learns afterwards with the choice over all the examples,
// on the same material.
TEST_F(Tuning, TheRulesKeptAreThoseLearntWithTheChoice) {
  TunePlan plan;
  plan.Outer.Stem = "iris";
  plan.Outer.Folds = 3;
  plan.Outer.Base = {{"pop", "30"}, {"maxgen", "40"}, {"mincover", "2"}};
  plan.Outer.Grid = {{"bitchance", {"0.5", "0.9"}}, {"prune", {"0", "0.25"}}};
  plan.InnerFolds = 2;
  plan.LearnKept = true;
  const std::vector<CvPoint> points = GridPoints(plan.Outer);
  const TuneResult result = RunTune(material_, plan, points, 3, {});
  ASSERT_FALSE(result.ChosenOnAll.empty());
  ASSERT_TRUE(result.Learnt);
  ASSERT_TRUE(result.Kept.Ok()) << result.Kept.Error.Text();
  std::unique_ptr<TMaterial> m;
  const LearnResult later = LearnChosen(material_, plan.Outer, result.ChosenOnAll, m);
  ASSERT_TRUE(later.Ok()) << later.Error.Text();
  const RuleTableReport kept =
      ReportRuleSet(*result.Kept.Rules, *result.KeptOn, RuleTableReport::Counts::Learning);
  const RuleTableReport again = ReportRuleSet(*later.Rules, *m, RuleTableReport::Counts::Learning);
  ASSERT_EQ(kept.Rules.size(), again.Rules.size());
  EXPECT_GT(kept.Rules.size(), 1U);
  for (size_t r = 0; r < kept.Rules.size(); ++r) {
    EXPECT_EQ(kept.Rules[r].Conditions, again.Rules[r].Conditions) << "rule " << r + 1;
    EXPECT_EQ(kept.Rules[r].Class, again.Rules[r].Class);
    EXPECT_EQ(kept.Rules[r].OK, again.Rules[r].OK);
    EXPECT_EQ(kept.Rules[r].Match, again.Rules[r].Match);
  }
  // Without LearnKept the rules are left to the caller.
  plan.LearnKept = false;
  EXPECT_FALSE(RunTune(material_, plan, points, 3, {}).Learnt);
}

// The default grid leaves out what is given; a given minimum covering leaves
// out the covering share, which would replace it.
TEST(DefaultTuneGrid, LeavesOutTheSettingsGiven) {
  auto names = [](const std::vector<std::string>& given) {
    std::vector<std::string> out;
    for (const auto& [name, values] : DefaultTuneGrid(given)) out.push_back(name);
    return out;
  };
  EXPECT_EQ(names({}), (std::vector<std::string>{"bitchance", "covershare", "prune"}));
  EXPECT_EQ(names({"bitchance", "seed"}), (std::vector<std::string>{"covershare", "prune"}));
  EXPECT_EQ(names({"mincover"}), (std::vector<std::string>{"bitchance", "prune"}));
  for (const auto& [name, values] : DefaultTuneGrid({})) {
    CvPlan plan;
    std::string text = name + "=", error;
    for (size_t i = 0; i < values.size(); ++i) text += (i > 0 ? "," : "") + values[i];
    EXPECT_TRUE(AddGridOption(plan, text, error)) << error;
  }
}

}  // namespace
