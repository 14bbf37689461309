/*
 * Turns parameter edits and exit requests into flags of the shared Program state, so that a run in
 * progress keeps its parameters.
 */
#include "app/program.h"

#include "app/guard.h"

void ParameterChanged(Program& p, UserInterface& ui) {
  if (LearningActive(p)) {
    p.Learning.ParamsPending = true;
    return;
  }
  InitParameters(p.Params, p.Random, p.Locale, ui);
}

std::string RefusedDuringRun(const std::string& command) {
  return "\"" + command + "\" is not possible while rules are being learned; stop the run first.";
}

void RequestExit(Program& p) {
  p.Learning.ExitRequested = true;
  p.Learning.StopRequested = true;
}

bool ExitBClick(Program& p, UserInterface& ui) {
  return Guard(ui, "Error in Button1Click!", [&] {
    RequestExit(p);
    // The log is closed only after the stop is requested.
    if (p.Log.LogOpen) p.Log.Close();
  });
}
