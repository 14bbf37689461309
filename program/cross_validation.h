#pragma once

// Stratified K-fold cross-validation of learning settings, and sweeps over a
// grid of them. Every fold is one learning run and its test in memory, on the
// fold's examples taken from the material read once, counted on one thread;
// the runs go in parallel over a number of workers. The command line and the
// window share this core.

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "base/core_error.h"
#include "base/learn_settings.h"
#include "material/material.h"
#include "program/import_options.h"
#include "program/learn.h"

class FastEvaluator;

// One setting: a learning setting's name (LearnSettingInfos) and its text.
using CvSetting = std::pair<std::string, std::string>;
using CvPoint = std::vector<CvSetting>;

// The fold generator: SplitMix64. The state starts at the seed; each draw adds
// 0x9E3779B97F4A7C15 to the state and returns it mixed:
//   z = state; z = (z ^ z >> 30) * 0xBF58476D1CE4E5B9;
//   z = (z ^ z >> 27) * 0x94D049BB133111EB; return z ^ z >> 31.
class FoldGenerator {
 public:
  explicit FoldGenerator(uint64_t seed) : state_(seed) {}
  uint64_t Next();
  // A number in 0..n-1: the high 64 bits of Next() * n.
  uint64_t Below(uint64_t n);

 private:
  uint64_t state_;
};

// The fold (1..folds) of each example, from its class (classes[i] of example
// i; any number, examples of one number form one stratum), drawn from
// FoldGenerator(seed). Repeat r (0-based) of the cv seed S takes the seed
// FoldSeed(S, r): the (r + 1)-th draw of FoldGenerator(S). The strata are
// taken in ascending class number; each stratum's examples, in file order, are
// shuffled by Fisher-Yates (for i from n-1 down to 1, swap i with
// Below(i + 1)), then all strata in turn are dealt to the folds 1, 2, ...,
// folds, 1, 2, ... so that
// the fold sizes differ by at most one and each class is spread evenly.
uint64_t FoldSeed(uint64_t seed, int repeat);
std::vector<int> AssignFolds(const std::vector<int>& classes, int folds, uint64_t seed);

// The material of a cross-validation: the names and every example the example
// reader takes, as read (not yet cut into intervals), with its class number
// (0: a class the names file does not declare).
struct CvMaterial {
  std::string Stem;                     // as given
  std::vector<std::string> ClassNames;  // 1..ClassCount at 0..ClassCount-1
  std::vector<int> Classes;
  // The names, and the examples in LearnExamples in the files' order.
  std::shared_ptr<const TMaterial> Examples;
  // The examples of Examples this material holds, by their number in its
  // learning table, ascending; empty: all of them. A part of a material is
  // then a view of it, not a copy.
  std::vector<int32_t> Rows;

  // The number in Examples' learning table of the material's example i (0-based).
  int32_t Row(size_t i) const { return Rows.empty() ? static_cast<int32_t>(i) + 1 : Rows[i]; }
};

// Reads STEM.nam and STEM.dat (and with `pool` STEM.tes too), or an ARFF, CSV
// or C4.5 input imported in memory with `import` (its learning file, and with
// `pool` its test file). Gives false with `error` set when a file cannot be
// read or imported, or its reading shows an error box.
bool LoadCvMaterial(const std::string& input, const ImportOptions& import, bool pool,
                    CvMaterial& material, std::string& error);
bool LoadCvMaterial(const std::string& stem, bool pool, CvMaterial& material, std::string& error);

// Where the tables of a cross-validation of `input` go: the stem, or an
// import input without its extension.
std::string ResultStem(const std::string& input);

struct CvPlan {
  std::string Stem;
  int Folds = 10;
  int Repeats = 1;
  uint64_t Seed = 1;
  bool Pool = false;
  // The learning options of every run, then those of the grid point.
  CvPoint Base;
  bool UseDefault = false;
  // The grid: each option with its values. Without a grid there is one point.
  std::vector<std::pair<std::string, std::vector<std::string>>> Grid;
};

// Adds the grid option `text`, "NAME=V1,V2,...", to the plan's grid. An
// unknown NAME, no value, a value the setting does not take or a NAME already
// in the grid: false, with the reason in `error`.
bool AddGridOption(CvPlan& plan, const std::string& text, std::string& error);

