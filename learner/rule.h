#pragma once

#include <array>
#include <cstdint>

// Capacity of a rule string: positions 1..MaxRuleLength (index 0 is unused).
constexpr int MaxRuleLength = 1000;

// A rule string of '0'/'1' characters: the condition part (one position per
// value of each feature, feature after feature), then one position per class.
using RuleBits = std::array<char, MaxRuleLength + 1>;

// A rule string packed one bit a position: position p is bit (p - 1) % 64 of
// word (p - 1) / 64, set for '1'.
constexpr int RuleWordCount = (MaxRuleLength + 63) / 64;
using RuleWords = std::array<uint64_t, RuleWordCount>;

// The bits of word w of a RuleWords that hold positions from..to.
inline uint64_t PositionMask(int32_t w, int32_t from, int32_t to) {
  const int32_t lo = from - 1 - 64 * w, hi = to - 1 - 64 * w;
  if (hi < 0 || lo > 63 || lo > hi) return 0;
  const uint64_t up = hi >= 63 ? ~uint64_t{0} : (uint64_t{1} << (hi + 1)) - 1;
  return lo <= 0 ? up : up & ~((uint64_t{1} << lo) - 1);
}

// One population element: its rule string packed, with the counts. Positions
// 1..Written hold what was written, '1' or '0'; the others read as the filler
// the element was made with, which no count or draw sees. The counts and the
// first words share a cache line, which is all of a short rule a generation
// touches; the size is an odd number of cache lines, so that the first lines
// of a population's elements spread over the whole cache instead of crowding
// the few sets a power of two apart.
struct alignas(64) TRule {
  double Fitness = 0;
  int32_t OK = 0;     // uncovered examples matched whose class the rule predicts
  int32_t Match = 0;  // uncovered examples matched
  int32_t Written = 0;
  char Filler = 'x';
  RuleWords Words{};

  // The character at position p, 1..MaxRuleLength.
  char At(int32_t p) const {
    if (p > Written) return Filler;
    const auto i = static_cast<uint32_t>(p - 1);
    return (Words[i / 64] >> (i % 64) & 1) != 0 ? '1' : '0';
  }

  // The rule string as characters; index 0 holds the filler.
  RuleBits Chars() const {
    RuleBits bits;
    bits[0] = Filler;
    for (int32_t p = 1; p <= MaxRuleLength; ++p) bits[p] = At(p);
    return bits;
  }

  // Positions 1..length from `bits`: '1' is set, any other character is '0'.
  // The positions behind them read as before.
  void SetChars(const RuleBits& bits, int32_t length) {
    for (int32_t p = 1; p <= length && p <= MaxRuleLength; ++p) {
      const auto i = static_cast<uint32_t>(p - 1);
      const uint64_t bit = uint64_t{1} << (i % 64);
      Words[i / 64] = bits[p] == '1' ? Words[i / 64] | bit : Words[i / 64] & ~bit;
    }
    if (length > Written) Written = length > MaxRuleLength ? MaxRuleLength : length;
  }
};
static_assert(sizeof(TRule) / 64 % 2 == 1, "an element should span an odd number of cache lines");
