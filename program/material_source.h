#pragma once

// Material from whatever the person has: a stem of the program's own files
// (STEM.nam beside STEM.dat and STEM.tes), or an ARFF, CSV or C4.5 file taken
// in memory with the importer's options, without writing any file.

#include <memory>
#include <string>
#include <vector>

#include "base/core_error.h"
#include "material/material.h"
#include "program/importer.h"

struct LoadedMaterial {
  // As the load command leaves it: the continuous features cut into their
  // intervals, the class fractions counted, the rule layout set.
  std::unique_ptr<TMaterial> Material = std::make_unique<TMaterial>();
  bool HaveTest = false;
  CoreError Error;
  // For an imported file: the importer's summary lines.
  std::vector<std::string> Summary;

  bool Ok() const { return !Error.Failed(); }
};

// What to read beside the names: the test examples too when there are any
// (for a stem, STEM.tes when it exists).
struct MaterialParts {
  bool TestWhenPresent = true;
};

// Whether `input` names a file the importer reads (X.arff, X.csv, X.names,
// X.data) rather than a stem.
bool IsImportInput(const std::string& input);

// Reads `input` (a stem or an importer's input) into material. For an
// importer's input the options apply as `import` takes them (Inputs and
// OutStem are set from `input`, the stem being the input without its
// extension); for a stem they are not used.
LoadedMaterial ReadMaterial(const std::string& input, const ImportOptions& options,
                            const MaterialParts& parts = {});
