#pragma once

#include <CLI/CLI.hpp>
#include <functional>
#include <string>

// Exit statuses: 0 on success, kUsageError for a command line that cannot be
// run, kFailure when the command could not do its work.
constexpr int kUsageError = 1;
constexpr int kFailure = 2;

// Writes the one line "geseco-cli: TEXT" to standard error.
void Complain(const std::string& text);

// "FILE:LINE: TEXT", or "FILE: TEXT" without a line (line 0).
std::string WhereText(const std::string& file, long long line, const std::string& text);

// Writes `text` to standard output, or replaces the file `out` by it, whole or
// not at all, when `out` is not empty. A failure is complained about and gives
// kFailure; the file `out` then holds what it held before.
int WriteOutput(const std::string& text, const std::string& out);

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
CommandRun AddCollectCommand(CLI::App& app);
