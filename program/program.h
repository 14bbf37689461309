#pragma once

#include <memory>
#include <string>

#include "base/learn_settings.h"
#include "base/locale_info.h"
#include "base/random.h"
#include "base/run_log.h"
#include "base/run_parameters.h"
#include "learner/population.h"
#include "material/material.h"
#include "program/learning_state.h"
#include "ruleset/rule_set.h"

class FastEvaluator;

// A bit-parallel evaluator on `threads` threads (0: every core).
std::unique_ptr<FastEvaluator> MakeFastEvaluator(int threads);

// The single instance of every piece of program-wide state, alive from start-up
// to the end of the process. Large: keep it on the heap.
struct Program {
  Program();
  ~Program();
  Program(const Program&) = delete;
  Program& operator=(const Program&) = delete;

  LocaleInfo Locale;
  TMaterial Material;
  TRunParameters Params;
  RandomGenerator Random;
  Population Populations;
  TRuleSet Rules;
  RunLog Log;
  LearningState Learning;

  // How a generation is counted: the bit-parallel evaluator on Threads threads
  // (0: every core), or with Reference the plain count of every example.
  struct {
    bool Reference = false;
    int Threads = 0;
    // Builds the evaluator (and starts its threads) for a run; tests put a
    // failing one here.
    std::unique_ptr<FastEvaluator> (*Make)(int threads) = MakeFastEvaluator;
  } Evaluation;
  // Whether the learning run shows the heap in use (Edit7) at every search and
  // generation. Reading the figure locks every malloc arena, which holds up the
  // other runs of a cross-validation; their Edit7 is never seen.
  bool ShowHeap = true;
  std::unique_ptr<FastEvaluator> Evaluator;
  // The learner's options of the window (its Learner menu), all off at the
  // start. A run takes Init, Fitness and CoverShare as it starts, a load cuts
  // the continuous features by Discretise; the other fields are not read.
  LearnSettings Options;

  LearnerContext Learner(UserInterface& ui) {
    return LearnerContext{Material,
                          Params,
                          Random,
                          ui,
                          Locale.DecimalSeparator,
                          Evaluation.Reference ? nullptr : Evaluator.get()};
  }
};

// The change handlers of the parameter edits and CheckBox1: InitParameters, or
// held back while a learning run goes on.
void ParameterChanged(Program& p, UserInterface& ui);

// Whether a learning worker is running (commands that would change its data
// refuse).
inline bool LearningActive(const Program& p) {
  return p.Learning.Active.load();
}

// The rule set and the run log belong to a running learner: a command that
// would read them half-written or change them is refused with the Memo2 line
// RefusedDuringRun(command), and for a button also at that button. True when
// it was refused.
bool RefusedWhileLearning(const Program& p, UserInterface& ui, Button button, const char* command);
// The same for a command of a menu.
bool RefusedWhileLearning(const Program& p, UserInterface& ui, const char* command);

// The program is ending: a learning run stops after its current generation and
// starts no further search.
void RequestExit(Program& p);

// "Exit", the part before the application ends: StopRequested, then the run log
// closed. A failure shows "Error in Button1Click!" and returns false.
bool ExitBClick(Program& p, UserInterface& ui);
