/*
 * Loads material into one example table, deals its examples into stratified folds, and learns and
 * tests rules for each fold, repeat and grid point. LoadCvMaterial fills the table; RunPlan
 * assigns the folds, chains the runs that may turn out equal and hands them to RunSchedule, whose
 * workers call RunFoldAfter. A result is stored at its plan index, which RunIdOf turns back into
 * point, repeat and fold, so the summaries, ranking and CSV writers rely on that order and not on
 * which worker ended first. A run ends done well, done with an error, or not done because of a
 * cancel.
 */
#include "program/cross_validation.h"

#include <algorithm>
#include <charconv>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <memory>
#include <mutex>
#include <numeric>
#include <queue>
#include <sstream>
#include <thread>

#include "base/atomic_file.h"
#include "base/conversions.h"
#include "base/core_port.h"
#include "base/guard.h"
#include "base/locale_info.h"
#include "base/number_format.h"
#include "base/text_file.h"
#include "learner/fast_eval.h"
#include "material/discretise.h"
#include "material/example_reader.h"
#include "material/material.h"
#include "material/names_reader.h"
#include "program/class_cuts.h"
#include "program/importer.h"
#include "program/learn.h"
#include "program/material_check.h"
#include "program/material_source.h"
#include "ruleset/evaluation.h"

namespace {

// Whether the example reader would take more lines of `text` than `taken`
// (it stops silently at its limit).
bool MoreExamplesThan(const std::string& text, int32_t featureCount, int32_t taken) {
  // Comment lines and lines no longer than the feature count are left out: with 2 features an
  // example needs two separators and some text, so it has more than 2 characters.
  std::istringstream in(text);
  LineReader reader(in, true);
  std::string line;
  int64_t count = 0;
  while (reader.Next(line))
    if (static_cast<int64_t>(line.size()) > featureCount && line[0] != '#') ++count;
  return count > taken;
}

// A file's text whole; false when it cannot be read.
bool ReadWhole(const std::string& path, std::string& text) {
  InputFile file;
  if (!file.Open(path)) return false;
  std::ostringstream all;
  // An empty file counts as read: inserting nothing sets the failure flag on `all`, not on the
  // file's stream, and str() then gives an empty text.
  all << file.Stream().rdbuf();
  text = all.str();
  return !file.Stream().bad();
}

// Empty parts are kept so that columns stay in place: "a,,b" gives three parts, a text ending in
// the separator gives a last empty one, and an empty text gives one empty part.
std::vector<std::string> Split(const std::string& text, char separator) {
  std::vector<std::string> parts;
  size_t start = 0;
  for (;;) {
    const size_t end = text.find(separator, start);
    parts.push_back(text.substr(start, end == std::string::npos ? std::string::npos : end - start));
    if (end == std::string::npos) return parts;
    start = end + 1;
  }
}

// Gives 0 for no values, which cannot be told from a true mean of 0; Stat and F1Mean therefore
// depend on whether there was anything to average.
double Mean(const std::vector<double>& values) {
  return values.empty() ? 0.0
                        : std::accumulate(values.begin(), values.end(), 0.0) /
                              static_cast<double>(values.size());
}

// The sample standard deviation; 0 for fewer than two values.
double Sd(const std::vector<double>& values) {
  if (values.size() < 2) return 0.0;
  const double mean = Mean(values);
  double sum = 0;
  for (double v : values) sum += (v - mean) * (v - mean);
  // Divides by n - 1: for 80 and 90 the mean is 85, the squares sum to 50, and the result is the
  // root of 50, about 7.07.
  return std::sqrt(sum / static_cast<double>(values.size() - 1));
}

// The F1 (in percent) of class c in a run's confusion counts; negative when
// the class is neither tested nor predicted.
double F1(const CvRunResult& run, int classCount, int c) {
  Evaluation counts;
  counts.ClassCount = classCount;
  counts.Confusion = run.Confusion;
  return counts.F1(c);
}

// The last line of a table whose runs did not all finish.
std::string PartialLine(const std::vector<CvRunResult>& runs) {
  const auto finished =
      std::count_if(runs.begin(), runs.end(), [](const CvRunResult& r) { return r.Done; });
  if (finished == static_cast<std::ptrdiff_t>(runs.size())) return {};
  return "partial: " + std::to_string(finished) + " of " + std::to_string(runs.size()) +
         " runs finished\n";
}

// A negative value means that there is no figure, as F1 returns it, and becomes an empty field.
std::string OptionalFixed(double value, int decimals) {
  return value < 0 ? std::string() : FixedText(value, decimals);
}

// A mean or deviation of a summary; empty when no run finished well.
std::string Stat(const CvSummary& s, double value) {
  return s.Scored() ? FixedText(value, 2) : std::string();
}

std::string ClassColumns(const CvMaterial& material) {
  std::string header;
  for (const std::string& name : material.ClassNames) header += ",f1_" + name;
  return header;
}

}  // namespace

// One step of SplitMix64: the state advances by a fixed odd constant, and shifts and
// multiplications mix a copy of it. The unsigned wraparound is part of the method. The same seed
// gives the same folds only as long as these constants and shifts stay as they are.
uint64_t FoldGenerator::Next() {
  state_ += 0x9E3779B97F4A7C15ULL;
  uint64_t z = state_;
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
  return z ^ (z >> 31);
}

