#include "learner/fitness.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "base/guard.h"
#include "base/number_format.h"
#include "base/run_parameters.h"
#include "base/user_interface.h"
#include "learner/fast_eval.h"

int32_t ApplyRule(const TMaterial& m, const RuleBits& bits, TExample e) {
  // A layout beyond the capacity of a rule string matches nothing.
  if (m.ConditionBits + m.ClassCount > MaxRuleLength) return 0;
  // 1 - Feature after feature; the first rejected value ends the test.
  int offset = 0;
  for (int f = 1; f <= m.FeatureCount; ++f) {
    const int n = m.Features[f].NValues;
    if (n < 0 || offset + n > m.ConditionBits) return 0;
    const int32_t v = ValueNumber(e.Value(f));
    if (v >= 1 && v <= n) {
      if (bits[offset + v] == '0') return 0;
    } else {
      // A value outside the feature's block passes only a block without '0'.
      for (int k = 1; k <= n; ++k)
        if (bits[offset + k] == '0') return 0;
    }
    offset += n;
  }
  // 2 - The highest class position set wins.
  return RuleClass(m, bits);
}

int32_t RuleClass(const TMaterial& m, const RuleBits& bits) {
  int32_t result = 0;
  for (int c = 1; c <= m.ClassCount; ++c)
    if (bits[m.ConditionBits + c] == '1') result = c;
  return result;
}

namespace {

// a + b as the sum in long double rounded to a double, which is the sum
// rounded twice: to the 64-bit significand, then to 53 bits. Whenever the
// exact sum fits into 64 bits the first rounding changes nothing, and the
// plain double sum, rounded once, is the same number. That holds when either
// is 0, and when both are finite with biased exponents (1 standing for 0) at
// most 10 apart: with u the smaller unit in the last place, both are whole
// multiples of u below 2^63 u, their sum one below 2^64 u. Other sums go
// through long double.
double AddAsExtended(double a, double b) {
  uint64_t bitsA, bitsB;
  std::memcpy(&bitsA, &a, sizeof bitsA);
  std::memcpy(&bitsB, &b, sizeof bitsB);
  const auto expA = static_cast<int32_t>(bitsA >> 52 & 0x7ff);
  const auto expB = static_cast<int32_t>(bitsB >> 52 & 0x7ff);
  // Without a branch per test, which the compiler would make of std::max or
  // of ||: a 0 among the fitness values is a coin toss.
  const int32_t apart = expA + (expA == 0 ? 1 : 0) - expB - (expB == 0 ? 1 : 0);
  const bool zero = ((bitsA << 1) == 0) | ((bitsB << 1) == 0);
  const bool finite = (expA != 0x7ff) & (expB != 0x7ff);
  if (__builtin_expect(finite & (zero | (static_cast<uint32_t>(apart + 10) <= 20)), 1))
    return a + b;
  return static_cast<double>(static_cast<long double>(a) + b);
}

double Fitness(const TRule& e, const LearnerContext& cx) {
  if (e.OK < 1 || e.Match < cx.Params.MinCovering) return 0;
  const long double ok = e.OK, match = e.Match;
  const long double quotient = cx.Fitness == FitnessKind::Laplace
                                   ? (ok + 1) / (match + cx.Material.ClassCount)
                                   : ok / (match + 1);
  return static_cast<double>(quotient * 100);
}

}  // namespace

double FitnessF(const Population& pop, const LearnerContext& cx, int32_t i) {
  double fitness = -100;
  Guard(cx.Ui, "Error in FitnessF!", [&] {
    if (i < 1 || i > pop.Created || !pop.Pop[i]) Fail("no population element " + FormatInt(i));
    fitness = Fitness(*pop.Pop[i], cx);
  });
  return fitness;
}

