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
  const LearnerContext cx{m, params, job.Random, ui, sep, job.Evaluator};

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
    const double fitness = FitnessF(pop, cx, fittest);
    const bool general = pop.Pop[fittest]->Match >= params.MinCovering;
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

LearnResult Learn(TMaterial& m, const LearnSettings& settings, LearnProgress* progress,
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

Evaluation Test(const TRuleSet& rules, const TMaterial& m) {
  return Evaluate(rules, m, m.TestExamples);
}
