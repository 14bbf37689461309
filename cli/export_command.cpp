// geseco-cli export: a rule file as SQL, Python or PMML.

#include <memory>

#include "base/guard.h"
#include "cli/command.h"
#include "program/material_source.h"
#include "ruleset/rule_export.h"

namespace {

// Registers the export subcommand and carries it out. CLI11 fills one shared options struct during
// parsing, and the returned callable then hands it to the export step, which loads the material
// and rules with learning off, turns them into code for one target and writes the text. Running
// the callable before the parse would find the options empty.
struct ExportOptions {
  std::string Stem, Rules, Target, Out;
  ImportOptionTexts Import;
};

int Export(ExportOptions& o) {
  if (!ResolveImportOptions(o.Import)) return kUsageError;
  QuietLoadParts parts;
  parts.Learn = false;
  parts.RulesFile = o.Rules;
  parts.WithOriginalNames = true;
  const QuietLoad load = LoadMaterialQuietly(o.Stem, o.Import.Import, parts);
  if (!load.Ok()) {
    Complain(load.Error.Text());
    return kFailure;
  }
  std::string code;
  try {
    // The target is dereferenced directly because the IsMember check on --to admits just the names
    // listed there, so that list and ExportTargetNamed must agree.
    code = ExportRules(*load.Material, *load.Rules, *ExportTargetNamed(o.Target), load.Names);
  } catch (const Failure& failure) {
    Complain((IsImportInput(o.Stem) ? o.Stem : o.Stem + ".nam") + ": " + failure.what());
    return kFailure;
  }
  return WriteOutput(code, o.Out);
}

}  // namespace

CommandRun AddExportCommand(CLI::App& app) {
  auto o = std::make_shared<ExportOptions>();
  CLI::App* command = app.add_subcommand(
      "export",
      "Writes the rules of the rule file RULES, for the material STEM.nam, as code that "
      "classifies a case: the first rule whose conditions hold decides, the default rule last. "
      "sql: one CASE expression over columns named after the features; python: a function "
      "classify(case: dict) -> str | None; pmml: a PMML 4.4 RuleSetModel. Names are quoted for "
      "the target.");
  command
      ->add_option("STEM", o->Stem,
                   "the material's files without their extension, or an ARFF, CSV or C4.5 file")
      ->required();
  command->add_option("RULES", o->Rules, "a rule file (.bst or .rls)")->required();
  command->add_option("--to", o->Target, "sql, python or pmml")
      ->required()
      ->check(CLI::IsMember({"sql", "python", "pmml"}));
  command->add_option("--out", o->Out, "write the code to FILE instead of standard output")
      ->type_name("FILE");
  AddImportOptions(command, o->Import, false);
  // Capturing the pointer by value keeps the struct that the CLI11 options write into alive after
  // this function returns.
  return [o] { return Export(*o); };
}
