#pragma once

#include <array>
#include <cstdint>

// Capacity of a rule string: positions 1..MaxRuleLength (index 0 is unused).
constexpr int MaxRuleLength = 1000;

// A rule string of '0'/'1' characters: the condition part (one position per
// value of each feature, feature after feature), then one position per class.
using RuleBits = std::array<char, MaxRuleLength + 1>;

// One population element. The counts come first: with the string's first
// positions they share a cache line, which is all of a short rule a
// generation touches. The size is an odd number of cache lines, so that the
// first lines of a population's elements spread over the whole cache instead
// of crowding the few sets a power of two apart.
struct alignas(64) TRule {
  double Fitness = 0;
  int32_t OK = 0;     // uncovered examples matched whose class the rule predicts
  int32_t Match = 0;  // uncovered examples matched
  RuleBits Bits{};
  char Spare[64] = {};  // makes the size odd in cache lines; never read
};
static_assert(sizeof(TRule) / 64 % 2 == 1, "an element should span an odd number of cache lines");
