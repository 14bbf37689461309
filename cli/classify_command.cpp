// geseco-cli classify: the predictions of a rule file for a file of cases.

#include <memory>

#include "cli/command.h"
#include "program/case_classification.h"
#include "program/material_source.h"

namespace {

struct ClassifyOptions {
  std::string Stem, Rules, Cases, Out;
  ImportOptionTexts Import;
};

int Classify(ClassifyOptions& o) {
  if (!ResolveImportOptions(o.Import)) return kUsageError;
  QuietLoadParts parts;
  parts.RulesFile = o.Rules;
  const QuietLoad load = LoadMaterialQuietly(o.Stem, o.Import.Import, parts);
  if (!load.Ok()) {
    Complain(load.Error.Text());
    return kFailure;
  }
  const CaseClassification result = ClassifyCaseFile(*load.Material, *load.Rules, o.Cases);
  if (!result.Ok()) {
    Complain(result.Error.Text());
    return kFailure;
  }
  return WriteOutput(result.Csv, o.Out);
}

}  // namespace

CommandRun AddClassifyCommand(CLI::App& app) {
  auto o = std::make_shared<ClassifyOptions>();
  CLI::App* classify = app.add_subcommand(
      "classify",
      "Classifies every case of CASES (the test-file layout; the class may be a name, '?' or "
      "empty) by the rule file RULES, against STEM.nam and STEM.dat. Writes CSV: "
      "line,class,rule,precision. Writes nothing beside the material. The first case that "
      "cannot be read ends the command with its line.");
  classify
      ->add_option("STEM", o->Stem,
                   "the material's files without their extension, or an ARFF, CSV or C4.5 file")
      ->required();
  classify->add_option("RULES", o->Rules, "a rule file (.bst or .rls)")->required();
  classify->add_option("CASES", o->Cases, "the cases to classify")->required();
  classify->add_option("--out", o->Out, "write the CSV to FILE instead of standard output")
      ->type_name("FILE");
  AddImportOptions(classify, o->Import, false);
  return [o] { return Classify(*o); };
}
