// geseco-cli learn: one learning run through the core's Learn, with its run
// log and rule set beside the material, and optionally its test.

#include <cstdio>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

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
};

void PutLine(std::FILE* out, const std::string& line) {
  std::fwrite(line.data(), 1, line.size(), out);
  std::fputc('\n', out);
}

// The run as the command line shows it: the lines of the window's message
// pane on standard output (a cleared pane as the line <CLEAR>), each box on
// standard error as "ERROR BOX: text", with "ERROR REASON: reason" below it
// when it has one.
class ConsoleProgress : public LearnProgress {
 public:
  explicit ConsoleProgress(bool trace) : trace_(trace) {}

  void Line(Memo memo, const std::string& text) override {
    if (memo == Memo::Memo2) PutLine(stdout, text);
  }
  void Clear(Memo memo) override {
    if (memo == Memo::Memo2) PutLine(stdout, "<CLEAR>");
  }
  bool Wants(CheckBox box) override { return box == CheckBox::TraceClassificationCB && trace_; }
  void Failure(const std::string& text, const std::string& reason) override {
    std::lock_guard<std::mutex> lock(mutex_);
    ++failures_;
    PutLine(stderr, "ERROR BOX: " + text);
    if (!reason.empty()) PutLine(stderr, "ERROR REASON: " + reason);
    std::fflush(stderr);
  }

  int Failures() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return failures_;
  }

 private:
  bool trace_;
  mutable std::mutex mutex_;
  int failures_ = 0;
};

int Learn(LearnOptions& o) {
  if (!ResolveImportOptions(o.Import)) return kUsageError;
  MaterialParts parts;
  parts.TestInput = o.TestInput;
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
  LearnResult learnt = ::Learn(m, settings, &progress, extras);
  if (learnt.Ok() && !learnt.Stopped && learnt.Covered == 0) WarnOnlyDefault(settings, 1, 1);
  if (learnt.Error.Failed() && progress.Failures() == 0) Complain(learnt.Error.Text());
  if (o.Stats && !settings.Reference) {
    const int64_t hits = learnt.CacheHits, rules = learnt.RulesCounted;
    Complain("count cache: " + FormatInt(hits) + " of " + FormatInt(rules) + " rules found (" +
             FormatFixed(rules > 0 ? 100.0L * hits / rules : 0.0L, 1, '.') + "%), counting " +
             FormatFixed(learnt.CountingSeconds, 3, '.') + " s");
  }
  TRuleSet& rules = *learnt.Rules;
  if (o.Test && learnt.Ok()) {
    Guard(port, "Error in TestRulesBClick!", [&] {
      TestRuleSetBin(rules, m, locale, log, port);
      CountRuleSetPerformance(rules, 1, m, locale, log, port);
      log.Flush();
    });
  }
  if (!o.RulesFile.empty() && learnt.Ok())
    Guard(port, "Error in SaveRulesBClick!", [&] { SaveRuleSetBin(rules, m, o.RulesFile, port); });
  Guard(port, "Error in Button1Click!", [&] { log.Close(); });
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
  learn
      ->add_option("--test-input", o->TestInput,
                   "the test file of an ARFF, CSV or C4.5 input (default: none, or X.test beside "
                   "X.names)")
      ->type_name("FILE");
  return [o] { return Learn(*o); };
}
