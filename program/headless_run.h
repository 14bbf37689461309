#pragma once

#include <atomic>
#include <string>
#include <vector>

#include "base/user_interface.h"

class ConsoleUi;

// A learning option by its command-line name (without dashes) and the main
// window's edit it sets.
struct LearningOption {
  const char* Name;
  Edit Id;
  const char* Type;
  const char* Help;
};
const std::vector<LearningOption>& LearningOptions();
// The edit of option `name`, or false when there is no such option.
bool FindLearningOption(const std::string& name, Edit& id);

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
  // When set and it turns true: the learning is stopped (as "Stop learning"
  // stops it) and nothing is tested or written afterwards.
  const std::atomic<bool>* Cancel = nullptr;
  // Whether the learning shows the heap in use in Edit7 (Program::ShowHeap).
  bool ShowHeap = true;
};

enum class HeadlessOutcome {
  Done,       // no box was shown, the program did not end
  Failed,     // a box was shown, or the program ended (out of memory)
  NotLoaded,  // the material could not be loaded; nothing was learnt
  Cancelled,  // Cancel turned true before the learning had ended
};

HeadlessOutcome RunHeadless(const HeadlessRun& run, ConsoleUi& ui);
