#include "program/tuning.h"

#include <algorithm>
#include <cmath>
#include <mutex>
#include <numeric>

#include "program/class_cuts.h"
#include "program/learn.h"

namespace {

double Mean(const std::vector<double>& values) {
  return values.empty() ? 0.0
                        : std::accumulate(values.begin(), values.end(), 0.0) /
                              static_cast<double>(values.size());
}

double Sd(const std::vector<double>& values) {
  if (values.size() < 2) return 0.0;
  const double mean = Mean(values);
  double sum = 0;
  for (double v : values) sum += (v - mean) * (v - mean);
  return std::sqrt(sum / static_cast<double>(values.size() - 1));
}

// The inner plan over the learning part of a fold.
CvPlan InnerPlan(const TunePlan& plan, uint64_t seed) {
  CvPlan inner = plan.Outer;
  inner.Folds = plan.InnerFolds;
  inner.Repeats = 1;
  inner.Seed = seed;
  return inner;
}

// The best point of the runs of an inner cross-validation (-1: none finished
// well), and its mean score.
int Best(const CvMaterial& part, const CvPlan& inner, const std::vector<CvPoint>& points,
         const std::vector<CvRunResult>& runs, double& score) {
  const int classCount = static_cast<int>(part.ClassNames.size());
  const int best = RankPoints(points, runs, inner.Folds, classCount).front();
  const auto first = runs.begin() + static_cast<std::ptrdiff_t>(best) * inner.Folds;
  const CvSummary s = Summarise(std::vector<CvRunResult>(first, first + inner.Folds), classCount);
  score = s.ScoreMean;
  return s.Scored() ? best : -1;
}

// The examples one inner cross-validation draws its folds on: an outer fold's
// learning part (Fold 1..) or all of them (Fold 0), with its runs.
struct TunePart {
  int Fold = 0;
  CvMaterial Material;
  CvPlan Inner;
  std::vector<int> FoldOf;
  int FirstJob = 0;
  std::vector<CvRunResult> Runs;
  bool Tested = false;  // the outer run was made
  TuneFold Outcome;
  // All the examples with LearnKept: the point their inner runs chose, and
  // the rules learnt with it (once Learnt).
  int KeptPoint = -1;
  bool Learnt = false;
  LearnResult Kept;
  std::unique_ptr<TMaterial> KeptOn;
};

// The rules to keep, learnt with the point the inner runs over all the
// examples chose, once they have all finished.
void LearnKept(TunePart& part, const TunePlan& plan, const std::vector<CvPoint>& points,
               const std::atomic<bool>* cancel, FastEvaluator& evaluator) {
  const bool finished =
      std::all_of(part.Runs.begin(), part.Runs.end(), [](const CvRunResult& r) { return r.Done; });
  if (!finished || (cancel != nullptr && cancel->load())) return;
  double score = 0;
  part.KeptPoint = Best(part.Material, part.Inner, points, part.Runs, score);
  if (part.KeptPoint < 0) return;
  part.Kept = LearnChosen(part.Material, plan.Outer, points[static_cast<size_t>(part.KeptPoint)],
                          part.KeptOn, cancel, &evaluator);
  part.Learnt = !part.Kept.Stopped;
}

}  // namespace

CvMaterial MaterialOutside(const CvMaterial& material, const std::vector<int>& foldOf, int fold) {
  CvMaterial part;
  part.Stem = material.Stem;
  part.ClassNames = material.ClassNames;
  part.Examples = material.Examples;
  for (size_t i = 0; i < material.Classes.size(); ++i) {
    if (foldOf[i] == fold) continue;
    part.Rows.push_back(material.Row(i));
    part.Classes.push_back(material.Classes[i]);
  }
  return part;
}

uint64_t InnerSeed(uint64_t seed, int fold) {
  FoldGenerator g(FoldSeed(seed, 0));
  uint64_t draw = 0;
  for (int i = 0; i < fold; ++i) draw = g.Next();
  return draw;
}

int TuneRunCount(const TunePlan& plan, int points) {
  return (plan.Outer.Folds + 1) * points * plan.InnerFolds + plan.Outer.Folds;
}

