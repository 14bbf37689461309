/*
 * Defines two entry points that leave their arguments untouched.
 */
#include "app/load_command.h"

#include "app/guard.h"
#include "app/program.h"
void CountClassFractions(TMaterial&) {}
void LoadNamesBClick(Program&, UserInterface&) {}
