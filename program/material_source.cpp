/*
 * Loads a material from a stem or from an importer's input, which ImportExtension tells apart. A
 * stem goes straight to LoadQuietly; an importer's input is first imported into texts in memory,
 * which LoadQuietlyFrom then reads under the input's path without its extension. ReadMaterial
 * passes the outcome through Loaded, which makes the cuts other than by width and counts the class
 * fractions, while LoadMaterialQuietly hands the load back as it is. A failed import ends either
 * path before its texts are read.
 */
#include "program/material_source.h"

#include <cctype>
#include <utility>

#include "program/class_cuts.h"
#include "program/load_command.h"
#include "program/quiet_load.h"

namespace {

// The extension of an importer's input as written (".arff", ".CSV", ...), or
// "" for a stem.
std::string ImportExtension(const std::string& input) {
  // A '/' after the last dot puts that dot in a folder name: "dir.csv/x" is a stem.
  const size_t dot = input.rfind('.');
  if (dot == std::string::npos || input.find('/', dot) != std::string::npos) return "";
  std::string lower = input.substr(dot);
  for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  // Compared in lower case but returned as written; the callers use its length to cut it off, so
  // "T.CSV" gives the stem "T".
  for (const char* ext : {".arff", ".csv", ".names", ".data"})
    if (lower == ext) return input.substr(dot);
  return "";
}

// The material of a quiet load; read as read (QuietLoadParts::Cut false)
// when it is to be cut by `cuts`.
LoadedMaterial Loaded(QuietLoad load, const std::string& stem, CutKind cuts) {
  LoadedMaterial loaded;
  loaded.Material = std::move(load.Material);
  loaded.Material->Stem = stem;
  loaded.HaveTest = load.HaveTest;
  loaded.Names = std::move(load.Names);
  // A cut by width is left to the load itself (QuietLoadParts::Cut), so the other kinds are cut
  // here, and not after a failed load.
  if (load.Ok() && cuts != CutKind::Width) {
    try {
      CutForLearning(*loaded.Material, cuts);
    } catch (const std::exception& e) {
      // load.Material has been moved from above, so the file name is taken from loaded.Material.
      load.Error.File = loaded.Material->NamFile;
      load.Error.Reason = std::string("the features cannot be cut: ") + e.what();
    }
  }
  if (load.Ok())
    CountClassFractions(*loaded.Material);
  else
    loaded.Error = load.Error;
  return loaded;
}

}  // namespace

bool IsImportInput(const std::string& input) {
  return !ImportExtension(input).empty();
}

LoadedMaterial ReadMaterial(const std::string& input, const ImportOptions& options,
                            const MaterialParts& parts) {
  QuietLoadParts load;
  load.TestWhenPresent = parts.TestWhenPresent;
  load.Cut = parts.Cuts == CutKind::Width;
  load.WithOriginalNames = parts.WithOriginalNames;
  const std::string extension = ImportExtension(input);
  if (extension.empty()) return Loaded(LoadQuietly(input, load), input, parts.Cuts);
  // 1 - The import, to the texts of the files it would write.
  ImportOptions o = options;
  o.Inputs = {input};
  if (!parts.TestInput.empty()) o.Inputs.push_back(parts.TestInput);
  o.OutStem = input.substr(0, input.size() - extension.size());
  // The texts are read back with '.', whatever the user's locale writes.
  o.DecimalSeparator = '.';
  ImportedText text = ImportInMemory(o);
  if (text.Error.Failed()) {
    // The result keeps its default material, which is not null, and has no summary.
    LoadedMaterial failed;
    failed.Error = std::move(text.Error);
    return failed;
  }
  // 2 - The texts read as the files would be.
  LoadedMaterial loaded = Loaded(LoadQuietlyFrom(o.OutStem,
                                                 {std::move(text.Nam), std::move(text.Dat),
                                                  std::move(text.Tes), std::move(text.Map)},
                                                 load),
                                 o.OutStem, parts.Cuts);
  loaded.Summary = std::move(text.Summary);
  return loaded;
}

QuietLoad LoadMaterialQuietly(const std::string& input, const ImportOptions& import,
                              const QuietLoadParts& parts) {
  const std::string extension = ImportExtension(input);
  if (extension.empty()) return LoadQuietly(input, parts);
  ImportOptions o = import;
  o.Inputs = {input};
  o.OutStem = input.substr(0, input.size() - extension.size());
  o.DecimalSeparator = '.';
  ImportedText text = ImportInMemory(o);
  if (text.Error.Failed()) {
    QuietLoad failed;
    failed.Error = text.Error;
    return failed;
  }
  return LoadQuietlyFrom(
      o.OutStem,
      {std::move(text.Nam), std::move(text.Dat), std::move(text.Tes), std::move(text.Map)}, parts);
}
