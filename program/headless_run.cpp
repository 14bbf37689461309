/*
 * Drives the program without a window: it fills in the file dialog, calls the same button handlers
 * a person would press, and waits for the learning worker between "Learn rules" and "Test rules".
 * The order matters, since each step works on what the one before left in the Program object.
 * Boxes shown on the way are counted by the console port, and that count decides the outcome at
 * the end. A small table ties option names to the edits they fill.
 */
#include "program/headless_run.h"

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "base/guard.h"
#include "base/locale_info.h"
#include "base/number_format.h"
#include "learner/fast_eval.h"
#include "material/loader.h"
#include "program/console_ui.h"
#include "program/learning_run.h"
#include "program/load_command.h"
#include "program/program.h"
#include "program/rule_commands.h"
#include "ruleset/rule_file.h"

namespace {

void Say(const HeadlessRun& run, const char* text) {
  std::fprintf(stderr, "%s: %s\n", run.Name.c_str(), text);
}

// Waits for the worker to end, pressing "Stop learning" while `cancel` is
// true.
void WaitForLearningUnlessCancelled(Program& p, ConsoleUi& ui, const std::atomic<bool>* cancel) {
  if (cancel == nullptr) return WaitForLearning(p, ui);
  std::mutex mutex;
  std::condition_variable wake;
  bool ended = false;
  // The watcher looks at the flag about every 5 ms and presses again as long as it is true, so a
  // cancel set before the wait began is noticed too.
  std::thread watch([&] {
    std::unique_lock<std::mutex> lock(mutex);
    while (!ended) {
      if (cancel->load()) StopLearningBClick(p);
      wake.wait_for(lock, std::chrono::milliseconds(5));
    }
  });
  WaitForLearning(p, ui);
  {
    // Set under the lock, so the watcher cannot read the old value and then miss the notification.
    // The join below must come before the mutex and the flag go out of scope.
    std::lock_guard<std::mutex> lock(mutex);
    ended = true;
  }
  wake.notify_one();
  watch.join();
}

}  // namespace

const std::vector<LearningOption>& LearningOptions() {
  static const std::vector<LearningOption> options = {
      {"seed", Edit::RandomSeedE, "N", "random seed"},
      {"pop", Edit::NPopElementsE, "N", "population size"},
      {"maxgen", Edit::MaxGenerationsE, "N", "maximum generations"},
      {"patience", Edit::PatientFactorE, "N", "patience factor"},
      {"bitchance", Edit::BitStringChanceE, "X", "BitString 1 chance"},
      {"minfit", Edit::RuleRelThresholdE, "X", "rule threshold (minimum fitness)"},
      {"mincover", Edit::MinCoveringE, "N", "minimum covering"},
  };
  return options;
}

bool FindLearningOption(const std::string& name, Edit& id) {
  for (const LearningOption& option : LearningOptions()) {
    // Compares the texts, since one side is a std::string. When nothing matches, `id` is left as
    // it was.
    if (name == option.Name) {
      id = option.Id;
      return true;
    }
  }
  return false;
}

HeadlessOutcome RunHeadless(const HeadlessRun& run, ConsoleUi& ui) {
  auto program = std::make_unique<Program>();
  Program& p = *program;
  // Fixed here so that numbers are read and written with '.' whatever the system's locale.
  p.Locale.DecimalSeparator = '.';
  p.Locale.DateTimeNow = CLocaleDateTimeNow;
  p.Evaluation.Reference = run.Reference;
  p.Evaluation.Threads = run.Threads;
  p.ShowHeap = run.ShowHeap;

  // "Load C45 Material" with STEM.nam picked in the loader dialog. The load
  // command resets "BitString 1 chance"; a chance given on the command line
  // is typed in again afterwards, as a person would.
  const std::string chance = ui.GetText(Edit::BitStringChanceE);
  ui.Files[{FileDialog::LoaderOpenDialog1, 1}] = run.Stem + ".nam";
  ui.LoaderScript = [&] { NamNameBClick(p.Material, p.Locale, ui); };
  try {
    LoaderFormCreate(ui);
    LoadNamesBClick(p, ui);
    // Typing the chance again is followed by ParameterChanged so that the program takes it over;
    // setting the text alone would change just the edit.
    if (chance != ui.GetText(Edit::BitStringChanceE)) {
      ui.SetText(Edit::BitStringChanceE, chance);
      ParameterChanged(p, ui);
    }
    // A rule length of 0 is the sign that no material was loaded, so learning is not started.
    if (p.Material.RuleLength == 0) {
      Say(run, "the material was not loaded");
      return HeadlessOutcome::NotLoaded;
    }

    LearnRulesBClick(p, ui);
    WaitForLearningUnlessCancelled(p, ui, run.Cancel);
    // Checked after the worker has ended and before the test, so a cancelled run neither tests nor
    // writes a rule file.
    if (run.Cancel != nullptr && run.Cancel->load()) {
      ExitBClick(p, ui);
      return HeadlessOutcome::Cancelled;
    }
    if (run.Stats && p.Evaluator && !run.Reference) {
      const int64_t hits = p.Evaluator->CacheHits(), rules = p.Evaluator->RulesCounted();
      const std::string text =
          "count cache: " + FormatInt(hits) + " of " + FormatInt(rules) + " rules found (" +
          FormatFixed(rules > 0 ? 100.0L * hits / rules : 0.0L, 1, '.') + "%), counting " +
          FormatFixed(p.Evaluator->CountingSeconds(), 3, '.') + " s";
      Say(run, text.c_str());
    }
    if (run.Test) {
      if (run.Trace) ui.SetChecked(CheckBox::TraceClassificationCB, true);
      TestRulesBClick(p, ui);
    }
    if (!run.RulesFile.empty())
      Guard(ui, "Error in SaveRulesBClick!",
            [&] { SaveRuleSetBin(p.Rules, p.Material, run.RulesFile, ui); });
  } catch (const ProgramEnd&) {
    Say(run, "the program ended (out of memory)");
  }
  ExitBClick(p, ui);
  return ui.ErrorBoxes() > 0 || ui.Ended() ? HeadlessOutcome::Failed : HeadlessOutcome::Done;
}
