#include "learner/population.h"

#include "app/guard.h"

void PrepareEmptyPopulation(Population&, int32_t, RunLog&, UserInterface&) {}
void GenerateRandomPopE(Population&, const LearnerContext&, int32_t, int32_t) {}
void GenerateRandomPop(Population&, const LearnerContext&, int32_t) {}
void SortPopulation(Population&, int32_t, UserInterface&) {}
int32_t TakePopEl(Population&, const LearnerContext&, int32_t) {
  return 1;
}
void UpdatePopListBox(const Population&, const LearnerContext&) {}