// Scales a 64-bit draw to 0..n-1 by keeping the high half of the 128-bit product: a draw of 2^63
// with n = 10 gives 5. One call takes exactly one draw, which keeps the sequence of draws
// predictable; n = 0 gives 0.
uint64_t FoldGenerator::Below(uint64_t n) {
  __extension__ using Wide = unsigned __int128;
  return static_cast<uint64_t>((static_cast<Wide>(Next()) * n) >> 64);
}

// Repeat 0 takes the first draw of the plan's seed, repeat 2 the third, so a repeat's folds stay
// the same when more repeats are added to the plan.
uint64_t FoldSeed(uint64_t seed, int repeat) {
  FoldGenerator generator(seed);
  uint64_t draw = generator.Next();
  for (int r = 0; r < repeat; ++r) draw = generator.Next();
  return draw;
}

// Groups the examples by class, shuffles within each class and deals the whole sequence out to the
// folds in turn. The dealing does not restart at a new class, so both the fold sizes and each
// class's share per fold differ by at most one: 3 examples of one class and 2 of the next with 2
// folds get folds 1, 2, 1 and 2, 1. The result has one fold number, from 1, for each entry of
// `classes`.
std::vector<int> AssignFolds(const std::vector<int>& classes, int folds, uint64_t seed) {
  std::vector<size_t> order(classes.size());
  std::iota(order.begin(), order.end(), size_t{0});
  // The stable sort keeps examples of one class in their input order, so the shuffle starts from a
  // defined sequence and the seed alone decides the folds.
  std::stable_sort(order.begin(), order.end(),
                   [&](size_t a, size_t b) { return classes[a] < classes[b]; });
  FoldGenerator generator(seed);
  for (size_t start = 0; start < order.size();) {
    size_t end = start;
    while (end < order.size() && classes[order[end]] == classes[order[start]]) ++end;
    // A Fisher-Yates shuffle of this class's stretch. The stretch holds at least the element at
    // `start`, so the subtraction cannot wrap below zero, and a class with one example takes no
    // draw.
    for (size_t i = end - start - 1; i > 0; --i)
      std::swap(order[start + i], order[start + generator.Below(i + 1)]);
    start = end;
  }
  std::vector<int> foldOf(classes.size(), 1);
  for (size_t k = 0; k < order.size(); ++k)
    foldOf[order[k]] = static_cast<int>(k % static_cast<size_t>(std::max(folds, 1))) + 1;
  return foldOf;
}

// "data.x" becomes "data" when it is an import input; without a dot rfind gives npos and the name
// stays whole.
std::string ResultStem(const std::string& input) {
  if (!IsImportInput(input)) return input;
  return input.substr(0, input.rfind('.'));
}

// Reads the names, then each example file, through one path whether the texts come from disk or
// from an import in memory. `material` is reset first and gets its Examples only at the very end,
// so after a false return it may hold a stem and class names but no table.
bool LoadCvMaterial(const std::string& input, const ImportOptions& import, bool pool,
                    CvMaterial& material, std::string& error) {
  material = CvMaterial();
  material.Stem = input;
  // The texts of the names and example files: the stem's files, or what the
  // import of the input would write.
  const std::string stem = ResultStem(input);
  const std::string nam = stem + ".nam";
  if (!IsImportInput(input)) CompleteReplacement(ReplacementJournal(nam));
  // The learning file comes first and the test file, only when pooling, second; the import branch
  // fills them by these positions.
  std::vector<std::pair<std::string, std::string>> files = {{stem + ".dat", ""}};
  if (pool) files.emplace_back(stem + ".tes", "");
  std::string namesText;
  if (IsImportInput(input)) {
    ImportOptions o = import;
    o.Inputs = {input};
    o.OutStem = stem;
    // The imported text is read back below with '.' as the decimal separator, so the import has to
    // write it that way whatever the caller's options say.
    o.DecimalSeparator = '.';
    ImportedText imported = ImportInMemory(o);
    if (imported.Error.Failed()) {
      error = imported.Error.Text();
      return false;
    }
    namesText = std::move(imported.Nam);
    files[0].second = std::move(imported.Dat);
    if (pool) files[1].second = std::move(imported.Tes);
  } else {
    if (!ReadWhole(nam, namesText)) {
      error = nam + ": cannot be read";
      return false;
    }
    for (auto& [file, text] : files)
      if (!ReadWhole(file, text)) {
        error = file + ": cannot be read";
        return false;
      }
  }

  auto m = std::make_unique<TMaterial>();
  LocaleInfo locale;
  locale.DecimalSeparator = '.';
  CorePort ui;
  std::istringstream names(namesText);
  ReadNamesFrom(*m, names, locale, ui);
  // The readers report a problem by showing a box on the port instead of returning an error, so
  // the port is asked after each read.
  if (ui.Shown()) {
    error = nam + ": " + ui.Box();
    return false;
  }
  m->NamesReadWithoutError = true;
  if (m->FeatureCount < 0 || m->ClassCount < 1) {
    error = nam + ": " + NoClassNoFeature;
    return false;
  }
  // Feature 0 is the class, and its values are numbered from 1; ClassNames is numbered from 0, so
  // class c has its name at c - 1.
  for (int c = 1; c <= m->ClassCount; ++c) material.ClassNames.push_back(m->Features[0].Values[c]);
  // Collects the rows of all files, since the material's own learning table serves as the reading
  // buffer for one file after the other.
  ExampleTable all;
  all.Clear(m->FeatureCount + 1);
  for (const auto& [file, text] : files) {
    std::istringstream examples(text);
    ReadExamplesFrom(*m, ExampleKind::Learn, examples, locale, ui);
    if (ui.Shown()) {
      error = file + ": " + ui.Box();
      return false;
    }
    // A count exactly at the limit may mean a full file or one cut off there, so only then is the
    // text counted again.
    if (m->LearnCount() == MaxLearnExamples &&
        MoreExamplesThan(text, m->FeatureCount, m->LearnCount())) {
      error = file + ": holds more than " + std::to_string(MaxLearnExamples) + " examples";
      return false;
    }
    for (int32_t e = 1; e <= m->LearnCount(); ++e) {
      // An example with a class outside 1..ClassCount is kept and gets class 0, so that Classes[i]
      // still belongs to example i + 1. AssignFolds then treats the zeros as one more class.
      const int32_t c = RoundHalfEven(m->LearnExamples.Value(e, 0));
      material.Classes.push_back(c >= 1 && c <= m->ClassCount ? c : 0);
      all.Append(m->LearnExamples[e].Values);
    }
  }
  if (material.Classes.empty()) {
    error = files[0].first + ": holds no learning example";
    return false;
  }
  // The pooled table may hold more than MaxLearnExamples rows, as the limit was checked per file;
  // PlanUnfit checks what the folds will hold.
  m->LearnExamples = std::move(all);
  m->TestExamples.Clear(m->FeatureCount + 1);
  material.Examples = std::move(m);
  return true;
}

