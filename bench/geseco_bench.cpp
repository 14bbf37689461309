// geseco_bench: loads material, learns rules and optionally tests them, headless,
// through the program's own routines, writing the run log and the rule files
// beside the material exactly as the program does.
//
//   geseco_bench STEM [--seed N] [--pop N] [--maxgen N] [--patience N]
//                [--bitchance X] [--minfit X] [--mincover N] [--usedefault] [--test]
//                [--threads N] [--reference] [--stats]
//
// The options are the texts of the main window's edits, read as the window
// reads them; an option not given keeps the window's initial text. --threads
// sets the number of threads that count a generation (default: every core),
// --reference counts with the plain evaluation of every example instead,
// --stats says on standard error how often the count cache held a rule, and how
// long the counting took.

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include "base/guard.h"
#include "base/locale_info.h"
#include "base/number_format.h"
#include "bench/console_ui.h"
#include "learner/fast_eval.h"
#include "material/loader.h"
#include "program/learning_run.h"
#include "program/load_command.h"
#include "program/program.h"
#include "program/rule_commands.h"

namespace {

void Say(const char* text) {
  std::fprintf(stderr, "geseco_bench: %s\n", text);
}

struct BenchRun {
  std::string Stem;
  bool Reference = false;
  int Threads = 0;
  bool Test = false;
  bool Stats = false;
};

// "Load C45 Material" with STEM.nam picked in the loader dialog, "Learn rules"
// until the worker ends, then optionally "Test rules", with the edits and
// CheckBox1 as they stand in `ui`; false when a box was shown or the program
// ended.
bool RunWindowCommands(const BenchRun& run, ConsoleUi& ui) {
  auto program = std::make_unique<Program>();
  Program& p = *program;
  p.Locale.DecimalSeparator = '.';
  p.Locale.DateTimeNow = CLocaleDateTimeNow;
  p.Evaluation.Reference = run.Reference;
  p.Evaluation.Threads = run.Threads;

  // The load command resets "BitString 1 chance"; a chance given on the
  // command line is typed in again afterwards, as a person would.
  const std::string chance = ui.GetText(Edit::BitStringChanceE);
  ui.Files[{FileDialog::LoaderOpenDialog1, 1}] = run.Stem + ".nam";
  ui.LoaderScript = [&] { NamNameBClick(p.Material, p.Locale, ui); };
  try {
    LoaderFormCreate(ui);
    LoadNamesBClick(p, ui);
    if (chance != ui.GetText(Edit::BitStringChanceE)) {
      ui.SetText(Edit::BitStringChanceE, chance);
      ParameterChanged(p, ui);
    }
    if (p.Material.RuleLength == 0) {
      Say("the material was not loaded");
      return false;
    }
    LearnRulesBClick(p, ui);
    WaitForLearning(p, ui);
    if (run.Stats && p.Evaluator && !run.Reference) {
      const int64_t hits = p.Evaluator->CacheHits(), rules = p.Evaluator->RulesCounted();
      const std::string text =
          "count cache: " + FormatInt(hits) + " of " + FormatInt(rules) + " rules found (" +
          FormatFixed(rules > 0 ? 100.0L * hits / rules : 0.0L, 1, '.') + "%), counting " +
          FormatFixed(p.Evaluator->CountingSeconds(), 3, '.') + " s";
      Say(text.c_str());
    }
    if (run.Test) TestRulesBClick(p, ui);
  } catch (const ProgramEnd&) {
    Say("the program ended (out of memory)");
  }
  ExitBClick(p, ui);
  return ui.ErrorBoxes() == 0 && !ui.Ended();
}

int Usage() {
  std::fputs(
      "usage: geseco_bench STEM [--seed N] [--pop N] [--maxgen N] [--patience N]\n"
      "                    [--bitchance X] [--minfit X] [--mincover N] [--usedefault] [--test]\n"
      "                    [--threads N] [--reference] [--stats]\n"
      "Loads STEM.nam (with STEM.dat and STEM.tes), learns rules, and with --test tests them.\n",
      stderr);
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) return Usage();
  auto ui = std::make_unique<ConsoleUi>();
  std::string stem;
  bool test = false;
  bool useDefault = false;
  bool reference = false;
  bool stats = false;
  int threads = 0;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    auto value = [&](Edit edit) {
      if (i + 1 >= argc) return false;
      ui->SetText(edit, argv[++i]);
      return true;
    };
    bool ok = true;
    if (arg == "--seed")
      ok = value(Edit::RandomSeedE);
    else if (arg == "--pop")
      ok = value(Edit::NPopElementsE);
    else if (arg == "--maxgen")
      ok = value(Edit::MaxGenerationsE);
    else if (arg == "--patience")
      ok = value(Edit::PatientFactorE);
    else if (arg == "--bitchance")
      ok = value(Edit::BitStringChanceE);
    else if (arg == "--minfit")
      ok = value(Edit::RuleRelThresholdE);
    else if (arg == "--mincover")
      ok = value(Edit::MinCoveringE);
    else if (arg == "--usedefault")
      useDefault = true;
    else if (arg == "--test")
      test = true;
    else if (arg == "--reference")
      reference = true;
    else if (arg == "--stats")
      stats = true;
    else if (arg == "--threads")
      ok = i + 1 < argc && (threads = std::atoi(argv[++i])) >= 1;
    else if (!arg.empty() && arg[0] != '-' && stem.empty())
      stem = arg;
    else
      ok = false;
    if (!ok) return Usage();
  }
  if (stem.empty()) return Usage();
  ui->SetChecked(CheckBox::CheckBox1, useDefault);

  const BenchRun run{
      .Stem = stem, .Reference = reference, .Threads = threads, .Test = test, .Stats = stats};
  return RunWindowCommands(run, *ui) ? 0 : 1;
}
