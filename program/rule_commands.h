#pragma once

struct Program;
class UserInterface;

// "Test rules", "Save rules" and "Load rules".
void TestRulesBClick(Program& p, UserInterface& ui);
void SaveRulesBClick(Program& p, UserInterface& ui);
void LoadRulesBClick(Program& p, UserInterface& ui);

// "Clear rules": the rule set emptied as a load of material with other rules
// empties it (EmptyRulesAndPopulations), and the default class counted again
// over every learning example, so that the next "Learn rules" starts afresh
// instead of adding to the rules. Refused during a learning run.
void ClearRulesCommand(Program& p, UserInterface& ui);
