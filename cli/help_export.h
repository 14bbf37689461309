#pragma once

#include <CLI/CLI.hpp>

// The option that asks for the help as a file of its own:
//   geseco-cli --export-help man [SOURCE]   the manual page geseco-cli(1), in roff;
//                                            SOURCE (e.g. "geseco 1.06") for its footer
//   geseco-cli --export-help bash           the bash completion of the commands and options
// The build writes both from the program itself, so that they never fall out
// of step with --help. It is not listed by --help.
inline constexpr const char* kExportHelpOption = "--export-help";

// Writes what argv (argv[1] being kExportHelpOption) asks for, from the
// commands and options of `app`, to standard output; gives the exit status.
int ExportHelp(const CLI::App& app, int argc, char** argv);
