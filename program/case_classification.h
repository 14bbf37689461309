#pragma once

#include <cstdint>
#include <string>

#include "base/core_error.h"
#include "ruleset/original_names.h"

struct TMaterial;
struct TRuleSet;

// Classifies the cases of a file in the test-file layout by the rules of a
// rule file, against the material STEM.nam with its learning examples
// STEM.dat. Nothing of the material is written: no run log, no rule file.
//
// The CSV has the header "line,class,rule,precision,probability,error", then
// one row per case:
// - line: the case's line number in its file;
// - class: the predicted class;
// - rule: the number of the rule that decided it ("default" for a rule whose
//   condition part holds no '0', "none" when no rule matched: then class,
//   precision and probability are empty);
// - precision: that rule's precision on the learning examples (correct /
//   matched among the examples it decides as a decision list; empty when it
//   decides none);
// - probability: the predicted class's share among those examples smoothed by
//   Laplace's rule, (n_c + 1) / (n + K) (RuleClassProbabilities);
// - error: for a case that cannot be read, why (every other field but line
//   empty); else empty.
// Figures have four decimals with '.'; a field is quoted as CSV needs.
//
// A field is read as the feature's value of that name, or of that original
// name (`names`; a field that is an original is read as its value even where
// another value bears that name in the material). A number beyond the
// feature's Min-Max falls into its outermost interval. A field that is empty
// or "?" (where the feature has no value "?") is missing: a rule with a
// condition on that feature (a '0' in its block) does not decide the case.
// The class field may be a class name, an original class name, "?" or empty.
// Empty lines and lines starting with '#' are no cases. Classes are written
// by `names`.
struct CaseClassification {
  std::string Csv;
  // The cases that could not be read: each has its error in the CSV.
  int64_t Unread = 0;
  // Empty when the file was read. Otherwise why not, and Csv is empty.
  CoreError Error;

  bool Ok() const { return !Error.Failed(); }
};

// With the original names of STEM.map.csv when it exists.
CaseClassification ClassifyCases(const std::string& stem, const std::string& rulesFile,
                                 const std::string& casesFile);

// The same for material as the load command leaves it (continuous features cut
// into their intervals, the learning examples holding interval numbers) and a
// rule set that fits it. Neither is changed.
CaseClassification ClassifyCaseFile(const TMaterial& m, const TRuleSet& rules,
                                    const std::string& casesFile, const OriginalNames& names = {});