TuneResult RunTune(const CvMaterial& material, const TunePlan& plan,
                   const std::vector<CvPoint>& points, int workers,
                   const std::function<void(int, int)>& progress, const std::atomic<bool>* cancel,
                   CvCounts* counts, int only) {
  TuneResult result;
  const int total = TuneRunCount(plan, static_cast<int>(points.size()));
  auto stopped = [&] { return cancel != nullptr && cancel->load(); };
  const std::vector<int> foldOf =
      AssignFolds(material.Classes, plan.Outer.Folds, FoldSeed(plan.Outer.Seed, 0));
  const int innerRuns = static_cast<int>(points.size()) * plan.InnerFolds;

  // 1 - The parts: each outer fold's learning part, whose inner folds choose
  // the point its outer run tests, and all the examples, for the choice of
  // the rules to keep. All their runs go on one schedule, each outer run
  // after its part's inner runs.
  std::vector<TunePart> parts;
  for (int fold = 1; fold <= plan.Outer.Folds; ++fold) {
    if (only >= 0 && only != fold) continue;
    TunePart& part = parts.emplace_back();
    part.Fold = fold;
    part.Material = MaterialOutside(material, foldOf, fold);
    part.Inner = InnerPlan(plan, InnerSeed(plan.Outer.Seed, fold));
  }
  if (only < 0 || only == 0) {
    TunePart& part = parts.emplace_back();
    part.Material = material;
    part.Inner = InnerPlan(plan, plan.Outer.Seed);
  }
  std::vector<LearnSettings> settings(points.size());
  for (size_t p = 0; p < points.size(); ++p) PlanSettings(plan.Outer, points[p], settings[p]);
  // The runs of an inner fold whose points may make the same run go one
  // after the other, each after the one it may be, the last before the
  // outer run.
  const std::vector<int> before = SameRunChains(plan.Outer, points);
  CvSchedule schedule;
  // Per job: its part, and its run of the part (innerRuns: the outer run).
  std::vector<std::pair<int, int>> jobs;
  for (size_t k = 0; k < parts.size(); ++k) {
    TunePart& part = parts[k];
    part.FoldOf =
        AssignFolds(part.Material.Classes, part.Inner.Folds, FoldSeed(part.Inner.Seed, 0));
    part.Runs.resize(static_cast<size_t>(innerRuns));
    part.FirstJob = static_cast<int>(jobs.size());
    // An outer fold's test, or the rules to keep, after the part's inner runs.
    const int outer = part.Fold > 0 || plan.LearnKept ? part.FirstJob + innerRuns : -1;
    for (int i = 0; i < innerRuns; ++i) {
      const CvRunId id = RunIdOf(part.Inner, i);
      const auto test = std::count(part.FoldOf.begin(), part.FoldOf.end(), id.Fold);
      const int learn = static_cast<int>(part.FoldOf.size()) - static_cast<int>(test);
      jobs.emplace_back(static_cast<int>(k), i);
      schedule.Cost.push_back(RunCost(settings[static_cast<size_t>(id.Point)], learn));
      schedule.Then.push_back(outer);
      const int q = before[static_cast<size_t>(id.Point)];
      if (q >= 0)
        schedule.Then[static_cast<size_t>(part.FirstJob + i - (id.Point - q) * part.Inner.Folds)] =
            part.FirstJob + i;
    }
    if (outer >= 0) {
      // Whatever point is chosen: as long as the longest, so it goes first.
      double cost = 0;
      for (const LearnSettings& s : settings)
        cost = std::max(cost, RunCost(s, static_cast<int>(part.FoldOf.size())));
      jobs.emplace_back(static_cast<int>(k), innerRuns);
      schedule.Cost.push_back(cost);
      schedule.Then.push_back(-1);
    }
  }

  // 2 - The runs. An outer run takes the point its part's inner runs rank
  // first and tests it on its fold.
  std::mutex mutex;
  int done = 0;
  auto ran = [&] {
    std::lock_guard<std::mutex> lock(mutex);
    ++done;
    if (progress) progress(done, total);
  };
  RunSchedule(
      schedule, workers,
      [&](int job, FastEvaluator& evaluator) {
        TunePart& part = parts[static_cast<size_t>(jobs[static_cast<size_t>(job)].first)];
        const int i = jobs[static_cast<size_t>(job)].second;
        if (i < innerRuns) {
          const CvRunId id = RunIdOf(part.Inner, i);
          const int q = before[static_cast<size_t>(id.Point)];
          const CvRunResult* earlier =
              q >= 0 ? &part.Runs[static_cast<size_t>(i - (id.Point - q) * part.Inner.Folds)]
                     : nullptr;
          CvRunResult& r = part.Runs[static_cast<size_t>(i)];
          r = RunFoldAfter(earlier, q >= 0 ? &points[static_cast<size_t>(q)] : nullptr,
                           part.Material, part.Inner, points[static_cast<size_t>(id.Point)],
                           part.FoldOf, id.Fold, cancel, counts, &evaluator);
          if (r.Done) ran();
          return;
        }
        if (part.Fold == 0) {
          LearnKept(part, plan, points, cancel, evaluator);
          return;
        }
        TuneFold& outcome = part.Outcome;
        outcome.Fold = part.Fold;
        const int best = Best(part.Material, part.Inner, points, part.Runs, outcome.InnerScore);
        if (best >= 0) {
          outcome.Chosen = points[static_cast<size_t>(best)];
          outcome.Test = RunFoldAfter(nullptr, nullptr, material, plan.Outer, outcome.Chosen,
                                      foldOf, part.Fold, cancel, counts, &evaluator);
        } else {
          outcome.Test.Done = true;
          outcome.Test.Error = "every point of the grid failed in the inner folds";
        }
        part.Tested = true;
        if (outcome.Test.Done) ran();
      },
      cancel);

  // 3 - The outer folds finished, in order, and the choice over all the
  // examples when its runs all finished.
  for (TunePart& part : parts) {
    if (part.Fold > 0) {
      if (part.Tested && part.Outcome.Test.Done) result.Folds.push_back(std::move(part.Outcome));
      continue;
    }
    const bool finished = std::all_of(part.Runs.begin(), part.Runs.end(),
                                      [](const CvRunResult& r) { return r.Done; });
    if (!finished || stopped()) continue;
    const int best = Best(part.Material, part.Inner, points, part.Runs, result.ScoreOnAll);
    if (best < 0) continue;
    result.ChosenOnAll = points[static_cast<size_t>(best)];
    if (part.Learnt && part.KeptPoint == best) {
      result.Learnt = true;
      result.Kept = std::move(part.Kept);
      result.KeptOn = std::move(part.KeptOn);
    }
  }
  result.Stopped = stopped();
  return result;
}

