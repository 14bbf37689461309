#include "program/rule_commands.h"

#include "base/guard.h"
#include "base/heap.h"
#include "base/number_format.h"
#include "base/user_interface.h"
#include "program/load_command.h"
#include "program/material_check.h"
#include "program/program.h"
#include "ruleset/evaluation.h"
#include "ruleset/rule_file.h"
#include "ruleset/rule_set.h"
#include "ruleset/rule_text.h"

void TestRulesBClick(Program& p, UserInterface& ui) {
  if (RefusedWhileLearning(p, ui, Button::TestRulesB, "Test rules")) return;
  Guard(ui, "Error in TestRulesBClick!", [&] {
    // 1 - Nothing to test.
    if (p.Rules.RuleSetCount < 1) {
      WriteMessage(p.Log, ui, "No rules available for testing.");
      return;
    }
    // A refused or failed load may have left a feature table that no longer
    // fits the examples and the rules.
    const std::string mismatch = RuleLayoutMismatch(p.Material);
    if (!mismatch.empty()) {
      ui.ShowError("The rules cannot be tested on this material: " + mismatch + ".");
      return;
    }
    // 2 - The test, the rules with their test counts, and the list.
    TestRuleSetBin(p.Rules, p.Material, p.Locale, p.Log, ui);
    CountRuleSetPerformance(p.Rules, 1, p.Material, p.Locale, p.Log, ui);
    if (ui.IsChecked(CheckBox::ShowRulesCB)) UpdateRuleListBox(p.Rules, p.Material, ui);
    ui.RuleSetChanged(ReportRuleSet(p.Rules, p.Material, RuleTableReport::Counts::Test));
    if (p.Log.IsFileOpen()) p.Log.Flush();
  });
}

void SaveRulesBClick(Program& p, UserInterface& ui) {
  if (RefusedWhileLearning(p, ui, Button::SaveRulesB, "Save rules")) return;
  Guard(ui, "Error in SaveRulesBClick!",
        [&] { SaveRuleSetBin(p.Rules, p.Material, p.Material.Stem + ".rls", ui); });
}

void LoadRulesBClick(Program& p, UserInterface& ui) {
  if (RefusedWhileLearning(p, ui, Button::LoadRulesB, "Load rules")) return;
  Guard(ui, "Error in LoadRulesBClick!", [&] {
    // 1 - The dialog opens where "Save rules" writes. After Cancel the name
    // is empty and the reader gives its own box.
    const std::string fileName = ui.ChooseFileNear(
        FileDialog::MainOpenDialog1, 3, p.Material.Stem.empty() ? "" : p.Material.Stem + ".rls");
    ReadRuleSetBin(p.Rules, p.Material, fileName, p.Log, ui);
    // 2 - Memory, the list, the rule count.
    ui.SetText(Edit::Edit7, FormatInt(HeapInUse()));
    if (ui.IsChecked(CheckBox::ShowRulesCB)) UpdateRuleListBox(p.Rules, p.Material, ui);
    ui.SetText(Edit::Edit10, FormatInt(p.Rules.RuleSetCount));
    ui.RuleSetChanged(ReportRuleSet(p.Rules, p.Material, RuleTableReport::Counts::RuleFile));
    if (p.Log.IsFileOpen()) p.Log.Flush();
  });
}

void ClearRulesCommand(Program& p, UserInterface& ui) {
  if (RefusedWhileLearning(p, ui, "Clear rules")) return;
  Guard(ui, "Error in ClearRulesClick!", [&] {
    EmptyRulesAndPopulations(p, ui,
                             "The rule set was emptied: the next learning run starts afresh.");
    // The default class of the whole learning file again, as a load leaves it.
    if (p.Material.ClassCount > 0) SetDefaultClass(p.Material, p.Rules);
  });
}