bool LoadCvMaterial(const std::string& stem, bool pool, CvMaterial& material, std::string& error) {
  return LoadCvMaterial(stem, ImportOptions(), pool, material, error);
}

// Checks the whole option before it touches the plan: on false `error` says why and the grid is as
// it was.
bool AddGridOption(CvPlan& plan, const std::string& text, std::string& error) {
  const size_t equals = text.find('=');
  // Without '=' substr takes the whole text as the name, and the test on `equals` below turns it
  // down.
  const std::string name = text.substr(0, equals);
  if (equals == std::string::npos || !IsLearnSetting(name)) {
    error = text + ": give NAME=V1,V2,... with NAME a learning option";
    return false;
  }
  if (equals + 1 == text.size()) {
    error = text + ": no value";
    return false;
  }
  // Every value once, each one the setting takes: an empty one or a repeat
  // would be a slip, not a point to run.
  std::vector<std::string> values = Split(text.substr(equals + 1), ',');
  LearnSettings probe;
  for (size_t i = 0; i < values.size(); ++i) {
    if (values[i].empty()) {
      error = text + ": an empty value";
      return false;
    }
    // Values are compared as texts, so "1" and "1" are a repeat while "1" and "1.0" are two
    // points.
    if (std::find(values.begin(), values.begin() + static_cast<std::ptrdiff_t>(i), values[i]) !=
        values.begin() + static_cast<std::ptrdiff_t>(i)) {
      error = text + ": " + values[i] + " is given twice";
      return false;
    }
    const CoreError bad = SetLearnSetting(probe, name, values[i]);
    if (bad.Failed()) {
      error = bad.Text();
      return false;
    }
  }
  for (const auto& [other, ignored] : plan.Grid) {
    if (other == name) {
      error = name + " is given twice";
      return false;
    }
  }
  plan.Grid.emplace_back(name, std::move(values));
  return true;
}

// Builds the product of the options' values, starting from one empty point. The last option
// changes fastest: A=1,2 and B=3,4 give (1,3), (1,4), (2,3), (2,4). An empty grid leaves the
// single empty point, which runs the plan's base settings alone.
std::vector<CvPoint> GridPoints(const CvPlan& plan) {
  std::vector<CvPoint> points(1);
  for (const auto& [name, values] : plan.Grid) {
    std::vector<CvPoint> next;
    for (const CvPoint& point : points) {
      for (const std::string& value : values) {
        CvPoint extended = point;
        extended.emplace_back(name, value);
        next.push_back(std::move(extended));
      }
    }
    points = std::move(next);
  }
  return points;
}

// Takes the index apart with the fold changing fastest, then the repeat, then the point. With 10
// folds and 3 repeats, index 47 is fold 8 (47 % 10 + 1), repeat 1 (4 % 3) and point 1 (4 / 3).
// Fold counts from 1, the others from 0. Folds and Repeats must not be 0.
CvRunId RunIdOf(const CvPlan& plan, int index) {
  CvRunId id;
  id.Fold = index % plan.Folds + 1;
  id.Repeat = index / plan.Folds % plan.Repeats;
  id.Point = index / plan.Folds / plan.Repeats;
  return id;
}

int RunCount(const CvPlan& plan, int points) {
  return points * plan.Repeats * plan.Folds;
}

// Starts from the default settings and applies the base, then the point, so a grid value wins over
// a base value of the same name. On an error the settings keep what was applied up to then.
CoreError PlanSettings(const CvPlan& plan, const CvPoint& point, LearnSettings& settings) {
  settings = LearnSettings();
  for (const CvPoint* part : {&plan.Base, &point})
    for (const auto& [name, value] : *part) {
      CoreError error = SetLearnSetting(settings, name, value);
      if (error.Failed()) return error;
    }
  // Set last so that no option of the base or the point can override them. One thread per run,
  // because the plan gets its parallel work from running several folds at once.
  settings.UseDefault = plan.UseDefault;
  settings.Threads = 1;
  return {};
}

