// geseco-cli import: C4.5, ARFF and CSV files as material of the program.

#include <memory>
#include <string>
#include <vector>

#include "cli/command.h"

namespace {

// Registers the import subcommand and carries it out. AddImportCommand binds the file names and
// importer options to one shared ImportCommandOptions; after the parse the returned closure hands
// it to Import. Import resolves the option texts first, then runs ImportMaterial, and prints the
// summary only when no error came back.
struct ImportCommandOptions {
  std::vector<std::string> Files;
  ImportOptionTexts Texts;
};

int Import(ImportCommandOptions& o) {
  if (o.Files.size() < 2 || o.Files.size() > 3) {
    Complain("import needs one or two input files and the output stem");
    return kUsageError;
  }
  if (!ResolveImportOptions(o.Texts)) return kUsageError;
  ImportOptions& options = o.Texts.Import;
  options.OutStem = o.Files.back();
  // The last name is the stem and those before it are inputs: A B OUT gives the inputs A and B and
  // the stem OUT.
  options.Inputs.assign(o.Files.begin(), o.Files.end() - 1);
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
  // CLI11 stores references to these fields and fills them during the parse, after this function
  // has returned; the closure's copy of the pointer keeps them alive until then.
  auto o = std::make_shared<ImportCommandOptions>();
  CLI::App* import = app.add_subcommand(
      "import",
      "Reads C4.5 files (X.names with X.data and X.test), ARFF or CSV with a header row and "
      "writes OUTSTEM.nam, OUTSTEM.dat, OUTSTEM.tes and OUTSTEM.map.csv; with two inputs the "
      "first is the learning file and the second the test file. A summary goes to standard "
      "output.");
  import->add_option("FILES", o->Files, "INPUT [INPUT2] OUTSTEM")->required()->expected(2, 3);
  AddImportOptions(import, o->Texts, true);
  return [o] { return Import(*o); };
}
