// geseco-cli: the program's commands from a shell.
//
//   geseco-cli learn STEM [learning options] [--test [--trace]] [--rules FILE]
//   geseco-cli classify STEM RULES CASES [--out FILE]
//
// Exit status: 0 on success, 1 on a usage error, 2 on a failure (for learn: an
// error box was shown).

#include <CLI/CLI.hpp>
#include <cstdio>
#include <fstream>
#include <map>
#include <memory>
#include <string>

#include "program/case_classification.h"
#include "program/console_ui.h"
#include "program/headless_run.h"

namespace {

constexpr int kUsageError = 1;
constexpr int kFailure = 2;

void Complain(const std::string& text) {
  std::fprintf(stderr, "geseco-cli: %s\n", text.c_str());
}

struct LearnOptions {
  // The texts of the main window's edits, read as the window reads them.
  std::map<Edit, std::string> Edits;
  bool UseDefault = false;
  HeadlessRun Run;
};

void AddLearn(CLI::App& app, LearnOptions& o) {
  CLI::App* learn = app.add_subcommand(
      "learn",
      "Loads STEM.nam with STEM.dat and STEM.tes, learns rules (run log STEM.log, rules "
      "STEM.bst) and optionally tests them. Memo lines go to standard output, error boxes to "
      "standard error.");
  learn->add_option("STEM", o.Run.Stem, "the material's files without their extension")->required();
  const struct {
    const char* Name;
    Edit Id;
    const char* Type;
    const char* Help;
  } edits[] = {
      {"--seed", Edit::RandomSeedE, "N", "random seed"},
      {"--pop", Edit::NPopElementsE, "N", "population size"},
      {"--maxgen", Edit::MaxGenerationsE, "N", "maximum generations"},
      {"--patience", Edit::PatientFactorE, "N", "patience factor"},
      {"--bitchance", Edit::BitStringChanceE, "X", "BitString 1 chance"},
      {"--minfit", Edit::RuleRelThresholdE, "X", "rule threshold (minimum fitness)"},
      {"--mincover", Edit::MinCoveringE, "N", "minimum covering"},
  };
  for (const auto& e : edits) {
    learn
        ->add_option_function<std::string>(
            e.Name, [&o, id = e.Id](const std::string& text) { o.Edits[id] = text; }, e.Help)
        ->type_name(e.Type);
  }
  learn->add_flag("--usedefault", o.UseDefault, "use the default rule (CheckBox1)");
  learn
      ->add_option("--threads", o.Run.Threads,
                   "threads that count a generation (default: every core)")
      ->type_name("N")
      ->check(CLI::Range(1, 4096));
  learn->add_flag("--reference", o.Run.Reference,
                  "count with the plain evaluation of every example");
  CLI::Option* test = learn->add_flag("--test", o.Run.Test, "test the rules on STEM.tes");
  learn->add_flag("--trace", o.Run.Trace, "log the classification of every test example")
      ->needs(test);
  learn
      ->add_option("--rules", o.Run.RulesFile,
                   "also write the rule set to FILE at the end, as \"Save rules\" does")
      ->type_name("FILE");
}

int Learn(LearnOptions& o) {
  // The loader dialog takes a names file that cannot be opened as Cancel,
  // silently.
  const std::string names = o.Run.Stem + ".nam";
  if (!std::ifstream(names)) {
    Complain(names + ": cannot be read");
    return kFailure;
  }
  auto ui = std::make_unique<ConsoleUi>();
  for (const auto& [edit, text] : o.Edits) ui->SetText(edit, text);
  ui->SetChecked(CheckBox::CheckBox1, o.UseDefault);
  o.Run.Name = "geseco-cli";
  return RunHeadless(o.Run, *ui) == HeadlessOutcome::Done ? 0 : kFailure;
}

struct ClassifyOptions {
  std::string Stem, Rules, Cases, Out;
};

void AddClassify(CLI::App& app, ClassifyOptions& o) {
  CLI::App* classify = app.add_subcommand(
      "classify",
      "Classifies every case of CASES (the test-file layout; the class may be a name, '?' or "
      "empty) by the rule file RULES, against STEM.nam and STEM.dat. Writes CSV: "
      "line,class,rule,precision. Writes nothing beside the material. The first case that "
      "cannot be read ends the command with its line.");
  classify->add_option("STEM", o.Stem, "the material's files without their extension")->required();
  classify->add_option("RULES", o.Rules, "a rule file (.bst or .rls)")->required();
  classify->add_option("CASES", o.Cases, "the cases to classify")->required();
  classify->add_option("--out", o.Out, "write the CSV to FILE instead of standard output")
      ->type_name("FILE");
}

int Classify(const ClassifyOptions& o) {
  const CaseClassification result = ClassifyCases(o.Stem, o.Rules, o.Cases);
  if (!result.Ok()) {
    Complain(result.ErrorFile + ":" +
             (result.ErrorLine > 0 ? std::to_string(result.ErrorLine) + ":" : std::string()) + " " +
             result.Error);
    return kFailure;
  }
  if (o.Out.empty()) {
    std::fwrite(result.Csv.data(), 1, result.Csv.size(), stdout);
    return std::fflush(stdout) == 0 ? 0 : kFailure;
  }
  std::ofstream out(o.Out, std::ios::binary | std::ios::trunc);
  out << result.Csv;
  out.close();
  if (!out) {
    Complain(o.Out + ": cannot be written");
    return kFailure;
  }
  return 0;
}

int Main(int argc, char** argv) {
  CLI::App app{"geseco-cli: learns ordered rule sets from C4.5 material and classifies cases."};
  app.name("geseco-cli");
  app.require_subcommand(1);
  LearnOptions learn;
  ClassifyOptions classify;
  AddLearn(app, learn);
  AddClassify(app, classify);
  // CLI11 would take an unknown command for a stray argument and ask for a
  // command.
  const std::string first = argc > 1 ? argv[1] : "";
  if (!first.empty() && first[0] != '-' && first != "learn" && first != "classify") {
    Complain("unknown command " + first + " (commands: learn, classify)");
    return kUsageError;
  }
  try {
    app.parse(argc, argv);
  } catch (const CLI::CallForHelp& e) {
    return app.exit(e);
  } catch (const CLI::CallForAllHelp& e) {
    return app.exit(e);
  } catch (const CLI::ParseError& e) {
    Complain(e.what());
    return kUsageError;
  }
  if (app.got_subcommand("learn")) return Learn(learn);
  return Classify(classify);
}

}  // namespace

int main(int argc, char** argv) {
  try {
    return Main(argc, argv);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "geseco-cli: %s\n", e.what());
  } catch (...) {
    std::fputs("geseco-cli: an unexpected error ended the command\n", stderr);
  }
  return kFailure;
}
