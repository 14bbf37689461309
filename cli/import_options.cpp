// The importer's options on the command line, shared by import and by the
// commands that read an ARFF, CSV or C4.5 file straight into memory.

#include <cstdio>
#include <locale>
#include <map>

#include "cli/command.h"

namespace {

// The decimal separator of the user's locale, where the program reads it:
// not ',' (which ends the fields of a material file).
char LocaleSeparator() {
  try {
    const char c = std::use_facet<std::numpunct<char>>(std::locale("")).decimal_point();
    // A ',' from the locale becomes '.', since the comma already parts the fields. std::locale("")
    // throws when the environment names a locale the system does not have; the handler then
    // settles for '.' instead of ending the command.
    return c == ',' ? '.' : c;
  } catch (const std::exception&) {
    return '.';
  }
}

}  // namespace

// Joins the importer's own default list with ',', the form in which --na-values is typed, so that
// ResolveImportOptions can split it again. ImportArguments compares against this text to tell
// whether the list was changed.
std::string DefaultNaValues() {
  const std::vector<std::string> values = ImportOptions().NaValues;
  std::string list;
  for (size_t i = 0; i < values.size(); ++i) list += (i == 0 ? "" : ",") + values[i];
  return list;
}

// Binds the options to `o`, which must outlive the parse. Some values go straight into o.Import;
// the separators, the missing-value list, the missing policy and the binning are kept as text and
// reach o.Import only through ResolveImportOptions. `writes` adds --decimal-separator, for a
// command that writes material files.
void AddImportOptions(CLI::App* command, ImportOptionTexts& o, bool writes) {
  command
      ->add_option("--class", o.Import.ClassName,
                   "the class column of ARFF or CSV (default: the last)")
      ->type_name("NAME");
  command->add_option("--sep", o.Sep, "the CSV separator (default: detected)")->type_name("C");
  command
      ->add_option("--na-values", o.NaValues,
                   "the CSV cells that are missing values, parted by ',', an empty one for the "
                   "empty field; a quoted cell is a value (default " +
                       DefaultNaValues() + ")")
      ->type_name("LIST");
  command
      ->add_option("--intervals", o.Import.Intervals,
                   "intervals of a continuous feature, or ranges of a binned one (default 10)")
      ->type_name("N")
      ->check(CLI::Range(1, 255));
  if (writes)
    command
        ->add_option(
            "--decimal-separator", o.DecimalSeparator,
            "the separator written in numbers (default: the locale's, '.' where that is ',')")
        ->type_name("C");
  command
      ->add_option("--missing", o.Missing,
                   "missing values: drop the example, the most frequent value (median for "
                   "numbers), or a value 'missing' (median for numbers) (default value)")
      ->type_name("drop|mode|value")
      ->check(CLI::IsMember({"drop", "mode", "value"}));
  command
      ->add_option("--test-fraction", o.Import.TestFraction,
                   "split a single input: this share of each class goes to the test file")
      ->type_name("F")
      ->check(CLI::Range(0.0, 0.99));
  command->add_option("--split-seed", o.Import.SplitSeed, "seed of the split (default 1)")
      ->type_name("S");
  command->add_flag("--drop-unusable", o.Import.DropUnusable,
                    "leave string and date attributes out instead of refusing the file");
  command
      ->add_option("--binning", o.Bins,
                   "continuous features become symbolic ranges: equal width, equal frequency or "
                   "the entropy cuts with the MDL stop")
      ->type_name("width|frequency|mdl")
      ->check(CLI::IsMember({"width", "frequency", "mdl"}));
  command
      ->add_option("--class-bins", o.Import.ClassBins,
                   "a numeric class becomes N classes: ranges of about as many learning examples "
                   "each (without it, a numeric class of more than 100 values is refused)")
      ->type_name("N")
      ->check(CLI::Range(2, 100));
}

