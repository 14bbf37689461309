#include "program/learn.h"

#include <algorithm>
#include <string>

#include "base/atomic_file.h"
#include "base/core_port.h"
#include "base/guard.h"
#include "base/heap.h"
#include "base/number_format.h"
#include "base/random.h"
#include "base/run_log.h"
#include "base/run_parameters.h"
#include "base/user_interface.h"
#include "learner/breeding.h"
#include "learner/fast_eval.h"
#include "learner/fitness.h"
#include "learner/population.h"
#include "program/material_check.h"
#include "program/pruning.h"
#include "ruleset/rule_file.h"
#include "ruleset/rule_text.h"

namespace {

// The run learns at most this many rules, so that the default rule still fits.
constexpr int32_t MaxLearnedRules = MaxRules - 1;
constexpr int32_t MaxFailedSearches = 3;
constexpr double SingleClassShare = 0.9999;

bool Stopping(const LearnJob& job) {
  return (job.Stop != nullptr && job.Stop->load()) || (job.Exit != nullptr && job.Exit->load());
}

std::string Progress(const LearnJob& job) {
  return FormatInt(job.Rules.CoveredCount) + "/" + FormatInt(job.ToCover);
}

// Keeps the trace of the generations and hands everything on.
class TracingProgress : public LearnProgress {
 public:
  TracingProgress(LearnProgress* next, std::vector<GenerationFigures>& trace)
      : next_(next), trace_(trace) {}

  void RunStarted(int32_t covered, int32_t toCover) override {
    if (next_) next_->RunStarted(covered, toCover);
  }
  void SearchStarted(int32_t rule) override {
    rule_ = rule;
    if (next_) next_->SearchStarted(rule);
  }
  void GenerationDone(int32_t generation, double maxFit, double avgFit) override {
    trace_.push_back({rule_, generation, maxFit, avgFit});
    if (next_) next_->GenerationDone(generation, maxFit, avgFit);
  }
  void RuleTaken(int32_t rule, int32_t covered, int32_t toCover) override {
    if (next_) next_->RuleTaken(rule, covered, toCover);
  }
  void RuleSetChanged(const RuleTableReport& table) override {
    if (next_) next_->RuleSetChanged(table);
  }
  void Line(Memo memo, const std::string& text) override {
    if (next_) next_->Line(memo, text);
  }
  void Clear(Memo memo) override {
    if (next_) next_->Clear(memo);
  }
  bool WantsLines(Memo memo) override { return next_ != nullptr && next_->WantsLines(memo); }
  bool WantsRuleTables() override { return next_ != nullptr && next_->WantsRuleTables(); }
  void Text(Edit edit, const std::string& text) override {
    if (next_) next_->Text(edit, text);
  }
  bool Wants(CheckBox box) override { return next_ != nullptr && next_->Wants(box); }
  void Failure(const std::string& text, const std::string& reason) override {
    if (next_) next_->Failure(text, reason);
  }

 private:
  LearnProgress* next_;
  std::vector<GenerationFigures>& trace_;
  int32_t rule_ = 0;
};

}  // namespace

int32_t ExamplesToCover(const TMaterial& m, const TRuleSet& rules, bool useDefault) {
  return useDefault
             ? RoundHalfEven((1.0L - rules.DefaultP) * static_cast<long double>(m.LearnCount()))
             : m.LearnCount();
}

void UpdateReadyInfo(TRuleSet& rules, TMaterial& m, UserInterface& ui) {
  ExampleTable& learn = m.LearnExamples;
  Guard(ui, "Error in Update ready Info!", [&] {
    rules.CoveredCount = 0;
    if (rules.RuleSetCount < 1) return;
    const int32_t count = std::min<int32_t>(rules.RuleSetCount, MaxRules);
    for (int32_t e = 1; e <= learn.Count(); ++e) {
      for (int32_t r = 1; r <= count; ++r) {
        if (ApplyRule(m, rules.RuleSet[r].Bits, learn[e]) > 0) {
          learn.SetCovered(e, true);
          ++rules.CoveredCount;
          break;
        }
      }
    }
  });
}

