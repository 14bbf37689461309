#include "program/program.h"

#include "base/guard.h"
#include "learner/fast_eval.h"

Program::Program() = default;
Program::~Program() = default;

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
