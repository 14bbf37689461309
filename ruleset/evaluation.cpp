#include "ruleset/evaluation.h"

#include "app/guard.h"

TConfusionMatrix::TConfusionMatrix(int32_t rows, int32_t columns, UserInterface& ui)
    : ui_(ui), rows_(rows), columns_(columns) {}
void TConfusionMatrix::Increment(int32_t, int32_t) {}
int32_t TConfusionMatrix::Cell(int32_t, int32_t) const {
  return 0;
}
void TConfusionMatrix::Log(RunLog&, int32_t, int32_t) {}
void TestRuleSetBin(TRuleSet&, const TMaterial&, const LocaleInfo&, RunLog&, UserInterface&) {}
void DumpPatron(const TMaterial&, TExample, RunLog&, UserInterface&) {}
