#pragma once

#include <cstdint>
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
// correct.
struct Evaluation {
  int32_t ClassCount = 0;
  int32_t Examples = 0;
  int32_t Classified = 0;  // examples some rule matched
  int32_t Correct = 0;
  std::vector<int64_t> Confusion;
  // Rule r at r-1: the examples it decided, and those of its own class.
  std::vector<int32_t> RuleMatch, RuleOK;
  // The deciding rule of example e at e-1; 0 where no rule matched.
  std::vector<int32_t> Decided;

  int64_t Cell(int32_t actual, int32_t predicted) const;
  // Correct in percent of Examples, as the test's performance line reckons it
  // (in extended precision, stored as a double); 0 without examples.
  double Score() const;
  // Of class c, in percent: precision and recall (negative where their
  // divisor is 0), and F1, negative when the class is neither in the examples
  // nor predicted.
  double Precision(int32_t c) const;
  double Recall(int32_t c) const;
  double F1(int32_t c) const;
};

// Decides every example of `examples` by the rule set as a decision list.
Evaluation Evaluate(const TRuleSet& rules, const TMaterial& m, const ExampleTable& examples);

// Classifies every test example with the rule set as a decision list, replaces
// each rule's OK and Match by its test counts, logs the score and the matrix.
// An example whose class lies outside 1..ClassCount is never correct and has
// no cell. Without test examples: "Error in TestRuleSetBin!" after the reset.
void TestRuleSetBin(TRuleSet& rules, const TMaterial& m, const LocaleInfo& locale, RunLog& log,
                    UserInterface& ui);

// Writes one test example's values and class name to the run log, no line end;
// a number that names no value or class is written as "?".
void DumpPatron(const TMaterial& m, TExample e, RunLog& log, UserInterface& ui);
