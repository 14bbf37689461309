#include "program/cross_validation.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <map>
#include <mutex>
#include <set>
#include <sstream>
#include <thread>

#include "base/test_support.h"
#include "program/program_test_support.h"
#include "program/rule_commands.h"
#include "ruleset/evaluation.h"

namespace {

using testing_support::TempDir;

// The published first outputs of SplitMix64 from the state 0 and 1234567.
TEST(FoldGenerator, IsSplitMix64) {
  FoldGenerator zero(0);
  EXPECT_EQ(zero.Next(), 0xE220A8397B1DCDAFULL);
  EXPECT_EQ(zero.Next(), 0x6E789E6AA1B965F4ULL);
  FoldGenerator other(1234567);
  EXPECT_EQ(other.Next(), 6457827717110365317ULL);
  EXPECT_EQ(other.Next(), 3203168211198807973ULL);
  // The product of a 64-bit draw and 3 is below 3 * 2^64, so its high half can be 0, 1 or 2. The
  // loop checks this bound, not how even the draws are.
  FoldGenerator below(7);
  for (int i = 0; i < 1000; ++i) EXPECT_LT(below.Below(3), 3U);
}

// Each class is spread over the folds evenly, the folds differ in size by at
// most one, the same seed gives the same folds and another seed others.
TEST(AssignFolds, StratifiesAndRepeats) {
  std::vector<int> classes;
  classes.reserve(103);
  // The strata are unequal on purpose of the check: 58 examples of class 2, 30 of class 1 and 15
  // of class 3. Their sum, 103, is a multiple of none of the fold counts, so some folds must be
  // one larger than others.
  for (int i = 0; i < 103; ++i) classes.push_back(i % 7 == 0 ? 3 : (i % 3 == 0 ? 1 : 2));
  for (int folds : {2, 5, 10}) {
    const std::vector<int> foldOf = AssignFolds(classes, folds, 42);
    std::map<int, int> sizes;
    std::map<std::pair<int, int>, int> perClass;
    std::map<int, int> classSizes;
    for (size_t i = 0; i < classes.size(); ++i) {
      ASSERT_GE(foldOf[i], 1);
      ASSERT_LE(foldOf[i], folds);
      ++sizes[foldOf[i]];
      ++perClass[{classes[i], foldOf[i]}];
      ++classSizes[classes[i]];
    }
    int smallest = 1000, largest = 0;
    for (const auto& [fold, size] : sizes) {
      smallest = std::min(smallest, size);
      largest = std::max(largest, size);
    }
    // A fold without examples would have no entry in the map and would escape the smallest/largest
    // comparison, so the number of entries is checked too.
    EXPECT_EQ(static_cast<int>(sizes.size()), folds);
    EXPECT_LE(largest - smallest, 1) << folds << " folds";
    for (const auto& [c, total] : classSizes) {
      for (int f = 1; f <= folds; ++f) {
        // Multiplied out to stay in integers: n may differ from total / folds by at most one.
        // Class 3 has 15 examples, so in 10 folds n = 1 gives 5 and n = 2 gives 5, both allowed,
        // while n = 0 or 3 gives 15 and fails.
        const int n = perClass[{c, f}];
        EXPECT_LE(std::abs(n * folds - total), folds) << "class " << c << " fold " << f;
      }
    }
    EXPECT_EQ(AssignFolds(classes, folds, 42), foldOf);
    EXPECT_NE(AssignFolds(classes, folds, 43), foldOf);
  }
  EXPECT_NE(FoldSeed(42, 0), FoldSeed(42, 1));
  EXPECT_EQ(FoldSeed(42, 1), FoldSeed(42, 1));
}

TEST(GridPoints, FirstOptionSlowest) {
  CvPlan plan;
  // An empty grid still yields one point, without settings of its own, so a plain cross-validation
  // takes the same path as a sweep.
  EXPECT_EQ(GridPoints(plan).size(), 1U);
  plan.Grid = {{"mincover", {"2", "5"}}, {"bitchance", {"0.5", "0.7", "0.9"}}};
  const std::vector<CvPoint> points = GridPoints(plan);
  ASSERT_EQ(points.size(), 6U);
  EXPECT_EQ(points[0], (CvPoint{{"mincover", "2"}, {"bitchance", "0.5"}}));
  EXPECT_EQ(points[5], (CvPoint{{"mincover", "5"}, {"bitchance", "0.9"}}));
  plan.Folds = 3;
  plan.Repeats = 2;
  // Index 11 with 3 folds and 2 repeats: 6 runs belong to point 0, the next 3 to repeat 0 of point
  // 1, and the remaining 2 lead to the third fold, which is counted from 1.
  const CvRunId id = RunIdOf(plan, 3 * 2 + 3 + 2);
  EXPECT_EQ(id.Point, 1);
  EXPECT_EQ(id.Repeat, 1);
  EXPECT_EQ(id.Fold, 3);
}

class CrossValidation : public ::testing::Test {
 protected:
  void SetUp() override { stem_ = testing_support::CopyExample("iris", dir_.Path()); }
  // The learning file of the copy, and a plan of `folds` folds over it.
  CvMaterial Material() const {
    CvMaterial material;
    std::string error;
    EXPECT_TRUE(LoadCvMaterial(stem_, false, material, error)) << error;
    return material;
  }
  CvPlan Plan(int folds) const {
    CvPlan plan;
    plan.Stem = stem_;
    plan.Folds = folds;
    return plan;
  }
  TempDir dir_;
  std::string stem_;
};

// Every run is the same on one worker as on four, each fold's test holds
// its share of the examples, and the confusion counts add up to the test.
TEST_F(CrossValidation, SameRunsOnAnyNumberOfWorkers) {
  CvMaterial material;
  std::string error;
  ASSERT_TRUE(LoadCvMaterial(stem_, false, material, error)) << error;
  EXPECT_EQ(material.Classes.size(), 99U);
  ASSERT_EQ(material.ClassNames.size(), 3U);
  CvPlan plan;
  plan.Stem = stem_;
  plan.Folds = 3;
  plan.Base = {{"mincover", "5"}, {"pop", "40"}};
  plan.Grid = {{"seed", {"1", "2"}}};
  const std::vector<CvPoint> points = GridPoints(plan);
  int calls = 0;
  const std::vector<CvRunResult> one = RunPlan(material, plan, points, 1, [&](int done, int total) {
    ++calls;
    EXPECT_EQ(done, calls);
    EXPECT_EQ(total, 6);
  });
  EXPECT_EQ(calls, 6);
  const std::vector<CvRunResult> four = RunPlan(material, plan, points, 4, {});
  ASSERT_EQ(one.size(), 6U);
  ASSERT_EQ(four.size(), 6U);
  for (size_t i = 0; i < one.size(); ++i) {
    ASSERT_TRUE(one[i].Ok) << one[i].Error;
    EXPECT_EQ(one[i].TestCount, 33);
    EXPECT_EQ(one[i].LearnCount, 66);
    EXPECT_GT(one[i].Rules, 0);
    int64_t tested = 0;
    for (int64_t n : one[i].Confusion) tested += n;
    EXPECT_EQ(tested, 33);
    EXPECT_EQ(four[i].Correct, one[i].Correct);
    EXPECT_EQ(four[i].Rules, one[i].Rules);
    EXPECT_EQ(four[i].Confusion, one[i].Confusion);
  }
  const std::string sweep = SweepCsv(plan, material, points, one);
  EXPECT_EQ(sweep.substr(0, sweep.find('\n')),
            "rank,seed,runs,failed,score_mean,score_sd,rules_mean,rules_sd,seconds,"
            "f1_Iris-setosa,f1_Iris-versicolor,f1_Iris-virginica");
}

// Points that differ in the minimum fitness alone follow one another on each
// fold, and a run taken from the point before is the run the point makes
// itself; points that differ otherwise take nothing from each other.
TEST_F(CrossValidation, ARunTakenFromAnotherMinimumFitnessIsTheRunMade) {
  const CvMaterial material = Material();
  ASSERT_FALSE(material.Classes.empty());
  CvPlan plan = Plan(3);
  plan.Grid = {{"mincover", {"2", "5"}}, {"minfit", {"0", "30", "40", "50", "60", "100"}}};
  // Also where a run is several runs: the learning part's and its pruning,
  // or the lists of a vote.
  const std::vector<std::vector<CvSetting>> options = {{}, {{"prune", "0.25"}}, {{"vote", "2"}}};
  for (const std::vector<CvSetting>& option : options) {
    SCOPED_TRACE(option.empty() ? std::string("no option") : option[0].first);
    plan.Base = {{"pop", "40"}, {"maxgen", "60"}};
    plan.Base.insert(plan.Base.end(), option.begin(), option.end());
    const std::vector<CvPoint> points = GridPoints(plan);
    const std::vector<int> before = SameRunChains(plan, points);
    EXPECT_EQ(before, (std::vector<int>{-1, 0, 1, 2, 3, 4, -1, 6, 7, 8, 9, 10}));
    CvCounts counts;
    const std::vector<CvRunResult> runs = RunPlan(material, plan, points, 3, {}, nullptr, &counts);
    EXPECT_GT(counts.Same.load(), 0) << "no run was taken from another point's";
    EXPECT_LT(counts.Same.load(), 30) << "runs of another threshold were taken as the same";
    EXPECT_EQ(counts.Finished.load(), 36);
    const std::vector<int> foldOf =
        AssignFolds(material.Classes, plan.Folds, FoldSeed(plan.Seed, 0));
    for (size_t i = 0; i < runs.size(); ++i) {
      const CvRunId id = RunIdOf(plan, static_cast<int>(i));
      const CvRunResult made =
          RunFold(material, plan, points[static_cast<size_t>(id.Point)], foldOf, id.Fold);
      SCOPED_TRACE("run " + std::to_string(i));
      ASSERT_TRUE(runs[i].Ok) << runs[i].Error;
      EXPECT_EQ(runs[i].Correct, made.Correct);
      EXPECT_EQ(runs[i].Rules, made.Rules);
      EXPECT_EQ(runs[i].OnlyDefault, made.OnlyDefault);
      EXPECT_EQ(runs[i].Confusion, made.Confusion);
      EXPECT_TRUE(made.SameRun.Holds(std::stod(points[static_cast<size_t>(id.Point)][1].second)))
          << "a run is not among the runs of its own threshold";
    }
  }
  plan.Base = {{"pop", "40"}, {"maxgen", "60"}};
  const std::vector<CvPoint> points = GridPoints(plan);
  const std::vector<CvRunResult> runs = RunPlan(material, plan, points, 3, {});
  // Another population is another run, whatever the thresholds say.
  CvRunResult earlier = runs[0];
  earlier.SameRun = FitnessRange();
  EXPECT_TRUE(SameRunAs(earlier, plan, points[0], points[1]));
  EXPECT_FALSE(SameRunAs(earlier, plan, points[0], points[6]));
  EXPECT_FALSE(
      SameRunAs(earlier, plan, points[0], {{"mincover", "2"}, {"minfit", "30"}, {"pop", "41"}}));
  earlier.Ok = false;
  EXPECT_FALSE(SameRunAs(earlier, plan, points[0], points[1])) << "a failed run is taken";
}

// A cancel before the start runs nothing, one during the runs stops those
// left, and no run writes a file, not even a temporary one.
TEST_F(CrossValidation, CancelStopsTheRunsLeftAndNothingIsWritten) {
  TempDir scratch;
  // The environment is changed before any run starts its threads.
  const char* const oldTmp = std::getenv("TMPDIR");  // NOLINT(concurrency-mt-unsafe)
  const std::string keptTmp = oldTmp != nullptr ? oldTmp : "";
  setenv("TMPDIR", scratch.Path().c_str(), 1);  // NOLINT(concurrency-mt-unsafe)
  CvMaterial material;
  std::string error;
  ASSERT_TRUE(LoadCvMaterial(stem_, true, material, error)) << error;
  EXPECT_EQ(material.Classes.size(), 150U);
  CvPlan plan;
  plan.Stem = stem_;
  plan.Folds = 5;
  plan.Base = {{"mincover", "5"}};
  std::atomic<bool> cancel{true};
  std::vector<CvRunResult> runs = RunPlan(material, plan, GridPoints(plan), 2, {}, &cancel);
  for (const CvRunResult& run : runs) EXPECT_FALSE(run.Done);
  cancel = false;
  runs = RunPlan(
      material, plan, GridPoints(plan), 2, [&](int done, int) { cancel = done >= 2; }, &cancel);
  int done = 0;
  for (const CvRunResult& run : runs) done += run.Done ? 1 : 0;
  EXPECT_GE(done, 2);
  EXPECT_LT(done, 5);
  EXPECT_TRUE(std::filesystem::is_empty(scratch.Path()));
  if (oldTmp != nullptr)
    setenv("TMPDIR", keptTmp.c_str(), 1);  // NOLINT(concurrency-mt-unsafe)
  else
    unsetenv("TMPDIR");  // NOLINT(concurrency-mt-unsafe)
}

// A fold's run is the window's run on that fold's files (load, learn, test),
// with the evaluator on every core: the same test counts, rules and matrix.
TEST_F(CrossValidation, AFoldIsTheWindowsRunOnItsFiles) {
  CvMaterial material;
  std::string error;
  ASSERT_TRUE(LoadCvMaterial(stem_, false, material, error)) << error;
  CvPlan plan;
  plan.Stem = stem_;
  plan.Folds = 3;
  plan.Base = {{"mincover", "4"}, {"seed", "9"}};
  const std::vector<int> foldOf = AssignFolds(material.Classes, 3, FoldSeed(1, 0));
  const CvRunResult fold = RunFold(material, plan, CvPoint{{"pop", "30"}}, foldOf, 2);
  ASSERT_TRUE(fold.Ok) << fold.Error;

  // Every line of the example's learning file is an example.
  program_testing::Session<> s;
  std::string learn, test, line;
  std::istringstream lines(testing_support::ReadFile(stem_ + ".dat"));
  for (size_t i = 0; std::getline(lines, line); ++i)
    (foldOf.at(i) == 2 ? test : learn) += line + "\n";
  testing_support::WriteFile(s.File("iris.nam"), testing_support::ReadFile(stem_ + ".nam"));
  testing_support::WriteFile(s.File("iris.dat"), learn);
  testing_support::WriteFile(s.File("iris.tes"), test);
  s.Load(s.File("iris.nam"));
  s.Set(Edit::MinCoveringE, "4");
  s.Set(Edit::RandomSeedE, "9");
  s.Set(Edit::NPopElementsE, "30");
  s.Learn();
  TestRulesBClick(s.p, s.ui);
  ASSERT_TRUE(s.ui.Errors().empty());
  EXPECT_EQ(s.p.Rules.RuleSetCount, fold.Rules);
  int64_t classified = fold.TestCount;
  const size_t classes = material.ClassNames.size();
  for (size_t c = 0; c < classes; ++c) classified -= fold.Confusion[c * (classes + 1)];
  const std::vector<std::string> memo = s.ui.Lines(Memo::Memo2);
  EXPECT_NE(
      std::find(memo.begin(), memo.end(),
                "Test Performance: (" + std::to_string(fold.Correct) + "/#" +
                    std::to_string(classified) + ") #examples=" + std::to_string(fold.TestCount) +
                    " Score=" + FixedText(fold.Score(), 2) + "%"),
      memo.end());
  const Evaluation window = Evaluate(s.p.Rules, s.p.Material, s.p.Material.TestExamples);
  EXPECT_EQ(window.Confusion, fold.Confusion);
}

// A grid value that its setting does not take is refused with the plan.
// One worker takes the jobs that may start by the work they lead to, their
// own and that of the jobs waiting for them, the most first and ties in
// order of their numbers, and a job waiting for others only once they have
// ended; on several workers every job runs once and after those it waits
// for; once stopped, no job starts.
TEST(RunSchedule, LongestWorkFirstAfterTheJobsWaitedFor) {
  CvSchedule schedule;
  // Jobs 0..3 cost 1, 5, 5, 3; job 4 (cost 9) waits for jobs 0 and 3, which
  // so lead to 10 and 12.
  schedule.Cost = {1, 5, 5, 3, 9};
  schedule.Then = {4, -1, -1, 4, -1};
  std::vector<int> order;
  RunSchedule(schedule, 1, [&](int job, FastEvaluator&) { order.push_back(job); });
  EXPECT_EQ(order, (std::vector<int>{3, 0, 4, 1, 2}));

  for (int workers : {2, 3, 8}) {
    std::mutex mutex;
    std::vector<int> ended;
    RunSchedule(schedule, workers, [&](int job, FastEvaluator&) {
      std::this_thread::sleep_for(std::chrono::milliseconds(job == 0 ? 20 : 1));
      std::lock_guard<std::mutex> lock(mutex);
      ended.push_back(job);
    });
    ASSERT_EQ(ended.size(), 5U) << workers << " workers";
    const auto at = [&](int job) { return std::find(ended.begin(), ended.end(), job); };
    EXPECT_GT(at(4), at(0)) << "job 4 ended before job 0, which it waits for";
    EXPECT_GT(at(4), at(3)) << "job 4 ended before job 3, which it waits for";
    std::sort(ended.begin(), ended.end());
    EXPECT_EQ(ended, (std::vector<int>{0, 1, 2, 3, 4}));
  }

  std::atomic<bool> stop{false};
  order.clear();
  RunSchedule(
      schedule, 1,
      [&](int job, FastEvaluator&) {
        order.push_back(job);
        stop = true;
      },
      &stop);
  EXPECT_EQ(order, (std::vector<int>{3}));
}

TEST(AddGridOption, RefusesValuesTheSettingDoesNotTake) {
  CvPlan plan;
  std::string error;
  EXPECT_FALSE(AddGridOption(plan, "mincover=2,a", error));
  EXPECT_EQ(error, "mincover: \"a\" is not a whole number");
  EXPECT_FALSE(AddGridOption(plan, "bitchance=0.5,1.5", error));
  EXPECT_EQ(error, "bitchance: must lie in 0..1");
  EXPECT_FALSE(AddGridOption(plan, "mincover=2,,5", error));
  EXPECT_EQ(error, "mincover=2,,5: an empty value");
  EXPECT_FALSE(AddGridOption(plan, "mincover=2,2", error));
  EXPECT_EQ(error, "mincover=2,2: 2 is given twice");
  EXPECT_FALSE(AddGridOption(plan, "minfit=200", error));
  EXPECT_EQ(error, "minfit: must lie in 0..100");
  EXPECT_FALSE(AddGridOption(plan, "mincover=", error));
  EXPECT_EQ(error, "mincover=: no value");
  EXPECT_FALSE(AddGridOption(plan, "colour=1", error));
  EXPECT_TRUE(plan.Grid.empty());
  EXPECT_TRUE(AddGridOption(plan, "pop=20,40", error)) << error;
}

// A point whose runs all failed is ranked last with its figures empty.
TEST_F(CrossValidation, FailedPointsComeLastWithoutFigures) {
  CvMaterial material;
  std::string error;
  ASSERT_TRUE(LoadCvMaterial(stem_, false, material, error)) << error;
  CvPlan plan;
  plan.Stem = stem_;
  plan.Folds = 2;
  plan.Grid = {{"pop", {"20", "30"}}};
  const std::vector<CvPoint> points = GridPoints(plan);
  std::vector<CvRunResult> runs(4);
  for (int i = 0; i < 4; ++i) {
    runs[i].Done = true;
    runs[i].Ok = i >= 2;
    runs[i].Error = runs[i].Ok ? "" : "it failed";
    runs[i].TestCount = 10;
    runs[i].Correct = 7;
    runs[i].Confusion.assign(size_t{12}, 0);
  }
  EXPECT_EQ(RankPoints(points, runs, 2, 3), (std::vector<int>{1, 0}));
  const std::string csv = SweepCsv(plan, material, points, runs);
  EXPECT_NE(csv.find("\n2,20,2,2,,,,,,,,\n"), std::string::npos) << csv;
  const CvFailures failures = FailuresOf(runs);
  EXPECT_EQ(failures.Failed, 2);
  EXPECT_EQ(failures.First, 0);
}

TEST_F(CrossValidation, RefusesUnreadableMaterial) {
  CvMaterial material;
  std::string error;
  EXPECT_FALSE(LoadCvMaterial(dir_.Path() + "/missing", false, material, error));
  EXPECT_EQ(error, dir_.Path() + "/missing.nam: cannot be read");
  // The names file does not declare the class Rose, so the second line must make the load fail
  // with a message that names the data file.
  testing_support::WriteFile(stem_ + ".dat", "5.1,3.5,1.4,0.2,Iris-setosa\n5.1,3.5,1.4,0.2,Rose\n");
  EXPECT_FALSE(LoadCvMaterial(stem_, false, material, error));
  EXPECT_NE(error.find("iris.dat: "), std::string::npos) << error;
}

}  // namespace
