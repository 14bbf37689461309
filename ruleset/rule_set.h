#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "learner/rule.h"
#include "material/material.h"

class FastEvaluator;
class UserInterface;
class RunLog;
struct LocaleInfo;

constexpr int MaxRules = 2000;

struct TRuleSetEntry {
  RuleBits Bits{};
  int32_t OK = 0;
  int32_t Match = 0;
};

// The slots of a rule set, 0..MaxRules, each as if zeroed at first. A slot's
// storage is made when it is first written (or reached for writing), in
// blocks that never move, so that a rule set of a few rules holds a few
// blocks instead of every slot the limit allows; a slot never reached reads
// as an empty entry.
class RuleSlots {
 public:
  RuleSlots() = default;
  RuleSlots(const RuleSlots& other) { *this = other; }
  RuleSlots& operator=(const RuleSlots& other);
  RuleSlots(RuleSlots&&) noexcept = default;
  RuleSlots& operator=(RuleSlots&&) noexcept = default;

  TRuleSetEntry& operator[](size_t n) {
    const size_t block = n >> BlockShift;
    if (block >= blocks_.size() || !blocks_[block]) Make(block);
    return (*blocks_[block])[n & (BlockSlots - 1)];
  }
  const TRuleSetEntry& operator[](size_t n) const {
    const size_t block = n >> BlockShift;
    return block < blocks_.size() && blocks_[block] ? (*blocks_[block])[n & (BlockSlots - 1)]
                                                    : Empty;
  }
  // Every slot empty again, as at first.
  void Clear() { blocks_.clear(); }

 private:
  static constexpr int BlockShift = 5;
  static constexpr size_t BlockSlots = size_t{1} << BlockShift;
  using Block = std::array<TRuleSetEntry, BlockSlots>;
  static const TRuleSetEntry Empty;

  void Make(size_t block);

  std::vector<std::unique_ptr<Block>> blocks_;
};

// The ordered rule set: an example is decided by the first rule that matches it.
// Entries are never cleared; a slot keeps its contents until written again.
struct TRuleSet {
  RuleSlots RuleSet;  // 1..RuleSetCount used
  int32_t RuleSetCount = 0;
  int32_t DefaultClass = 0;  // the class most uncovered learning examples have
  double DefaultP = 0;       // its share of the uncovered learning examples
  int32_t CoveredCount = 0;  // learning examples whose Covered flag is set
  // The rule layout (RuleLayout) of the material the rules were made for; empty
  // before the first successful load.
  std::vector<int32_t> Layout;
};

// What the rules of the material look like: the feature count, the value count
// of every feature (as discretised), the class count. Rules made for one layout
// mean nothing for another.
std::vector<int32_t> RuleLayout(const TMaterial& m);

// The class fractions of the material, then the default class (the largest
// fraction, the lowest of equal ones) and its share, as a load sets them
// before any rule is learnt.
void SetDefaultClass(TMaterial& m, TRuleSet& rules);

// Back to the empty rule set of the program's start (Layout stays): no rules,
// no default rule, nothing covered; the learning examples' Covered flags are
// cleared.
void EmptyRuleSet(TRuleSet& rules, TMaterial& m);

// Positions 1..length of a rule string as text; a length beyond the capacity
// of a rule string is a Failure.
std::string BitsText(const RuleBits& bits, int32_t length);

// Appends `fittest` (population index fittestIndex, for the error text), sets
// aside the uncovered learning examples it matches and recomputes DefaultClass
// and DefaultP over those still uncovered. A learning example whose class lies
// outside 1..ClassCount adds to no class count. A full rule set is a Failure.
// With `index`, an evaluator indexed over the Covered flags as they are now,
// the matched examples and the class counts of the rest come from its index
// instead of ApplyRule.
void UpdateRuleSetAndDefaults(TRuleSet& rules, const TRule& fittest, int32_t fittestIndex,
                              TMaterial& m, UserInterface& ui,
                              const FastEvaluator* index = nullptr);

// The rule that matches everything and predicts DefaultClass into slot n; its
// OK and Match are set to 0.
void MakeDefaultRule(TRuleSet& rules, int32_t n, const TMaterial& m, UserInterface& ui);

// Rules fromRule..RuleSetCount to the run log, then the "Default class=" line
// through WriteMessage.
void CountRuleSetPerformance(const TRuleSet& rules, int32_t fromRule, const TMaterial& m,
                             const LocaleInfo& locale, RunLog& log, UserInterface& ui);

// Shows the rule set in Memo3.
void UpdateRuleListBox(const TRuleSet& rules, const TMaterial& m, UserInterface& ui);

// The rule that decides example e as the rule set is a decision list: the
// first rule 1..RuleSetCount that matches it, and the class it predicts;
// {0, 0} when none matches.
std::pair<int32_t, int32_t> DecidingRule(const TMaterial& m, const TRuleSet& rules, TExample e);
