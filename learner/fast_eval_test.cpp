#include "learner/fast_eval.h"

#include <gtest/gtest.h>

#include "base/random.h"
#include "learner/learner_test_support.h"

namespace {

using learner_testing::PlainCount;
using learner_testing::RandomMaterial;
using learner_testing::RandomRule;

}  // namespace

TEST(FastEvaluator, CountsAPopulationTheSameOnAnyNumberOfThreads) {
  RandomGenerator g;
  g.RandomState = 7;
  const TMaterial m = RandomMaterial(g, 12, 3, 5000);
  std::vector<TRule> rules(60);
  for (TRule& r : rules) r.SetChars(RandomRule(g, m), m.RuleLength);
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
      PlainCount(m, copy[i].Chars(), ok, match);
      ASSERT_EQ(copy[i].Match, match);
      ASSERT_EQ(copy[i].OK, ok);
    }
  }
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
          for (TRule& r : rules)
            r.SetChars(distinct[static_cast<size_t>(pick.RandomInt(25))], m.RuleLength);
          Population pop;
          for (size_t i = 0; i < rules.size(); ++i) pop.Pop[i + 1] = &rules[i];
          fast.Count(pop, 1, 80);
          for (const TRule& r : rules) {
            int32_t ok, match;
            PlainCount(m, r.Chars(), ok, match);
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

// An evaluator reused over runs, as cross-validation reuses it, reads a run's
// codes only for that run's material and only during the run: a material
// indexed beside it is read from its values, and so is the run's material
// after the run, its values rewritten in place (the same address, table and
// size); the next run codes them anew.
TEST(FastEvaluator, TheCodesOfARunServeOnlyItsMaterialDuringIt) {
  RandomGenerator g;
  g.RandomState = 31;
  TMaterial m = RandomMaterial(g, 10, 3, 4000);
  const auto rewrite = [&g](TMaterial& t) {
    for (int32_t e = 1; e <= t.LearnCount(); ++e)
      for (int f = 0; f <= t.FeatureCount; ++f)
        t.LearnExamples.SetValue(e, f, 1 + g.RandomInt(f == 0 ? t.ClassCount : t.NValues(f)));
  };
  FastEvaluator fast(2);
  const auto expectPlain = [&](const TMaterial& t, const char* where) {
    fast.Index(t);
    learner_testing::ExpectRandomRulesCountedAsPlain(fast, t, g, 60, where);
  };
  {
    const FastEvaluator::CodedRun run = fast.CodeRun(m);
    expectPlain(m, "run 1");
    TMaterial beside = m;
    rewrite(beside);
    expectPlain(beside, "beside run 1");
  }
  rewrite(m);
  expectPlain(m, "after run 1");
  const FastEvaluator::CodedRun run = fast.CodeRun(m);
  expectPlain(m, "run 2");
}
