#pragma once

#include <string>

#include "base/atomic_file.h"
#include "material/material.h"
#include "ruleset/rule_set.h"

class UserInterface;
class RunLog;

// Writes the whole rule set to `fileName`, one line per rule: the RuleLength
// bits, two blanks, "R", the number, ": ", OK "/" Match, CR LF. Then
// "Rules saved in " + fileName to Memo2 only, and only when every write and
// the close succeeded. The file is replaced whole or not at all: after a
// failure the earlier file is as it was. A learning run's saves after each
// rule are flushed only to the system (Durability::System). Whether the file
// was saved.
bool SaveRuleSetBin(const TRuleSet& rules, const TMaterial& m, const std::string& fileName,
                    UserInterface& ui, Durability durability = Durability::Disk);

// Replaces the rule set by the rules of `fileName` (every line read is shown
// through WriteMessage, cut after 1100 characters with "..."; OK and Match
// become 0). A line whose column RuleLength + 1 is not a blank is warned about
// and taken; so is a line shorter than RuleLength, whose missing positions
// become '0'; beyond 2000 lines a warning ends the reading.
// On a failure RuleSetCount keeps its old value.
void ReadRuleSetBin(TRuleSet& rules, const TMaterial& m, const std::string& fileName, RunLog& log,
                    UserInterface& ui);
