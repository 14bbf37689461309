#include "ruleset/rule_file.h"

#include "app/guard.h"

void SaveRuleSetBin(const TRuleSet&, const TMaterial&, const std::string&, UserInterface&) {}
void ReadRuleSetBin(TRuleSet&, const TMaterial&, const std::string&, RunLog&, UserInterface&) {}
