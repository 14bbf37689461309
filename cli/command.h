#pragma once

#include <CLI/CLI.hpp>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "base/file_lock.h"
#include "base/learn_settings.h"
#include "program/importer.h"

// Exit statuses: 0 on success, kUsageError for a command line that cannot be
// run, kFailure when the command could not do its work.
constexpr int kUsageError = 1;
constexpr int kFailure = 2;

// Writes the one line "geseco-cli: TEXT" to standard error.
void Complain(const std::string& text);

// Writes `text` to standard output, or replaces the file `out` by it, whole or
// not at all, when `out` is not empty. A failure is complained about and gives
// kFailure; the file `out` then holds what it held before.
int WriteOutput(const std::string& text, const std::string& out);

// Adds --NAME for every learning setting (LearnSettingInfos). A value the
// setting does not take is a usage error naming the option and the reason
// (its range) while the command line is parsed; `take(name, text)` gets each
// value given, in the order given.
using SettingTaker = std::function<void(const std::string& name, const std::string& text)>;
void AddLearnSettingOptions(CLI::App* command, const SettingTaker& take);

// Says on standard error which settings were taken from the material, each
// with its reason and the option that sets it; nothing when none was.
void SayFitted(const std::vector<FittedSetting>& fitted);
// The warning that `runs` of `of` runs learnt no rule but the default rule,
// with the settings to change.
void WarnOnlyDefault(const LearnSettings& settings, int runs, int of);

// ImportOptions' missing values of a CSV as --na-values lists them.
std::string DefaultNaValues();

// The importer's options as given, and the options they make.
struct ImportOptionTexts {
  std::string Sep;
  std::string DecimalSeparator;
  std::string Missing = "value";
  std::string Bins;
  std::string NaValues = DefaultNaValues();
  ImportOptions Import;
};
// Adds the importer's options to `command`; `writes`: also the decimal
// separator of the numbers written (only import writes files).
void AddImportOptions(CLI::App* command, ImportOptionTexts& o, bool writes);
// Turns the texts into o.Import; a bad one is complained about: false.
bool ResolveImportOptions(ImportOptionTexts& o);
// The importer's options that differ from their defaults, as (option, value)
// pairs of a command line (a flag with an empty value), and one of them set
// back; false for no such option or a value it does not take.
std::vector<std::pair<std::string, std::string>> ImportArguments(const ImportOptionTexts& o);
bool SetImportArgument(ImportOptionTexts& o, const std::string& name, const std::string& value);

// The lock of a run writing STEM's results (STEM.lock), held while the
// value lives: waited for (saying once who holds it) or, with `noWait`,
// complained about; nullptr when it is not held.
std::unique_ptr<FileLock> LockResults(const std::string& stem, bool noWait);

// Carries out a command once its options are parsed; gives the exit status.
using CommandRun = std::function<int()>;

// Each command adds its subcommand, with its options and help, to `app` and
// gives the run that carries it out.
using AddCommand = CommandRun (*)(CLI::App& app);

CommandRun AddLearnCommand(CLI::App& app);
CommandRun AddClassifyCommand(CLI::App& app);
CommandRun AddReportCommand(CLI::App& app);
CommandRun AddExportCommand(CLI::App& app);
CommandRun AddImportCommand(CLI::App& app);
CommandRun AddCheckCommand(CLI::App& app);
CommandRun AddCvCommand(CLI::App& app);
CommandRun AddSweepCommand(CLI::App& app);
CommandRun AddTuneCommand(CLI::App& app);
CommandRun AddCollectCommand(CLI::App& app);