void RunLearning(const LearnJob& job, UserInterface& ui) {
  TMaterial& m = job.Material;
  TRuleSet& rules = job.Rules;
  Population& pop = job.Populations;
  RunLog& log = job.Log;
  const TRunParameters& params = job.Params;
  const char sep = job.Locale.DecimalSeparator;
  // The parameters of the current search: the run's, with CoverShare the
  // minimum covering of each search.
  TRunParameters search = params;
  const LearnerContext cx{m, search, job.Random, ui, sep, job.Evaluator, job.Init, job.Fitness};
  LearnerContext takeCx = cx;
  takeCx.Fitness = FitnessKind::Plain;

  // 1 - The parameter block, the coverage of the rules already there, and
  // the start of the run.
  WriteParameters(params,
                  {m.Stem.c_str(), rules.DefaultClass, rules.DefaultP, job.Random.RandomState},
                  job.Locale, log, ui);
  UpdateReadyInfo(rules, m, ui);
  ui.RunStarted(rules.CoveredCount, job.ToCover);
  ui.SetEnabled(Button::LearnRulesB, false);
  const int32_t keepCount = RoundHalfEven(static_cast<long double>(params.PopSize) * 0.6L);
  int32_t failedSearches = 0;
  bool unsynced = false;  // the rules were saved without a flush to the disk
  log.WriteLine("Start: " + job.Locale.Now());
  // The examples' values stay as they are for the run: coded once for every
  // search's index, and forgotten when the run ends.
  const FastEvaluator::CodedRun coded =
      cx.Evaluator != nullptr ? cx.Evaluator->CodeRun(m) : FastEvaluator::CodedRun();

  // 2 - One search per rule, while there is something left to learn.
  while (rules.CoveredCount < m.LearnCount() && rules.RuleSetCount < MaxLearnedRules &&
         failedSearches < MaxFailedSearches && rules.DefaultP <= SingleClassShare &&
         !Stopping(job)) {
    ui.SetText(Edit::Edit12, Progress(job));
    ui.ClearMemo(Memo::Memo2);
    if (job.ShowHeap) ui.SetText(Edit::Edit7, FormatInt(HeapInUse()));
    ui.SetText(Edit::Edit9, FormatFixed(rules.DefaultP, 2, sep));
    pop.Generation = 1;
    const std::string newPopulation =
        "New random population " + FormatInt(int64_t{rules.RuleSetCount} + 1);
    log.WriteLine(newPopulation);
    ui.AddLine(Memo::Memo2, newPopulation);
    ui.SearchStarted(rules.RuleSetCount + 1);
    if (job.CoverShare > 0)
      search.MinCovering = std::max<int32_t>(
          1, RoundHalfEven(job.CoverShare *
                           static_cast<long double>(m.LearnCount() - rules.CoveredCount)));

    // The first generation, counted over the examples uncovered now.
    if (cx.Evaluator) cx.Evaluator->Index(m);
    GenerateRandomPop(pop, cx, rules.DefaultClass);
    CalculatePopFitness(pop, cx, 1);
    ui.GenerationDone(pop.Generation, pop.MaxFit, pop.AvgFit);
    SortPopulation(pop, params.PopSize, ui);
    if (ui.IsChecked(CheckBox::ShowPopCB)) UpdatePopListBox(pop, cx);

    // Breed until the population settles.
    for (;;) {
      if (job.ShowHeap) ui.SetText(Edit::Edit7, FormatInt(HeapInUse()));
      ++pop.Generation;
      UpdatePop(pop, cx, keepCount);
      CalculatePopFitness(pop, cx, keepCount + 1);
      ui.GenerationDone(pop.Generation, pop.MaxFit, pop.AvgFit);
      SortPopulation(pop, params.PopSize, ui);
      if (ui.IsChecked(CheckBox::ShowPopCB)) UpdatePopListBox(pop, cx);
      if (pop.Generation >= params.MaxGenerations) break;
      if (pop.PatienceCount == params.PatienceFactor) break;
      if (static_cast<long double>(pop.AvgFit) + 1.0L > static_cast<long double>(pop.MaxFit)) break;
      if (Stopping(job)) break;
    }

    // Take the fittest rule when it is reliable and general enough.
    const int32_t fittest = pop.FittestIndex;
    const double fitness = FitnessF(pop, takeCx, fittest);
    const bool general = pop.Pop[fittest]->Match >= search.MinCovering;
    const bool taken = fitness >= params.RuleRelThreshold && general && !Stopping(job);
    // Only a rule general enough is judged by its fitness.
    if (job.Thresholds != nullptr && general) {
      FitnessRange& range = *job.Thresholds;
      if (fitness >= params.RuleRelThreshold)
        range.UpTo = std::min(range.UpTo, fitness);
      else
        range.Above = std::max(range.Above, fitness);
    }
    if (!taken) {
      ++failedSearches;
      continue;
    }

    // Into the rule set; its examples are set aside, found in the index of
    // this search when there is one.
    UpdateRuleSetAndDefaults(rules, *pop.Pop[fittest], fittest, m, ui, cx.Evaluator);
    log.WriteLine("Generation " + FormatInt(pop.Generation));
    if (ui.IsChecked(CheckBox::ShowRulesCB)) UpdateRuleListBox(rules, m, ui);
    ui.SetText(Edit::Edit10, FormatInt(rules.RuleSetCount));
    ui.RuleTaken(rules.RuleSetCount, rules.CoveredCount, job.ToCover);
    if (ui.WantsRuleTables())
      ui.RuleSetChanged(ReportRuleSet(rules, m, RuleTableReport::Counts::Learning));
    CountRuleSetPerformance(rules, rules.RuleSetCount, m, job.Locale, log, ui);
    failedSearches = 0;
    // Replaced after every rule: to the disk once, when the run is over.
    if (!job.RulesFile.empty()) {
      if (SaveRuleSetBin(rules, m, job.RulesFile, ui, Durability::System))
        unsynced = true;
      else if (job.EndOnFailedSave)
        return;
    }
    log.Flush();
  }

  // 3 - Close the rule set with a default rule when examples are left.
  ui.SetEnabled(Button::LearnRulesB, true);
  ui.SetEnabled(Button::SaveRulesB, true);
  if (rules.CoveredCount < m.LearnCount() && rules.RuleSetCount < MaxRules && !Stopping(job)) {
    ++rules.RuleSetCount;
    MakeDefaultRule(rules, rules.RuleSetCount, m, ui);
    if (ui.IsChecked(CheckBox::ShowRulesCB)) UpdateRuleListBox(rules, m, ui);
    if (ui.WantsRuleTables())
      ui.RuleSetChanged(ReportRuleSet(rules, m, RuleTableReport::Counts::Learning));
    if (!job.RulesFile.empty() && SaveRuleSetBin(rules, m, job.RulesFile, ui)) unsynced = false;
  }
  if (unsynced)
    Guard(ui, "Error in SaveRuleSetBin!", [&] {
      if (!SyncToDisk(job.RulesFile)) Fail("cannot flush " + job.RulesFile + " to the disk");
    });

  // 4 - The readable rules and the end of the run.
  ShowRuleSetBin(rules, m, job.Locale, log, ui);
  ui.SetText(Edit::Edit12, Progress(job));
  log.WriteLine("Ready: " + job.Locale.Now());
  log.Flush();
}

