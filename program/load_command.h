#pragma once

#include <string>

struct LocaleInfo;
struct Program;
struct TMaterial;
class RunLog;
class UserInterface;

// Opens the run log at `path` and writes its head: the program's name and the
// date between two rules.
void OpenRunLog(RunLog& log, const std::string& path, const LocaleInfo& locale);

// The "Fraction class C: F" lines of the run log.
void LogClassFractions(const TMaterial& m, char separator, RunLog& log);

// "Load C45 Material".
void LoadNamesBClick(Program& p, UserInterface& ui);

// "Load C45 Material" with material read beside the window (ReadMaterial: a
// stem's files, or an ARFF or CSV file imported in memory, its continuous
// features already cut into their intervals) in place of the loader
// dialog's reading: the same steps, lines and refusals after it.
void LoadReadMaterial(Program& p, UserInterface& ui, TMaterial&& material);

// Back to the empty rule set of a fresh load: no rules, nothing covered, the
// populations released. When there were rules, Save rules is disabled, the
// rule pane and the rule count cleared, `message` written to the run log and
// Memo2, and the empty rule set reported.
void EmptyRulesAndPopulations(Program& p, UserInterface& ui, const std::string& message);
