#pragma once

#include <string>

#include "ruleset/rule_report.h"

struct Program;
class UserInterface;

// The Tools menu's commands, on the material and the rule set in memory. Both
// are refused during a learning run like the other commands, write only files
// of their own, change no count, and end with a Memo2 line naming the file
// written or a box saying why nothing was written.

// "Rule report...": the report of the rule set in `format`, beside the
// material as STEM.report.txt / .csv / .json.
void RuleReportCommand(Program& p, UserInterface& ui, ReportFormat format);

// "Classify cases...": the classification of the cases of `casesFile` (the
// test-file layout), beside it as CASES.classified.csv. An empty name
// (Cancel) does nothing.
void ClassifyCasesCommand(Program& p, UserInterface& ui, const std::string& casesFile);

// The files the commands write.
std::string RuleReportFile(const std::string& stem, ReportFormat format);
std::string ClassifiedCasesFile(const std::string& casesFile);