// Builds fresh material for one fold: the rows of that fold become test examples and the others
// learning examples, each in table order. The shared table is only read, so several workers can do
// this at the same time.
std::unique_ptr<TMaterial> FoldMaterial(const CvMaterial& material, const std::vector<int>& foldOf,
                                        int fold) {
  const TMaterial& all = *material.Examples;
  std::unique_ptr<TMaterial> m = NamesOnly(all);
  m->Stem = material.Stem;
  m->LearnExamples.Clear(all.LearnExamples.Width());
  m->TestExamples.Clear(all.LearnExamples.Width());
  // Without Rows the whole table takes part; otherwise only the chosen rows do, and foldOf must
  // then have one entry per chosen row, as it is indexed by position and not by example number.
  const size_t count =
      material.Rows.empty() ? static_cast<size_t>(all.LearnCount()) : material.Rows.size();
  for (size_t i = 0; i < count; ++i)
    (foldOf[i] == fold ? m->TestExamples : m->LearnExamples)
        .Append(all.LearnExamples[material.Row(i)].Values);
  return m;
}

namespace {

// Counts a run's generations into the plan's counts.
class GenerationCounter : public LearnProgress {
 public:
  explicit GenerationCounter(std::atomic<int64_t>& generations) : generations_(generations) {}
  void GenerationDone(int32_t, double, double) override {
    // Relaxed order is enough because the number is a mere tally and no other data is published
    // through it.
    generations_.fetch_add(1, std::memory_order_relaxed);
  }
  // Nothing the run shows is read.
  bool WantsLines(Memo) override { return false; }
  bool WantsRuleTables() override { return false; }

 private:
  std::atomic<int64_t>& generations_;
};

}  // namespace

// Prepares, learns and tests a single fold. A failure comes back as a done result with its reason,
// while a cancel gives back a default result, which callers recognise by Done being false.
CvRunResult RunFold(const CvMaterial& material, const CvPlan& plan, const CvPoint& point,
                    const std::vector<int>& foldOf, int fold, const std::atomic<bool>* cancel,
                    CvCounts* counts, FastEvaluator* evaluator) {
  CvRunResult result;
  // Keeps whatever is already in `result`, so a run that fails after its split still reports its
  // learning and test counts.
  auto fail = [&](const std::string& why) {
    result.Done = true;
    result.Ok = false;
    result.Error = why;
    return result;
  };
  LearnSettings settings;
  const CoreError bad = PlanSettings(plan, point, settings);
  if (bad.Failed()) return fail(bad.Text());
  // The time runs from here to the end of the test, so it includes the split and the cutting as
  // well as the learning.
  const auto start = std::chrono::steady_clock::now();

  // The fold as the load command leaves it: checked, then cut into intervals.
  std::unique_ptr<TMaterial> m = FoldMaterial(material, foldOf, fold);
  result.LearnCount = m->LearnCount();
  result.TestCount = m->TestCount();
  if (result.LearnCount == 0 || result.TestCount == 0) return fail("the material was not loaded");
  const std::string unfit = MaterialUnfit(*m);
  if (!unfit.empty()) return fail("This material cannot be used to learn rules: " + unfit + ".");
  // An exception leaving a worker's thread function would end the program; caught here it becomes
  // this run's error and the other runs go on. The cuts are made after the split, so the held-out
  // fold has no part in them.
  try {
    CutForLearning(*m, settings.Discretise);
  } catch (const std::exception& e) {
    return fail(std::string("Error in LoadNamesBClick!: ") + e.what());
  }

  // One learning run on one thread, and its test.
  LearnExtras extras;
  extras.Cancel = cancel;
  extras.Evaluator = evaluator;
  // Gives the counter something to add to when the caller wants no counts.
  std::atomic<int64_t> unread{0};
  GenerationCounter generations(counts != nullptr ? counts->Generations : unread);
  const LearnResult learnt = Learn(*m, settings, &generations, extras);
  // Asked before the learner's outcome is looked at, so that rules from an interrupted run are
  // neither scored nor reported as a failure.
  if (cancel != nullptr && cancel->load()) return CvRunResult();
  if (!learnt.Ok()) return fail(learnt.Error.Text());
  if (learnt.Rules->RuleSetCount < 1) return fail("the test gave no score");
  const Evaluation test = Test(learnt, *m);
  result.Seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  result.Correct = test.Correct;
  result.Rules = learnt.RuleCount();
  result.OnlyDefault = learnt.Covered == 0;
  result.Confusion = test.Confusion;
  // Kept so that SameRunAs can later decide whether another threshold would have led to the same
  // run.
  result.SameRun = learnt.SameRun;
  result.Done = true;
  result.Ok = true;
  return result;
}

// Only the proportion between runs matters, as the value serves to order jobs: a population of 50
// on 200 examples gives 10000. The lower bound of 1 keeps each cost positive.
double RunCost(const LearnSettings& settings, int learnCount) {
  // A generation counts a share of the population over the uncovered
  // examples, and breeds the population.
  return static_cast<double>(std::max(settings.PopSize, 1)) * std::max(learnCount, 1);
}

