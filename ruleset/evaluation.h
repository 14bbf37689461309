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

// Classifies every test example with the rule set as a decision list, replaces
// each rule's OK and Match by its test counts, logs the score and the matrix.
// An example whose class lies outside 1..ClassCount is never correct and has
// no cell. Without test examples: "Error in TestRuleSetBin!" after the reset.
void TestRuleSetBin(TRuleSet& rules, const TMaterial& m, const LocaleInfo& locale, RunLog& log,
                    UserInterface& ui);

// Writes one test example's values and class name to the run log, no line end;
// a number that names no value or class is written as "?".
void DumpPatron(const TMaterial& m, TExample e, RunLog& log, UserInterface& ui);
