#include "learner/fast_eval.h"

#include <gtest/gtest.h>

#include "base/number_format.h"
#include "base/random.h"
#include "learner/fitness.h"
#include "learner/learner_test_support.h"

namespace {

using learner_testing::RandomMaterial;
using learner_testing::RandomRule;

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
  // The index holds no sets to tell the matches and the classes of the rest.
  std::vector<int32_t> matched{1}, left{1};
  EXPECT_FALSE(fast.MatchedExamples(bits, matched, left));
  EXPECT_TRUE(matched.empty());
  EXPECT_TRUE(left.empty());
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

namespace {

// The uncovered examples ApplyRule gives a class, in the order of the table,
// and per class 1..ClassCount how many of the others have it.
void PlainMatches(const TMaterial& m, const RuleBits& bits, std::vector<int32_t>& matched,
                  std::vector<int32_t>& left) {
  matched.clear();
  left.assign(static_cast<size_t>(m.ClassCount) + 1, 0);
  for (int32_t e = 1; e <= m.LearnCount(); ++e) {
    if (m.LearnExamples.Covered(e)) continue;
    if (ApplyRule(m, bits, m.LearnExamples[e]) > 0) {
      matched.push_back(e);
    } else {
      const int32_t c = RoundHalfEven(m.LearnExamples.Value(e, 0));
      if (c >= 1 && c <= m.ClassCount) ++left[static_cast<size_t>(c)];
    }
  }
}

// Random rules, and the rules that match every example, one with no class
// position set among them.
std::vector<RuleBits> RulesFor(RandomGenerator& g, const TMaterial& m, int count) {
  std::vector<RuleBits> rules;
  RuleBits all;
  all.fill('1');
  rules.push_back(all);
  for (int c = 1; c <= m.ClassCount; ++c) all[m.ConditionBits + c] = '0';
  rules.push_back(all);  // no class: matches nothing
  while (static_cast<int>(rules.size()) < count) rules.push_back(RandomRule(g, m));
  return rules;
}

}  // namespace

// The examples set aside when a rule is taken are those the plain matching
// finds, and the classes of the rest are counted alike: with none, some and
// all examples covered, on one set of words and on many, with values and
// classes outside their ranges or halfway between two, and with the index
// built on one thread and on several.
TEST(FastEvaluator, MatchedExamplesAreThoseApplyRuleGivesAClass) {
  RandomGenerator g;
  g.RandomState = 41;
  for (const int examples : {1, 700, 20000}) {
    // Features of more than eight values have no rows: their terms are ORs
    // of value sets, or the in-range set without the rejected values' sets.
    TMaterial m = RandomMaterial(g, 1 + g.RandomInt(20), 1 + g.RandomInt(5), examples, 12);
    for (int32_t e = 1; e <= m.LearnCount(); e += 97) {
      m.LearnExamples.SetValue(e, 0, 1.5);                              // class 2
      m.LearnExamples.SetValue(e, 1, 0.5);                              // value 0: outside
      if (e < m.LearnCount()) m.LearnExamples.SetValue(e + 1, 1, 1.5);  // value 2
    }
    const std::vector<RuleBits> rules = RulesFor(g, m, 60);
    for (const int coveredShare : {0, 2, 4}) {  // of four: none, half, all covered
      for (int32_t e = 1; e <= m.LearnCount(); ++e)
        m.LearnExamples.SetCovered(e, g.RandomInt(4) < coveredShare);
      for (const int threads : {1, 3}) {
        SCOPED_TRACE(std::to_string(examples) + " examples, covered " +
                     std::to_string(coveredShare) + "/4, " + std::to_string(threads) + " threads");
        FastEvaluator fast(threads);
        fast.Index(m);
        std::vector<int32_t> matched{-1}, left{-1};  // what was there before is dropped
        std::vector<int32_t> plainMatched, plainLeft;
        for (size_t r = 0; r < rules.size(); ++r) {
          ASSERT_TRUE(fast.MatchedExamples(rules[r], matched, left));
          PlainMatches(m, rules[r], plainMatched, plainLeft);
          ASSERT_EQ(matched, plainMatched) << "rule " << r;
          ASSERT_EQ(left, plainLeft) << "rule " << r;
        }
      }
    }
  }
}

// One evaluator indexed search after search, as a run does, over ever fewer
// uncovered examples and then over another material, counts every rule as an
// evaluator made for that coverage and finds the same matches.
TEST(FastEvaluator, AnIndexReusedOverShrinkingCoverageCountsAsAFreshOne) {
  RandomGenerator g;
  g.RandomState = 17;
  for (const int threads : {1, 3, 0}) {
    SCOPED_TRACE(std::to_string(threads) + " threads");
    TMaterial m = RandomMaterial(g, 16, 3, 20000);
    TMaterial other = RandomMaterial(g, 25, 4, 30000);
    FastEvaluator reused(threads);
    for (int search = 0; search < 6; ++search) {
      TMaterial& now = search < 5 ? m : other;
      // Searches 1..4 set aside about a third of the rest, search 4 all.
      for (int32_t e = 1; search < 5 && e <= m.LearnCount(); ++e)
        if (search == 4 || g.RandomInt(3) == 0) m.LearnExamples.SetCovered(e, true);
      reused.Index(now);
      FastEvaluator fresh(1);
      fresh.Index(now);
      std::vector<int32_t> got, expected, gotLeft, expectedLeft;
      for (const RuleBits& bits : RulesFor(g, now, 40)) {
        int32_t ok, match, freshOk, freshMatch;
        reused.CountRule(bits, ok, match);
        fresh.CountRule(bits, freshOk, freshMatch);
        ASSERT_EQ(match, freshMatch) << "search " << search;
        ASSERT_EQ(ok, freshOk) << "search " << search;
        reused.MatchedExamples(bits, got, gotLeft);
        fresh.MatchedExamples(bits, expected, expectedLeft);
        ASSERT_EQ(got, expected) << "search " << search;
        ASSERT_EQ(gotLeft, expectedLeft) << "search " << search;
      }
    }
  }
}
