#pragma once

#include <string>

class ConsoleUi;

// One headless run of the program: "Load C45 Material" with STEM.nam, "Learn
// rules" until the worker ends, then optionally "Log classification" ticked
// and "Test rules", and the rule set written to a file. The learning edits
// and CheckBox1 are taken from `ui` as they stand.
struct HeadlessRun {
  std::string Stem;
  // The plain count of every example instead of the bit-parallel evaluator,
  // and the evaluator's thread count (0: every core).
  bool Reference = false;
  int Threads = 0;
  bool Test = false;
  bool Trace = false;
  // After learning: how often the evaluator's count cache held a rule's
  // counts, on standard error.
  bool Stats = false;
  // When not empty: the rule set is written there at the end, by the writer
  // of "Save rules".
  std::string RulesFile;
  // The program name that starts the run's own messages on standard error.
  std::string Name;
};

enum class HeadlessOutcome {
  Done,       // no box was shown, the program did not end
  Failed,     // a box was shown, or the program ended (out of memory)
  NotLoaded,  // the material could not be loaded; nothing was learnt
};

HeadlessOutcome RunHeadless(const HeadlessRun& run, ConsoleUi& ui);