namespace {

// One learning run of `settings` (their Prune and Vote aside) on the learning
// examples of `m`.
LearnResult LearnOnce(TMaterial& m, const LearnSettings& settings, LearnProgress* progress,
                      const LearnExtras& extras) {
  LearnResult result;
  result.Error = CheckLearnSettings(settings);
  if (result.Error.Failed()) return result;
  std::string notReady = MaterialNotReady(m);
  if (notReady.empty() && m.LearnCount() == 0) notReady = "it holds no learning examples";
  if (!notReady.empty()) {
    result.Error.Reason = "Rules cannot be learned from this material: " + notReady + ".";
    return result;
  }

  TracingProgress tracing(progress, result.Trace);
  CorePort port(&tracing);
  TRuleSet& rules = *result.Rules;
  for (int32_t e = 1; e <= m.LearnCount(); ++e) m.LearnExamples.SetCovered(e, false);
  SetDefaultClass(m, rules);
  rules.Layout = RuleLayout(m);
  const TRunParameters params = RunParametersOf(settings);
  RandomGenerator random;
  random.RandomState = settings.Seed;
  RunLog unread;
  unread.Discard();
  RunLog& log = extras.Log != nullptr ? *extras.Log : unread;
  auto pop = std::make_unique<Population>();
  std::unique_ptr<FastEvaluator> own;
  FastEvaluator* evaluator = nullptr;
  int64_t hitsBefore = 0, countedBefore = 0;
  double secondsBefore = 0;

  try {
    Guard(port, "Error in LearnRulesBClick!", [&] {
      PrepareEmptyPopulation(*pop, params.PopSize, log, port);
      if (pop->Created < params.PopSize + 3) return;
      if (!settings.Reference) {
        if (extras.Evaluator == nullptr) own = std::make_unique<FastEvaluator>(settings.Threads);
        evaluator = extras.Evaluator != nullptr ? extras.Evaluator : own.get();
        hitsBefore = evaluator->CacheHits();
        countedBefore = evaluator->RulesCounted();
        secondsBefore = evaluator->CountingSeconds();
      }
      const LearnJob job{.Material = m,
                         .Params = params,
                         .Random = random,
                         .Populations = *pop,
                         .Rules = rules,
                         .Log = log,
                         .Locale = extras.Locale,
                         .Evaluator = evaluator,
                         .Stop = extras.Cancel,
                         .Exit = nullptr,
                         .ToCover = ExamplesToCover(m, rules, settings.UseDefault),
                         .ShowHeap = false,
                         .RulesFile = extras.RulesFile,
                         .EndOnFailedSave = extras.EndOnFailedSave,
                         .Init = settings.Init,
                         .Fitness = settings.Fitness,
                         .CoverShare = settings.CoverShare,
                         .Thresholds = &result.SameRun};
      result.ToCover = job.ToCover;
      Guard(port, "Error in LearnRules!", [&] { RunLearning(job, port); });
    });
  } catch (const ProgramEnd&) {
    if (!port.Shown()) port.ShowError("the program ended (out of memory)");
  }
  if (port.Shown()) result.Error.Reason = port.Box();
  result.Covered = rules.CoveredCount;
  result.Stopped = extras.Cancel != nullptr && extras.Cancel->load();
  if (evaluator != nullptr) {
    result.CacheHits = evaluator->CacheHits() - hitsBefore;
    result.RulesCounted = evaluator->RulesCounted() - countedBefore;
    result.CountingSeconds = evaluator->CountingSeconds() - secondsBefore;
  }
  return result;
}

// Adds the trace and the counting figures of `run` to `result`.
void AddRun(LearnResult& result, const LearnResult& run) {
  result.Trace.insert(result.Trace.end(), run.Trace.begin(), run.Trace.end());
  result.CacheHits += run.CacheHits;
  result.RulesCounted += run.RulesCounted;
  result.CountingSeconds += run.CountingSeconds;
  // The thresholds that leave every run of the option as it was.
  result.SameRun.Above = std::max(result.SameRun.Above, run.SameRun.Above);
  result.SameRun.UpTo = std::min(result.SameRun.UpTo, run.SameRun.UpTo);
}

// What the runs of an option write through: a port to the run's progress,
// the run's log (or one that writes nothing) and the extras of the runs
// inside it, which replace no rules file.
struct InnerRuns {
  InnerRuns(LearnProgress* progress, const LearnExtras& extras)
      : Port(progress), Log(extras.Log != nullptr ? *extras.Log : unread_), Extras(extras) {
    unread_.Discard();
    Extras.RulesFile.clear();
  }
  RunLog unread_;
  CorePort Port;
  RunLog& Log;
  LearnExtras Extras;
};

// The seed of list r (0-based) of a vote: Seed + r, modulo 2^32.
int32_t RunSeed(int32_t seed, int32_t r) {
  return static_cast<int32_t>(static_cast<uint32_t>(seed) + static_cast<uint32_t>(r));
}

// Learn with Prune: the run learns on the learning examples not held back,
// its list is pruned on the held-back ones and then counted on all of them.
LearnResult LearnPruned(TMaterial& m, const LearnSettings& settings, LearnProgress* progress,
                        const LearnExtras& extras) {
  LearnResult result;
  result.Error = CheckLearnSettings(settings);
  if (result.Error.Failed()) return result;
  const std::vector<char> held = HoldBack(m, settings.Prune, static_cast<uint32_t>(settings.Seed));
  const auto heldCount = static_cast<int32_t>(std::count(held.begin(), held.end(), 1));
  std::unique_ptr<TMaterial> grow = LearningPart(m, held, 0);
  LearnSettings once = settings;
  once.Prune = 0;
  // Nothing to prune with, or nothing left to learn from: the run on all.
  if (heldCount == 0 || grow->LearnCount() == 0) return LearnOnce(m, once, progress, extras);

  // 1 - The run on the rest, and its list pruned.
  InnerRuns inner(progress, extras);
  LearnResult run = LearnOnce(*grow, once, progress, inner.Extras);
  AddRun(result, run);
  result.Rules = std::move(run.Rules);
  TRuleSet& rules = *result.Rules;
  if (!run.Ok() || run.Stopped) {
    result.Error = run.Error;
    result.Stopped = run.Stopped;
  } else {
    const PruneFigures pruned = PruneRuleList(rules, m, held);
    WriteMessage(inner.Log, inner.Port,
                 "Pruned with " + FormatInt(heldCount) + " of " + FormatInt(m.LearnCount()) +
                     " learning examples held back: rules " + FormatInt(pruned.RulesBefore) +
                     " -> " + FormatInt(pruned.RulesAfter) + ", conditions " +
                     FormatInt(pruned.ConditionsBefore) + " -> " +
                     FormatInt(pruned.ConditionsAfter) + ", held back decided right " +
                     FormatInt(pruned.CorrectBefore) + " -> " + FormatInt(pruned.CorrectAfter));
    // 2 - The rules as pruned, counted on every learning example, and written.
    if (inner.Port.WantsRuleTables())
      inner.Port.RuleSetChanged(ReportRuleSet(rules, m, RuleTableReport::Counts::Learning));
    Guard(inner.Port, "Error in LearnRules!", [&] {
      CountRuleSetPerformance(rules, 1, m, extras.Locale, inner.Log, inner.Port);
      ShowRuleSetBin(rules, m, extras.Locale, inner.Log, inner.Port);
      inner.Log.Flush();
    });
    if (!extras.RulesFile.empty()) SaveRuleSetBin(rules, m, extras.RulesFile, inner.Port);
    if (inner.Port.Shown()) result.Error.Reason = inner.Port.Box();
  }
  auto start = std::make_unique<TRuleSet>();
  SetDefaultClass(m, *start);
  result.Covered = rules.CoveredCount;
  result.ToCover = ExamplesToCover(m, *start, settings.UseDefault);
  return result;
}

// Learn with Vote: the first list as the run without the vote, then the
// others, each run of its own in the run log; the learning examples' Covered
// flags are the first list's.
LearnResult LearnVote(TMaterial& m, const LearnSettings& settings, LearnProgress* progress,
                      const LearnExtras& extras) {
  LearnSettings one = settings;
  one.Vote = 1;
  LearnResult result = Learn(m, one, progress, extras);
  if (!result.Ok() || result.Stopped) return result;
  std::vector<char> covered(static_cast<size_t>(m.LearnCount()));
  for (int32_t e = 1; e <= m.LearnCount(); ++e)
    covered[static_cast<size_t>(e - 1)] = m.LearnExamples.Covered(e) ? 1 : 0;
  InnerRuns runs(progress, extras);
  for (int32_t r = 1; r < settings.Vote; ++r) {
    one.Seed = RunSeed(settings.Seed, r);
    WriteMessage(runs.Log, runs.Port,
                 "Rule list " + FormatInt(r + 1) + " of the vote of " + FormatInt(settings.Vote) +
                     " (Seed = " + FormatInt(one.Seed) + ")");
    LearnResult more = Learn(m, one, progress, runs.Extras);
    AddRun(result, more);
    if (!more.Ok() || more.Stopped) {
      result.Error = more.Error;
      result.Stopped = more.Stopped;
      break;
    }
    result.Voters.push_back(std::move(more.Rules));
  }
  for (int32_t e = 1; e <= m.LearnCount(); ++e)
    m.LearnExamples.SetCovered(e, covered[static_cast<size_t>(e - 1)] != 0);
  return result;
}

}  // namespace

