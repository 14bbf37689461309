#pragma once

// The rule report and the evaluation report of a rule set: every rule with its
// conditions in the features' own values and its figures on the learning and
// the test examples, then the evaluation of the rule set on the test examples.

#include <optional>
#include <string>
#include <vector>

#include "material/material.h"
#include "ruleset/evaluation.h"
#include "ruleset/original_names.h"
#include "ruleset/rule_set.h"

enum class ReportFormat { Text, Csv, Json };

// "text", "csv" or "json"; nullopt for any other name.
std::optional<ReportFormat> ReportFormatNamed(const std::string& name);
// The file extension of a format: "txt", "csv", "json".
std::string ReportExtension(ReportFormat format);

// A figure that may be undefined (a share of nothing).
using Figure = std::optional<double>;

// One rule's figures on a table of examples, the rules taken in order as a
// decision list: Matched counts the examples the rule decides, Correct those of
// them whose class it predicts.
struct RuleFigures {
  int32_t Matched = 0;
  int32_t Correct = 0;
  Figure Precision;  // Correct / Matched
  Figure Coverage;   // Matched / the table's examples
  Figure Lift;       // Precision / the share of the rule's class in the table
};

// The figures of each rule of `rules` from their evaluation on a table of
// examples (Evaluate over the table), at r; entry 0 unused.
std::vector<RuleFigures> RuleFiguresOn(const TMaterial& m, const TRuleSet& rules,
                                       const Evaluation& table);

// The whole report. `material` names the material in the header (its names
// file); `withTest`: the test examples were read (without them the report has
// no test figures and no evaluation); the features, values and classes are
// named by `names`. The material must be as the load command leaves it and
// the rule set must fit it; a layout beyond the tables is a Failure.
std::string RuleReport(const TMaterial& m, const TRuleSet& rules, const std::string& material,
                       bool withTest, ReportFormat format, const OriginalNames& names = {});
