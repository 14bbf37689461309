/*
 * Keeps the window's commands and a learning worker out of each other's way. While LearningActive
 * holds, a parameter change only leaves a flag in p.Learning, and a command that asks
 * RefusedWhileLearning is turned away with a message.
 */
#include "program/program.h"

#include "base/guard.h"
#include "base/user_interface.h"
#include "learner/fast_eval.h"

std::unique_ptr<FastEvaluator> MakeFastEvaluator(int threads) {
  return std::make_unique<FastEvaluator>(threads);
}

Program::Program() = default;
Program::~Program() {
  // A worker whose end was never taken up (its owner went away first) must not
  // outlive the state it works on.
  if (Learning.Worker.joinable()) {
    // The request comes before the join: join only waits, so without the flags the destructor
    // would sit through the rest of the run.
    RequestExit(*this);
    Learning.Worker.join();
  }
}

void ParameterChanged(Program& p, UserInterface& ui) {
  if (LearningActive(p)) {
    p.Learning.ParamsPending = true;
    return;
  }
  InitParameters(p.Params, p.Random, p.Locale, ui);
}

void RequestExit(Program& p) {
  p.Learning.ExitRequested = true;
  p.Learning.StopRequested = true;
}

bool ExitBClick(Program& p, UserInterface& ui) {
  return Guard(ui, "Error in Button1Click!", [&] {
    RequestExit(p);
    if (p.Log.LogOpen) p.Log.Close();
  });
}

bool RefusedWhileLearning(const Program& p, UserInterface& ui, Button button, const char* command) {
  if (!LearningActive(p)) return false;
  RefuseDuringRun(ui, button, command);
  return true;
}

bool RefusedWhileLearning(const Program& p, UserInterface& ui, const char* command) {
  if (!LearningActive(p)) return false;
  ui.AddLine(Memo::Memo2, RefusedDuringRun(command));
  return true;
}
