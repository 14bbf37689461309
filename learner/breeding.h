#pragma once

#include <cstdint>

#include "learner/population.h"

// Breeds the next generation into Pop: the fittest and keepCount-1 further
// ranked survivors, then children of two-point crossover, an occasional mutation.
void UpdatePop(Population& pop, const LearnerContext& cx, int32_t keepCount);

// The children of Pop[parent1] and Pop[parent2] into NextPop[childIndex+1] and
// NextPop[childIndex+2].
void TwoPointCrossover(Population& pop, const LearnerContext& cx, int32_t childIndex,
                       int32_t parent1, int32_t parent2);

// Flips one random condition position of Pop[k].
void Mutate(Population& pop, const LearnerContext& cx, int32_t k);
