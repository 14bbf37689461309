// geseco-cli check: every problem of a material, by file, line and field.

#include <memory>

#include "cli/command.h"
#include "program/material_checker.h"
#include "program/material_source.h"

namespace {

struct CheckOptions {
  std::string Stem;
  std::string DecimalSeparator = ".";
  ImportOptionTexts Import;
};

// An ARFF, CSV or C4.5 input is checked by its import in memory and the load
// of what the import gives: the first problem, or none.
int CheckImport(CheckOptions& o) {
  // Comes before the load, which takes its settings from o.Import.Import.
  if (!ResolveImportOptions(o.Import)) return kUsageError;
  QuietLoadParts parts;
  parts.TestWhenPresent = true;
  const QuietLoad load = LoadMaterialQuietly(o.Stem, o.Import.Import, parts);
  const std::string text =
      load.Ok() ? o.Stem + ": the material loads cleanly\n" : load.Error.Text() + "\n";
  // A failed write outranks the verdict: its own status is returned, whether or not the material
  // loaded.
  const int written = WriteOutput(text, "");
  if (written != 0) return written;
  return load.Ok() ? 0 : 1;
}

// Import inputs branch off first, so the decimal separator is neither checked nor used for them.
// For the others, all problems are gathered into one text and written in a single call.
int Check(CheckOptions& o) {
  if (IsImportInput(o.Stem)) return CheckImport(o);
  // size() counts bytes, so an empty text is refused, and so is a character that takes several
  // bytes in UTF-8. Past this test, index 0 is the whole separator.
  if (o.DecimalSeparator.size() != 1) {
    Complain("--decimal-separator: one character");
    return kUsageError;
  }
  const std::vector<MaterialProblem> problems = CheckMaterial(o.Stem, o.DecimalSeparator[0]);
  std::string text;
  for (const MaterialProblem& p : problems) text += ProblemText(p) + "\n";
  if (problems.empty()) text = o.Stem + ": the material loads cleanly\n";
  const int written = WriteOutput(text, "");
  if (written != 0) return written;
  return problems.empty() ? 0 : 1;
}

}  // namespace

CommandRun AddCheckCommand(CLI::App& app) {
  // CLI11 keeps references to these fields and fills them when the command line is parsed, after
  // this function has returned. The returned lambda holds a share of the ownership, so the options
  // live until the command runs.
  auto o = std::make_shared<CheckOptions>();
  CLI::App* check = app.add_subcommand(
      "check",
      "Reads STEM.nam, STEM.dat and STEM.tes as the load does and lists every problem as "
      "FILE:LINE: FIELD: reason, without stopping at an error count. Exit status 0 when the "
      "material loads cleanly, 1 otherwise.");
  check
      ->add_option("STEM", o->Stem,
                   "the material's files without their extension, or an ARFF, CSV or C4.5 file "
                   "(checked by its import in memory: the first problem)")
      ->required();
  check
      ->add_option("--decimal-separator", o->DecimalSeparator,
                   "the locale's decimal separator the load reads with besides '.' (default '.')")
      ->type_name("C");
  AddImportOptions(check, o->Import, false);
  return [o] { return Check(*o); };
}
