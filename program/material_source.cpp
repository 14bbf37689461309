#include "program/material_source.h"

#include "program/quiet_load.h"

// Interim: stems only, until the importer reads into memory.
bool IsImportInput(const std::string&) {
  return false;
}

LoadedMaterial ReadMaterial(const std::string& input, const ImportOptions&,
                            const MaterialParts& parts) {
  LoadedMaterial loaded;
  QuietLoadParts load;
  load.TestWhenPresent = parts.TestWhenPresent;
  QuietLoad q = LoadQuietly(input, load);
  loaded.Material = std::move(q.Material);
  loaded.Material->Stem = input;
  loaded.HaveTest = q.HaveTest;
  loaded.Error.File = q.ErrorFile;
  loaded.Error.Line = q.ErrorLine;
  loaded.Error.Reason = q.Error;
  return loaded;
}