// The points of the grid, the first option varying slowest.
std::vector<CvPoint> GridPoints(const CvPlan& plan);

struct CvRunId {
  int Point = 0;   // 0-based
  int Repeat = 0;  // 0-based
  int Fold = 1;    // 1-based
};
// Runs are numbered point by point, repeat by repeat, fold by fold.
CvRunId RunIdOf(const CvPlan& plan, int index);
int RunCount(const CvPlan& plan, int points);

struct CvRunResult {
  bool Done = false;  // the run finished (well or not); false: not run or cancelled
  bool Ok = false;
  std::string Error;
  int LearnCount = 0;
  int TestCount = 0;
  int Correct = 0;
  int Rules = 0;
  // No rule was learnt but the default rule.
  bool OnlyDefault = false;
  double Seconds = 0;
  // Row c-1 for the class c of the test example, column p for the class p
  // predicted (column 0: no rule matched); ClassCount rows of ClassCount + 1.
  std::vector<int64_t> Confusion;
  // The minimum fitnesses with which the fold's learning run would have been
  // this very run.
  FitnessRange SameRun;

  double Score() const { return TestCount > 0 ? 100.0 * Correct / TestCount : 0.0; }
};

// The learning settings of the plan's runs at `point`: the plan's own, then
// the point's, counted on one thread. A text a setting does not take fails.
CoreError PlanSettings(const CvPlan& plan, const CvPoint& point, LearnSettings& settings);

// The fold's examples as read: those of fold `fold` the test examples, the
// others the learning examples, both in their order.
std::unique_ptr<TMaterial> FoldMaterial(const CvMaterial& material, const std::vector<int>& foldOf,
                                        int fold);

// What the runs under way have done so far, counted as they go: read it from
// any thread while they run.
struct CvCounts {
  std::atomic<int> Started{0};
  std::atomic<int> Finished{0};
  std::atomic<int64_t> Generations{0};
  // The wall time of the finished runs, in microseconds.
  std::atomic<int64_t> FinishedMicros{0};
  // Finished runs that were found to be another point's run (SameRunAs).
  std::atomic<int> Same{0};
};

// One fold run: the fold's learning and test examples cut into intervals as a
// load cuts them, one learning run on one thread, its test, score, rule count
// and confusion counts. A run stopped by `cancel` is not Done. With
// `evaluator` (made for one thread) the run counts with it, so that one
// worker's runs share its tables; the counts are the same either way.
CvRunResult RunFold(const CvMaterial& material, const CvPlan& plan, const CvPoint& point,
                    const std::vector<int>& foldOf, int fold,
                    const std::atomic<bool>* cancel = nullptr, CvCounts* counts = nullptr,
                    FastEvaluator* evaluator = nullptr);

// Jobs 0..N-1 (N the size of Cost) on a number of workers. A job may start
// once the jobs before it in Then have ended: job j waits for every job i
// with Then[i] == j (-1: none). Of the
// jobs that may start, a free worker takes the one whose Cost and that of the
// jobs waiting for it (Then[j], Then[Then[j]], ...) add up to the most, then
// the lowest number: the longest work first, so that the last jobs to end
// are short.
struct CvSchedule {
  std::vector<double> Cost;
  std::vector<int> Then;
};
// Runs the schedule; run(job, evaluator) is given the worker's own evaluator,
// made once per worker for one thread. Once `cancel` is set, no job starts.
void RunSchedule(const CvSchedule& schedule, int workers,
                 const std::function<void(int, FastEvaluator&)>& run,
                 const std::atomic<bool>* cancel = nullptr);

// About how long a run of `settings` on `learnCount` learning examples takes,
// in units that order runs only.
double RunCost(const LearnSettings& settings, int learnCount);

// Points whose runs on one fold may be the same run: per point, the last
// point before it whose settings differ from its own in the minimum fitness
// alone (-1: none). Their runs go one after the other.
std::vector<int> SameRunChains(const CvPlan& plan, const std::vector<CvPoint>& points);
// Whether `earlier`, the run of point `from` on a fold, is the very run that
// point `to` makes on it: the two differ in the minimum fitness alone, and
// that of `to` takes every decision of the run as it was taken. A run never
// made is then taken from the earlier one, its time included.
bool SameRunAs(const CvRunResult& earlier, const CvPlan& plan, const CvPoint& from,
               const CvPoint& to);