void CountPopulationReference(Population& pop, const TMaterial& m, int32_t fromIndex,
                              int32_t popSize) {
  if (fromIndex < 1) Fail("no population element " + FormatInt(fromIndex));
  if (popSize > pop.Created) Fail("population element " + FormatInt(popSize) + " was not created");
  if (fromIndex > popSize) return;
  const ExampleTable& learn = m.LearnExamples;
  std::vector<RuleBits> bits;
  for (int32_t k = fromIndex; k <= popSize; ++k) bits.push_back(pop.Pop[k]->Chars());
  for (int32_t e = 1; e <= learn.Count(); ++e) {
    if (learn.Covered(e)) continue;
    const TExample ex = learn[e];
    // A class number that is no class is matched but never counted correct.
    const int32_t c = ValueNumber(ex.Value(0));
    const bool known = c >= 1 && c <= m.ClassCount && m.ConditionBits + c <= MaxRuleLength;
    for (int32_t k = fromIndex; k <= popSize; ++k) {
      TRule& rule = *pop.Pop[k];
      const RuleBits& chars = bits[static_cast<size_t>(k - fromIndex)];
      if (ApplyRule(m, chars, ex) <= 0) continue;
      ++rule.Match;
      if (known && chars[m.ConditionBits + c] == '1') ++rule.OK;
    }
  }
}

void CalculatePopFitness(Population& pop, const LearnerContext& cx, int32_t fromIndex) {
  Guard(cx.Ui, "Error in CalculatePopFitness!", [&] {
    const int32_t popSize = cx.Params.PopSize;
    if (popSize < 1) Fail("an empty population");

    // 1 - Counts of the new elements on the uncovered examples.
    if (cx.Evaluator) {
      if (fromIndex < 1) Fail("no population element " + FormatInt(fromIndex));
      if (popSize > pop.Created)
        Fail("population element " + FormatInt(popSize) + " was not created");
      cx.Evaluator->Count(pop, fromIndex, popSize);
    } else {
      CountPopulationReference(pop, cx.Material, fromIndex, popSize);
    }

    // 2 - Their fitness, as FitnessF gives it (the elements exist: both
    // counts checked that); the elements carried over keep theirs.
    for (int32_t k = fromIndex; k <= popSize; ++k) pop.Pop[k]->Fitness = Fitness(*pop.Pop[k], cx);

    // 3 - The statistics. Ties keep the lowest index; improved means some
    // element is strictly fitter than element 1. The sum is rounded to a
    // double after every addition.
    int32_t fittest = 1;
    double maxFit = pop.Pop[1]->Fitness;
    double sum = maxFit;
    for (int32_t k = 2; k <= popSize; ++k) {
      const double fitness = pop.Pop[k]->Fitness;
      sum = AddAsExtended(sum, fitness);
      if (fitness > maxFit) {
        maxFit = fitness;
        fittest = k;
      }
    }
    pop.FittestIndex = fittest;
    pop.MaxFit = maxFit;
    pop.PatienceCount = fittest != 1 ? 0 : pop.PatienceCount + 1;
    pop.AvgFit = static_cast<double>(static_cast<long double>(sum) / popSize);

    // 4 - The generation line, to Memo2 only: made only where it is shown.
    if (!cx.Ui.WantsLines(Memo::Memo2)) return;
    const TRule& best = *pop.Pop[pop.FittestIndex];
    const char sep = cx.DecimalSeparator;
    std::string line = "Generation=" + FormatInt(pop.Generation) +
                       " MaxFit=" + FormatFixed(pop.MaxFit, 2, sep, 5) +
                       " AvgFit=" + FormatFixed(pop.AvgFit, 2, sep, 5) +
                       " Perf=" + FormatInt(best.OK) + "/" + FormatInt(best.Match);
    if (best.Match > 0)
      line += "->" +
              FormatFixed(100.0L * best.OK / static_cast<long double>(best.Match), 2, sep, 5) + "%";
    cx.Ui.AddLine(Memo::Memo2, line);
  });
}
