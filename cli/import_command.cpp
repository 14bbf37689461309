// geseco-cli import: C4.5, ARFF and CSV files as material of the program.

#include <cstdio>
#include <locale>
#include <map>
#include <memory>

#include "cli/command.h"
#include "program/importer.h"

namespace {

// Collects the command line for ImportMaterial and prints the summary it returns. The parser
// writes some settings straight into the nested ImportOptions, while the file list, both
// separators and the binning arrive as text, which Import checks and converts into the same
// struct. ImportMaterial is called only when these conversions have succeeded, so a usage error is
// reported before it reads or writes anything. Its own errors give kFailure instead.
struct ImportCommandOptions {
  std::vector<std::string> Files;
  std::string Sep;
  std::string DecimalSeparator;
  std::string Missing = "value";
  std::string Bins;
  ImportOptions Import;
};

// The decimal separator of the user's locale, where the program reads it:
// not ',' (which ends the fields of a material file).
char LocaleSeparator() {
  // Constructing the locale named by the environment throws when the system does not know it; '.'
  // is used then.
  try {
    const char c = std::use_facet<std::numpunct<char>>(std::locale("")).decimal_point();
    // A German locale, for example, has ',' and so gives '.'.
    return c == ',' ? '.' : c;
  } catch (const std::exception&) {
    return '.';
  }
}

int Import(ImportCommandOptions& o) {
  if (o.Files.size() < 2 || o.Files.size() > 3) {
    Complain("import needs one or two input files and the output stem");
    return kUsageError;
  }
  ImportOptions& options = o.Import;
  options.OutStem = o.Files.back();
  // The last name is the output, the ones before it are the inputs: a.csv b.csv out gives the
  // inputs a.csv and b.csv and the stem out.
  options.Inputs.assign(o.Files.begin(), o.Files.end() - 1);
  if (!o.Sep.empty()) {
    // A tab is hard to type in a shell, so the word tab and the two characters \t stand for it.
    // This must come before the length test, which would refuse both.
    if (o.Sep == "\\t" || o.Sep == "tab") o.Sep = "\t";
    if (o.Sep.size() != 1) {
      Complain("--sep: one character, or tab");
      return kUsageError;
    }
    options.Separator = o.Sep[0];
  }
  // Empty means the option was not given. A ',' from the locale is quietly replaced, but one given
  // on the command line is an error.
  if (o.DecimalSeparator.empty()) {
    options.DecimalSeparator = LocaleSeparator();
  } else if (o.DecimalSeparator.size() == 1 && o.DecimalSeparator != ",") {
    options.DecimalSeparator = o.DecimalSeparator[0];
  } else {
    Complain("--decimal-separator: one character other than ',', which ends the fields");
    return kUsageError;
  }
  const std::map<std::string, MissingPolicy> policies{{"drop", MissingPolicy::Drop},
                                                      {"mode", MissingPolicy::Mode},
                                                      {"value", MissingPolicy::Value}};
  options.Missing = policies.at(o.Missing);
  // The empty key is the value when --binning is absent. The other keys must match the IsMember
  // list of that option, since at() throws for a name the map lacks.
  const std::map<std::string, Binning> binnings{{"", Binning::None},
                                                {"width", Binning::Width},
                                                {"frequency", Binning::Frequency},
                                                {"mdl", Binning::Mdl}};
  options.Bins = binnings.at(o.Bins);
  const ImportResult result = ImportMaterial(options);
  if (!result.Error.empty()) {
    Complain(result.Error);
    return kFailure;
  }
  std::string text;
  for (const std::string& line : result.Summary) text += line + "\n";
  return WriteOutput(text, "");
}

}  // namespace

CommandRun AddImportCommand(CLI::App& app) {
  auto o = std::make_shared<ImportCommandOptions>();
  CLI::App* import = app.add_subcommand(
      "import",
      "Reads C4.5 files (X.names with X.data and X.test), ARFF or CSV with a header row and "
      "writes OUTSTEM.nam, OUTSTEM.dat, OUTSTEM.tes and OUTSTEM.map.csv; with two inputs the "
      "first is the learning file and the second the test file. A summary goes to standard "
      "output.");
  import->add_option("FILES", o->Files, "INPUT [INPUT2] OUTSTEM")->required()->expected(2, 3);
  import
      ->add_option("--class", o->Import.ClassName,
                   "the class column of ARFF or CSV (default: the last)")
      ->type_name("NAME");
  import->add_option("--sep", o->Sep, "the CSV separator (default: detected)")->type_name("C");
  import
      ->add_option("--intervals", o->Import.Intervals,
                   "intervals of a continuous feature, or ranges of a binned one (default 10)")
      ->type_name("N")
      ->check(CLI::Range(1, 255));
  import
      ->add_option(
          "--decimal-separator", o->DecimalSeparator,
          "the separator written in numbers (default: the locale's, '.' where that is ',')")
      ->type_name("C");
  import
      ->add_option(
          "--missing", o->Import.Missing,
          "missing values: drop the example, the most frequent value (median for numbers), "
          "or a value 'missing' (median for numbers) (default value)")
      ->type_name("drop|mode|value")
      ->check(CLI::IsMember({"drop", "mode", "value"}));
  import
      ->add_option("--test-fraction", o->Import.TestFraction,
                   "split a single input: this share of each class goes to the test file")
      ->type_name("F")
      ->check(CLI::Range(0.0, 0.99));
  import->add_option("--split-seed", o->Import.SplitSeed, "seed of the split (default 1)")
      ->type_name("S");
  import->add_flag("--drop-unusable", o->Import.DropUnusable,
                   "leave string and date attributes out instead of refusing the file");
  import
      ->add_option("--binning", o->Bins,
                   "continuous features become symbolic ranges: equal width, equal frequency or "
                   "the entropy cuts with the MDL stop")
      ->type_name("width|frequency|mdl")
      ->check(CLI::IsMember({"width", "frequency", "mdl"}));
  // The captured pointer keeps the options alive until the run. It also lets Import change them,
  // as the lambda's constness covers the pointer and not the object.
  return [o] { return Import(*o); };
}