// Runs each job once its predecessors have ended, preferring the one with the most work still
// hanging on it, so that long chains do not start last. Returns after all workers have stopped.
// `ready`, `waits` and `open` are shared and are touched only under the mutex once the workers
// run.
void RunSchedule(const CvSchedule& schedule, int workers,
                 const std::function<void(int, FastEvaluator&)>& run,
                 const std::atomic<bool>* cancel) {
  const auto total = static_cast<int>(schedule.Cost.size());
  if (total == 0) return;
  // A job's length to the end: its cost and that of the jobs waiting for it.
  std::vector<double> length(static_cast<size_t>(total), -1);
  // With costs 3, 2 and 4 and job 1 waiting for job 0, the lengths are 5, 2 and 4, so job 0 starts
  // before job 2 although it is cheaper by itself.
  auto lengthOf = [&](int job) {
    double sum = 0;
    // The jobs waiting on one another form chains; a chain that comes back
    // on itself is cut where it does.
    for (int j = job, steps = 0; j >= 0 && j < total && steps < total; ++steps) {
      sum += schedule.Cost[static_cast<size_t>(j)];
      j = j < static_cast<int>(schedule.Then.size()) ? schedule.Then[static_cast<size_t>(j)] : -1;
    }
    return sum;
  };
  for (int j = 0; j < total; ++j) length[static_cast<size_t>(j)] = lengthOf(j);
  // The jobs that may start, the longest to the end first, then the lowest
  // number.
  auto later = [&](int a, int b) {
    // The queue puts its greatest element on top, so true means that a comes after b: a shorter
    // length, or the higher number at equal length.
    const double x = length[static_cast<size_t>(a)], y = length[static_cast<size_t>(b)];
    return x != y ? x < y : a > b;
  };
  std::priority_queue<int, std::vector<int>, decltype(later)> ready(later);
  // The number of jobs that have to end before this one may start; at 0 it goes into the queue.
  std::vector<int> waits(static_cast<size_t>(total), 0);
  for (int then : schedule.Then)
    if (then >= 0 && then < total) ++waits[static_cast<size_t>(then)];
  for (int j = 0; j < total; ++j)
    if (waits[static_cast<size_t>(j)] == 0) ready.push(j);
  std::mutex mutex;
  std::condition_variable wake;
  // A job under way is still open, so a worker that finds the queue empty keeps waiting: that job
  // may yet release another.
  int open = total;  // jobs not yet ended
  auto stopped = [&] { return cancel != nullptr && cancel->load(); };
  auto work = [&] {
    // One evaluator for each worker, reused from job to job and never shared between threads.
    FastEvaluator evaluator(1);
    std::unique_lock<std::mutex> lock(mutex);
    for (;;) {
      // A job waited for may still be under way: wait for it to end.
      wake.wait(lock, [&] { return !ready.empty() || open == 0 || stopped(); });
      // An empty queue here means that no job is left or that the plan was stopped; after a
      // cancel, jobs still in the queue are left unstarted.
      if (ready.empty() || stopped()) break;
      const int job = ready.top();
      ready.pop();
      // The lock is given up for the length of the job; held on to, it would let only one job run
      // at a time.
      lock.unlock();
      run(job, evaluator);
      lock.lock();
      --open;
      const int then = job < static_cast<int>(schedule.Then.size())
                           ? schedule.Then[static_cast<size_t>(job)]
                           : -1;
      // The successor is queued under the same lock that lowered `open`, so no worker can see the
      // count without the job it released.
      if (then >= 0 && --waits[static_cast<size_t>(then)] == 0) ready.push(then);
      // Wakes all waiting workers, as the end of the last job concerns each of them. Setting the
      // cancel flag wakes nobody, so idle workers notice it when a running job ends.
      wake.notify_all();
    }
    // Stopped: the others waiting for a job that will not come end too.
    wake.notify_all();
  };
  // The calling thread works too, so one thread fewer is started. `total` is at least 1 here,
  // which clamp needs, and a worker count of 0 or less becomes 1.
  const int threads = std::clamp(workers, 1, total);
  std::vector<std::thread> pool;
  for (int t = 1; t < threads; ++t) pool.emplace_back(work);
  work();
  for (std::thread& thread : pool) thread.join();
}

// Gives for each point the nearest earlier point whose settings differ at most in MinFitness, or
// -1. Three points differing only there get -1, 0, 1. Taking the nearest one makes chains instead
// of stars: a point has at most one follower, which is what the single Then entry per job can
// express.
std::vector<int> SameRunChains(const CvPlan& plan, const std::vector<CvPoint>& points) {
  std::vector<LearnSettings> settings(points.size());
  std::vector<bool> fit(points.size());
  for (size_t p = 0; p < points.size(); ++p)
    fit[p] = !PlanSettings(plan, points[p], settings[p]).Failed();
  std::vector<int> before(points.size(), -1);
  for (size_t p = 0; p < points.size(); ++p)
    for (size_t q = p; fit[p] && q-- > 0;) {
      // The copy takes over p's threshold, so that the comparison covers every setting but
      // MinFitness.
      LearnSettings other = settings[q];
      other.MinFitness = settings[p].MinFitness;
      if (fit[q] && other == settings[p]) {
        before[p] = static_cast<int>(q);
        break;
      }
    }
  return before;
}

bool SameRunAs(const CvRunResult& earlier, const CvPlan& plan, const CvPoint& from,
               const CvPoint& to) {
  if (!earlier.Done || !earlier.Ok) return false;
  LearnSettings a, b;
  if (PlanSettings(plan, from, a).Failed() || PlanSettings(plan, to, b).Failed()) return false;
  // The threshold asked for is saved before it is overwritten to compare the remaining settings;
  // the earlier run's own record then decides whether it would have gone the same way.
  const double threshold = b.MinFitness;
  b.MinFitness = a.MinFitness;
  return a == b && earlier.SameRun.Holds(threshold);
}

