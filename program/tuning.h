#pragma once

// Nested cross-validation: the inner folds choose the learning settings from
// a grid, the outer folds score that choice, so the figure reported is an
// estimate of how the whole procedure (choose, then learn) does on examples
// it has not seen. Built on the cross-validation of cross_validation.h.

#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "program/cross_validation.h"
#include "program/learn.h"

struct TunePlan {
  // The outer folds, the seed of both levels' folds, the pool, the settings
  // of every run and the grid, as a sweep takes them (Repeats is not used).
  CvPlan Outer;
  int InnerFolds = 3;
  // Whether RunTune also learns the rules to keep (LearnChosen with the
  // choice over all the examples), as a run of its schedule as soon as that
  // choice is made, so that it goes alongside the outer runs still under way.
  bool LearnKept = false;
};

// The examples of `material` outside fold `fold` of `foldOf`, in their
// order: the learning part of an outer fold, on which its inner folds are
// drawn. Nothing of fold `fold` is in it. A view: it shares the examples of
// `material`, and its Rows name those it holds.
CvMaterial MaterialOutside(const CvMaterial& material, const std::vector<int>& foldOf, int fold);

// The inner folds' seed of outer fold `fold` (1-based): the fold-th draw of
// FoldGenerator(FoldSeed(seed, 0)), so that each outer fold draws its own.
uint64_t InnerSeed(uint64_t seed, int fold);

struct TuneFold {
  int Fold = 0;
  // The point the inner folds ranked first; empty when every point failed.
  CvPoint Chosen;
  double InnerScore = 0;
  // The run on the outer fold with the chosen point.
  CvRunResult Test;
};

struct TuneResult {
  std::vector<TuneFold> Folds;  // the outer folds finished, in order
  // The choice of the inner folds drawn over all the examples, for the rule
  // set to keep, and its inner score.
  CvPoint ChosenOnAll;
  double ScoreOnAll = 0;
  bool Stopped = false;
  // With LearnKept and ChosenOnAll: what LearnChosen gave with it, and the
  // material the rules were learnt on.
  bool Learnt = false;
  LearnResult Kept;
  std::unique_ptr<TMaterial> KeptOn;
};

// Every outer fold: its inner cross-validation of every grid point, the best
// point (RankPoints) learnt on the fold's learning part and tested on the
// fold; and the choice over all the examples (the folds of a sweep with
// InnerFolds folds and the plan's seed). All their runs share `workers`
// threads, longest first (RunSchedule), each outer run once its inner runs
// have ended; the result does not depend on the number of workers.
// `progress(done, total)` counts the runs (inner and outer) as they
// end; `cancel` stops what has not finished, and the result holds what had.
// `only` 1..Folds runs that outer fold alone, 0 the choice over all the
// examples alone (a job of a job file); -1 all of them. With LearnKept the
// rules to keep are learnt too (not counted as a run).
TuneResult RunTune(const CvMaterial& material, const TunePlan& plan,
                   const std::vector<CvPoint>& points, int workers,
                   const std::function<void(int, int)>& progress,
                   const std::atomic<bool>* cancel = nullptr, CvCounts* counts = nullptr,
                   int only = -1);

// All runs RunTune makes for `points`.
int TuneRunCount(const TunePlan& plan, int points);

// The table: per outer fold fold, the chosen settings (the grid's columns),
// the inner score, learn, test, correct, score and rules; then mean and sd of
// the outer scores and the pooled score over the outer test examples.
std::string TuneCsv(const TunePlan& plan, const TuneResult& result);

// The rule set learnt with `point` from every example of `material` (as the
// plan's runs learn, on one thread), into `m`, the material it was learnt on.
// With `evaluator` (made for one thread) the run counts with it; the rules
// are the same either way.
LearnResult LearnChosen(const CvMaterial& material, const CvPlan& plan, const CvPoint& point,
                        std::unique_ptr<TMaterial>& m, const std::atomic<bool>* cancel = nullptr,
                        FastEvaluator* evaluator = nullptr);

// The default grid of tune, without the settings named in `given`: bit chance
// 0.5, 0.7 and 0.9; each search's minimum covering 0.005, 0.01 and 0.02 of the
// learning examples left (covershare; left out when the minimum covering is
// given); no pruning, and pruning on a quarter held back (prune 0, 0.25).
std::vector<std::pair<std::string, std::vector<std::string>>> DefaultTuneGrid(
    const std::vector<std::string>& given);
