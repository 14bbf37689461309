#pragma once

#include <cstdint>
#include <string>

class UserInterface;
class RunLog;
struct LocaleInfo;
struct RandomGenerator;

// Population capacity: PopSize must lie in MinPopSize..MaxPopSize.
constexpr int32_t MinPopSize = 2;
constexpr int32_t MaxPopSize = 1500;

// Whether popSize lies within the limits: the one check of them, made by the
// parameter reader, "Learn rules", the population storage and breeding.
constexpr bool PopSizeFits(int32_t popSize) {
  return popSize >= MinPopSize && popSize <= MaxPopSize;
}

// "The number of population elements must lie between 2 and 1500", the limits
// as every message about them begins.
std::string PopSizeLimits();

// The eight values that steer the genetic algorithm, read from the main window.
struct TRunParameters {
  int32_t PopSize = 0;
  int32_t MaxGenerations = 0;
  int32_t PatienceFactor = 0;
  double BitString1Chance = 0;
  double RuleRelThreshold = 0;
  double CoveringWeight = 0;
  int32_t MinCovering = 0;
  bool UseDefault = false;
};

// Reads every field, and the seed into random.RandomState, from the window's
// edits and check box, in the order the fields are listed. A PopSize outside
// MinPopSize..MaxPopSize is not taken (no box: "Learn rules" refuses while the
// edit shows it) and keeps its previous value; the other fields are read
// normally.
void InitParameters(TRunParameters& params, RandomGenerator& random, const LocaleInfo& locale,
                    UserInterface& ui);

// What the parameter block of the run log needs besides the parameters.
struct ParameterContext {
  const char* Stem;
  int32_t DefaultClass;
  double DefaultP;
  int32_t RandomState;
};

// Writes the ten-line parameter block to the run log; a failing write shows
// "Error in WriteParameters!" and the rest of the block is not written.
void WriteParameters(const TRunParameters& params, const ParameterContext& context,
                     const LocaleInfo& locale, RunLog& log, UserInterface& ui);
