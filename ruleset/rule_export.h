#pragma once

// The rule set written as code that classifies where the data lives: an SQL
// expression, a Python function, a PMML rule set model. The rules are taken in
// order, the first whose conditions hold decides, and the first default rule
// ends the list as its fallback; rules that can decide no case are left out.
// Every feature, value and class name is quoted and escaped for the target.

#include <optional>
#include <string>

#include "material/material.h"
#include "ruleset/original_names.h"
#include "ruleset/rule_set.h"

enum class ExportTarget { Sql, Python, Pmml };

// "sql", "python" or "pmml"; nullopt for any other name.
std::optional<ExportTarget> ExportTargetNamed(const std::string& name);

// The rule set as code for `target`, over features named by `names`:
// - Sql: one CASE WHEN ... THEN 'class' ... ELSE ... END expression over
//   columns named after the features (continuous ones numbers, symbolic ones
//   text); NULL when no rule holds and there is no default rule.
// - Python: a dependency-free function classify(case: dict) -> str | None
//   over a dict from feature name to its value (a number for a continuous
//   feature, a str for a symbolic one).
// - Pmml: a PMML 4.4 RuleSetModel with firstHit selection, the default rule as
//   defaultScore.
// A missing value (SQL NULL, Python None, a missing PMML field) meets no
// condition: a rule with a condition on its feature does not decide the case,
// as classify takes a missing value. A number beyond the feature's bounds
// meets the conditions of its outermost interval.
// The material must be as the load command leaves it and the rule set must fit
// it. Names the target cannot hold (two features of one name, an empty feature
// name, a NUL character, for PMML a control character or text that is no
// UTF-8) are a Failure naming them.
std::string ExportRules(const TMaterial& m, const TRuleSet& rules, ExportTarget target,
                        const OriginalNames& names = {});
