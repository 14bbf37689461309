#pragma once

// The learnt rule list judged and pruned on learning examples held back from
// the learning: the learner's option Prune.

#include <cstdint>
#include <memory>
#include <vector>

#include "material/material.h"
#include "ruleset/rule_set.h"

// Per learning example of `m` (at e-1): 1 when it is held back. Each class's
// examples, in file order, are shuffled by Fisher and Yates with draws of
// std::mt19937_64 from `seed` (for i = n down to 2, the one at i swaps with
// the one at 1 + the high 64 bits of draw * i); the first round(n * share) of
// them are held back. The classes go in ascending number; examples of a class
// number the material does not have form one more class, last.
std::vector<char> HoldBack(const TMaterial& m, double share, uint64_t seed);

// The material `m` with only the learning examples for which take[e-1] is
// `which`, in their order; no test examples.
std::unique_ptr<TMaterial> LearningPart(const TMaterial& m, const std::vector<char>& take,
                                        char which);

// The rules of `rules` before its default rule (the first rule whose condition
// part holds no '0') and the default rule set anew: its class the one most of
// the learning examples of `m` that no rule before it decides have (the lowest
// of equal ones), DefaultP their share. There is no default rule when the rules
// decide every example. Each rule's OK and Match are then counted on the
// learning examples it decides; CoveredCount and the Covered flags say which
// examples the rules before the default rule decide.
void SettleRuleList(TRuleSet& rules, TMaterial& m);

// How many of the learning examples with held[e-1] set the rule set decides
// right.
int32_t HeldBackCorrect(const TRuleSet& rules, const TMaterial& m, const std::vector<char>& held);

struct PruneFigures {
  int32_t RulesBefore = 0, RulesAfter = 0;
  int32_t ConditionsBefore = 0, ConditionsAfter = 0;  // constrained features over the rules
  int32_t CorrectBefore = 0, CorrectAfter = 0;        // held-back examples decided right
};

// Reduced-error pruning of the rule list `rules` (learnt on the examples not
// held back) on the held-back learning examples of `m`. Rule after rule, in
// order: of deleting the rule and of dropping one of its conditions (making a
// feature's block all '1'), the change that leaves the most held-back examples
// decided right is made while that is no fewer than before it (a deletion
// before a condition, an earlier condition before a later one at a tie), and
// the rule is looked at again. The default class is throughout the one most
// learning examples left by the rules have. Ends with SettleRuleList.
PruneFigures PruneRuleList(TRuleSet& rules, TMaterial& m, const std::vector<char>& held);
