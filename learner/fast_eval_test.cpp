#include "learner/fast_eval.h"

#include <gtest/gtest.h>

#include "base/number_format.h"
#include "base/random.h"
#include "learner/fitness.h"

namespace {

// A random material of `features` symbolic features. Some examples carry value
// numbers outside their feature's block and class numbers that are no class.
TMaterial RandomMaterial(RandomGenerator& g, int features, int classes, int examples) {
  TMaterial m;
  m.FeatureCount = features;
  m.ClassCount = classes;
  for (int f = 1; f <= features; ++f) {
    m.Features[f].Kind = 's';
    m.Features[f].NValues = 1 + g.RandomInt(6);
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

RuleBits RandomRule(RandomGenerator& g, const TMaterial& m) {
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

// Matching every uncovered example with ApplyRule.
void PlainCount(const TMaterial& m, const RuleBits& bits, int32_t& ok, int32_t& match) {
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

}  // namespace

TEST(FastEvaluator, AgreesWithApplyRuleOnRandomRulesAndCoverage) {
  RandomGenerator g;
  g.RandomState = 2024;
  for (int round = 0; round < 12; ++round) {
    const int examples = round == 0 ? 0 : (round == 1 ? 1 : 1 + g.RandomInt(9000));
    TMaterial m = RandomMaterial(g, 1 + g.RandomInt(30), 1 + g.RandomInt(6), examples);
    const int coveredShare = g.RandomInt(4);  // 0: none covered ... 3: most covered
    for (int32_t e = 1; e <= m.LearnCount(); ++e)
      if (g.RandomInt(4) < coveredShare) m.LearnExamples.SetCovered(e, true);
    FastEvaluator fast(1 + round % 4);
    fast.Index(m);
    for (int r = 0; r < 150; ++r) {
      const RuleBits bits = RandomRule(g, m);
      int32_t ok, match, plainOk, plainMatch;
      fast.CountRule(bits, ok, match);
      PlainCount(m, bits, plainOk, plainMatch);
      ASSERT_EQ(match, plainMatch) << "round " << round << " rule " << r;
      ASSERT_EQ(ok, plainOk) << "round " << round << " rule " << r;
    }
  }
}

TEST(FastEvaluator, CountsAPopulationTheSameOnAnyNumberOfThreads) {
  RandomGenerator g;
  g.RandomState = 7;
  const TMaterial m = RandomMaterial(g, 12, 3, 5000);
  std::vector<TRule> rules(60);
  for (TRule& r : rules) r.Bits = RandomRule(g, m);
  std::vector<int32_t> expected;
  for (int threads : {1, 2, 5}) {
    Population pop;
    std::vector<TRule> copy = rules;
    for (size_t i = 0; i < copy.size(); ++i) pop.Pop[i + 1] = &copy[i];
    FastEvaluator fast(threads);
    fast.Index(m);
    fast.Count(pop, 11, 60);  // elements 1..10 keep their counts
    std::vector<int32_t> got;
    for (size_t i = 0; i < copy.size(); ++i) {
      got.push_back(copy[i].OK);
      got.push_back(copy[i].Match);
      if (i < 10) {
        EXPECT_EQ(copy[i].Match, 0);
      }
    }
    if (expected.empty()) expected = got;
    EXPECT_EQ(got, expected) << threads << " threads";
    for (size_t i = 10; i < copy.size(); ++i) {
      int32_t ok, match;
      PlainCount(m, copy[i].Bits, ok, match);
      ASSERT_EQ(copy[i].Match, match);
      ASSERT_EQ(copy[i].OK, ok);
    }
  }
}

TEST(FastEvaluator, ALayoutBeyondTheRuleStringMatchesNothing) {
  RandomGenerator g;
  g.RandomState = 3;
  TMaterial m = RandomMaterial(g, 3, 2, 100);
  m.ConditionBits -= 1;  // blocks no longer fit the condition part
  FastEvaluator fast(1);
  fast.Index(m);
  RuleBits bits;
  bits.fill('1');
  int32_t ok, match, plainOk, plainMatch;
  fast.CountRule(bits, ok, match);
  PlainCount(m, bits, plainOk, plainMatch);
  EXPECT_EQ(match, 0);
  EXPECT_EQ(plainMatch, 0);
}

// Populations full of repeated rules, counted generation after generation with
// the count cache and without, on one and on several threads: every count is
// the plain one, and a change of coverage between two Index calls is seen.
TEST(FastEvaluator, TheCountCacheGivesThePlainCountsOfRepeatedRules) {
  RandomGenerator g;
  g.RandomState = 99;
  for (int examples : {700, 6000}) {  // one chunk of words, and several
    TMaterial m = RandomMaterial(g, 14, 4, examples);
    std::vector<RuleBits> distinct(25);
    for (RuleBits& bits : distinct) bits = RandomRule(g, m);
    for (const auto& [threads, cache] : {std::pair{1, true}, {3, true}, {0, true}, {1, false}}) {
      SCOPED_TRACE(std::to_string(examples) + " examples, " + std::to_string(threads) +
                   " threads, cache " + std::to_string(cache));
      for (int32_t e = 1; e <= m.LearnCount(); ++e) m.LearnExamples.SetCovered(e, false);
      FastEvaluator fast(threads, cache);
      RandomGenerator pick;
      pick.RandomState = 5;
      for (int search = 0; search < 2; ++search) {
        fast.Index(m);
        for (int generation = 0; generation < 3; ++generation) {
          std::vector<TRule> rules(80);
          for (TRule& r : rules) r.Bits = distinct[static_cast<size_t>(pick.RandomInt(25))];
          Population pop;
          for (size_t i = 0; i < rules.size(); ++i) pop.Pop[i + 1] = &rules[i];
          fast.Count(pop, 1, 80);
          for (const TRule& r : rules) {
            int32_t ok, match;
            PlainCount(m, r.Bits, ok, match);
            ASSERT_EQ(r.Match, match);
            ASSERT_EQ(r.OK, ok);
          }
        }
        // A rule taken: a third of the examples are set aside.
        for (int32_t e = 1; e <= m.LearnCount(); e += 3) m.LearnExamples.SetCovered(e, true);
      }
      if (cache)
        EXPECT_GE(fast.CacheHits(), 480 - 2 * 25);
      else
        EXPECT_EQ(fast.CacheHits(), 0);
      EXPECT_EQ(fast.RulesCounted(), 480);
    }
  }
}
