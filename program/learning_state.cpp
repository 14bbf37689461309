#include "program/learning_state.h"

std::string RefusedDuringRun(const std::string& command) {
  return "\"" + command + "\" is not possible while rules are being learned; stop the run first.";
}

std::string RefusedDuringCrossValidation(const std::string& command) {
  return "\"" + command + "\" is not possible while a cross-validation runs; close it first.";
}
