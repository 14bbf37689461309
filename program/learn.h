#pragma once

// The learning and the test as functions of values: the one way every front
// end (the window's worker, the command line, cross-validation, the Python
// module) learns rules.

#include <atomic>
#include <cstdint>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "base/core_error.h"
#include "base/learn_progress.h"
#include "base/learn_settings.h"
#include "base/locale_info.h"
#include "material/material.h"
#include "ruleset/evaluation.h"
#include "ruleset/rule_set.h"

class FastEvaluator;
class RunLog;
class UserInterface;
struct Population;
struct RandomGenerator;
struct TRunParameters;

// The minimum fitnesses (the rule threshold) that take every decision of a
// run as it took them: those above Above, up to UpTo. A run with any of them,
// and every other setting the same, is the very same run, since the threshold
// decides nothing but whether a search's fittest rule is taken.
struct FitnessRange {
  double Above = -std::numeric_limits<double>::infinity();
  double UpTo = std::numeric_limits<double>::infinity();

  bool Holds(double threshold) const { return threshold > Above && threshold <= UpTo; }
};

// What one learning run works on, owned by its caller: the material (whose
// learning examples' Covered flags it sets), the parameters, the generator, the
// populations, the rule set it extends and the run log.
struct LearnJob {
  TMaterial& Material;
  const TRunParameters& Params;
  RandomGenerator& Random;
  Population& Populations;
  TRuleSet& Rules;
  RunLog& Log;
  const LocaleInfo& Locale;
  // Counts the generations when set; the plain reference count otherwise.
  FastEvaluator* Evaluator = nullptr;
  // The run ends after the current generation once either turns true.
  const std::atomic<bool>* Stop = nullptr;
  const std::atomic<bool>* Exit = nullptr;
  // The learning examples the progress counts towards.
  int32_t ToCover = 0;
  // Whether Edit7 shows the heap in use at every search and generation.
  bool ShowHeap = false;
  // Replaced by the rule set after every rule taken and at the end; empty:
  // the rules are not written.
  std::string RulesFile;
  // Whether a save of RulesFile that fails ends the run (after its box): the
  // rules learnt so far stay in the rule set.
  bool EndOnFailedSave = false;
  // The learner's options the searches read (learn_settings.h); all off: the
  // window's run.
  RuleStart Init = RuleStart::Random;
  FitnessKind Fitness = FitnessKind::Plain;
  double CoverShare = 0;
  // When set, narrowed at every search to the thresholds that would take or
  // leave its fittest rule as this run does.
  FitnessRange* Thresholds = nullptr;
};

// Recounts CoveredCount from the rule set (sets flags, never clears one); a
// failure shows "Error in Update ready Info!".
void UpdateReadyInfo(TRuleSet& rules, TMaterial& m, UserInterface& ui);

// The learning run, one search per rule until the learning examples are
// covered, closed by the default rule: what the window's worker does, with
// its run-log lines, Memo lines, edit texts and boxes through `ui`.
void RunLearning(const LearnJob& job, UserInterface& ui);

// The share of the learning examples a run counts towards: with the default
// rule, those not of the default class.
int32_t ExamplesToCover(const TMaterial& m, const TRuleSet& rules, bool useDefault);

// One search's statistics, in the order of the run.
struct GenerationFigures {
  int32_t Rule = 0;  // the rule searched for, 1-based
  int32_t Generation = 0;
  double MaxFit = 0;
  double AvgFit = 0;
};

struct LearnResult {
  // The rules learnt, the default rule last when examples were left; each
  // rule's OK and Match as counted on the learning examples.
  std::unique_ptr<TRuleSet> Rules = std::make_unique<TRuleSet>();
  // Learning examples covered by the rules before the default rule, of ToCover.
  int32_t Covered = 0;
  int32_t ToCover = 0;
  // Every generation of every search (the learning curve).
  std::vector<GenerationFigures> Trace;
  // The run was stopped by its cancel flag before its end.
  bool Stopped = false;
  // The minimum fitnesses that would have made this very run.
  FitnessRange SameRun;
  // The first failure; the rules learnt before it are kept.
  CoreError Error;
  // The fast count's cache: rules found in it of the rules counted, and the
  // seconds spent counting (0 with the reference count).
  int64_t CacheHits = 0;
  int64_t RulesCounted = 0;
  double CountingSeconds = 0;
  // With Vote: the further rule lists of the vote, learnt from the seeds
  // Seed + 1, Seed + 2, ...; Rules is the first.
  std::vector<std::unique_ptr<TRuleSet>> Voters;

  bool Ok() const { return !Error.Failed(); }
  // The rules of all the lists.
  int32_t RuleCount() const;
};

// What a front end may add to a learning run.
struct LearnExtras {
  // The run log the run writes; none: no log is written.
  RunLog* Log = nullptr;
  // The rule set's file, replaced after every rule and at the end; empty: none.
  std::string RulesFile;
  // Whether a failed save of RulesFile ends the run (its failure is the
  // result's Error; the rules so far are in the result).
  bool EndOnFailedSave = false;
  // The run stops after its current generation once this turns true.
  const std::atomic<bool>* Cancel = nullptr;
  // Decimal separator and clock of the run log's lines.
  LocaleInfo Locale{.DecimalSeparator = '.', .DateTimeNow = CLocaleDateTimeNow};
  // The caller's evaluator, which the run counts with instead of one of its
  // own (settings.Threads is then the evaluator's): one worker's runs keep
  // its tables. The counts are the same either way; the result's cache
  // figures are this run's.
  FastEvaluator* Evaluator = nullptr;
};

// Learns a fresh rule set from the learning examples of `m` (a material as
// loaded: discretised, with its class fractions) with `settings`, which are
// checked first. The learning examples' Covered flags are the run's own: they
// are cleared first and left as the run set them.
LearnResult Learn(TMaterial& m, const LearnSettings& settings, LearnProgress* progress = nullptr,
                  const LearnExtras& extras = {});

// The rule set decided on the test examples of `m`.
Evaluation Test(const TRuleSet& rules, const TMaterial& m);

// What was learnt decided on the test examples of `m`: its rule set, or with
// Voters the vote of all its lists. A vote gives an example the class most
// lists predict (at a tie the one the earliest of those lists predicts), and
// no class when no list does; it has no figures per rule (RuleMatch, RuleOK
// and Decided stay empty).
Evaluation Test(const LearnResult& learnt, const TMaterial& m);

// "Vote of N rule lists: (correct/#classified) #examples=n Score=s%", the vote's
// test of the test examples of `m` in the form of the test's performance line.
std::string VoteLine(const LearnResult& learnt, const TMaterial& m, char separator);
