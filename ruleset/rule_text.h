#pragma once

#include "material/material.h"
#include "ruleset/rule_set.h"

class UserInterface;
class RunLog;
struct LocaleInfo;

// Writes the rule set to the run log as IF ... THEN blocks, then the performance
// estimate on the learning examples to Memo2 and the run log.
void ShowRuleSetBin(const TRuleSet& rules, const TMaterial& m, const LocaleInfo& locale,
                    RunLog& log, UserInterface& ui);