// RunFold, or a copy of `earlier`, the run of point `from` on the same fold,
// where that is the same run (SameRunAs); counted into `counts` as a run
// either way.
CvRunResult RunFoldAfter(const CvRunResult* earlier, const CvPoint* from,
                         const CvMaterial& material, const CvPlan& plan, const CvPoint& point,
                         const std::vector<int>& foldOf, int fold, const std::atomic<bool>* cancel,
                         CvCounts* counts, FastEvaluator* evaluator);

// Every run of the plan on `workers` threads. `progress(done, total)` is called
// (from the workers, one call at a time) after each run, and `counts` (when
// given) follows the runs and their generations as they go; runs not yet started
// when `cancel` is set are left undone, the runs under way are stopped.
// The runs go longest first (RunSchedule); a run's result never depends on
// the number of workers or the order.
std::vector<CvRunResult> RunPlan(const CvMaterial& material, const CvPlan& plan,
                                 const std::vector<CvPoint>& points, int workers,
                                 const std::function<void(int, int)>& progress,
                                 const std::atomic<bool>* cancel = nullptr,
                                 CvCounts* counts = nullptr);

// What the runs of one point give: means and sample standard deviations (0
// for a single run) over the runs that finished well.
struct CvSummary {
  // Every run given finished (well or not).
  bool Complete = true;
  int Runs = 0;
  int Failed = 0;
  double ScoreMean = 0, ScoreSd = 0, RulesMean = 0, RulesSd = 0, SecondsMean = 0;
  // Per class, the mean of the F1 of the runs whose test has the class or
  // predicts it; a negative value when there is none.
  std::vector<double> F1Mean;
  // The test examples of the runs that finished well taken together: their
  // count, the correct ones, the score and each class's F1 over them.
  int64_t PooledTest = 0, PooledCorrect = 0;
  double PooledScore = 0;
  std::vector<double> PooledF1;

  // Whether a run finished well: otherwise the means and deviations are
  // written empty.
  bool Scored() const { return Runs > Failed; }
};
CvSummary Summarise(const std::vector<CvRunResult>& runs, int classCount);

// The tables. Numbers are written with '.', scores and F1 (in percent) with
// two decimals. Every column but "seconds" is the same for a plan whatever
// the number of workers.
// Per run: repeat, fold, learn, test, correct, score, rules, seconds and the
// F1 of each class; then the rows "mean" and "sd" over the runs, and "pooled":
// the test examples of all runs taken together (their count, the correct
// ones, the score and each class's F1 over them).
std::string CvCsv(const CvPlan& plan, const CvMaterial& material,
                  const std::vector<CvRunResult>& runs);
// Per point, best first (higher mean score, then fewer rules, then grid
// order): rank, the grid options, runs, score_mean, score_sd, rules_mean,
// rules_sd, seconds and the mean F1 of each class. Points whose runs did not
// all finish come last, ranked "unfinished".
// A table of a plan whose runs did not all finish ends with the line
// "partial: N of M runs finished"; cv's mean, sd and pooled rows then sum up
// its whole repeats only.
std::string SweepCsv(const CvPlan& plan, const CvMaterial& material,
                     const std::vector<CvPoint>& points, const std::vector<CvRunResult>& runs);
// The order of the points in SweepCsv: those whose runs all finished first.
std::vector<int> RankPoints(const std::vector<CvPoint>& points,
                            const std::vector<CvRunResult>& runs, int runsPerPoint, int classCount);
// Why the plan cannot be run on the material, or empty: too few examples
// for the folds, or folds whose files would exceed the tables' limits.
std::string PlanUnfit(const CvPlan& plan, const CvMaterial& material);
// The runs that finished but failed: how many, and the index of the first
// (-1: none).
struct CvFailures {
  int Failed = 0;
  int First = -1;
};
CvFailures FailuresOf(const std::vector<CvRunResult>& runs);
// A CSV as aligned columns for a terminal.
std::string AlignedTable(const std::string& csv);
// A number with `decimals` decimals and '.'.
std::string FixedText(double value, int decimals);
