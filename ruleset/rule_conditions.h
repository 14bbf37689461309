#pragma once

// A rule's conditions in terms of the features' own values: symbolic features
// by the values they accept, continuous features by the ranges of raw numbers
// they accept. The rule report and every export of a rule set write their
// conditions from this one description.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "learner/rule.h"
#include "material/material.h"
#include "ruleset/original_names.h"

// The raw numbers lo <= x < hi; lo is -infinity for a range open at the
// bottom, hi +infinity for one open at the top.
struct RawRange {
  double Lo = 0;
  double Hi = 0;
  bool OpenBelow() const;
  bool OpenAbove() const;
};

// What one feature that takes part in a rule accepts.
struct FeatureCondition {
  int32_t Feature = 0;
  bool Continuous = false;
  // Symbolic: the accepted value numbers, in order.
  std::vector<int32_t> Values;
  // Continuous: the accepted raw numbers, adjacent accepted intervals merged,
  // in order; empty ranges left out.
  std::vector<RawRange> Ranges;

  // True when the feature accepts no value at all.
  bool AcceptsNothing() const { return Continuous ? Ranges.empty() : Values.empty(); }
};

// A rule as a decision list entry. A feature takes part when its block holds a
// '0' (only '0' rejects a value); a rule whose condition part holds no '0' is a
// default rule and matches every case.
struct RuleConditions {
  std::vector<FeatureCondition> Conditions;
  // The predicted class 1..ClassCount, 0 when the rule sets no class position:
  // such a rule never decides a case.
  int32_t Class = 0;
  bool Default() const { return Conditions.empty(); }
  // True when the rule can decide no case: no class, or a feature accepting
  // no value.
  bool NeverFires() const;
};

// The smallest double x that IntervalNumber puts into interval j or above
// (2 <= j <= NFeatures): exactly where interval j starts for raw numbers, in
// the extended precision the discretisation computes with.
double IntervalStart(const TFeature& f, int32_t j);

// Whether one of the ranges holds x.
bool RangesAccept(const std::vector<RawRange>& ranges, double x);

// Describes rules for one material as it stands (the interval starts of a
// continuous feature are found once, when a rule first constrains it). The
// material must outlive it; one thread uses it.
class RuleDescriber {
 public:
  // A layout beyond the capacity of a rule string, or a continuous feature
  // not cut into its intervals, is a Failure.
  explicit RuleDescriber(const TMaterial& m);
  RuleConditions Describe(const RuleBits& bits) const;

 private:
  const TMaterial& m_;
  // IntervalStart of feature f's intervals j = 2..NFeatures, at index j.
  const std::vector<double>& Starts(int32_t f) const;

  // starts_[f]: empty until Starts(f) is first asked for.
  mutable std::vector<std::vector<double>> starts_;
};

// The shortest text that reads back as exactly x ("68.2", "1e+20").
std::string NumberText(double x);

// A bound of a range as written: the number's text and whether the bound
// itself belongs to the range.
struct Threshold {
  std::string Text;
  bool Inclusive = true;
};

// The lower bound of lo <= x: ">= lo", or "> the double just below lo" when
// that number's text is shorter (66.1 rather than 66.10000000000001): the same
// doubles either way.
Threshold LowerThreshold(double lo);
// The upper bound of x < hi: "< hi", or "<= the double just below hi" when
// that number's text is shorter.
Threshold UpperThreshold(double hi);

// How a target language writes conditions.
struct ConditionSyntax {
  std::function<std::string(const std::string& feature)> Name;   // a feature reference
  std::function<std::string(const std::string& value)> Literal;  // a symbolic value
  std::string And, Or;
  std::string Equals;                                  // name = value
  std::string SetOpen, SetSep, SetClose;               // name in {a, b}
  std::string Less, LessEqual, Greater, GreaterEqual;  // thresholds
  // A range bounded at both ends; empty: written as two thresholds joined by
  // And in a group.
  std::function<std::string(const std::string& name, const Threshold& lo, const Threshold& hi)>
      Range;
  // Brackets around a condition of several ranges joined by Or, when the
  // conditions are joined by And.
  std::string GroupOpen, GroupClose;
};

// The readable syntax of the reports: "age < 42.5", "age >= 30", "age > 29.9",
// "age in [30, 42.5)", "age in (66.1, 70.3]", "outlook = sunny",
// "outlook in {sunny, rain}", several ranges joined by " or " in brackets.
const ConditionSyntax& ReportSyntax();

// The texts below name the features and their values by `names`.

// One condition in `syntax`; a condition that accepts nothing is empty.
std::string ConditionText(const TMaterial& m, const FeatureCondition& c,
                          const ConditionSyntax& syntax, const OriginalNames& names = {});

// The rule's conditions in the readable syntax, one per feature that takes
// part, several ranges in brackets; a feature that accepts nothing says so.
std::vector<std::string> ReportLines(const TMaterial& m, const RuleConditions& rule,
                                     const OriginalNames& names = {});

// Every condition of the rule joined by syntax.And, each of several ranges in
// a group; empty for a default rule.
std::string ConditionsText(const TMaterial& m, const RuleConditions& rule,
                           const ConditionSyntax& syntax, const OriginalNames& names = {});
