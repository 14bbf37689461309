// geseco-cli check: every problem of a material, by file, line and field.

#include <memory>

#include "cli/command.h"
#include "program/material_checker.h"

namespace {

// Backs the check subcommand. AddCheckCommand binds the arguments to a shared CheckOptions, which
// the returned run keeps alive until Check reads it after parsing. Check joins all problems from
// CheckMaterial into one text, or a single line when there are none, and writes it in one go. A
// failed write decides the exit status before the problems do.
struct CheckOptions {
  std::string Stem;
  std::string DecimalSeparator = ".";
};

int Check(const CheckOptions& o) {
  // CheckMaterial takes a single char, so an empty text or a separator of several bytes is refused
  // here.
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
  auto o = std::make_shared<CheckOptions>();
  CLI::App* check = app.add_subcommand(
      "check",
      "Reads STEM.nam, STEM.dat and STEM.tes as the load does and lists every problem as "
      "FILE:LINE: FIELD: reason, without stopping at an error count. Exit status 0 when the "
      "material loads cleanly, 1 otherwise.");
  check->add_option("STEM", o->Stem, "the material's files without their extension")->required();
  check
      ->add_option("--decimal-separator", o->DecimalSeparator,
                   "the locale's decimal separator the load reads with besides '.' (default '.')")
      ->type_name("C");
  return [o] { return Check(*o); };
}