std::string TuneCsv(const TunePlan& plan, const TuneResult& result) {
  std::string csv = "fold";
  for (const auto& [name, values] : plan.Outer.Grid) csv += "," + name;
  csv += ",inner_score,learn,test,correct,score,rules,error\n";
  std::vector<double> scores;
  int64_t test = 0, correct = 0;
  for (const TuneFold& f : result.Folds) {
    csv += std::to_string(f.Fold);
    for (const auto& [name, values] : plan.Outer.Grid) {
      std::string value;
      for (const auto& [chosenName, chosenValue] : f.Chosen)
        if (chosenName == name) value = chosenValue;
      csv += "," + value;
    }
    const CvRunResult& r = f.Test;
    if (r.Ok) {
      csv += "," + FixedText(f.InnerScore, 2) + "," + std::to_string(r.LearnCount) + "," +
             std::to_string(r.TestCount) + "," + std::to_string(r.Correct) + "," +
             FixedText(r.Score(), 2) + "," + std::to_string(r.Rules) + ",\n";
      scores.push_back(r.Score());
      test += r.TestCount;
      correct += r.Correct;
    } else {
      std::string why = r.Error;
      std::replace(why.begin(), why.end(), ',', ';');
      csv += ",,,,,,," + why + "\n";
    }
  }
  const std::string gridGap(plan.Outer.Grid.size(), ',');
  if (!scores.empty()) {
    csv += "mean" + gridGap + ",,,,," + FixedText(Mean(scores), 2) + ",,\n";
    csv += "sd" + gridGap + ",,,,," + FixedText(Sd(scores), 2) + ",,\n";
    csv += "pooled" + gridGap + ",,," + std::to_string(test) + "," + std::to_string(correct) + "," +
           FixedText(
               test > 0 ? 100.0 * static_cast<double>(correct) / static_cast<double>(test) : 0, 2) +
           ",,\n";
  }
  return csv;
}

std::vector<std::pair<std::string, std::vector<std::string>>> DefaultTuneGrid(
    const std::vector<std::string>& given) {
  auto isGiven = [&](const std::string& name) {
    return std::find(given.begin(), given.end(), name) != given.end();
  };
  std::vector<std::pair<std::string, std::vector<std::string>>> grid;
  for (auto& [name, values] : std::vector<std::pair<std::string, std::vector<std::string>>>{
           {"bitchance", {"0.5", "0.7", "0.9"}},
           {"covershare", {"0.005", "0.01", "0.02"}},
           {"prune", {"0", "0.25"}}}) {
    // A minimum covering given replaces the covering share.
    if (isGiven(name) || (name == "covershare" && isGiven("mincover"))) continue;
    grid.emplace_back(name, values);
  }
  return grid;
}

LearnResult LearnChosen(const CvMaterial& material, const CvPlan& plan, const CvPoint& point,
                        std::unique_ptr<TMaterial>& m, const std::atomic<bool>* cancel,
                        FastEvaluator* evaluator) {
  LearnResult failed;
  LearnSettings settings;
  failed.Error = PlanSettings(plan, point, settings);
  if (failed.Error.Failed()) return failed;
  m = FoldMaterial(material, std::vector<int>(material.Classes.size(), 0), -1);
  try {
    CutForLearning(*m, settings.Discretise);
  } catch (const std::exception& e) {
    failed.Error.Reason = e.what();
    return failed;
  }
  LearnExtras extras;
  extras.Cancel = cancel;
  extras.Evaluator = evaluator;
  return Learn(*m, settings, nullptr, extras);
}
