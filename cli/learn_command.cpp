// geseco-cli learn: one learning run through the core's Learn, with its run
// log and rule set beside the material, and optionally its test.

#include <unistd.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "base/atomic_file.h"
#include "base/core_port.h"
#include "base/guard.h"
#include "base/learn_settings.h"
#include "base/number_format.h"
#include "base/run_log.h"
#include "cli/command.h"
#include "program/learn.h"
#include "program/load_command.h"
#include "program/material_source.h"
#include "ruleset/evaluation.h"
#include "ruleset/rule_file.h"
#include "ruleset/rule_set.h"

namespace {

struct LearnOptions {
  std::string Input;
  LearnSettings Settings;
  bool Test = false;
  bool Trace = false;
  bool Stats = false;
  std::string RulesFile;
  // The learning settings given on the command line; the others that fit the
  // material are derived from it.
  std::vector<std::string> Given;
  // For an ARFF, CSV or C4.5 input: the importer's options, and a test file.
  ImportOptionTexts Import;
  std::string TestInput;
  bool NoWait = false;
};

void PutLine(std::FILE* out, const std::string& line) {
  std::fwrite(line.data(), 1, line.size(), out);
  std::fputc('\n', out);
}

// Set by the first SIGINT, SIGTERM or SIGHUP: the run stops after its
// generation; a second signal ends the program at once.
std::atomic<bool> interrupted{false};

extern "C" void OnSignal(int signal) {
  interrupted = true;
  std::signal(signal, SIG_DFL);
}

// The run as the command line shows it: the lines of the window's message
// pane on standard output (a cleared pane as the line <CLEAR>), each box on
// standard error as "ERROR BOX: text", with "ERROR REASON: reason" below it
// when it has one. When standard output is a terminal, a search's lines give
// way to one line on standard error, redrawn in place: the search, the
// learning examples covered and the generation.
class ConsoleProgress : public LearnProgress {
 public:
  explicit ConsoleProgress(bool trace) : trace_(trace), terminal_(::isatty(1) == 1) {}

  void Line(Memo memo, const std::string& text) override {
    if (memo != Memo::Memo2 || (terminal_ && searching_)) return;
    EndStatus();
    PutLine(stdout, text);
  }
  void Clear(Memo memo) override {
    if (memo == Memo::Memo2 && !terminal_) PutLine(stdout, "<CLEAR>");
  }
  void RunStarted(int32_t covered, int32_t toCover) override {
    covered_ = covered;
    toCover_ = toCover;
  }
  void SearchStarted(int32_t rule) override {
    searching_ = true;
    rule_ = rule;
  }
  void GenerationDone(int32_t generation, double, double) override {
    if (!terminal_) return;
    const auto now = std::chrono::steady_clock::now();
    if (status_ && now - shown_ < std::chrono::milliseconds(100)) return;
    shown_ = now;
    status_ = true;
    std::fprintf(stderr,
                 "\r\033[Ksearch for rule %d: %d of %d learning examples covered, generation %d",
                 rule_, covered_, toCover_, generation);
    std::fflush(stderr);
  }
  void RuleTaken(int32_t, int32_t covered, int32_t) override {
    covered_ = covered;
    searching_ = false;
  }
  bool Wants(CheckBox box) override { return box == CheckBox::TraceClassificationCB && trace_; }
  void Failure(const std::string& text, const std::string& reason) override {
    std::lock_guard<std::mutex> lock(mutex_);
    ++failures_;
    EndStatus();
    PutLine(stderr, "ERROR BOX: " + text);
    if (!reason.empty()) PutLine(stderr, "ERROR REASON: " + reason);
    std::fflush(stderr);
  }

  // The run is over: what follows is shown as it comes.
  void Over() {
    searching_ = false;
    EndStatus();
  }
  int Failures() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return failures_;
  }

 private:
  void EndStatus() {
    if (!status_) return;
    std::fputs("\r\033[K", stderr);
    std::fflush(stderr);
    status_ = false;
  }

  bool trace_;
  bool terminal_;
  bool searching_ = false;
  bool status_ = false;
  int32_t rule_ = 0, covered_ = 0, toCover_ = 0;
  std::chrono::steady_clock::time_point shown_;
  mutable std::mutex mutex_;
  int failures_ = 0;
};

