#include "program/load_command.h"

#include <string>
#include <utility>
#include <vector>

#include "base/guard.h"
#include "base/heap.h"
#include "base/number_format.h"
#include "base/user_interface.h"
#include "material/loader.h"
#include "program/class_cuts.h"
#include "program/material_check.h"
#include "program/program.h"
#include "ruleset/rule_set.h"
#include "ruleset/rule_text.h"

namespace {

const char* const kLogRule = "=========================================================";

// The rule set stays across loads while the new material's rules look like
// its own; rules made for another layout would be read against the wrong
// features, so the rule set, its counts and the populations are emptied.
void KeepRulesOfTheSameLayout(Program& p, UserInterface& ui) {
  TRuleSet& rules = p.Rules;
  std::vector<int32_t> layout = RuleLayout(p.Material);
  const bool other = !rules.Layout.empty() && rules.Layout != layout;
  rules.Layout = std::move(layout);
  if (!other) return;
  EmptyRulesAndPopulations(
      p, ui, "The rule set was emptied: the new material's rules have another layout.");
}

// The load's steps after its dialog, on the material now in p.Material.
void TakeUpMaterial(Program& p, UserInterface& ui, const LoadCounts& counts) {
  TMaterial& m = p.Material;
  RunLog& log = p.Log;
  const char sep = p.Locale.DecimalSeparator;
  if (counts.LearnCount == 0 || counts.TestCount == 0 || m.Stem.empty()) return;

  const std::string unfit = MaterialUnfit(m);
  if (!unfit.empty()) {
    ui.ShowError("This material cannot be used to learn rules: " + unfit + ".");
    return;
  }

  // 2 - The first successful load opens the run log. When it cannot be
  // opened, the log stays closed and the next load tries again beside its
  // own material.
  if (!log.LogOpen) {
    log.LogFileName = m.Stem + ".log";
    ui.SetText(Edit::StemFileE, m.Stem);
    OpenRunLog(log, log.LogFileName, p.Locale);
  }

  // 3 - Class fractions and the default class; the lowest of equal ones wins.
  SetDefaultClass(m, p.Rules);
  LogClassFractions(m, sep, log);

  // 4 - Intervals for the continuous features, or the ranges the Learner
  // menu's cuts give them (only examples still as read are converted), then
  // the rule layout.
  CutForLearning(m, p.Options.Discretise);
  KeepRulesOfTheSameLayout(p, ui);

  // 5 - Report, reset "BitString 1 chance", read the parameters again.
  log.WriteLine("Continuous features translated to discrete features");
  ui.AddLine(Memo::Memo2, "Continuous features translated to discrete features");
  ui.SetText(Edit::BitStringChanceE, LogReal(0.5, sep));
  InitParameters(p.Params, p.Random, p.Locale, ui);

  // 6 - Counts, memory, and the commands that need material.
  WriteMessage(log, ui, FormatInt(counts.LearnCount) + " dat-examples available");
  WriteMessage(log, ui, FormatInt(counts.TestCount) + " tes-examples available");
  ui.SetText(Edit::Edit7, FormatInt(HeapInUse()));
  ui.SetEnabled(Button::LearnRulesB, true);
  ui.SetEnabled(Button::LoadRulesB, true);
  log.Flush();
}

}  // namespace

void OpenRunLog(RunLog& log, const std::string& path, const LocaleInfo& locale) {
  log.Open(path);
  log.LogOpen = true;
  log.WriteLine(kLogRule);
  log.WriteLine("Genetic Algorithm (Ortolan)");
  log.WriteLine(locale.Now());
  log.WriteLine(kLogRule);
}

void LogClassFractions(const TMaterial& m, char separator, RunLog& log) {
  for (int c = 1; c <= m.ClassCount; ++c)
    log.WriteLine("Fraction class " + FormatInt(c) + ": " + LogReal(m.ClassFraction[c], separator));
}

void EmptyRulesAndPopulations(Program& p, UserInterface& ui, const std::string& message) {
  TRuleSet& rules = p.Rules;
  const bool hadRules = rules.RuleSetCount > 0;
  EmptyRuleSet(rules, p.Material);
  p.Learning.ToCover = 0;
  Population& pop = p.Populations;
  ReleasePopulation(pop);
  pop.Generation = 0;
  pop.MaxFit = pop.AvgFit = 0;
  pop.FittestIndex = pop.PatienceCount = 0;
  if (!hadRules) return;
  // As before any learning: an empty set is not saved over a file of rules.
  ui.SetEnabled(Button::SaveRulesB, false);
  ui.ClearMemo(Memo::Memo3);
  ui.SetText(Edit::Edit10, FormatInt(0));
  WriteMessage(p.Log, ui, message);
  ui.RuleSetChanged(ReportRuleSet(rules, p.Material, RuleTableReport::Counts::Learning));
}

void LoadNamesBClick(Program& p, UserInterface& ui) {
  if (LearningActive(p)) {
    RefuseDuringRun(ui, Button::LoadNamesB, "Load C45 Material");
    return;
  }
  Guard(ui, "Error in LoadNamesBClick!", [&] {
    // 1 - The dialog; without examples of both kinds the command ends silently.
    WriteMessage(p.Log, ui, "Load C45 material");
    TakeUpMaterial(p, ui, LoadMaterial(p.Material, ui));
  });
}

void LoadReadMaterial(Program& p, UserInterface& ui, TMaterial&& material) {
  if (LearningActive(p)) {
    RefuseDuringRun(ui, Button::LoadNamesB, "Load C45 Material");
    return;
  }
  Guard(ui, "Error in LoadNamesBClick!", [&] {
    WriteMessage(p.Log, ui, "Load C45 material");
    p.Material = std::move(material);
    TakeUpMaterial(p, ui, LoadCounts{p.Material.LearnCount(), p.Material.TestCount()});
  });
}
