#include "program/learning_run.h"

#include <string>

#include "base/conversions.h"
#include "base/guard.h"
#include "base/number_format.h"
#include "base/run_parameters.h"
#include "base/user_interface.h"
#include "learner/fast_eval.h"
#include "program/learn.h"
#include "program/material_check.h"
#include "program/program.h"
#include "ruleset/rule_set.h"

namespace {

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
    p.Learning.ToCover = ExamplesToCover(p.Material, p.Rules, p.Params.UseDefault);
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
  UpdateReadyInfo(p.Rules, p.Material, ui);
}

void LearnRules(Program& p, UserInterface& ui) {
  Guard(ui, "Error in LearnRules!", [&] {
    // The evaluator's threads live for the run, not for a generation.
    if (!p.Evaluation.Reference &&
        (!p.Evaluator ||
         (p.Evaluation.Threads > 0 && p.Evaluator->Threads() != p.Evaluation.Threads))) {
      p.Evaluator.reset();
      p.Evaluator = p.Evaluation.Make(p.Evaluation.Threads);
    }
    const LearnJob job{.Material = p.Material,
                       .Params = p.Params,
                       .Random = p.Random,
                       .Populations = p.Populations,
                       .Rules = p.Rules,
                       .Log = p.Log,
                       .Locale = p.Locale,
                       .Evaluator = p.Evaluation.Reference ? nullptr : p.Evaluator.get(),
                       .Stop = &p.Learning.StopRequested,
                       .Exit = &p.Learning.ExitRequested,
                       .ToCover = p.Learning.ToCover,
                       .ShowHeap = p.ShowHeap,
                       .RulesFile = p.Material.Stem + ".bst",
                       .EndOnFailedSave = false,
                       .Init = p.Options.Init,
                       .Fitness = p.Options.Fitness,
                       .CoverShare = p.Options.CoverShare};
    RunLearning(job, ui);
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
