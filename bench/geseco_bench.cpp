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

#include "program/console_ui.h"
#include "program/headless_run.h"

namespace {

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

  HeadlessRun run;
  run.Stem = stem;
  run.Reference = reference;
  run.Threads = threads;
  run.Test = test;
  run.Stats = stats;
  run.Name = "geseco_bench";
  return RunHeadless(run, *ui) == HeadlessOutcome::Done ? 0 : 1;
}
