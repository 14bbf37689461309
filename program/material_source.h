#pragma once

// Material from whatever the person has: a stem of the program's own files
// (STEM.nam beside STEM.dat and STEM.tes), or an ARFF, CSV or C4.5 file taken
// in memory with the importer's options, without writing any file.

#include <memory>
#include <string>
#include <vector>

#include "base/core_error.h"
#include "base/learn_settings.h"
#include "material/material.h"
#include "program/importer.h"
#include "program/quiet_load.h"

struct LoadedMaterial {
  // As the load command leaves it: the continuous features cut into their
  // intervals, the class fractions counted. Its Stem is the stem given, or an
  // import input without its extension: where a learning run's log and rule
  // files go.
  std::unique_ptr<TMaterial> Material = std::make_unique<TMaterial>();
  bool HaveTest = false;
  CoreError Error;
  // For an imported file: the importer's summary lines.
  std::vector<std::string> Summary;
  // The names the person gave, when MaterialParts asked for them.
  OriginalNames Names;

  bool Ok() const { return !Error.Failed(); }
};

// What to read beside the names: the test examples too when there are any
// (for a stem, STEM.tes when it exists).
struct MaterialParts {
  bool TestWhenPresent = true;
  // For an importer's input: a second file of its form with the test
  // examples, as import's second input. Empty: none, but the X.test beside a
  // C4.5 X.names is taken as import takes it. Not used for a stem.
  std::string TestInput;
  // How the continuous features are cut (CutForLearning).
  CutKind Cuts = CutKind::Width;
  // The originals of the names the importer replaced: for an importer's input
  // from its import, for a stem from STEM.map.csv when it exists (a map that
  // is there must fit the material).
  bool WithOriginalNames = false;
};

// Whether `input` names a file the importer reads (X.arff, X.csv, X.names,
// X.data) rather than a stem.
bool IsImportInput(const std::string& input);

// Reads `input` (a stem or an importer's input) into material, the class
// fractions counted when it was read without error. A stem is read as
// LoadQuietly reads it, and the options are not used.
//
// An importer's input is imported in memory with the options as `import`
// takes them: Inputs is `input` (and parts.TestInput when given), OutStem
// the input without its extension. No file is written; the material is what
// ImportMaterial followed by ReadMaterial(OutStem) would give, and the
// summary, the errors and the material's file names name OUTSTEM's files as
// they would. The reading takes '.' as the decimal separator, as the files'.
LoadedMaterial ReadMaterial(const std::string& input, const ImportOptions& options,
                            const MaterialParts& parts = {});

// The material of `input` with what `parts` asks for (a rule file that must
// fit it among them, the original names), for the commands that work beside
// the program: what LoadQuietly reads for a stem, and for an import input the
// same read from the texts of its import in memory. The material's examples
// are cut into their intervals; no class fractions are counted.
QuietLoad LoadMaterialQuietly(const std::string& input, const ImportOptions& import,
                              const QuietLoadParts& parts);
