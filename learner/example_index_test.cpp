#include "learner/example_index.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <string>
#include <vector>

#include "base/number_format.h"
#include "base/random.h"
#include "learner/fitness.h"
#include "learner/learner_test_support.h"

namespace {

using learner_testing::ExpectRandomRulesCountedAsPlain;
using learner_testing::PlainCount;
using learner_testing::RandomMaterial;
using learner_testing::RandomRule;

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

// The index of m, built on `threads` threads: from codes of m's examples made
// first where `coded`, else from their values.
void Build(ExampleIndex& index, const TMaterial& m, int threads, bool coded = false) {
  WorkerPool pool(threads, 0);
  if (coded) index.Code(m, pool, [threads](int32_t) { return threads; });
  index.Build(m, pool, [threads](int32_t) { return threads; });
}

}  // namespace

TEST(ExampleIndex, AgreesWithApplyRuleOnRandomRulesAndCoverage) {
  RandomGenerator g;
  g.RandomState = 2024;
  // The last rounds have sets of one to nine words, each counted by loops of
  // its own length.
  for (int round = 0; round < 21; ++round) {
    const int examples = round == 0   ? 0
                         : round == 1 ? 1
                         : round < 12 ? 1 + g.RandomInt(9000)
                                      : 64 * (round - 11) - g.RandomInt(64);
    TMaterial m = RandomMaterial(g, 1 + g.RandomInt(30), 1 + g.RandomInt(6), examples);
    const int coveredShare = round < 12 ? g.RandomInt(4) : 0;  // 0: none covered ... 3: most
    for (int32_t e = 1; e <= m.LearnCount(); ++e)
      if (g.RandomInt(4) < coveredShare) m.LearnExamples.SetCovered(e, true);
    for (const bool coded : {false, true}) {
      ExampleIndex fast;
      Build(fast, m, 1 + round % 4, coded);
      ExpectRandomRulesCountedAsPlain(fast, m, g, 150,
                                      "round " + std::to_string(round) + (coded ? ", coded" : ""));
      if (HasFatalFailure()) return;
    }
  }
}

// Features of up to 150 values, whose blocks run over one or two words of a
// key, on sets of one chunk and of several.
TEST(ExampleIndex, WideFeaturesAreCountedAsApplyRuleCounts) {
  RandomGenerator g;
  g.RandomState = 77;
  for (const int examples : {300, 9000}) {
    const TMaterial m = RandomMaterial(g, 2 + g.RandomInt(5), 3, examples, 150);
    ExampleIndex fast;
    Build(fast, m, 1);
    ExpectRandomRulesCountedAsPlain(fast, m, g, 100, std::to_string(examples) + " examples");
    if (HasFatalFailure()) return;
  }
}

// Material of few features, whose terms a count reads for every feature from
// rows of one group or two, a block without '0' letting every example
// through: with every value in its feature's range, and with some outside,
// where the count finds the features a rule constrains instead.
TEST(ExampleIndex, FewFeaturesReadWholeAreCountedAsApplyRuleCounts) {
  RandomGenerator g;
  g.RandomState = 909;
  for (const int examples : {7, 60, 700})
    for (const bool outside : {false, true}) {
      // The first feature, whose values some examples lack, of two groups.
      TMaterial m;
      do m = RandomMaterial(g, 1 + g.RandomInt(8), 1 + g.RandomInt(4), examples, 12);
      while (m.Features[1].NValues <= 8);
      for (int32_t e = 1; e <= m.LearnCount(); ++e) {
        for (int f = 1; f <= m.FeatureCount; ++f) {
          const int32_t v = ValueNumber(m.LearnExamples.Value(e, f));
          if (v < 1 || v > m.Features[f].NValues) m.LearnExamples.SetValue(e, f, 1);
        }
        if (outside && e % 7 == 0) m.LearnExamples.SetValue(e, 1, 0);
        m.LearnExamples.SetCovered(e, g.RandomInt(3) == 0);
      }
      ExampleIndex fast;
      Build(fast, m, 1);
      ExpectRandomRulesCountedAsPlain(
          fast, m, g, 200,
          std::to_string(examples) + " examples, outside " + (outside ? "1" : "0"));
      if (HasFatalFailure()) return;
    }
}

