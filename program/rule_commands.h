#pragma once

struct Program;
class UserInterface;

// "Test rules", "Save rules" and "Load rules".
void TestRulesBClick(Program& p, UserInterface& ui);
void SaveRulesBClick(Program& p, UserInterface& ui);
void LoadRulesBClick(Program& p, UserInterface& ui);
