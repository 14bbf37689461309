#include "program/learning_run.h"

#include <string>

#include "base/atomic_file.h"
#include "base/conversions.h"
#include "base/guard.h"
#include "base/heap.h"
#include "base/number_format.h"
#include "base/run_parameters.h"
#include "base/user_interface.h"
#include "learner/breeding.h"
#include "learner/fast_eval.h"
#include "learner/fitness.h"
#include "learner/population.h"
#include "program/material_check.h"
#include "program/program.h"
#include "ruleset/rule_file.h"
#include "ruleset/rule_set.h"
#include "ruleset/rule_text.h"

namespace {

// The run learns at most this many rules, so that the default rule still fits.
constexpr int32_t MaxLearnedRules = MaxRules - 1;
constexpr int32_t MaxFailedSearches = 3;
constexpr double SingleClassShare = 0.9999;

bool Stopping(const Program& p) {
  return p.Learning.StopRequested.load() || p.Learning.ExitRequested.load();
}

std::string Progress(const Program& p) {
  return FormatInt(p.Rules.CoveredCount) + "/" + FormatInt(p.Learning.ToCover);
}

// The worker's whole life: the run, then the word to the owner, whatever
// ended the run. Nothing may leave a thread's body (std::terminate), and an
// owner that never hears the end would wait for it for ever.
void RunWorker(Program& p, UserInterface& ui) {
  try {
    LearnRules(p, ui);
  } catch (...) {
    // ProgramEnd: the end of the program is already under way.
  }
  try {
    ui.LearningFinished();
  } catch (...) {
    // Nobody will join this worker: let the next command do it.
    p.Learning.Active = false;
  }
}

}  // namespace

void StopLearningBClick(Program& p) {
  p.Learning.StopRequested = true;
}

void LearnRulesBClick(Program& p, UserInterface& ui) {
  if (LearningActive(p)) {
    RefuseDuringRun(ui, Button::LearnRulesB, "Learn rules");
    return;
  }
  if (p.Learning.CrossValidating) {
    ui.AddLine(Memo::Memo2, RefusedDuringCrossValidation("Learn rules"));
    return;
  }
  Guard(ui, "Error in LearnRulesBClick!", [&] {
    if (p.Learning.Worker.joinable()) p.Learning.Worker.join();
    // A refused or failed load may have left a feature table that no longer
    // fits the examples and the rule set; learning on it would spoil the rules.
    std::string notReady = MaterialNotReady(p.Material);
    if (notReady.empty() && p.Material.LearnCount() == 0)
      notReady = "it holds no learning examples";
    if (!notReady.empty()) {
      ui.ShowError("Rules cannot be learned from this material: " + notReady + ".");
      return;
    }
    const int32_t popSize = p.Params.PopSize;
    // A whole number outside the limits in "# Pop elements" was not taken by
    // the reader, which kept the last size that fits: learning with that one
    // while the edit shows another would surprise.
    int32_t typed = 0;
    if (TryStrToInt(ui.GetText(Edit::NPopElementsE), typed) && !PopSizeFits(typed)) {
      ui.ShowError(PopSizeLimits() + ".");
      return;
    }
    if (!PopSizeFits(popSize)) {
      // The reading of the parameters stops at a seed that does not convert,
      // before the population size: that is the cause then.
      int32_t seed = 0;
      if (!TryStrToInt(ui.GetText(Edit::RandomSeedE), seed))
        ui.ShowError(
            "The run parameters could not be read: the random seed is not a valid integer.");
      else
        ui.ShowError(PopSizeLimits() + ".");
      return;
    }

    // 1 - Population storage for this run.
    PrepareEmptyPopulation(p.Populations, popSize, p.Log, ui);
    // Without every element the worker would have nothing to breed in.
    if (p.Populations.Created < popSize + 3) return;

    // 2 - The progress target, shown with the coverage before the recount.
    p.Learning.ToCover = p.Params.UseDefault
                             ? RoundHalfEven((1.0L - p.Rules.DefaultP) *
                                             static_cast<long double>(p.Material.LearnCount()))
                             : p.Material.LearnCount();
    ui.SetText(Edit::Edit12, Progress(p));

    // 3 - One worker; the GUI thread joins it when it says it has finished.
    // "Stop learning" counts from here: a press before the worker runs its
    // first search stops the run too.
    p.Learning.StopRequested = false;
    p.Learning.Active = true;
    try {
      p.Learning.Worker = std::thread([&p, &ui] { RunWorker(p, ui); });
    } catch (...) {
      p.Learning.Active = false;
      throw;
    }
  });
}

void UpdateReadyInfo(Program& p, UserInterface& ui) {
  TRuleSet& rules = p.Rules;
  ExampleTable& learn = p.Material.LearnExamples;
  Guard(ui, "Error in Update ready Info!", [&] {
    rules.CoveredCount = 0;
    if (rules.RuleSetCount < 1) return;
    const int32_t count = std::min<int32_t>(rules.RuleSetCount, MaxRules);
    for (int32_t e = 1; e <= learn.Count(); ++e) {
      for (int32_t r = 1; r <= count; ++r) {
        if (ApplyRule(p.Material, rules.RuleSet[r].Bits, learn[e]) > 0) {
          learn.SetCovered(e, true);
          ++rules.CoveredCount;
          break;
        }
      }
    }
  });
}

