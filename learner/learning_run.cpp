/*
 * Requests a stop and reports activity through two separate atomic flags, without a lock.
 */
#include "learner/learning_run.h"

#include "app/guard.h"
#include "app/program.h"
void LearnRulesBClick(Program&, UserInterface&) {}
void LearnRules(Program&, UserInterface&) {}
void UpdateReadyInfo(Program&, UserInterface&) {}
void StopLearningBClick(Program& p) {
  // Leaves Active unchanged, so LearningActive can still return true afterwards.
  p.Learning.StopRequested = true;
}
void FinishLearning(Program&, UserInterface&) {}
bool LearningActive(const Program& p) {
  return p.Learning.Active;
}