TEST(ExampleIndex, ALayoutBeyondTheRuleStringMatchesNothing) {
  RandomGenerator g;
  g.RandomState = 3;
  TMaterial m = RandomMaterial(g, 3, 2, 100);
  m.ConditionBits -= 1;  // blocks no longer fit the condition part
  ExampleIndex fast;
  Build(fast, m, 1);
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

// The examples set aside when a rule is taken are those the plain matching
// finds, and the classes of the rest are counted alike: with none, some and
// all examples covered, on one set of words and on many, with values and
// classes outside their ranges or halfway between two, and with the index
// built on one thread and on several.
TEST(ExampleIndex, MatchedExamplesAreThoseApplyRuleGivesAClass) {
  RandomGenerator g;
  g.RandomState = 41;
  for (const int examples : {1, 700, 20000}) {
    // Features of up to 24 values: those of more than eight have rows per
    // group of values, and their terms are ORs of two to four rows, or ORs of
    // value sets, or the in-range set (all examples, for some) without the
    // rejected values' sets, whichever reads fewer.
    TMaterial m = RandomMaterial(g, 1 + g.RandomInt(20), 1 + g.RandomInt(5), examples, 24);
    for (int32_t e = 1; e <= m.LearnCount(); e += 97) {
      m.LearnExamples.SetValue(e, 0, 1.5);                              // class 2
      m.LearnExamples.SetValue(e, 1, 0.5);                              // value 0: outside
      if (e < m.LearnCount()) m.LearnExamples.SetValue(e + 1, 1, 1.5);  // value 2
    }
    // Every second feature from the third on holds only values of its block:
    // all examples are in its range.
    for (int f = 3; f <= m.FeatureCount; f += 2)
      for (int32_t e = 1; e <= m.LearnCount(); ++e) {
        const int32_t v = ValueNumber(m.LearnExamples.Value(e, f));
        if (v < 1 || v > m.Features[f].NValues) m.LearnExamples.SetValue(e, f, 1);
      }
    const std::vector<RuleBits> rules = RulesFor(g, m, 60);
    for (const int coveredShare : {0, 2, 4}) {  // of four: none, half, all covered
      for (int32_t e = 1; e <= m.LearnCount(); ++e)
        m.LearnExamples.SetCovered(e, g.RandomInt(4) < coveredShare);
      for (const int threads : {1, 3, -3}) {  // -3: on three from codes
        SCOPED_TRACE(std::to_string(examples) + " examples, covered " +
                     std::to_string(coveredShare) + "/4, " + std::to_string(threads) + " threads");
        ExampleIndex fast;
        Build(fast, m, std::abs(threads), threads < 0);
        std::vector<int32_t> matched{-1}, left{-1};  // what was there before is dropped
        std::vector<int32_t> plainMatched, plainLeft;
        for (size_t r = 0; r < rules.size(); ++r) {
          ASSERT_TRUE(fast.MatchedExamples(rules[r], matched, left));
          PlainMatches(m, rules[r], plainMatched, plainLeft);
          ASSERT_EQ(matched, plainMatched) << "rule " << r;
          ASSERT_EQ(left, plainLeft) << "rule " << r;
          // The counts too, where terms are unions of up to six value sets.
          int32_t ok, match, plainOk, plainMatch;
          fast.CountRule(rules[r], ok, match);
          PlainCount(m, rules[r], plainOk, plainMatch);
          ASSERT_EQ(match, plainMatch) << "rule " << r;
          ASSERT_EQ(ok, plainOk) << "rule " << r;
        }
      }
    }
  }
}

// An index built from codes counts as one built from the values where those
// are odd: value and class numbers halfway between two or just off one,
// outside their block, negative, not a number or beyond the integer range,
// features of more values than a byte holds, and a table whose rows lack the
// last feature.
TEST(ExampleIndex, CodesOfOddValuesCountAsTheValues) {
  RandomGenerator g;
  g.RandomState = 55;
  const double inf = std::numeric_limits<double>::infinity();
  const std::vector<double> odd = {0.5,  1.5,   2.5, 1.4999999, 2.0000001,    -0.0,  -1.0,  -2.5,
                                   1e30, -1e30, inf, -inf,      std::nan(""), 255.0, 256.0, 300.5};
  for (const int variant : {0, 1, 2}) {  // 0: few values, 1: over 255, 2: last feature lacking
    SCOPED_TRACE("variant " + std::to_string(variant));
    TMaterial m;
    do m = RandomMaterial(g, 3, 3, 3000, variant == 1 ? 320 : 6);
    while (m.RuleLength > MaxRuleLength ||
           (variant == 1 && std::max({m.Features[1].NValues, m.Features[2].NValues,
                                      m.Features[3].NValues}) <= 255));
    for (int32_t e = 1; e <= m.LearnCount(); e += 3) {
      const int f = g.RandomInt(m.FeatureCount + 1);  // 0: the class
      const int32_t top = f == 0 ? m.ClassCount : m.Features[f].NValues;
      const double near[] = {top + 0.4, top + 0.5, top - 0.5, top + 1.0};
      m.LearnExamples.SetValue(
          e, f,
          g.RandomInt(3) == 0
              ? near[g.RandomInt(4)]
              : odd[static_cast<size_t>(g.RandomInt(static_cast<int>(odd.size())))]);
      m.LearnExamples.SetCovered(e, g.RandomInt(4) == 0);
    }
    if (variant == 2) {
      ExampleTable shorter;
      shorter.Clear(m.FeatureCount);
      for (int32_t e = 1; e <= m.LearnCount(); ++e) shorter.Append(m.LearnExamples[e].Values);
      m.LearnExamples = std::move(shorter);
    }
    ExampleIndex fast;
    Build(fast, m, 2, true);
    ExpectRandomRulesCountedAsPlain(fast, m, g, 150, "counts");
    std::vector<int32_t> matched, left, plainMatched, plainLeft;
    for (const RuleBits& bits : RulesFor(g, m, 40)) {
      ASSERT_TRUE(fast.MatchedExamples(bits, matched, left));
      PlainMatches(m, bits, plainMatched, plainLeft);
      ASSERT_EQ(matched, plainMatched);
      ASSERT_EQ(left, plainLeft);
    }
  }
}

// One index built search after search, as a run does, over ever fewer
// uncovered examples (the same ones twice, as after a search that took no
// rule), over more of them once, and then over another material, counts
// every rule as an index made for that coverage and finds the same matches:
// from codes of the first material, made before the first search, and from
// the values.
TEST(ExampleIndex, AnIndexReusedOverShrinkingCoverageCountsAsAFreshOne) {
  RandomGenerator g;
  g.RandomState = 17;
  for (const int threads : {1, 3, -1, -3}) {  // < 0: coded, -1 in codes wider than a byte
    SCOPED_TRACE(std::to_string(threads) + " threads");
    TMaterial m;
    if (threads != -1)
      m = RandomMaterial(g, 16, 3, 20000);
    else
      do m = RandomMaterial(g, 3, 3, 20000, 320);
      while (std::max({m.NValues(1), m.NValues(2), m.NValues(3)}) <= 255);
    TMaterial other = RandomMaterial(g, 25, 4, 30000);
    ExampleIndex reused;
    WorkerPool pool(std::abs(threads), 0);
    const auto threadsFor = [threads](int32_t) { return std::abs(threads); };
    if (threads < 0) reused.Code(m, pool, threadsFor);
    for (int search = 0; search < 8; ++search) {
      TMaterial& now = search < 7 ? m : other;
      // Searches 1, 2 and 5 set aside about a third of the rest, search 3
      // none, search 6 all; search 4 takes back every fifth and sets aside
      // about half of the others, fewer uncovered than before but not of them.
      for (int32_t e = 1; e <= m.LearnCount(); ++e)
        if (search == 4 && e % 5 == 0)
          m.LearnExamples.SetCovered(e, false);
        else if (search == 6 || (search == 4 && g.RandomInt(2) == 0) ||
                 ((search == 1 || search == 2 || search == 5) && g.RandomInt(3) == 0))
          m.LearnExamples.SetCovered(e, true);
      reused.Build(now, pool, threadsFor);
      ExampleIndex fresh;
      Build(fresh, now, 1);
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

// A rule's counts are decided by its key alone: rules that differ only where
// a condition position holds no '0', a class position no '1', or beyond the
// rule string, have the same key and the same counts; its last word stays 0.
TEST(ExampleIndex, RulesOfOneKeyHaveTheSameCounts) {
  RandomGenerator g;
  g.RandomState = 8;
  for (const int examples : {300, 9000}) {  // one chunk of words, and several
    const TMaterial m = RandomMaterial(g, 1 + g.RandomInt(40), 1 + g.RandomInt(70), examples);
    ExampleIndex index;
    Build(index, m, 2);
    ASSERT_EQ(index.KeyWords(), static_cast<size_t>(m.RuleLength + 63) / 64 + 1);
    for (int r = 0; r < 100; ++r) {
      const RuleBits bits = RandomRule(g, m);
      RuleBits other = bits;
      for (int p = 1; p < static_cast<int>(other.size()); ++p) {
        const char keep = p <= m.ConditionBits ? '0' : '1';
        if (p > m.RuleLength)
          other[p] = "x01"[g.RandomInt(3)];
        else if (bits[p] != keep)
          other[p] = keep == '0' ? "x1"[g.RandomInt(2)] : "x0"[g.RandomInt(2)];
      }
      std::vector<uint64_t> key(index.KeyWords()), otherKey(index.KeyWords());
      index.MakeKey(bits, key.data());
      index.MakeKey(other, otherKey.data());
      ASSERT_EQ(key, otherKey) << "rule " << r;
      EXPECT_EQ(key.back(), 0u);
      int32_t ok, match, otherOk, otherMatch, plainOk, plainMatch;
      index.CountKey(key.data(), ok, match);
      index.CountRule(other, otherOk, otherMatch);
      PlainCount(m, other, plainOk, plainMatch);
      ASSERT_EQ(match, plainMatch) << "rule " << r;
      ASSERT_EQ(ok, plainOk) << "rule " << r;
      ASSERT_EQ(otherMatch, match) << "rule " << r;
      ASSERT_EQ(otherOk, ok) << "rule " << r;
      // A population element's key, from its packed form, is that of its
      // characters, also when only its first positions were written.
      TRule packed;
      packed.SetChars(bits, r % 4 == 0 ? g.RandomInt(m.RuleLength + 1) : m.RuleLength);
      std::vector<uint64_t> packedKey(index.KeyWords(), ~uint64_t{0});
      index.MakeKey(packed, packedKey.data());
      index.MakeKey(packed.Chars(), key.data());
      ASSERT_EQ(packedKey, key) << "rule " << r;
      index.CountRule(packed, otherOk, otherMatch);
      PlainCount(m, packed.Chars(), plainOk, plainMatch);
      ASSERT_EQ(otherMatch, plainMatch) << "rule " << r;
      ASSERT_EQ(otherOk, plainOk) << "rule " << r;
    }
  }
}