void LearnRules(Program& p, UserInterface& ui) {
  TMaterial& m = p.Material;
  TRuleSet& rules = p.Rules;
  Population& pop = p.Populations;
  RunLog& log = p.Log;
  const TRunParameters& params = p.Params;
  const char sep = p.Locale.DecimalSeparator;

  Guard(ui, "Error in LearnRules!", [&] {
    // The evaluator's threads live for the run, not for a generation.
    if (!p.Evaluation.Reference &&
        (!p.Evaluator ||
         (p.Evaluation.Threads > 0 && p.Evaluator->Threads() != p.Evaluation.Threads))) {
      p.Evaluator.reset();
      p.Evaluator = p.Evaluation.Make(p.Evaluation.Threads);
    }
    const LearnerContext cx = p.Learner(ui);

    // 1 - The parameter block, the coverage of the rules already there, and
    // the start of the run.
    WriteParameters(params,
                    {m.Stem.c_str(), rules.DefaultClass, rules.DefaultP, p.Random.RandomState},
                    p.Locale, log, ui);
    UpdateReadyInfo(p, ui);
    ui.RunStarted(rules.CoveredCount, p.Learning.ToCover);
    ui.SetEnabled(Button::LearnRulesB, false);
    const int32_t keepCount = RoundHalfEven(static_cast<long double>(params.PopSize) * 0.6L);
    int32_t failedSearches = 0;
    bool unsynced = false;  // the .bst was saved without a flush to the disk
    log.WriteLine("Start: " + p.Locale.Now());

    // 2 - One search per rule, while there is something left to learn.
    while (rules.CoveredCount < m.LearnCount() && rules.RuleSetCount < MaxLearnedRules &&
           failedSearches < MaxFailedSearches && rules.DefaultP <= SingleClassShare &&
           !Stopping(p)) {
      ui.SetText(Edit::Edit12, Progress(p));
      ui.ClearMemo(Memo::Memo2);
      if (p.ShowHeap) ui.SetText(Edit::Edit7, FormatInt(HeapInUse()));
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
        if (p.ShowHeap) ui.SetText(Edit::Edit7, FormatInt(HeapInUse()));
        ++pop.Generation;
        UpdatePop(pop, cx, keepCount);
        CalculatePopFitness(pop, cx, keepCount + 1);
        ui.GenerationDone(pop.Generation, pop.MaxFit, pop.AvgFit);
        SortPopulation(pop, params.PopSize, ui);
        if (ui.IsChecked(CheckBox::ShowPopCB)) UpdatePopListBox(pop, cx);
        if (pop.Generation >= params.MaxGenerations) break;
        if (pop.PatienceCount == params.PatienceFactor) break;
        if (static_cast<long double>(pop.AvgFit) + 1.0L > static_cast<long double>(pop.MaxFit))
          break;
        if (Stopping(p)) break;
      }

      // Take the fittest rule when it is reliable and general enough.
      const int32_t fittest = pop.FittestIndex;
      const bool taken = FitnessF(pop, cx, fittest) >= params.RuleRelThreshold &&
                         pop.Pop[fittest]->Match >= params.MinCovering && !Stopping(p);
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
      ui.RuleTaken(rules.RuleSetCount, rules.CoveredCount, p.Learning.ToCover);
      ui.RuleSetChanged(ReportRuleSet(rules, m, RuleTableReport::Counts::Learning));
      CountRuleSetPerformance(rules, rules.RuleSetCount, m, p.Locale, log, ui);
      failedSearches = 0;
      // Replaced after every rule: to the disk once, when the run is over.
      if (SaveRuleSetBin(rules, m, m.Stem + ".bst", ui, Durability::System)) unsynced = true;
      log.Flush();
    }

    // 3 - Close the rule set with a default rule when examples are left.
    ui.SetEnabled(Button::LearnRulesB, true);
    ui.SetEnabled(Button::SaveRulesB, true);
    if (rules.CoveredCount < m.LearnCount() && rules.RuleSetCount < MaxRules && !Stopping(p)) {
      ++rules.RuleSetCount;
      MakeDefaultRule(rules, rules.RuleSetCount, m, ui);
      if (ui.IsChecked(CheckBox::ShowRulesCB)) UpdateRuleListBox(rules, m, ui);
      ui.RuleSetChanged(ReportRuleSet(rules, m, RuleTableReport::Counts::Learning));
      if (SaveRuleSetBin(rules, m, m.Stem + ".bst", ui)) unsynced = false;
    }
    if (unsynced)
      Guard(ui, "Error in SaveRuleSetBin!", [&] {
        if (!SyncToDisk(m.Stem + ".bst")) Fail("cannot flush " + m.Stem + ".bst to the disk");
      });

    // 4 - The readable rules and the end of the run.
    ShowRuleSetBin(rules, m, p.Locale, log, ui);
    ui.SetText(Edit::Edit12, Progress(p));
    log.WriteLine("Ready: " + p.Locale.Now());
    log.Flush();
  });
}

void FinishLearning(Program& p, UserInterface& ui) {
  if (p.Learning.Worker.joinable()) p.Learning.Worker.join();
  p.Learning.Active = false;
  if (p.Learning.ParamsPending) {
    p.Learning.ParamsPending = false;
    InitParameters(p.Params, p.Random, p.Locale, ui);
  }
}

void WaitForLearning(Program& p, UserInterface& ui) {
  if (p.Learning.Worker.joinable()) p.Learning.Worker.join();
  FinishLearning(p, ui);
}
