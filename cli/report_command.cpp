// geseco-cli report: the rule report and the evaluation report of a rule file.

#include <memory>

#include "base/guard.h"
#include "cli/command.h"
#include "program/material_source.h"
#include "ruleset/rule_report.h"

namespace {

// Registers the report subcommand and carries it out. The parse fills a shared ReportOptions,
// which the returned closure passes to Report. Report resolves the importer options, loads the
// material together with the rule file, builds the whole report as one text and only then writes
// it, so a failure on the way leaves the output file untouched.
struct ReportOptions {
  std::string Stem, Rules, Format = "text", Out;
  ImportOptionTexts Import;
};

int Report(ReportOptions& o) {
  // Must come before the load, which reads the resolved o.Import.Import.
  if (!ResolveImportOptions(o.Import)) return kUsageError;
  QuietLoadParts parts;
  parts.TestWhenPresent = true;
  parts.RulesFile = o.Rules;
  parts.WithOriginalNames = true;
  const QuietLoad load = LoadMaterialQuietly(o.Stem, o.Import.Import, parts);
  if (!load.Ok()) {
    Complain(load.Error.Text());
    return kFailure;
  }
  std::string text;
  try {
    // An ARFF, CSV or C4.5 input is named as it was given, a stem by its .nam file. The result of
    // ReportFormatNamed is dereferenced unchecked, so a format added to the IsMember list below
    // must be known to that function too.
    text = RuleReport(*load.Material, *load.Rules, IsImportInput(o.Stem) ? o.Stem : o.Stem + ".nam",
                      load.HaveTest, *ReportFormatNamed(o.Format), load.Names);
  } catch (const Failure& failure) {
    // The rule file's name is put in front, so that the message tells which file the reason
    // belongs to.
    Complain(o.Rules + ": " + failure.what());
    return kFailure;
  }
  return WriteOutput(text, o.Out);
}

}  // namespace

CommandRun AddReportCommand(CLI::App& app) {
  auto o = std::make_shared<ReportOptions>();
  CLI::App* report = app.add_subcommand(
      "report",
      "Reports the rules of the rule file RULES against STEM.nam: each rule's conditions in the "
      "features' own values (continuous features as ranges of their numbers) and its figures on "
      "the learning examples of STEM.dat and the test examples of STEM.tes (when it exists), "
      "then the evaluation on the test examples: accuracy, per-class precision, recall and F1, "
      "their means, Cohen's kappa, Matthews' correlation coefficient and the confusion matrix. "
      "Writes nothing beside the material.");
  report
      ->add_option("STEM", o->Stem,
                   "the material's files without their extension, or an ARFF, CSV or C4.5 file")
      ->required();
  report->add_option("RULES", o->Rules, "a rule file (.bst or .rls)")->required();
  report->add_option("--format", o->Format, "text (the default), csv or json")
      ->check(CLI::IsMember({"text", "csv", "json"}));
  report->add_option("--out", o->Out, "write the report to FILE instead of standard output")
      ->type_name("FILE");
  AddImportOptions(report, o->Import, false);
  return [o] { return Report(*o); };
}
