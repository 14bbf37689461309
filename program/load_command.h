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
