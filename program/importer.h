#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "base/core_error.h"

// Brings data of the usual forms in as material of the program's dialect:
// C4.5 files (X.names with X.data and X.test), ARFF and CSV with a header row
// become OUTSTEM.nam, OUTSTEM.dat, OUTSTEM.tes and the mapping OUTSTEM.map.csv
// from every name that had to be replaced to the original.

enum class MissingPolicy {
  Drop,   // the example is left out
  Mode,   // the most frequent value; for a number the median
  Value,  // a value "missing" is added to a symbolic feature; a number takes the median
};

enum class Binning {
  None,       // continuous features keep their bounds and equal intervals
  Width,      // symbolic values for equal-width ranges
  Frequency,  // symbolic values for ranges with about as many learning examples each
  Mdl,        // cut points by the entropy of the classes, stopped by the MDL criterion
};

struct ImportOptions {
  // One or two files: the learning file and the test file. A C4.5 input is
  // X.names (or X, X.data): X.data learns, X.test tests when it is there.
  std::vector<std::string> Inputs;
  std::string OutStem;
  // The class column of an ARFF or CSV file; the last one when empty.
  std::string ClassName;
  // The CSV field separator; 0: detected from the header row.
  char Separator = 0;
  int Intervals = 10;
  // The separator written in numbers: one the program reads in every locale.
  char DecimalSeparator = '.';
  MissingPolicy Missing = MissingPolicy::Value;
  // With a single learning file and no test file, the share of each class
  // that goes to the test file.
  double TestFraction = 0;
  // The seed of the split's own generator, std::mt19937_64 (not the learner's
  // generator, nor the folds' SplitMix64 of cross-validation): seeded once
  // with SplitSeed, it draws for the classes in the order of their first
  // learning example (after the examples without a class or, by Missing, with
  // a missing value are dropped). A class's n examples, in file order, are
  // shuffled by Fisher and Yates: for i = n down to 2, the one at i swaps with
  // the one at 1 + Below(i), where Below(i) draws x until
  // x < 2^64 - 1 - (2^64 - 1) mod i and gives x mod i. The first
  // round(n * TestFraction) of them (half away from zero) are the test
  // examples; both files keep the order of the input.
  uint64_t SplitSeed = 1;
  // Leaves out string and date attributes instead of refusing the file.
  bool DropUnusable = false;
  Binning Bins = Binning::None;
};

struct ImportResult {
  // Empty when the material was written; else "FILE:LINE: reason" (or
  // "FILE: reason") and nothing was written.
  std::string Error;
  // The summary lines: examples written and dropped, the filled missing
  // values, the features kept and ignored, the rule length and any warning
  // about the program's limits.
  std::vector<std::string> Summary;
};

ImportResult ImportMaterial(const ImportOptions& options);

// The texts ImportMaterial writes, and its summary.
struct ImportedText {
  // Not failed when the import went through. Else where and why, as
  // ImportMaterial reports it ("import" as the file for the options), and
  // every text is empty.
  CoreError Error;
  std::string Nam, Dat, Tes, Map;  // OUTSTEM.nam, .dat, .tes and .map.csv
  std::vector<std::string> Summary;
};

// The import without writing a file: what ImportMaterial would write and its
// summary (which names OUTSTEM's files all the same).
ImportedText ImportInMemory(const ImportOptions& options);

// The names a continuous range gets when binned, from its cut points: "<a",
// "a-b", ..., ">=z", the numbers in their shortest form with `separator`.
std::vector<std::string> RangeNames(const std::vector<double>& cuts, char separator);