int Learn(LearnOptions& o) {
  if (!ResolveImportOptions(o.Import)) return kUsageError;
  MaterialParts parts;
  parts.TestInput = o.TestInput;
  parts.Cuts = o.Settings.Discretise;
  if (!o.TestInput.empty() && !IsImportInput(o.Input)) {
    Complain(
        "--test-input: only with an ARFF, CSV or C4.5 input; STEM.tes is the stem's test file");
    return kUsageError;
  }
  LoadedMaterial loaded = ReadMaterial(o.Input, o.Import.Import, parts);
  if (!loaded.Ok()) {
    Complain(loaded.Error.Text());
    return kFailure;
  }
  TMaterial& m = *loaded.Material;
  const std::unique_ptr<FileLock> lock = LockResults(m.Stem, o.NoWait);
  if (!lock) return kUsageError;
  RemoveStaleTemporaries(m.Stem + ".bst");
  if ((!loaded.HaveTest || loaded.Material->TestCount() == 0) && o.Test) {
    Complain(o.Input + ": has no test examples to test the rules on");
    return kFailure;
  }
  LearnSettings settings = o.Settings;
  SayFitted(FitSettings(settings, m.LearnCount(), m.FeatureCount, o.Given));
  ConsoleProgress progress(o.Trace);
  CorePort port(&progress);
  const LocaleInfo locale{.DecimalSeparator = '.', .DateTimeNow = CLocaleDateTimeNow};
  const char sep = locale.DecimalSeparator;

  // The run log beside the material, as the window's load begins it.
  RunLog log;
  progress.Line(Memo::Memo2, "Load C45 material");
  TRuleSet loadedRules;
  SetDefaultClass(m, loadedRules);
  Guard(port, "Error in LoadNamesBClick!", [&] {
    OpenRunLog(log, m.Stem + ".log", locale);
    LogClassFractions(m, sep, log);
    WriteMessage(log, port, "Continuous features translated to discrete features");
    WriteMessage(log, port, FormatInt(m.LearnCount()) + " dat-examples available");
    WriteMessage(log, port, FormatInt(m.TestCount()) + " tes-examples available");
    log.Flush();
  });

  LearnExtras extras;
  extras.Log = &log;
  extras.RulesFile = m.Stem + ".bst";
  extras.Cancel = &interrupted;
  extras.EndOnFailedSave = true;
  for (int signal : {SIGINT, SIGTERM, SIGHUP}) std::signal(signal, OnSignal);
  LearnResult learnt = ::Learn(m, settings, &progress, extras);
  progress.Over();
  if (learnt.Ok() && !learnt.Stopped && learnt.Covered == 0) WarnOnlyDefault(settings, 1, 1);
  if (learnt.Error.Failed() && progress.Failures() == 0) Complain(learnt.Error.Text());
  if (o.Stats && !settings.Reference) {
    const int64_t hits = learnt.CacheHits, rules = learnt.RulesCounted;
    Complain("count cache: " + FormatInt(hits) + " of " + FormatInt(rules) + " rules found (" +
             FormatFixed(rules > 0 ? 100.0L * hits / rules : 0.0L, 1, '.') + "%), counting " +
             FormatFixed(learnt.CountingSeconds, 3, '.') + " s");
  }
  TRuleSet& rules = *learnt.Rules;
  if (o.Test && learnt.Ok() && !learnt.Stopped) {
    Guard(port, "Error in TestRulesBClick!", [&] {
      TestRuleSetBin(rules, m, locale, log, port);
      CountRuleSetPerformance(rules, 1, m, locale, log, port);
      if (!learnt.Voters.empty()) WriteMessage(log, port, VoteLine(learnt, m, sep));
      log.Flush();
    });
  }
  if (!o.RulesFile.empty() && learnt.Ok())
    Guard(port, "Error in SaveRulesBClick!", [&] { SaveRuleSetBin(rules, m, o.RulesFile, port); });
  if (!learnt.Ok() && rules.RuleSetCount > 0) {
    // A failed write ended the run: the rules learnt before it are written
    // once more, where the person asked for them (there may be room again).
    const std::string where = o.RulesFile.empty() ? m.Stem + ".bst" : o.RulesFile;
    CorePort quiet;
    const std::string count =
        std::to_string(rules.RuleSetCount) + " rules learnt before the failure";
    if (SaveRuleSetBin(rules, m, where, quiet))
      Complain("the " + count + " are in " + where);
    else
      Complain("the " + count + " could not be written to " + where +
               ": make room, or give --rules FILE on another disk, and learn again");
  }
  Guard(port, "Error in Button1Click!", [&] { log.Close(); });
  if (learnt.Stopped) {
    Complain("stopped: " + std::to_string(rules.RuleSetCount) + " rules learnt so far, in " +
             m.Stem + ".bst" + (o.RulesFile.empty() ? "" : " and " + o.RulesFile));
    return 130;
  }
  return learnt.Ok() && progress.Failures() == 0 ? 0 : kFailure;
}

}  // namespace

CommandRun AddLearnCommand(CLI::App& app) {
  auto o = std::make_shared<LearnOptions>();
  CLI::App* learn = app.add_subcommand(
      "learn",
      "Loads STEM.nam with STEM.dat and STEM.tes, learns rules (run log STEM.log, rules "
      "STEM.bst) and optionally tests them. Memo lines go to standard output, error boxes to "
      "standard error.");
  learn->add_option("STEM", o->Input, "the material's files without their extension")->required();
  AddLearnSettingOptions(learn, [o](const std::string& name, const std::string& text) {
    SetLearnSetting(o->Settings, name, text);
    o->Given.push_back(name);
  });
  learn->add_flag("--usedefault", o->Settings.UseDefault, "use the default rule (CheckBox1)");
  learn
      ->add_option("--threads", o->Settings.Threads,
                   "threads that count a generation (default: every core)")
      ->type_name("N")
      ->check(CLI::Range(1, 4096));
  learn->add_flag("--reference", o->Settings.Reference,
                  "count with the plain evaluation of every example");
  CLI::Option* test = learn->add_flag("--test", o->Test, "test the rules on STEM.tes");
  learn->add_flag("--trace", o->Trace, "log the classification of every test example")->needs(test);
  learn->add_flag("--stats", o->Stats,
                  "say on standard error how often the count cache held a rule's counts");
  learn
      ->add_option("--rules", o->RulesFile,
                   "also write the rule set to FILE at the end, as \"Save rules\" does")
      ->type_name("FILE");
  AddImportOptions(learn, o->Import, false);
  learn->add_flag("--no-wait", o->NoWait,
                  "when another run writes the same STEM (it holds STEM.lock), exit at once "
                  "instead of waiting for it");
  learn
      ->add_option("--test-input", o->TestInput,
                   "the test file of an ARFF, CSV or C4.5 input (default: none, or X.test beside "
                   "X.names)")
      ->type_name("FILE");
  return [o] { return Learn(*o); };
}
