#include "ruleset/rule_text.h"

#include "app/guard.h"

void ShowRuleSetBin(const TRuleSet&, const TMaterial&, const LocaleInfo&, RunLog&, UserInterface&) {
}
