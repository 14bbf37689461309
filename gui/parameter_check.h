#pragma once

#include <string>
#include <vector>

#include "base/controls.h"

// The parameter edits of the main window as the reading of the run
// parameters takes them, for marking a text it will not take while it is
// typed, without a box that would take the next keystrokes.

// The main window's edits whose every change reads the parameters again, in
// the order the reading takes them.
const std::vector<Edit>& ParameterEdits();

// Why the reading would not take `text` in `edit`, or "" when it would: a
// whole number or a real (with `separator`) that does not convert, and a
// population size outside its limits. The reason says on a second line what
// the program holds meanwhile.
std::string ParameterRefusal(Edit edit, const std::string& text, char separator);