// Copies the earlier result when it holds for this point too, and otherwise runs the fold. A null
// `earlier` or `from` means that there is nothing to copy from. A copy keeps the original's
// Seconds, so the finished time counts them again.
CvRunResult RunFoldAfter(const CvRunResult* earlier, const CvPoint* from,
                         const CvMaterial& material, const CvPlan& plan, const CvPoint& point,
                         const std::vector<int>& foldOf, int fold, const std::atomic<bool>* cancel,
                         CvCounts* counts, FastEvaluator* evaluator) {
  if (counts != nullptr) ++counts->Started;
  const bool same =
      earlier != nullptr && from != nullptr && SameRunAs(*earlier, plan, *from, point);
  CvRunResult result =
      same ? *earlier : RunFold(material, plan, point, foldOf, fold, cancel, counts, evaluator);
  if (counts != nullptr) {
    if (same) ++counts->Same;
    ++counts->Finished;
    counts->FinishedMicros += static_cast<int64_t>(result.Seconds * 1e6);
  }
  return result;
}

// Works out folds, costs and chains up front, then lets the workers fill `results` by index. Runs
// not reached after a cancel stay default results with Done false.
std::vector<CvRunResult> RunPlan(const CvMaterial& material, const CvPlan& plan,
                                 const std::vector<CvPoint>& points, int workers,
                                 const std::function<void(int, int)>& progress,
                                 const std::atomic<bool>* cancel, CvCounts* counts) {
  const int total = RunCount(plan, static_cast<int>(points.size()));
  std::vector<std::vector<int>> folds;
  folds.reserve(static_cast<size_t>(plan.Repeats));
  // The folds are made once per repeat and shared by all points, so points are compared on the
  // same splits.
  for (int r = 0; r < plan.Repeats; ++r)
    folds.push_back(AssignFolds(material.Classes, plan.Folds, FoldSeed(plan.Seed, r)));
  // Each run's cost from its point's settings and its fold's learning examples.
  std::vector<LearnSettings> settings(points.size());
  // An error is passed over here because the settings only serve the cost estimate; RunFold
  // applies them again and reports it.
  for (size_t p = 0; p < points.size(); ++p) PlanSettings(plan, points[p], settings[p]);
  // The runs of a fold whose points may make the same run go one after the
  // other, each after the one it may be.
  const std::vector<int> before = SameRunChains(plan, points);
  const int perPoint = plan.Repeats * plan.Folds;
  CvSchedule schedule;
  schedule.Cost.resize(static_cast<size_t>(total));
  schedule.Then.assign(static_cast<size_t>(total), -1);
  for (int index = 0; index < total; ++index) {
    const CvRunId id = RunIdOf(plan, index);
    const std::vector<int>& foldOf = folds[static_cast<size_t>(id.Repeat)];
    const auto learn = static_cast<int>(
        foldOf.size() - static_cast<size_t>(std::count(foldOf.begin(), foldOf.end(), id.Fold)));
    schedule.Cost[static_cast<size_t>(index)] =
        RunCost(settings[static_cast<size_t>(id.Point)], learn);
    const int q = before[static_cast<size_t>(id.Point)];
    // The same repeat and fold under point q lies (Point - q) * perPoint places earlier: with 10
    // runs per point, index 27 of point 2 follows index 7 when q is 0.
    if (q >= 0) schedule.Then[static_cast<size_t>(index - (id.Point - q) * perPoint)] = index;
  }
  std::vector<CvRunResult> results(static_cast<size_t>(total));
  std::mutex mutex;
  int done = 0;
  RunSchedule(
      schedule, workers,
      [&](int index, FastEvaluator& evaluator) {
        const CvRunId id = RunIdOf(plan, index);
        const int q = before[static_cast<size_t>(id.Point)];
        // Can be read without the lock: the schedule starts this run only after the earlier one
        // has ended and been stored, and `results` never changes its size, so the pointer stays
        // valid.
        const CvRunResult* earlier =
            q >= 0 ? &results[static_cast<size_t>(index - (id.Point - q) * perPoint)] : nullptr;
        CvRunResult result = RunFoldAfter(
            earlier, q >= 0 ? &points[static_cast<size_t>(q)] : nullptr, material, plan,
            points[static_cast<size_t>(id.Point)], folds[static_cast<size_t>(id.Repeat)], id.Fold,
            cancel, counts, &evaluator);
        // Covers the progress call as well, so calls come one at a time with a rising count. A
        // slow callback holds up the other workers' storing.
        std::lock_guard<std::mutex> lock(mutex);
        const bool finished = result.Done;
        results[static_cast<size_t>(index)] = std::move(result);
        if (finished) {
          ++done;
          if (progress) progress(done, total);
        }
      },
      cancel);
  return results;
}

