#pragma once

// A hand-built material, the run parameters and a population for the learner's
// tests.

#include <gtest/gtest.h>

#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

#include "base/number_format.h"
#include "base/random.h"
#include "base/recording_ui.h"
#include "base/run_log.h"
#include "base/run_parameters.h"
#include "learner/fitness.h"
#include "learner/population.h"
#include "material/material.h"

namespace learner_testing {

// Symbolic features with the given numbers of values, and `classes` classes.
inline std::unique_ptr<TMaterial> MakeMaterial(std::initializer_list<int> nValues, int classes) {
  auto m = std::make_unique<TMaterial>();
  m->ClassCount = classes;
  for (int n : nValues) {
    TFeature& f = m->Features[++m->FeatureCount];
    f.Kind = 's';
    f.NValues = n;
    m->ConditionBits += n;
  }
  m->RuleLength = m->ConditionBits + classes;
  m->LearnExamples.Clear(m->FeatureCount + 1);
  return m;
}

inline void AddExample(TMaterial& m, double cls, std::initializer_list<double> values) {
  std::vector<double> row{cls};
  row.insert(row.end(), values);
  row.resize(m.FeatureCount + 1);
  m.LearnExamples.Append(row.data());
}

// Characters 1..n of a rule string.
inline std::string Text(const RuleBits& bits, int n) {
  return std::string(bits.begin() + 1, bits.begin() + 1 + n);
}

// `text` into positions 1.. of a rule string; the rest keeps `filler`.
inline RuleBits Bits(const std::string& text, char filler = 'x') {
  RuleBits bits;
  bits.fill(filler);
  for (size_t p = 0; p < text.size(); ++p) bits[p + 1] = text[p];
  return bits;
}

// A random material of `features` symbolic features of 1 to mostValues values.
// Some examples carry value numbers outside their feature's block and class
// numbers that are no class.
inline TMaterial RandomMaterial(RandomGenerator& g, int features, int classes, int examples,
                                int mostValues = 6) {
  TMaterial m;
  m.FeatureCount = features;
  m.ClassCount = classes;
  for (int f = 1; f <= features; ++f) {
    m.Features[f].Kind = 's';
    m.Features[f].NValues = 1 + g.RandomInt(mostValues);
    m.ConditionBits += m.Features[f].NValues;
  }
  m.RuleLength = m.ConditionBits + classes;
  m.LearnExamples.Clear(features + 1);
  std::vector<double> row(features + 1);
  for (int e = 0; e < examples; ++e) {
    row[0] = g.RandomInt(50) == 0 ? g.RandomInt(classes + 3) - 1 : 1 + g.RandomInt(classes);
    for (int f = 1; f <= features; ++f)
      row[f] = g.RandomInt(40) == 0 ? g.RandomInt(3) * (m.Features[f].NValues + 1) - 1
                                    : 1 + g.RandomInt(m.Features[f].NValues);
    m.LearnExamples.Append(row.data());
  }
  return m;
}

// A random rule for m: mostly '1' and '0' in the condition part, now and then
// 'x'; mostly one class position set, now and then none or two.
inline RuleBits RandomRule(RandomGenerator& g, const TMaterial& m) {
  RuleBits bits;
  bits.fill('x');
  const double ones = 0.3 + 0.7 * g.RandomReal();
  for (int p = 1; p <= m.ConditionBits; ++p)
    bits[p] = g.RandomInt(100) == 0 ? 'x' : (g.RandomReal() < ones ? '1' : '0');
  for (int c = 1; c <= m.ClassCount; ++c) bits[m.ConditionBits + c] = '0';
  const int classOnes = g.RandomInt(8) == 0 ? g.RandomInt(3) : 1;
  for (int i = 0; i < classOnes; ++i) bits[m.ConditionBits + 1 + g.RandomInt(m.ClassCount)] = '1';
  return bits;
}

// OK and Match of a rule from matching every uncovered example with ApplyRule.
inline void PlainCount(const TMaterial& m, const RuleBits& bits, int32_t& ok, int32_t& match) {
  ok = match = 0;
  for (int32_t e = 1; e <= m.LearnCount(); ++e) {
    if (m.LearnExamples.Covered(e)) continue;
    const TExample ex = m.LearnExamples[e];
    if (ApplyRule(m, bits, ex) <= 0) continue;
    ++match;
    const int32_t c = RoundHalfEven(ex.Value(0));
    if (c >= 1 && c <= m.ClassCount && bits[m.ConditionBits + c] == '1') ++ok;
  }
}

// `count` random rules of m, each counted by `fast` (anything with CountRule of
// a rule string) as the plain matching counts it; `where` names the case in a
// failure.
template <class Counter>
void ExpectRandomRulesCountedAsPlain(const Counter& fast, const TMaterial& m, RandomGenerator& g,
                                     int count, const std::string& where) {
  for (int r = 0; r < count; ++r) {
    const RuleBits bits = RandomRule(g, m);
    int32_t ok, match, plainOk, plainMatch;
    fast.CountRule(bits, ok, match);
    PlainCount(m, bits, plainOk, plainMatch);
    ASSERT_EQ(match, plainMatch) << where << ", rule " << r;
    ASSERT_EQ(ok, plainOk) << where << ", rule " << r;
  }
}

// Everything a learner routine reads: the tiny material of three features of
// 2, 3 and 2 values and two classes unless a test builds its own.
struct Learner {
  std::unique_ptr<TMaterial> Material = MakeMaterial({2, 3, 2}, 2);
  TRunParameters Params;
  RandomGenerator Random;
  RecordingUi Ui;
  RunLog Log;
  std::unique_ptr<Population> Pop = std::make_unique<Population>();
  char DecimalSeparator = '.';

  explicit Learner(int32_t popSize = 7) {
    Params.PopSize = popSize;
    Params.BitString1Chance = 0.5;
    Params.MinCovering = 1;
    Random.RandomState = 1;
    PrepareEmptyPopulation(*Pop, popSize, Log, Ui);
  }

  LearnerContext Context() { return {*Material, Params, Random, Ui, DecimalSeparator}; }

  // Writes `text` and the numbers into Pop[k].
  void Set(int32_t k, const std::string& text, double fitness = 0, int32_t ok = 0,
           int32_t match = 0) {
    TRule& e = *Pop->Pop[k];
    e.SetChars(Bits(text), static_cast<int32_t>(text.size()));
    e.Fitness = fitness;
    e.OK = ok;
    e.Match = match;
  }

  std::string Rule(int32_t k) const { return Text(Pop->Pop[k]->Chars(), Material->RuleLength); }
};

}  // namespace learner_testing
