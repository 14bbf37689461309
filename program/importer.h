#pragma once

#include <string>
#include <vector>

#include "base/core_error.h"
#include "program/import_options.h"

namespace importing {
struct Table;
struct Dialect;
}  // namespace importing

// Brings data of the usual forms in as material of the program's dialect:
// C4.5 files (X.names with X.data and X.test), ARFF and CSV with a header row
// become OUTSTEM.nam, OUTSTEM.dat, OUTSTEM.tes and the mapping OUTSTEM.map.csv
// from every name that had to be replaced to the original. The options are in
// import_options.h; the split of a single file draws from the importer's own
// generator, std::mt19937_64, as ImportOptions::SplitSeed describes.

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

// The import of a table that a front end holds in memory instead of a file
// (import_table.h: each cell as text, as the readers give theirs; numbers
// written so that they read back exactly): the texts and summary that
// ImportInMemory gives for a file of the same table, with the options but
// their Inputs. With `dialect`, the transform's result too (the features'
// columns, written names, bounds and ranges), by which further cases are
// coded as the examples were.
ImportedText ImportTable(importing::Table table, const ImportOptions& options,
                         importing::Dialect* dialect = nullptr);