// Means and deviations take in only runs that ended well; failed ones are merely counted, and
// unfinished ones just make Complete false. An empty list counts as complete with nothing scored.
CvSummary Summarise(const std::vector<CvRunResult>& runs, int classCount) {
  CvSummary summary;
  summary.Complete =
      std::all_of(runs.begin(), runs.end(), [](const CvRunResult& r) { return r.Done; });
  std::vector<double> scores, rules, seconds;
  std::vector<std::vector<double>> f1(static_cast<size_t>(classCount));
  for (const CvRunResult& run : runs) {
    if (!run.Done) continue;
    ++summary.Runs;
    if (!run.Ok) {
      ++summary.Failed;
      continue;
    }
    scores.push_back(run.Score());
    rules.push_back(run.Rules);
    seconds.push_back(run.Seconds);
    for (int c = 1; c <= classCount; ++c) {
      const double value = F1(run, classCount, c);
      // A class neither tested nor predicted in a run is left out of its mean instead of lowering
      // it as a 0 would.
      if (value >= 0) f1[static_cast<size_t>(c - 1)].push_back(value);
    }
  }
  summary.ScoreMean = Mean(scores);
  summary.ScoreSd = Sd(scores);
  summary.RulesMean = Mean(rules);
  summary.RulesSd = Sd(rules);
  summary.SecondsMean = Mean(seconds);
  for (const std::vector<double>& values : f1)
    summary.F1Mean.push_back(values.empty() ? -1.0 : Mean(values));
  // The runs' test examples taken together.
  CvRunResult pooled;
  // Laid out as classCount by classCount + 1 counts, so 3 classes have 12. Adding up counts weighs
  // each run by its test examples, unlike the means above, where each run weighs the same.
  pooled.Confusion.assign(static_cast<size_t>(classCount) * static_cast<size_t>(classCount + 1), 0);
  for (const CvRunResult& run : runs) {
    if (!run.Done || !run.Ok) continue;
    pooled.TestCount += run.TestCount;
    pooled.Correct += run.Correct;
    for (size_t i = 0; i < pooled.Confusion.size() && i < run.Confusion.size(); ++i)
      pooled.Confusion[i] += run.Confusion[i];
  }
  summary.PooledTest = pooled.TestCount;
  summary.PooledCorrect = pooled.Correct;
  summary.PooledScore = pooled.Score();
  for (int c = 1; c <= classCount; ++c) summary.PooledF1.push_back(F1(pooled, classCount, c));
  return summary;
}

// to_chars takes no notice of the locale, so the separator is '.' everywhere; a number too long
// for the buffer gives "?".
std::string FixedText(double value, int decimals) {
  char buffer[64];
  const auto [end, ec] =
      std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, decimals);
  return ec == std::errc() ? std::string(buffer, end) : std::string("?");
}

// Writes one row per finished run, then the mean, deviation and pooled rows. The rows are not
// quoted, so the commas of every branch have to add up to the header's columns; `runs` must be in
// plan order.
std::string CvCsv(const CvPlan& plan, const CvMaterial& material,
                  const std::vector<CvRunResult>& runs) {
  const int classCount = static_cast<int>(material.ClassNames.size());
  std::string csv =
      "repeat,fold,learn,test,correct,score,rules,seconds" + ClassColumns(material) + ",error\n";
  for (size_t i = 0; i < runs.size(); ++i) {
    const CvRunResult& run = runs[i];
    // Skipped rows leave the index alone, so the later ones still get their proper repeat and
    // fold.
    if (!run.Done) continue;
    const CvRunId id = RunIdOf(plan, static_cast<int>(i));
    csv += std::to_string(id.Repeat + 1) + "," + std::to_string(id.Fold) + "," +
           std::to_string(run.LearnCount) + "," + std::to_string(run.TestCount) + ",";
    if (run.Ok) {
      csv += std::to_string(run.Correct) + "," + FixedText(run.Score(), 2) + "," +
             std::to_string(run.Rules) + "," + FixedText(run.Seconds, 2);
      for (int c = 1; c <= classCount; ++c) csv += "," + OptionalFixed(F1(run, classCount, c), 2);
      csv += ",\n";
    } else {
      // Leaves correct, score, rules and seconds empty, as the test count already ended with a
      // comma; the class columns follow, then the error.
      csv += ",,,";
      for (int c = 1; c <= classCount; ++c) csv += ",";
      std::string why = run.Error;
      // A comma in the message would start a new column.
      std::replace(why.begin(), why.end(), ',', ';');
      csv += "," + why + "\n";
    }
  }
  // A stopped plan is summed up over its whole repeats only.
  std::vector<CvRunResult> whole;
  // Within a repeat each example is tested once, so whole repeats give all examples equal weight
  // in the pooled row. With 10 folds and just runs 0 to 24 done, runs 0 to 19 are summed up.
  for (int r = 0; r < plan.Repeats; ++r) {
    const auto first = runs.begin() + static_cast<std::ptrdiff_t>(r) * plan.Folds;
    const auto last = first + plan.Folds;
    if (last <= runs.end() && std::all_of(first, last, [](const CvRunResult& x) { return x.Done; }))
      whole.insert(whole.end(), first, last);
  }
  const CvSummary s = Summarise(whole, classCount);
  csv += "mean,,,,," + Stat(s, s.ScoreMean) + "," + Stat(s, s.RulesMean) + "," +
         Stat(s, s.SecondsMean);
  for (double f1 : s.F1Mean) csv += "," + OptionalFixed(f1, 2);
  csv += ",\nsd,,,,," + Stat(s, s.ScoreSd) + "," + Stat(s, s.RulesSd) + ",";
  for (int c = 0; c < classCount; ++c) csv += ",";
  csv += ",\n";
  if (s.Scored()) {
    // The test total stands in the fourth column, under the runs' test counts; rules and seconds
    // stay empty because they have no pooled figure.
    csv += "pooled,,," + std::to_string(s.PooledTest) + "," + std::to_string(s.PooledCorrect) +
           "," + FixedText(s.PooledScore, 2) + ",,";
    for (double f1 : s.PooledF1) csv += "," + OptionalFixed(f1, 2);
    csv += ",\n";
  }
  return csv + PartialLine(runs);
}

