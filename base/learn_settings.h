#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "base/controls.h"
#include "base/core_error.h"
#include "base/run_parameters.h"

// The settings of one learning run as a value: what the window's edits and
// CheckBox1 hold, plus how a generation is counted. The defaults are the
// window's first texts.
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

  bool operator==(const LearnSettings&) const = default;
};

// One setting by its command-line name: its help and the range it must lie
// in, as text for the messages ("2..1500").
struct LearnSettingInfo {
  const char* Name;
  const char* Type;  // "N" a whole number, "X" a real
  const char* Help;
  const char* Range;
  Edit WindowEdit;  // the main window's edit of the setting
};
// The settings a front end sets by name, in the order the command line lists them.
const std::vector<LearnSettingInfo>& LearnSettingInfos();

bool IsLearnSetting(const std::string& name);

// Sets the setting `name` from `text`, converted as the window's edit of it
// converts ('.' as the decimal separator). An unknown name, a text that does
// not convert or a value outside its range fails with Field = name.
CoreError SetLearnSetting(LearnSettings& settings, const std::string& name,
                          const std::string& text);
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
