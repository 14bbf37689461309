#pragma once

#include <cstdint>

#include "learner/population.h"
#include "learner/rule.h"
#include "material/material.h"

// The class number 1..ClassCount that rule `bits` predicts when it matches e,
// 0 when it does not match. Only '0' rejects a value; the highest class position
// set wins. A value number outside its feature's block passes only when that
// block holds no '0'.
int32_t ApplyRule(const TMaterial& m, const RuleBits& bits, TExample e);

// The class number 1..ClassCount that rule `bits` predicts: the highest class
// position set, 0 when none is.
int32_t RuleClass(const TMaterial& m, const RuleBits& bits);

// OK / (Match + 1) * 100 in extended precision when OK >= 1 and
// Match >= MinCovering, otherwise 0. With the Laplace fitness the quotient is
// (OK + 1) / (Match + ClassCount): a rule must match more examples to reach
// the same fitness the more classes there are.
double FitnessF(const Population& pop, const LearnerContext& cx, int32_t i);

// The plain count that every faster evaluation must equal: for each uncovered
// learning example in order, for each element k = fromIndex..popSize, ApplyRule;
// a match adds 1 to Match, and to OK when the rule's position ConditionBits +
// the example's class is '1' (a class number outside 1..ClassCount never
// counts). Adds to the counts the elements hold. fromIndex below 1 or popSize
// beyond the created elements is a Failure; fromIndex above popSize counts
// nothing.
void CountPopulationReference(Population& pop, const TMaterial& m, int32_t fromIndex,
                              int32_t popSize);

// Counts OK and Match of Pop[fromIndex..PopSize] on the uncovered learning
// examples, computes their fitness and the statistics, and adds the generation
// line to Memo2.
void CalculatePopFitness(Population& pop, const LearnerContext& cx, int32_t fromIndex);
