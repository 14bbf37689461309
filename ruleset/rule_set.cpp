#include "ruleset/rule_set.h"

#include "app/guard.h"

void UpdateRuleSetAndDefaults(TRuleSet&, const TRule&, int32_t, TMaterial&, UserInterface&) {}
void MakeDefaultRule(TRuleSet&, int32_t, const TMaterial&, UserInterface&) {}
void CountRuleSetPerformance(const TRuleSet&, int32_t, const TMaterial&, const LocaleInfo&, RunLog&,
                             UserInterface&) {}
void UpdateRuleListBox(const TRuleSet&, const TMaterial&, UserInterface&) {}
