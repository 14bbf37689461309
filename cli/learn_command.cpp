// geseco-cli learn: what geseco_bench does, with the same headless run.

#include <fstream>
#include <map>
#include <memory>

#include "cli/command.h"
#include "program/console_ui.h"
#include "program/headless_run.h"

namespace {

// Gathers the options of the learn command in one shared LearnOptions and turns them into a
// headless run. AddLearnCommand binds the parser to the fields of that object and returns a
// closure over it, which has to be called after parsing, since until then the fields hold only
// their defaults. Learn then copies the collected texts into a ConsoleUi and passes it with the
// run settings to RunHeadless.
struct LearnOptions {
  // The texts of the main window's edits, read as the window reads them.
  std::map<Edit, std::string> Edits;
  bool UseDefault = false;
  HeadlessRun Run;
};

int Learn(LearnOptions& o) {
  // The loader dialog takes a names file that cannot be opened as Cancel,
  // silently.
  const std::string names = o.Run.Stem + ".nam";
  if (!std::ifstream(names)) {
    Complain(names + ": cannot be read");
    return kFailure;
  }
  auto ui = std::make_unique<ConsoleUi>();
  // The map holds only the options given on the command line, so the other edits keep the text
  // that ConsoleUi starts with.
  for (const auto& [edit, text] : o.Edits) ui->SetText(edit, text);
  ui->SetChecked(CheckBox::CheckBox1, o.UseDefault);
  o.Run.Name = "geseco-cli";
  return RunHeadless(o.Run, *ui) == HeadlessOutcome::Done ? 0 : kFailure;
}

}  // namespace

CommandRun AddLearnCommand(CLI::App& app) {
  // The parser keeps references to these fields, so the object must outlive this function; the
  // returned closure shares its ownership.
  auto o = std::make_shared<LearnOptions>();
  CLI::App* learn = app.add_subcommand(
      "learn",
      "Loads STEM.nam with STEM.dat and STEM.tes, learns rules (run log STEM.log, rules "
      "STEM.bst) and optionally tests them. Memo lines go to standard output, error boxes to "
      "standard error.");
  learn->add_option("STEM", o->Run.Stem, "the material's files without their extension")
      ->required();
  // The command line follows the LearningOptions() table, one option per entry. The callback
  // copies the id because it runs during parsing, after this loop has ended, and it stores the
  // text unconverted.
  for (const LearningOption& e : LearningOptions()) {
    learn
        ->add_option_function<std::string>(
            std::string("--") + e.Name,
            [o, id = e.Id](const std::string& text) { o->Edits[id] = text; }, e.Help)
        ->type_name(e.Type);
  }
  learn->add_flag("--usedefault", o->UseDefault, "use the default rule (CheckBox1)");
  learn
      ->add_option("--threads", o->Run.Threads,
                   "threads that count a generation (default: every core)")
      ->type_name("N")
      ->check(CLI::Range(1, 4096));
  learn->add_flag("--reference", o->Run.Reference,
                  "count with the plain evaluation of every example");
  CLI::Option* test = learn->add_flag("--test", o->Run.Test, "test the rules on STEM.tes");
  learn->add_flag("--trace", o->Run.Trace, "log the classification of every test example")
      ->needs(test);
  learn
      ->add_option("--rules", o->Run.RulesFile,
                   "also write the rule set to FILE at the end, as \"Save rules\" does")
      ->type_name("FILE");
  return [o] { return Learn(*o); };
}
