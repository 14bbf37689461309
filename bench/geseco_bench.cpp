// geseco_bench: loads material, learns rules and optionally tests them, headless,
// through the program's own routines, writing the run log and the rule files
// beside the material exactly as the program does.
//
//   geseco_bench STEM [--seed N] [--pop N] [--maxgen N] [--patience N]
//                [--bitchance X] [--minfit X] [--mincover N] [--usedefault] [--test]
//                [--threads N] [--reference]
//
// The options are the texts of the main window's edits, read as the window
// reads them; an option not given keeps the window's initial text. --threads
// sets the number of threads that count a generation (default: every core),
// --reference counts with the plain evaluation of every example instead.

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "base/guard.h"
#include "bench/console_ui.h"
#include "material/loader.h"
#include "program/learning_run.h"
#include "program/load_command.h"
#include "program/program.h"
#include "program/rule_commands.h"

namespace {

int Usage() {
  std::fputs(
      "usage: geseco_bench STEM [--seed N] [--pop N] [--maxgen N] [--patience N]\n"
      "                    [--bitchance X] [--minfit X] [--mincover N] [--usedefault] [--test]\n"
      "                    [--threads N] [--reference]\n"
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

  auto program = std::make_unique<Program>();
  Program& p = *program;
  p.Locale.DecimalSeparator = '.';
  p.Locale.DateTimeNow = CLocaleDateTimeNow;
  p.Evaluation.Reference = reference;
  p.Evaluation.Threads = threads;

  // "Load C45 Material" with STEM.nam picked in the loader dialog. The load
  // command resets "BitString 1 chance"; a chance given on the command line
  // is typed in again afterwards, as a person would.
  const std::string chance = ui->GetText(Edit::BitStringChanceE);
  ui->Files[{FileDialog::LoaderOpenDialog1, 1}] = stem + ".nam";
  ui->LoaderScript = [&] { NamNameBClick(p.Material, p.Locale, *ui); };
  try {
    LoaderFormCreate(*ui);
    LoadNamesBClick(p, *ui);
    if (chance != ui->GetText(Edit::BitStringChanceE)) {
      ui->SetText(Edit::BitStringChanceE, chance);
      ParameterChanged(p, *ui);
    }
    if (p.Material.RuleLength == 0) {
      std::fputs("geseco_bench: the material was not loaded\n", stderr);
      return 1;
    }

    LearnRulesBClick(p, *ui);
    WaitForLearning(p, *ui);
    if (test) TestRulesBClick(p, *ui);
  } catch (const ProgramEnd&) {
    std::fputs("geseco_bench: the program ended (out of memory)\n", stderr);
  }
  ExitBClick(p, *ui);
  return ui->ErrorBoxes() > 0 || ui->Ended() ? 1 : 0;
}
