#pragma once

// Material and rule files read without a window, for the commands that work
// beside the program: the first box a reader shows ends the reading, as an
// error with its file.

#include <cstdint>
#include <memory>
#include <string>

#include "base/core_error.h"
#include "material/material.h"
#include "ruleset/original_names.h"
#include "ruleset/rule_set.h"

struct QuietLoad {
  std::unique_ptr<TMaterial> Material = std::make_unique<TMaterial>();
  std::unique_ptr<TRuleSet> Rules = std::make_unique<TRuleSet>();
  // Whether STEM.tes was found and read into the test examples.
  bool HaveTest = false;
  // The names the person gave, when they were asked for.
  OriginalNames Names;
  // Empty when everything asked for was read. Otherwise the first error: the
  // file it is about, its line (0: none) and the reason.
  CoreError Error;

  bool Ok() const { return !Error.Failed(); }
};

// What LoadQuietly reads beside STEM.nam.
struct QuietLoadParts {
  bool Learn = true;  // STEM.dat, which must hold an example
  // STEM.tes when it exists (a test file that cannot be opened is no error).
  bool TestWhenPresent = false;
  // A rule file that must fit the material and hold a rule; empty: none.
  std::string RulesFile;
  // Whether the continuous features are cut into their intervals; false: the
  // tables keep the numbers as read.
  bool Cut = true;
  // The originals of the names the importer replaced, from STEM.map.csv when
  // it exists (a map that is there must fit the material).
  bool WithOriginalNames = false;
};

// Reads STEM.nam and what `parts` asks for, with '.' as the decimal
// separator, and cuts the continuous features into their intervals as the
// load command does (the examples then hold interval numbers).
QuietLoad LoadQuietly(const std::string& stem, const QuietLoadParts& parts);

// The texts of STEM.nam, STEM.dat, STEM.tes and STEM.map.csv, held in memory.
struct MaterialTexts {
  std::string Nam, Dat, Tes, Map;
};

// Reads the texts as LoadQuietly reads the files, STEM.tes being there (an
// empty one holds no example) and STEM.map.csv when Map is not empty; the
// errors and the material's file names are those of the files. A rule file
// is read from the disk.
QuietLoad LoadQuietlyFrom(const std::string& stem, const MaterialTexts& texts,
                          const QuietLoadParts& parts);
