/*
 * Words the refusals of commands during a learning run or cross-validation; nothing here tests
 * that state, so callers check it first and return after refusing.
 */
#include "program/learning_state.h"

#include "base/user_interface.h"

// Adds the quotation marks itself, so callers pass the bare command name.
std::string RefusedDuringRun(const std::string& command) {
  return "\"" + command + "\" is not possible while rules are being learned; stop the run first.";
}

void RefuseDuringRun(UserInterface& ui, Button button, const std::string& command) {
  const std::string text = RefusedDuringRun(command);
  ui.AddLine(Memo::Memo2, text);
  ui.CommandRefused(button, text);
}

std::string RefusedDuringCrossValidation(const std::string& command) {
  return "\"" + command + "\" is not possible while a cross-validation runs; close it first.";
}
