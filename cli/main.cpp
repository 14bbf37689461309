// geseco-cli: the program's commands from a shell.
//
//   geseco-cli learn STEM [learning options] [--test [--trace]] [--rules FILE]
//   geseco-cli classify STEM RULES CASES [--out FILE]
//   geseco-cli report STEM RULES [--format text|csv|json] [--out FILE]
//   geseco-cli export STEM RULES --to sql|python|pmml [--out FILE]
//   geseco-cli import INPUT... OUTSTEM [options]
//   geseco-cli check STEM
//
// Exit status: 0 on success, 1 on a usage error, 2 on a failure (for learn: an
// error box was shown).

#include <csignal>
#include <cstdio>
#include <exception>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "base/atomic_file.h"
#include "cli/command.h"
#include "cli/help_export.h"

void Complain(const std::string& text) {
  std::fprintf(stderr, "geseco-cli: %s\n", text.c_str());
}

int WriteOutput(const std::string& text, const std::string& out) {
  if (out.empty()) {
    std::fwrite(text.data(), 1, text.size(), stdout);
    if (std::fflush(stdout) == 0) return 0;
    Complain("standard output cannot be written");
    return kFailure;
  }
  try {
    WriteWholeFile(out, text);
  } catch (const std::exception& e) {
    Complain(out + ": cannot be written (" + e.what() + ")");
    return kFailure;
  }
  return 0;
}

std::unique_ptr<FileLock> LockResults(const std::string& stem, bool noWait) {
  const std::string path = stem + ".lock";
  auto lock = std::make_unique<FileLock>(path, FileLock::Wait::No);
  if (lock->Held()) return lock;
  if (noWait || lock->Why().find(" cannot be opened") != std::string::npos) {
    Complain(lock->Why() + (noWait ? " (--no-wait)" : ""));
    return nullptr;
  }
  Complain("waiting: " + lock->Why());
  lock = std::make_unique<FileLock>(path, FileLock::Wait::Yes);
  if (lock->Held()) return lock;
  Complain(lock->Why());
  return nullptr;
}

namespace {

// The commands, in the order of the help text.
constexpr AddCommand kCommands[] = {
    AddLearnCommand, AddClassifyCommand, AddReportCommand, AddExportCommand, AddImportCommand,
    AddCheckCommand, AddCvCommand,       AddSweepCommand,  AddTuneCommand,   AddCollectCommand};

int Main(int argc, char** argv) {
  CLI::App app{"geseco-cli: learns ordered rule sets from C4.5 material and classifies cases."};
  app.name("geseco-cli");
  app.require_subcommand(1);
  std::vector<std::pair<CLI::App*, CommandRun>> runs;
  for (AddCommand add : kCommands) {
    CommandRun run = add(app);
    runs.emplace_back(app.get_subcommands({}).back(), std::move(run));
  }
  if (argc > 1 && argv[1] == std::string(kExportHelpOption)) return ExportHelp(app, argc, argv);
  // CLI11 would take an unknown command for a stray argument and ask for a
  // command.
  const std::string first = argc > 1 ? argv[1] : "";
  if (!first.empty() && first[0] != '-') {
    std::string names;
    bool known = false;
    for (const auto& [command, run] : runs) {
      known = known || command->get_name() == first;
      names += (names.empty() ? "" : ", ") + command->get_name();
    }
    if (!known) {
      Complain("unknown command " + first + " (commands: " + names + ")");
      return kUsageError;
    }
  }
  try {
    app.parse(argc, argv);
  } catch (const CLI::CallForHelp& e) {
    return app.exit(e);
  } catch (const CLI::CallForAllHelp& e) {
    return app.exit(e);
  } catch (const CLI::ParseError& e) {
    Complain(e.what());
    return kUsageError;
  }
  for (const auto& [command, run] : runs)
    if (command->parsed()) return run();
  return kUsageError;
}

}  // namespace

int main(int argc, char** argv) {
  // A file that grows past the size limit fails its write, as on a full disk,
  // instead of ending the program half-written.
  std::signal(SIGXFSZ, SIG_IGN);
  try {
    return Main(argc, argv);
  } catch (const std::exception& e) {
    Complain(e.what());
  } catch (...) {
    Complain("an unexpected error ended the command");
  }
  return kFailure;
}
