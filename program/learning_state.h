#pragma once

#include <atomic>
#include <cstdint>
#include <string>
#include <thread>

#include "base/controls.h"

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
  // True while the cross-validation dialog is open: "Learn rules" refuses.
  std::atomic<bool> CrossValidating{false};
  std::thread Worker;
};

// When a command is refused because a learning run goes on: the line it adds to
// Memo2.
std::string RefusedDuringRun(const std::string& command);
// Refuses the command pressed with `button`: its line in Memo2, and the same
// words shown at the button where the port can.
void RefuseDuringRun(UserInterface& ui, Button button, const std::string& command);

// The same while the cross-validation dialog is open.
std::string RefusedDuringCrossValidation(const std::string& command);
