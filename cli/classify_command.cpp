// geseco-cli classify: the predictions of a rule file for a file of cases.

#include <memory>

#include "base/number_format.h"
#include "cli/command.h"
#include "program/case_classification.h"
#include "program/material_source.h"

namespace {

// Predicts the class of the cases in one file with the rules of another and writes the result as
// CSV. The parsed options are handed to Classify, which goes through fixed steps: resolve the
// import options, load the material with its rules and original names, classify, write. A step
// that fails complains and returns its status, so later steps can rely on load.Material and
// load.Rules being there. The options live in a shared_ptr held by the returned run, since parsing
// fills them after AddClassifyCommand has returned.
struct ClassifyOptions {
  std::string Stem, Rules, Cases, Out;
  ImportOptionTexts Import;
};

int Classify(ClassifyOptions& o) {
  if (!ResolveImportOptions(o.Import)) return kUsageError;
  QuietLoadParts parts;
  parts.RulesFile = o.Rules;
  parts.WithOriginalNames = true;
  const QuietLoad load = LoadMaterialQuietly(o.Stem, o.Import.Import, parts);
  if (!load.Ok()) {
    Complain(load.Error.Text());
    return kFailure;
  }
  const CaseClassification result =
      ClassifyCaseFile(*load.Material, *load.Rules, o.Cases, load.Names);
  if (!result.Ok()) {
    Complain(result.Error.Text());
    return kFailure;
  }
  // The CSV goes out before the unread cases are looked at, so their error rows reach the user
  // even though the status becomes 1. A failed write returns first and hides that count.
  if (const int written = WriteOutput(result.Csv, o.Out); written != 0) return written;
  if (result.Unread == 0) return 0;
  Complain(o.Cases + ": " + FormatInt(result.Unread) + (result.Unread == 1 ? " case" : " cases") +
           " could not be read; the error column says why");
  return 1;
}

}  // namespace

CommandRun AddClassifyCommand(CLI::App& app) {
  auto o = std::make_shared<ClassifyOptions>();
  CLI::App* classify = app.add_subcommand(
      "classify",
      "Classifies every case of CASES (the test-file layout; the class may be a name, '?' or "
      "empty) by the rule file RULES, against STEM.nam and STEM.dat, with the original names of "
      "STEM.map.csv. An empty or '?' field is missing; a number beyond Min-Max falls into the "
      "outermost interval. Writes CSV: line,class,rule,precision,probability,error. Writes "
      "nothing beside the material. A case that cannot be read gets its error in its row; the "
      "exit status is then 1.");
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
