#pragma once

#include <cstdint>
#include <string>

#include "base/core_error.h"

struct TMaterial;
struct TRuleSet;

// Classifies the cases of a file in the test-file layout by the rules of a
// rule file, against the material STEM.nam with its learning examples
// STEM.dat. Nothing of the material is written: no run log, no rule file.
//
// The CSV has the header "line,class,rule,precision", then one row per case:
// the case's line number in its file, the predicted class name, the number of
// the rule that fired ("default" for a rule whose condition part holds no
// '0', "none" when no rule matched: then class and precision are empty), and
// that rule's precision on the learning examples (correct / matched among the
// examples it decides as a decision list, four decimals with '.'; empty when
// it decides none).
//
// A case's class field may be a class name, "?" or empty. Empty lines and
// lines starting with '#' are no cases.
struct CaseClassification {
  std::string Csv;
  // Empty when every case was classified. Otherwise the first error, which
  // ends the classification: the file it is about, its line (0: none) and
  // the reason.
  CoreError Error;

  bool Ok() const { return !Error.Failed(); }
};

CaseClassification ClassifyCases(const std::string& stem, const std::string& rulesFile,
                                 const std::string& casesFile);

// The same for material as the load command leaves it (continuous features cut
// into their intervals, the learning examples holding interval numbers) and a
// rule set that fits it. Neither is changed.
CaseClassification ClassifyCaseFile(const TMaterial& m, const TRuleSet& rules,
                                    const std::string& casesFile);
