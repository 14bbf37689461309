#pragma once

#include <functional>
#include <string>

#include "base/run_figures.h"
#include "material/material.h"
#include "ruleset/rule_set.h"

class UserInterface;
class RunLog;
struct LocaleInfo;

// Writes the rule set to the run log as IF ... THEN blocks, then the performance
// estimate on the learning examples to Memo2 and the run log.
void ShowRuleSetBin(const TRuleSet& rules, const TMaterial& m, const LocaleInfo& locale,
                    RunLog& log, UserInterface& ui);

// The condition lines of one rule as the readable rules write them, in feature
// order, each handed to `line`; a feature that takes no part gives none. A
// feature lying beyond the condition part is a Failure (after the lines of the
// features before it).
void ForEachConditionLine(const TMaterial& m, const RuleBits& bits,
                          const std::function<void(const std::string& line)>& line);

// The rule set as a table: each rule's conditions, class and counts, the
// counts taken as counted on `countedOn`. Never fails: a rule whose text
// cannot be written has the single condition "?".
RuleTableReport ReportRuleSet(const TRuleSet& rules, const TMaterial& m,
                              RuleTableReport::Counts countedOn);
