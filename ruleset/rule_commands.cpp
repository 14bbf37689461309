/*
 * Defines three commands that take a program and an interface and do nothing.
 */
#include "ruleset/rule_commands.h"

#include "app/guard.h"
#include "app/program.h"
void TestRulesBClick(Program&, UserInterface&) {}
void SaveRulesBClick(Program&, UserInterface&) {}
void LoadRulesBClick(Program&, UserInterface&) {}
