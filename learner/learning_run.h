#pragma once

#include <atomic>
#include <cstdint>
#include <thread>

struct Program;
class UserInterface;

// The state of the learning run shared by the GUI thread and the worker.
struct LearningState {
  std::atomic<bool> StopRequested{false};
  // Set when the program ends; unlike StopRequested the run never clears it.
  std::atomic<bool> ExitRequested{false};
  int32_t ToCover = 0;
  // True from "Learn rules" until the owner has joined the worker.
  std::atomic<bool> Active{false};
  // A parameter control changed during the run; read them when it has ended.
  bool ParamsPending = false;
  std::thread Worker;
};

// "Learn rules" (GUI thread): prepares the population, shows the progress and
// starts the worker.
void LearnRulesBClick(Program& p, UserInterface& ui);

// The body of the learning worker.
void LearnRules(Program& p, UserInterface& ui);

// Recounts CoveredCount from the present rule set (sets flags, never clears one).
void UpdateReadyInfo(Program& p, UserInterface& ui);

// "Stop learning": sets StopRequested and nothing else.
void StopLearningBClick(Program& p);

// On the GUI thread after the worker said LearningFinished: joins it, then takes
// up parameter changes held back during the run.
void FinishLearning(Program& p, UserInterface& ui);

// For callers without an event loop (the benchmark driver, tests): waits for the
// worker to end, then FinishLearning.
void WaitForLearning(Program& p, UserInterface& ui);

// Whether a worker is running (commands that would change its data refuse).
bool LearningActive(const Program& p);
