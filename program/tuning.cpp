#include "program/tuning.h"

#include <algorithm>
#include <cmath>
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

// Runs the inner cross-validation of every point and gives the best point's
// index (-1: none finished well) and its mean score.
int Choose(const CvMaterial& part, const CvPlan& inner, const std::vector<CvPoint>& points,
           int workers, const std::function<void(int)>& ran, const std::atomic<bool>* cancel,
           CvCounts* counts, double& score) {
  const std::vector<CvRunResult> runs = RunPlan(
      part, inner, points, workers, [&](int, int) { ran(1); }, cancel, counts);
  const int classCount = static_cast<int>(part.ClassNames.size());
  const int best = RankPoints(points, runs, inner.Folds, classCount).front();
  const auto first = runs.begin() + static_cast<std::ptrdiff_t>(best) * inner.Folds;
  const CvSummary s = Summarise(std::vector<CvRunResult>(first, first + inner.Folds), classCount);
  score = s.ScoreMean;
  return s.Scored() ? best : -1;
}

}  // namespace

CvMaterial MaterialOutside(const CvMaterial& material, const std::vector<int>& foldOf, int fold) {
  CvMaterial part;
  part.Stem = material.Stem;
  part.ClassNames = material.ClassNames;
  const TMaterial& all = *material.Examples;
  std::shared_ptr<TMaterial> m = NamesOnly(all);
  for (int32_t e = 1; e <= all.LearnCount(); ++e) {
    if (foldOf[static_cast<size_t>(e - 1)] == fold) continue;
    m->LearnExamples.Append(all.LearnExamples[e].Values);
    part.Classes.push_back(material.Classes[static_cast<size_t>(e - 1)]);
  }
  part.Examples = std::move(m);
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
  int done = 0;
  auto ran = [&](int n) {
    done += n;
    if (progress) progress(done, total);
  };
  auto stopped = [&] { return cancel != nullptr && cancel->load(); };
  const std::vector<int> foldOf =
      AssignFolds(material.Classes, plan.Outer.Folds, FoldSeed(plan.Outer.Seed, 0));

  // 1 - Each outer fold: the choice on its learning part, the test on it.
  for (int fold = 1; fold <= plan.Outer.Folds; ++fold) {
    if (only >= 0 && only != fold) continue;
    const CvMaterial part = MaterialOutside(material, foldOf, fold);
    TuneFold outcome;
    outcome.Fold = fold;
    const int best = Choose(part, InnerPlan(plan, InnerSeed(plan.Outer.Seed, fold)), points,
                            workers, ran, cancel, counts, outcome.InnerScore);
    if (stopped()) break;
    if (best >= 0) {
      outcome.Chosen = points[static_cast<size_t>(best)];
      if (counts != nullptr) ++counts->Started;
      outcome.Test = RunFold(material, plan.Outer, outcome.Chosen, foldOf, fold, cancel, counts);
      if (counts != nullptr) {
        ++counts->Finished;
        counts->FinishedMicros += static_cast<int64_t>(outcome.Test.Seconds * 1e6);
      }
      if (stopped() && !outcome.Test.Done) break;
    } else {
      outcome.Test.Done = true;
      outcome.Test.Error = "every point of the grid failed in the inner folds";
    }
    ran(1);
    result.Folds.push_back(std::move(outcome));
  }

  // 2 - The choice over all the examples, for the rules to keep.
  if (!stopped() && (only < 0 || only == 0)) {
    const int best = Choose(material, InnerPlan(plan, plan.Outer.Seed), points, workers, ran,
                            cancel, counts, result.ScoreOnAll);
    if (best >= 0 && !stopped()) result.ChosenOnAll = points[static_cast<size_t>(best)];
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
                        std::unique_ptr<TMaterial>& m) {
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
  return Learn(*m, settings);
}