// Turns the texts into the fields of o.Import; call it after the parse and before o.Import is
// used. On a bad separator it complains and returns false, with o.Import possibly half filled, so
// the caller must stop there. An empty Sep leaves options.Separator as it was.
bool ResolveImportOptions(ImportOptionTexts& o) {
  ImportOptions& options = o.Import;
  if (!o.Sep.empty()) {
    // The first form is a backslash and a t, two characters, as a shell passes a quoted \t. Both
    // forms shrink to one real tab before the length check, so a second call accepts the text as
    // well.
    if (o.Sep == "\\t" || o.Sep == "tab") o.Sep = "\t";
    if (o.Sep.size() != 1) {
      Complain("--sep: one character, or tab");
      return false;
    }
    options.Separator = o.Sep[0];
  }
  if (o.DecimalSeparator.empty()) {
    options.DecimalSeparator = LocaleSeparator();
  } else if (o.DecimalSeparator.size() == 1 && o.DecimalSeparator != ",") {
    options.DecimalSeparator = o.DecimalSeparator[0];
  } else {
    Complain("--decimal-separator: one character other than ',', which ends the fields");
    return false;
  }
  // The list replaces the importer's defaults instead of adding to them.
  options.NaValues.clear();
  for (size_t start = 0;;) {
    const size_t comma = o.NaValues.find(',', start);
    // Splits at each ',' and keeps empty pieces: "NA,,?" gives "NA", an empty value and "?". For
    // the last piece comma is npos, and the huge count that results is cut by substr to the end of
    // the text. An empty list still gives one value, the empty one.
    options.NaValues.push_back(o.NaValues.substr(start, comma - start));
    if (comma == std::string::npos) break;
    start = comma + 1;
  }
  const std::map<std::string, MissingPolicy> policies{{"drop", MissingPolicy::Drop},
                                                      {"mode", MissingPolicy::Mode},
                                                      {"value", MissingPolicy::Value}};
  // at() throws std::out_of_range for a word not in the map. On the command line IsMember admits
  // only these three; a new policy needs its word both there and here.
  options.Missing = policies.at(o.Missing);
  const std::map<std::string, Binning> binnings{{"", Binning::None},
                                                {"width", Binning::Width},
                                                {"frequency", Binning::Frequency},
                                                {"mdl", Binning::Mdl}};
  options.Bins = binnings.at(o.Bins);
  return true;
}

// The reverse of SetImportArgument: the options that differ from their defaults, as name and value
// pairs that it can take back. Options left at their defaults are omitted. The texts are read as
// they stand, so this works whether or not ResolveImportOptions has run.
std::vector<std::pair<std::string, std::string>> ImportArguments(const ImportOptionTexts& o) {
  const ImportOptions defaults;
  std::vector<std::pair<std::string, std::string>> args;
  const ImportOptions& i = o.Import;
  if (!i.ClassName.empty()) args.emplace_back("--class", i.ClassName);
  // A tab is written as the word tab, which ResolveImportOptions turns back into the character.
  if (!o.Sep.empty()) args.emplace_back("--sep", o.Sep == "\t" ? "tab" : o.Sep);
  // An empty list, the empty field alone, as "," says it: no value would be a flag.
  if (o.NaValues != DefaultNaValues())
    args.emplace_back("--na-values", o.NaValues.empty() ? "," : o.NaValues);
  if (i.Intervals != defaults.Intervals)
    args.emplace_back("--intervals", std::to_string(i.Intervals));
  if (o.Missing != "value") args.emplace_back("--missing", o.Missing);
  if (i.TestFraction != defaults.TestFraction) {
    char text[32];
    // 17 significant digits are enough for a double to be read back exactly: 0.1 is written as
    // 0.10000000000000001 and std::stod returns the same value. std::to_string would keep only six
    // decimals.
    std::snprintf(text, sizeof text, "%.17g", i.TestFraction);
    args.emplace_back("--test-fraction", text);
  }
  if (i.SplitSeed != defaults.SplitSeed)
    args.emplace_back("--split-seed", std::to_string(i.SplitSeed));
  if (i.DropUnusable) args.emplace_back("--drop-unusable", "");
  if (!o.Bins.empty()) args.emplace_back("--binning", o.Bins);
  if (i.ClassBins != defaults.ClassBins)
    args.emplace_back("--class-bins", std::to_string(i.ClassBins));
  return args;
}

// Sets one option from a pair such as ImportArguments gives; false means an unknown name or a
// number that cannot be converted. The separator, missing-value list, policy and binning are only
// stored, so ResolveImportOptions must follow. The ranges are checked by the parser's validators
// in AddImportOptions, not here.
bool SetImportArgument(ImportOptionTexts& o, const std::string& name, const std::string& value) {
  try {
    if (name == "--class")
      o.Import.ClassName = value;
    else if (name == "--sep")
      o.Sep = value;
    else if (name == "--na-values")
      o.NaValues = value;
    else if (name == "--intervals")
      o.Import.Intervals = std::stoi(value);
    else if (name == "--missing")
      o.Missing = value;
    else if (name == "--test-fraction")
      o.Import.TestFraction = std::stod(value);
    else if (name == "--split-seed")
      o.Import.SplitSeed = std::stoull(value);
    else if (name == "--drop-unusable")
      o.Import.DropUnusable = true;
    else if (name == "--binning")
      o.Bins = value;
    else if (name == "--class-bins")
      o.Import.ClassBins = std::stoi(value);
    else
      return false;
  } catch (const std::exception&) {
    // std::stoi, std::stod and std::stoull throw on text without a number and on one out of range.
    // The throw comes before the assignment, so the option keeps its earlier value.
    return false;
  }
  return true;
}
