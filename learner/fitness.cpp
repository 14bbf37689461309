#include "learner/fitness.h"

#include "app/guard.h"
#include "app/number_format.h"

int32_t ApplyRule(const TMaterial& m, const RuleBits& bits, TExample e) {
  // A layout beyond the capacity of a rule string matches nothing.
  if (m.ConditionBits + m.ClassCount > MaxRuleLength) return 0;
  // 1..2 - Feature after feature; the first rejected value ends the test.
  int offset = 0;
  for (int f = 1; f <= m.FeatureCount; ++f) {
    const int n = m.Features[f].NValues;
    if (n < 0 || offset + n > m.ConditionBits) return 0;
    const int32_t v = RoundHalfEven(e.Value(f));
    if (v >= 1 && v <= n) {
      if (bits[offset + v] == '0') return 0;
    } else {
      // A value outside the feature's block passes only a block without '0'.
      for (int k = 1; k <= n; ++k)
        if (bits[offset + k] == '0') return 0;
    }
    offset += n;
  }
  // 4 - The highest class position set wins.
  int32_t result = 0;
  for (int c = 1; c <= m.ClassCount; ++c)
    if (bits[m.ConditionBits + c] == '1') result = c;
  return result;
}

double FitnessF(const Population& pop, const LearnerContext& cx, int32_t i) {
  double fitness = -100;
  Guard(cx.Ui, "Error in FitnessF!", [&] {
    if (i < 1 || i > pop.Created || !pop.Pop[i]) Fail("no population element " + FormatInt(i));
    const TRule& e = *pop.Pop[i];
    if (e.OK >= 1 && e.Match >= cx.Params.MinCovering) {
      const long double quotient =
          static_cast<long double>(e.OK) / (static_cast<long double>(e.Match) + 1);
      fitness = static_cast<double>(quotient * 100);
    } else {
      fitness = 0;
    }
  });
  return fitness;
}

void CalculatePopFitness(Population&, const LearnerContext&, int32_t) {}
