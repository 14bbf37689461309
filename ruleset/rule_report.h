#pragma once

// The rule report and the evaluation report of a rule set: every rule with its
// conditions in the features' own values and its figures on the learning and
// the test examples, then the evaluation of the rule set on the test examples.

#include <optional>
#include <string>
#include <vector>

#include "material/material.h"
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

// One class on the test examples.
struct ClassFigures {
  int32_t Support = 0;    // test examples of the class
  int32_t Predicted = 0;  // test examples classified as the class
  double Precision = 0;   // 0 when nothing was classified as it
  double Recall = 0;      // 0 without support
  double F1 = 0;          // 0 when precision and recall are 0
};

// The rule set on the test examples, computed in a pass of its own.
struct Evaluation {
  int32_t Examples = 0;
  int32_t Classified = 0;  // decided by a rule
  int32_t Correct = 0;
  Figure Accuracy;                    // Correct / Examples
  Figure ClassifiedAccuracy;          // Correct / Classified
  std::vector<ClassFigures> Classes;  // 1..ClassCount (entry 0 unused)
  // Means over the classes that have support or predictions; weighted by
  // support.
  double MacroPrecision = 0, MacroRecall = 0, MacroF1 = 0;
  double WeightedPrecision = 0, WeightedRecall = 0, WeightedF1 = 0;
  // Undefined when chance agreement is certain / a margin is constant. An
  // unclassified example counts as a prediction of no class.
  Figure Kappa;
  Figure Mcc;
  // Confusion[actual][predicted], classes 1..ClassCount; column 0 counts the
  // unclassified examples of each actual class. Examples whose class is no
  // class of the names file have no row.
  std::vector<std::vector<int32_t>> Confusion;
};

// Figures of rule `r` of `rules` as a decision list over `table`.
std::vector<RuleFigures> RuleFiguresOn(const TMaterial& m, const TRuleSet& rules,
                                       const ExampleTable& table);

Evaluation Evaluate(const TMaterial& m, const TRuleSet& rules, const ExampleTable& test);

// The whole report. `material` names the material in the header (its names
// file); `withTest`: the test examples were read (without them the report has
// no test figures and no evaluation). The material must be as the load command
// leaves it and the rule set must fit it; a layout beyond the tables is a
// Failure.
std::string RuleReport(const TMaterial& m, const TRuleSet& rules, const std::string& material,
                       bool withTest, ReportFormat format);
