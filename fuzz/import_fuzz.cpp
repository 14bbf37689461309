// The importer and the material check on arbitrary bytes: the first byte picks
// the form (CSV, ARFF or C4.5) and the options, a 0 byte parts the input into
// the files of that form; whatever is written must then be checked cleanly.
#include <fstream>
#include <string>

#include "fuzz/fuzz_common.h"
#include "program/importer.h"
#include "program/material_checker.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const std::string dir = fuzzing::ScratchDir();
  const uint8_t pick = data[0];
  std::string text(reinterpret_cast<const char*>(data) + 1, size - 1);
  const size_t cut = text.find('\0');
  const std::string first = text.substr(0, cut);
  const std::string second = cut == std::string::npos ? "" : text.substr(cut + 1);
  ImportOptions o;
  o.OutStem = dir + "/out";
  switch (pick % 3) {
    case 0:
      fuzzing::WriteFile(dir + "/in.csv", first);
      o.Inputs = {dir + "/in.csv"};
      break;
    case 1:
      fuzzing::WriteFile(dir + "/in.arff", first);
      o.Inputs = {dir + "/in.arff"};
      break;
    default:
      fuzzing::WriteFile(dir + "/in.names", first);
      fuzzing::WriteFile(dir + "/in.data", second);
      o.Inputs = {dir + "/in.names"};
      break;
  }
  o.Missing = static_cast<MissingPolicy>((pick / 3) % 3);
  o.Bins = static_cast<Binning>((pick / 9) % 4);
  o.TestFraction = (pick & 0x80) != 0 ? 0.5 : 0;
  o.Intervals = 1 + (pick / 36) % 4;
  const ImportResult r = ImportMaterial(o);
  if (r.Error.empty() && !r.Summary.empty()) {
    // Material the importer wrote loads, unless it warned of an empty file or
    // of the program's limits.
    bool warned = false;
    for (const std::string& line : r.Summary) warned = warned || line.rfind("warning:", 0) == 0;
    if (!warned && !CheckMaterial(o.OutStem, '.').empty()) __builtin_trap();
  }
  return 0;
}
