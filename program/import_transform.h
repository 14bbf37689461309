#pragma once

// The importer's transform: from the readers' table to what the dialect can
// hold. Examples without a class (and, by the policy, with a missing value)
// are dropped, a single file is split, missing values are filled, every
// continuous feature gets its bounds or its ranges, and every name that the
// dialect cannot hold is replaced by a short one, the replacement noted.

#include <map>
#include <string>
#include <vector>

#include "program/import_table.h"

namespace importing {

// One feature (or the class list) as it is written.
struct Feature {
  int Column = -1;
  std::string Name;  // as written
  bool Continuous = false;
  double Min = 0, Max = 0;
  std::vector<double> Cuts;  // binned: the ranges' cut points
  bool Binned = false;
  std::vector<std::string> Ranges;  // binned: the written name of each range
  // Symbolic: original value -> written value, and the written values in order.
  std::map<std::string, std::string> Written;
  std::vector<std::string> Order;
  long long Filled = 0;
  // Continuous: the numbers that a field of the material cannot hold exactly,
  // rounded (see FieldNumberText).
  long long Rounded = 0;
};

// The examples of one file: kept, dropped and the missing values filled.
struct Counts {
  long long Written = 0, DroppedMissing = 0, DroppedNoClass = 0, Filled = 0;
};

// A replaced name: its kind ("feature", "value", "class"), the feature as
// written (values only), the name written and the original.
struct MapEntry {
  std::string Kind, Feature, Name, Original;
};

struct Dialect {
  // The rows kept, split and filled; every cell of a feature holds a value.
  Table Rows;
  std::vector<Feature> Features;  // in the order of their columns
  Feature Classes;
  std::vector<MapEntry> Map;
  std::vector<std::string> Ignored;     // the names of the columns left out
  std::map<int, std::string> FillText;  // by column: what filled its missing values
  Counts LearnCounts, TestCounts;
};

Dialect ToDialect(Table t, const ImportOptions& o);

// What fills a missing value of column `column` of the feature (or of a case
// coded as its examples later), from the learning rows as they stand: for a
// number the lower median of the values there, for a symbol under Mode the
// most frequent value (the first declared, then the first met, of equal
// ones), otherwise or without any value "missing".
std::string FillText(const Table& t, int column, MissingPolicy policy);

}  // namespace importing
