#include "learner/fitness.h"

#include "app/guard.h"

int32_t ApplyRule(const TMaterial&, const RuleBits&, TExample) {
  return 0;
}
double FitnessF(const Population&, const LearnerContext&, int32_t) {
  return 0;
}
void CalculatePopFitness(Population&, const LearnerContext&, int32_t) {}