// Returns point numbers, best first. `runs` must hold runsPerPoint results for each point, point
// after point.
std::vector<int> RankPoints(const std::vector<CvPoint>& points,
                            const std::vector<CvRunResult>& runs, int runsPerPoint,
                            int classCount) {
  std::vector<CvSummary> summaries;
  for (size_t p = 0; p < points.size(); ++p) {
    const auto first = runs.begin() + static_cast<std::ptrdiff_t>(p) * runsPerPoint;
    summaries.push_back(
        Summarise(std::vector<CvRunResult>(first, first + runsPerPoint), classCount));
  }
  std::vector<int> order(points.size());
  std::iota(order.begin(), order.end(), 0);
  std::stable_sort(order.begin(), order.end(), [&](int a, int b) {
    const CvSummary &x = summaries[static_cast<size_t>(a)], &y = summaries[static_cast<size_t>(b)];
    // Complete points come first, then scored ones, then the higher mean score, then the fewer
    // rules. Equal points keep their grid order thanks to the stable sort.
    if (x.Complete != y.Complete) return x.Complete;
    const bool xScored = x.Scored(), yScored = y.Scored();
    if (xScored != yScored) return xScored;
    if (x.ScoreMean != y.ScoreMean) return x.ScoreMean > y.ScoreMean;
    return x.RulesMean < y.RulesMean;
  });
  return order;
}

std::string SweepCsv(const CvPlan& plan, const CvMaterial& material,
                     const std::vector<CvPoint>& points, const std::vector<CvRunResult>& runs) {
  const int classCount = static_cast<int>(material.ClassNames.size());
  const int perPoint = plan.Repeats * plan.Folds;
  std::string csv = "rank";
  // GridPoints adds values in the order of the grid, so these headings match the values written
  // from each point below.
  for (const auto& [name, values] : plan.Grid) csv += "," + name;
  csv += ",runs,failed,score_mean,score_sd,rules_mean,rules_sd,seconds" + ClassColumns(material) +
         "\n";
  const std::vector<int> order = RankPoints(points, runs, perPoint, classCount);
  for (size_t rank = 0; rank < order.size(); ++rank) {
    const size_t p = static_cast<size_t>(order[rank]);
    const auto first = runs.begin() + static_cast<std::ptrdiff_t>(p) * perPoint;
    const CvSummary s = Summarise(std::vector<CvRunResult>(first, first + perPoint), classCount);
    // Ranking puts complete points first, so the numbers run without gaps and the unfinished rows
    // stand at the end.
    csv += s.Complete ? std::to_string(rank + 1) : std::string("unfinished");
    for (const auto& [name, value] : points[p]) csv += "," + value;
    csv += "," + std::to_string(s.Runs) + "," + std::to_string(s.Failed) + "," +
           Stat(s, s.ScoreMean) + "," + Stat(s, s.ScoreSd) + "," + Stat(s, s.RulesMean) + "," +
           Stat(s, s.RulesSd) + "," + Stat(s, s.SecondsMean);
    for (double f1 : s.F1Mean) csv += "," + OptionalFixed(f1, 2);
    csv += "\n";
  }
  return csv + PartialLine(runs);
}

// Gives the reason why the plan cannot run on this material, or an empty text when it can.
std::string PlanUnfit(const CvPlan& plan, const CvMaterial& material) {
  const int64_t examples = static_cast<int64_t>(material.Classes.size());
  const int64_t folds = std::max(plan.Folds, 1);
  if (examples < folds)
    return std::to_string(examples) + " examples cannot make " + std::to_string(folds) + " folds";
  // Rounded up, as the first folds take the remainder: 101 examples in 10 folds make one fold of
  // 11 and nine of 10.
  const int64_t largestTest = (examples + folds - 1) / folds;
  if (largestTest > MaxTestExamples)
    return "a fold of " + std::to_string(largestTest) + " test examples exceeds the " +
           std::to_string(MaxTestExamples) + " a test file may hold; take more folds";
  // The largest learning part belongs to the smallest fold, hence the division rounded down: 101
  // examples in 10 folds leave 101 - 10 = 91.
  if (examples - examples / folds > MaxLearnExamples)
    return "the learning files of " + std::to_string(examples - examples / folds) +
           " examples exceed the " + std::to_string(MaxLearnExamples) + " a learning file may hold";
  return {};
}

CvFailures FailuresOf(const std::vector<CvRunResult>& runs) {
  CvFailures failures;
  for (size_t i = 0; i < runs.size(); ++i) {
    if (!runs[i].Done || runs[i].Ok) continue;
    // The count is tested before it goes up, so First keeps the plan index of the first failure.
    // Unfinished runs are no failures.
    if (failures.Failed++ == 0) failures.First = static_cast<int>(i);
  }
  return failures;
}

// Needs two passes: a column's width is known only after all rows have been split. Widths are
// counted in bytes, so a letter of several bytes takes up more than its one place.
std::string AlignedTable(const std::string& csv) {
  std::vector<std::vector<std::string>> rows;
  std::vector<size_t> widths;
  for (const std::string& line : Split(csv, '\n')) {
    if (line.empty()) continue;
    rows.push_back(Split(line, ','));
    for (size_t c = 0; c < rows.back().size(); ++c) {
      if (widths.size() <= c) widths.push_back(0);
      widths[c] = std::max(widths[c], rows.back()[c].size());
    }
  }
  std::string text;
  for (const std::vector<std::string>& row : rows) {
    std::string line;
    for (size_t c = 0; c < row.size(); ++c) {
      if (c > 0) line += "  ";
      // Every cell is padded, also the last; the blanks this leaves at the end of a line are taken
      // off below, and so are empty last columns.
      line += row[c] + std::string(widths[c] - row[c].size(), ' ');
    }
    while (!line.empty() && line.back() == ' ') line.pop_back();
    text += line + "\n";
  }
  return text;
}
