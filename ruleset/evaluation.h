#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "material/material.h"
#include "ruleset/rule_set.h"

class UserInterface;
class RunLog;
struct LocaleInfo;

// Counts of test examples: cell (row, column) counts those classified as class
// `row` whose own class is `column`; rows and columns numbered from 1, room for
// MaxClasses of each. A size beyond that room shows "Init Confusion Matrix" and
// keeps the part that fits.
class TConfusionMatrix {
 public:
  TConfusionMatrix(int32_t rows, int32_t columns, UserInterface& ui);
  // A cell outside rows x columns shows "Increment Confusion Matrix" and
  // changes nothing.
  void Increment(int32_t row, int32_t column);
  // 0 for a cell outside the matrix.
  int32_t Cell(int32_t row, int32_t column) const;
  // Writes the matrix in its layout to the run log; a failure shows
  // "Log Confusion Matrix".
  void Log(RunLog& log, int32_t columns, int32_t rows);

 private:
  UserInterface& ui_;
  int32_t rows_ = 0, columns_ = 0;
  std::vector<int32_t> counts_;
};

// The rule set judged on a table of examples, as a value: the confusion counts
// in one layout, the counts of each rule and the rule that decided each
// example. Row a-1 holds the examples of class a, column p those predicted as
// class p, column 0 those no rule matched: ClassCount rows of ClassCount + 1.
// An example whose class lies outside 1..ClassCount has no row and is never
// correct; NoClass counts it by the class predicted for it.
struct Evaluation {
  int32_t ClassCount = 0;
  int32_t Examples = 0;
  int32_t Classified = 0;  // examples some rule matched
  int32_t Correct = 0;
  std::vector<int64_t> Confusion;
  // Column p at p (0..ClassCount): the examples of no class predicted as p.
  std::vector<int64_t> NoClass;
  // Rule r at r-1: the examples it decided, and those of its own class.
  std::vector<int32_t> RuleMatch, RuleOK;
  // The deciding rule of example e at e-1; 0 where no rule matched.
  std::vector<int32_t> Decided;

  int64_t Cell(int32_t actual, int32_t predicted) const;
  // The examples of class c (its row), and those predicted as class c, the
  // examples of no class among them.
  int64_t Support(int32_t c) const;
  int64_t Predicted(int32_t c) const;
  // Correct in percent of Examples, as the test's performance line reckons it
  // (in extended precision, stored as a double); 0 without examples.
  double Score() const;
  // Of class c, in percent, over the rows: precision and recall (negative
  // where their divisor is 0), and F1, negative when the class is neither in
  // the rows nor predicted in them.
  double Precision(int32_t c) const;
  double Recall(int32_t c) const;
  double F1(int32_t c) const;

  // The figures of class c as shares of 1, as the reports write them:
  // precision over Predicted(c) (the examples of no class count against it
  // here), recall over Support(c), F1 the harmonic mean of the two; each 0
  // where it is undefined. This F1 comes from the two shares, not from the
  // counts as F1 above does: the two differ in the last bits, which the JSON
  // report prints.
  struct Shares {
    double Precision = 0, Recall = 0, F1 = 0;
  };
  Shares ClassShares(int32_t c) const;
  // The means of ClassShares over the classes with examples or predictions:
  // plain, and weighted by Support.
  Shares MacroMean() const;
  Shares WeightedMean() const;
  // Cohen's kappa and Matthews' correlation coefficient over every example,
  // an unmatched one as a prediction of no class; nullopt when chance
  // agreement is certain / a margin is constant.
  std::optional<double> Kappa() const;
  std::optional<double> Mcc() const;
};

// Decides every example of `examples` by the rule set as a decision list.
Evaluation Evaluate(const TRuleSet& rules, const TMaterial& m, const ExampleTable& examples);

// The class distribution of each rule on `examples`, the rules taken as a
// decision list, smoothed by Laplace's rule: rule r gives class c
//   P(c | r) = (n_c + 1) / (n + K),
// n the examples of a class 1..K (K = ClassCount) that r decides, n_c those of
// class c among them. At [r][c] for r = 1..RuleSetCount and c = 1..K (index 0
// unused); each row sums to 1, and a rule that decides no example gives every
// class 1 / K.
std::vector<std::vector<double>> RuleClassProbabilities(const TRuleSet& rules, const TMaterial& m,
                                                        const ExampleTable& examples);

// Classifies every test example with the rule set as a decision list, replaces
// each rule's OK and Match by its test counts, logs the score and the matrix.
// An example whose class lies outside 1..ClassCount is never correct and has
// no cell. Without test examples: "Error in TestRuleSetBin!" after the reset.
void TestRuleSetBin(TRuleSet& rules, const TMaterial& m, const LocaleInfo& locale, RunLog& log,
                    UserInterface& ui);

// Writes one test example's values and class name to the run log, no line end;
// a number that names no value or class is written as "?".
void DumpPatron(const TMaterial& m, TExample e, RunLog& log, UserInterface& ui);
