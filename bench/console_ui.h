#pragma once

#include "app/user_interface.h"

// The benchmark driver's UserInterface: Memo2 lines to standard output.
class ConsoleUi;
