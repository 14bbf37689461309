#pragma once

struct Program;
class UserInterface;

// "Learn rules" (GUI thread): prepares the population, shows the progress and
// starts the worker.
void LearnRulesBClick(Program& p, UserInterface& ui);

// The body of the learning worker.
void LearnRules(Program& p, UserInterface& ui);

// Recounts CoveredCount from the present rule set (sets flags, never clears one).
void UpdateReadyInfo(Program& p, UserInterface& ui);

// "Stop learning": sets StopRequested and nothing else.
void StopLearningBClick(Program& p);

// On the GUI thread after the worker said LearningFinished: joins it, then takes
// up parameter changes held back during the run.
void FinishLearning(Program& p, UserInterface& ui);

// For callers without an event loop (the benchmark driver, tests): waits for the
// worker to end, then FinishLearning.
void WaitForLearning(Program& p, UserInterface& ui);
