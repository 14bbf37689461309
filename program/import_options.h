#pragma once

// What the importer is asked to do: its inputs, the output stem and how the
// data are turned into material (see importer.h).

#include <cstdint>
#include <string>
#include <vector>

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
  // The unquoted CSV cells that are missing values ("": the empty field).
  // ARFF and C4.5 files mark theirs with '?'.
  std::vector<std::string> NaValues = {"NA", "N/A", "null", "?", ""};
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
  // A numeric class becomes this many ranges of about as many learning
  // examples each (the learning file's, before a split); 0: a numeric class
  // is read as the names of its values, and refused when it has more of them
  // than the MaxClasses a material holds.
  int ClassBins = 0;
};