int32_t LearnResult::RuleCount() const {
  int32_t count = Rules->RuleSetCount;
  for (const auto& voter : Voters) count += voter->RuleSetCount;
  return count;
}

LearnResult Learn(TMaterial& m, const LearnSettings& settings, LearnProgress* progress,
                  const LearnExtras& extras) {
  if (settings.Vote > 1 && !CheckLearnSettings(settings).Failed())
    return LearnVote(m, settings, progress, extras);
  if (settings.Prune == 0) return LearnOnce(m, settings, progress, extras);
  return LearnPruned(m, settings, progress, extras);
}

Evaluation Test(const TRuleSet& rules, const TMaterial& m) {
  return Evaluate(rules, m, m.TestExamples);
}

Evaluation Test(const LearnResult& learnt, const TMaterial& m) {
  if (learnt.Voters.empty()) return Test(*learnt.Rules, m);
  std::vector<const TRuleSet*> lists{learnt.Rules.get()};
  for (const auto& voter : learnt.Voters) lists.push_back(voter.get());
  const ExampleTable& examples = m.TestExamples;
  Evaluation e;
  e.ClassCount = std::clamp<int32_t>(m.ClassCount, 0, MaxClasses);
  e.Examples = examples.Count();
  e.Confusion.assign(static_cast<size_t>(e.ClassCount) * static_cast<size_t>(e.ClassCount + 1), 0);
  e.NoClass.assign(static_cast<size_t>(e.ClassCount) + 1, 0);
  std::vector<int32_t> votes(static_cast<size_t>(e.ClassCount) + 1);
  for (int32_t i = 1; i <= e.Examples; ++i) {
    const TExample example = examples[i];
    // 1 - The votes, and the earliest list's class among those with most.
    std::fill(votes.begin(), votes.end(), 0);
    std::vector<int32_t> said;
    for (const TRuleSet* list : lists) {
      const int32_t c = DecidingRule(m, *list, example).second;
      if (c < 1 || c > e.ClassCount) continue;
      ++votes[static_cast<size_t>(c)];
      said.push_back(c);
    }
    int32_t predicted = 0;
    for (const int32_t c : said)
      if (predicted == 0 || votes[static_cast<size_t>(c)] > votes[static_cast<size_t>(predicted)])
        predicted = c;
    // 2 - Counted as the test of one list counts.
    const int32_t actual = RoundHalfEven(example.Value(0));
    const bool known = actual >= 1 && actual <= e.ClassCount;
    if (known)
      ++e.Confusion[static_cast<size_t>(actual - 1) * static_cast<size_t>(e.ClassCount + 1) +
                    static_cast<size_t>(predicted)];
    else
      ++e.NoClass[static_cast<size_t>(predicted)];
    if (predicted == 0) continue;
    ++e.Classified;
    if (known && predicted == actual) ++e.Correct;
  }
  return e;
}

std::string VoteLine(const LearnResult& learnt, const TMaterial& m, char separator) {
  const Evaluation vote = Test(learnt, m);
  return "Vote of " + FormatInt(static_cast<int64_t>(learnt.Voters.size()) + 1) + " rule lists: (" +
         FormatInt(vote.Correct) + "/#" + FormatInt(vote.Classified) +
         ") #examples=" + FormatInt(vote.Examples) +
         " Score=" + FormatFixed(vote.Score(), 2, separator) + "%";
}
