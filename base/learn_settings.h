#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "base/controls.h"
#include "base/core_error.h"
#include "base/run_parameters.h"

// How a search's first rules are made ("init").
enum class RuleStart {
  Random,    // every condition position '1' with the bit chance
  Covering,  // from a random uncovered learning example, which the rule matches
};

// How continuous features are cut when the material is prepared for a run
// ("discretise").
enum class CutKind {
  Width,      // the names' equal intervals between Min and Max
  Frequency,  // as many ranges, each with about as many learning examples
  Mdl,        // the entropy cuts of the learning examples' classes, MDL-stopped
};

// The fitness the population is bred by ("fitness").
enum class FitnessKind {
  Plain,    // OK / (Match + 1)
  Laplace,  // (OK + 1) / (Match + ClassCount)
};

// The settings of one learning run as a value: what the window's edits and
// CheckBox1 hold, plus how a generation is counted. The defaults are the
// window's first texts.
//
// Behind them the learner's options, which the window's edits do not hold:
// each is off by default, and a run with all of them off is the window's run,
// every draw and line the same.
struct LearnSettings {
  int32_t Seed = 1;
  double BitChance = 0.5;
  int32_t PopSize = 500;
  int32_t MaxGenerations = 500;
  int32_t Patience = 25;
  double CoveringWeight = 0;
  double MinFitness = 50;
  int32_t MinCovering = 100;
  bool UseDefault = false;
  // Threads of the bit-parallel count (0: the evaluator's own choice), or the
  // plain reference count of every example.
  int Threads = 0;
  bool Reference = false;

  RuleStart Init = RuleStart::Random;
  // Taken where the material is prepared for the run (the loads of the
  // command line, every fold of cv, sweep and tune); Learn gets its material
  // already cut.
  CutKind Discretise = CutKind::Width;
  FitnessKind Fitness = FitnessKind::Plain;
  // Above 0: each search's minimum covering is this share of the learning
  // examples still uncovered (at least 1) instead of MinCovering.
  double CoverShare = 0;
  // Above 0: this share of the learning examples is held back; the rules are
  // learnt on the rest, then pruned where the held-back examples say they do
  // not help, and the default rule takes the class most examples left have.
  double Prune = 0;
  // Above 1: that many rule lists, learnt from the seeds Seed, Seed + 1, ...
  // (each with the options above); a case takes the class most of them
  // predict. The first list is the run's rule set.
  int32_t Vote = 1;

  // Whether any of the learner's options is on.
  bool AnyLearnerOption() const;

  bool operator==(const LearnSettings&) const = default;
};

// One setting by its command-line name: its help and the range it must lie
// in, as text for the messages ("2..1500").
struct LearnSettingInfo {
  const char* Name;
  // "N" a whole number, "X" a real, or the names of a choice in the order of
  // its enum, between bars ("random|covering").
  const char* Type;
  const char* Help;
  const char* Range;
  // The main window's edit of the setting; NoWindowEdit for the learner's
  // options, which a port reads as an empty text.
  Edit WindowEdit;
};

// The edit of a setting the window has no edit for.
inline constexpr Edit NoWindowEdit = static_cast<Edit>(-1);
// The settings a front end sets by name, in the order the command line lists them.
const std::vector<LearnSettingInfo>& LearnSettingInfos();

bool IsLearnSetting(const std::string& name);

// Sets the setting `name` from `text`, converted as the window's edit of it
// converts ('.' as the decimal separator); a choice takes one of its names. An
// unknown name, a text that does not convert or a value outside its range
// fails with Field = name. An empty text leaves a learner's option (one without
// a window edit) off: it is what the window reads for it.
CoreError SetLearnSetting(LearnSettings& settings, const std::string& name,
                          const std::string& text);
// The text of a learner's option (a setting without a window edit) as
// SetLearnSetting takes it back: "" while the option is off, the choice's name
// or the shortest text of the number otherwise; "" for any other name.
std::string LearnerOptionText(const LearnSettings& settings, const std::string& name);
// The first field that lies outside its range, with the range; no failure
// when every field fits.
CoreError CheckLearnSettings(const LearnSettings& settings);

// The run parameters the learner reads.
TRunParameters RunParametersOf(const LearnSettings& settings);

// A setting the front end left to the material: its name (LearnSettingInfos),
// the value taken, as text, and why that value.
struct FittedSetting {
  std::string Name;
  std::string Value;
  std::string Why;
};

// For the command line and the Python module, whose runs would otherwise
// learn nothing but the default rule on most material with the window's
// defaults: the minimum covering and the bit chance, where `given` does not
// name them, from `learnCount` learning examples and `featureCount` features.
// The covering is learnCount / 50, at least 2; the bit chance 0.9 with more
// than 8 features (a random rule then still matches examples), else the
// window's 0.5. Gives what was set.
std::vector<FittedSetting> FitSettings(LearnSettings& settings, int32_t learnCount,
                                       int32_t featureCount, const std::vector<std::string>& given);
