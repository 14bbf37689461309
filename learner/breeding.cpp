#include "learner/breeding.h"

#include "app/guard.h"

void UpdatePop(Population&, const LearnerContext&, int32_t) {}
void TwoPointCrossover(Population&, const LearnerContext&, int32_t, int32_t, int32_t) {}
void Mutate(Population&, const LearnerContext&, int32_t) {}
