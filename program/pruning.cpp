/*
 * Holds back a share of the learning examples and simplifies a learnt rule list by how well it
 * decides them. HoldBack gives the flags, LearningPart uses such flags to select the examples of a
 * smaller material, and PruneRuleList tries its changes on a copy of the list before
 * SettleRuleList writes counts and default rule back. The default class is never kept fixed while
 * changes are weighed: it is worked out from the examples the rules leave. Examples, rules,
 * features and classes are numbered from 1 and flags lie at e-1, so a flag vector needs an entry
 * for each learning example of the material it is used with.
 */
#include "program/pruning.h"

#include <algorithm>
#include <memory>
#include <random>

#include "base/number_format.h"
#include "learner/fitness.h"

namespace {

// The class number of learning example e, 0 for one the material does not have.
int32_t ClassOf(const TMaterial& m, int32_t e) {
  const int32_t c = ValueNumber(m.LearnExamples.Value(e, 0));
  return c >= 1 && c <= m.ClassCount ? c : 0;
}

// A feature is constrained when its block, bits offset+1 to offset+n, holds a '0'; a block of all
// '1' accepts every value.
bool BlockHoldsZero(const RuleBits& bits, int32_t offset, int32_t n) {
  for (int32_t k = 1; k <= n; ++k)
    if (bits[offset + k] == '0') return true;
  return false;
}

// Whether the block of feature f (at offset) rejects example x, as ApplyRule
// tests it.
bool Rejects(const TMaterial& m, const RuleBits& bits, int32_t offset, int f, TExample x) {
  const int32_t n = m.Features[f].NValues;
  const int32_t v = ValueNumber(x.Value(f));
  // A value outside 1..n has no bit of its own, so it passes only a feature the rule does not
  // constrain.
  if (v >= 1 && v <= n) return bits[offset + v] == '0';
  return BlockHoldsZero(bits, offset, n);
}

// Counts constrained features, not '0' bits: with blocks of 2 and 3 values, "1010010" has the
// condition blocks 10 and 100 and counts 2, "1100110" has 11 and 001 and counts 1.
int32_t Conditions(const TMaterial& m, const RuleBits& bits) {
  int32_t count = 0;
  for (int32_t f = 1, offset = 0; f <= m.FeatureCount; offset += m.Features[f++].NValues)
    count += BlockHoldsZero(bits, offset, m.Features[f].NValues) ? 1 : 0;
  return count;
}

// The rules before the first one whose condition part holds no '0'.
std::vector<RuleBits> RulesBeforeDefault(const TRuleSet& rules, const TMaterial& m) {
  std::vector<RuleBits> list;
  for (int32_t r = 1; r <= std::min<int32_t>(rules.RuleSetCount, MaxRules); ++r) {
    // A rule without conditions is the default rule wherever it stands, and the rules behind it
    // are dropped with it.
    if (Conditions(m, rules.RuleSet[r].Bits) == 0) break;
    list.push_back(rules.RuleSet[r].Bits);
  }
  return list;
}

// The first rule from..list.size() (1-based) that decides x; 0: none.
int32_t FirstDeciding(const TMaterial& m, const std::vector<RuleBits>& list, size_t from,
                      TExample x) {
  for (size_t r = from; r <= list.size(); ++r)
    if (ApplyRule(m, list[r - 1], x) > 0) return static_cast<int32_t>(r);
  return 0;
}

// The class most of `left` have, the lowest of equal ones; 0 when none is left.
int32_t Largest(const std::vector<int32_t>& left) {
  int32_t best = 0, largest = 0;
  // Starts at 1 so that examples without a known class never choose the default; the strict
  // comparison keeps the lowest class at a tie.
  for (size_t c = 1; c < left.size(); ++c)
    if (left[c] > best) {
      best = left[c];
      largest = static_cast<int32_t>(c);
    }
  return largest;
}

// The held-back examples the list decides right, the default class taken from
// the learning examples it leaves.
int32_t ListCorrect(const TMaterial& m, const std::vector<RuleBits>& list,
                    const std::vector<char>& held) {
  std::vector<int32_t> left(static_cast<size_t>(m.ClassCount) + 1, 0);
  std::vector<int32_t> heldLeft = left;
  int32_t correct = 0;
  for (int32_t e = 1; e <= m.LearnCount(); ++e) {
    const int32_t c = ClassOf(m, e);
    const int32_t r = FirstDeciding(m, list, 1, m.LearnExamples[e]);
    const bool isHeld = held[static_cast<size_t>(e - 1)] != 0;
    // The default class is known only after the whole pass, so held-back examples no rule decides
    // are counted per class and added at the end. In PruneSmallList of the tests, example 9 is
    // right by a rule, class 2 leads the undecided ones by 3 to 2, and two of its three are held
    // back: 1 + 2 = 3.
    if (r == 0) {
      ++left[static_cast<size_t>(c)];
      if (isHeld) ++heldLeft[static_cast<size_t>(c)];
    } else if (isHeld && c > 0 && RuleClass(m, list[static_cast<size_t>(r - 1)]) == c) {
      ++correct;
    }
  }
  left[0] = 0;
  const int32_t d = Largest(left);
  return correct + (d > 0 ? heldLeft[static_cast<size_t>(d)] : 0);
}

}  // namespace

std::vector<char> HoldBack(const TMaterial& m, double share, uint64_t seed) {
  const int32_t n = m.LearnCount();
  std::vector<char> held(static_cast<size_t>(n), 0);
  std::vector<std::vector<int32_t>> byClass(static_cast<size_t>(m.ClassCount) + 1);
  for (int32_t e = 1; e <= n; ++e) {
    const int32_t c = ClassOf(m, e);
    // Class c goes to slot c-1 and examples of no known class to the last slot. All slots draw
    // from one generator in turn, so changing their order would change which examples a seed holds
    // back.
    byClass[c == 0 ? byClass.size() - 1 : static_cast<size_t>(c - 1)].push_back(e);
  }
  std::mt19937_64 draws(seed);
  __extension__ using Wide = unsigned __int128;
  for (std::vector<int32_t>& examples : byClass) {
    for (size_t i = examples.size(); i >= 2; --i) {
      // The high half of the 128-bit product lies in 0..i-1 without a modulo: a draw of 2^63 with
      // i = 5 gives 2.
      const auto j = static_cast<size_t>((static_cast<Wide>(draws()) * i) >> 64);
      std::swap(examples[i - 1], examples[j]);
    }
    // Rounded per class, so a small class can end with none held back; 3 examples at a share of
    // 0.4 give 1.2, hence 1.
    const auto count = static_cast<size_t>(RoundHalfEven64(
        static_cast<long double>(examples.size()) * static_cast<long double>(share)));
    for (size_t k = 0; k < std::min(count, examples.size()); ++k)
      held[static_cast<size_t>(examples[k] - 1)] = 1;
  }
  return held;
}

std::unique_ptr<TMaterial> LearningPart(const TMaterial& m, const std::vector<char>& take,
                                        char which) {
  std::unique_ptr<TMaterial> part = NamesOnly(m);
  part->NamFile = m.NamFile;
  part->DatFile = m.DatFile;
  part->TesFile = m.TesFile;
  part->Stem = m.Stem;
  // The bit layout is that of `m`, so a rule learnt on the part has its conditions and class at
  // the same positions when it is judged on `m`.
  part->ConditionBits = m.ConditionBits;
  part->RuleLength = m.RuleLength;
  part->LearnExamples.AsRead = m.LearnExamples.AsRead;
  part->TestExamples.AsRead = m.TestExamples.AsRead;
  for (int32_t e = 1; e <= m.LearnCount(); ++e)
    if (take[static_cast<size_t>(e - 1)] == which)
      part->LearnExamples.Append(m.LearnExamples[e].Values);
  return part;
}

void SettleRuleList(TRuleSet& rules, TMaterial& m) {
  // Copied out first, since the entries of `rules` are overwritten below with their counts at
  // zero.
  const std::vector<RuleBits> list = RulesBeforeDefault(rules, m);
  rules.RuleSetCount = static_cast<int32_t>(list.size());
  for (size_t r = 1; r <= list.size(); ++r) rules.RuleSet[r] = {list[r - 1], 0, 0};
  std::vector<int32_t> left(static_cast<size_t>(m.ClassCount) + 1, 0);
  rules.CoveredCount = 0;
  ExampleTable& learn = m.LearnExamples;
  for (int32_t e = 1; e <= learn.Count(); ++e) {
    const int32_t c = ClassOf(m, e);
    const int32_t r = FirstDeciding(m, list, 1, learn[e]);
    // Set for every example, whether true or false, so no flag of an earlier list survives.
    learn.SetCovered(e, r > 0);
    if (r == 0) {
      ++left[static_cast<size_t>(c)];
      continue;
    }
    ++rules.CoveredCount;
    TRuleSetEntry& entry = rules.RuleSet[r];
    ++entry.Match;
    if (c > 0 && RuleClass(m, entry.Bits) == c) ++entry.OK;
  }
  // The default rule, as the learning run writes it, when examples are left.
  left[0] = 0;
  // Examples of no known class are left out of the total, so DefaultP is a share of the classed
  // ones only.
  int64_t total = 0;
  for (int32_t n : left) total += n;
  const int32_t d = Largest(left);
  rules.DefaultClass = d > 0 ? d : 1;
  rules.DefaultP = total > 0 ? static_cast<double>(static_cast<long double>(left[d]) / total) : 1;
  // DefaultClass and DefaultP are set even when no default rule is appended: with no classed
  // example left they are 1 and 1. A list already at MaxRules gets no default rule either.
  if (total == 0 || rules.RuleSetCount >= MaxRules) return;
  TRuleSetEntry& entry = rules.RuleSet[++rules.RuleSetCount];
  // All conditions open and a single class bit: with 5 condition bits, 2 classes and default class
  // 2 this is "1111101". Its OK and Match stay 0, as the examples left to it are not counted
  // there.
  for (int32_t p = 1; p <= m.ConditionBits; ++p) entry.Bits[p] = '1';
  for (int32_t p = m.ConditionBits + 1; p <= m.RuleLength; ++p) entry.Bits[p] = '0';
  entry.Bits[m.ConditionBits + rules.DefaultClass] = '1';
  entry.OK = 0;
  entry.Match = 0;
}

int32_t HeldBackCorrect(const TRuleSet& rules, const TMaterial& m, const std::vector<char>& held) {
  int32_t correct = 0;
  for (int32_t e = 1; e <= m.LearnCount(); ++e) {
    if (held[static_cast<size_t>(e - 1)] == 0) continue;
    const int32_t c = ClassOf(m, e);
    // Judges the rule set as it stands, with its stored default rule, where ListCorrect works the
    // default class out afresh.
    if (c > 0 && DecidingRule(m, rules, m.LearnExamples[e]).second == c) ++correct;
  }
  return correct;
}

PruneFigures PruneRuleList(TRuleSet& rules, TMaterial& m, const std::vector<char>& held) {
  PruneFigures figures;
  std::vector<RuleBits> list = RulesBeforeDefault(rules, m);
  const ExampleTable& learn = m.LearnExamples;
  const int32_t n = learn.Count();
  figures.RulesBefore = static_cast<int32_t>(list.size());
  for (const RuleBits& bits : list) figures.ConditionsBefore += Conditions(m, bits);
  figures.CorrectBefore = ListCorrect(m, list, held);

  // decided[e] is the number of the first rule of the list that decides e, 0 for none. Every
  // change below must keep it true, since it is not computed again from the list.
  std::vector<int32_t> classOf(static_cast<size_t>(n) + 1), decided(static_cast<size_t>(n) + 1);
  for (int32_t e = 1; e <= n; ++e) {
    classOf[e] = ClassOf(m, e);
    decided[e] = FirstDeciding(m, list, 1, learn[e]);
  }
  std::vector<int32_t> reach, after, fails, failing;
  std::vector<int32_t> left(static_cast<size_t>(m.ClassCount) + 1), heldLeft(left.size());

  std::vector<int32_t> classes;  // of the rules of the list, at r-1
  // i moves on only when no change is made. Each change removes a rule or a condition, so the loop
  // ends.
  for (size_t i = 1; i <= list.size();) {
    RuleBits& rule = list[i - 1];
    const int32_t ruleClass = RuleClass(m, rule);
    classes.clear();
    for (const RuleBits& bits : list) classes.push_back(RuleClass(m, bits));
    // 1 - The examples that reach rule i, where each goes past it, and which
    // of the rule's conditions rejects it (fails: how many, at most 2).
    reach.clear();
    after.clear();
    fails.clear();
    failing.clear();
    int32_t fixedCorrect = 0;
    for (int32_t e = 1; e <= n; ++e) {
      const int32_t d = decided[e];
      // Rules before i are settled: what they decide is the same under every change to rule i, so
      // their right answers are counted once.
      if (d != 0 && static_cast<size_t>(d) < i) {
        if (held[static_cast<size_t>(e - 1)] && classOf[e] > 0 &&
            classes[static_cast<size_t>(d - 1)] == classOf[e])
          ++fixedCorrect;
        continue;
      }
      reach.push_back(e);
      // An example decided by rule i needs a search behind it; for the others the rule already
      // deciding them, or 0, is where they go.
      after.push_back(static_cast<size_t>(d) == i ? FirstDeciding(m, list, i + 1, learn[e]) : d);
      int32_t count = 0, feature = 0;
      const TExample x = learn[e];
      for (int32_t f = 1, offset = 0; f <= m.FeatureCount && count < 2;
           offset += m.Features[f++].NValues)
        if (Rejects(m, rule, offset, f, x)) {
          ++count;
          feature = f;
        }
      // Two rejections are as good as more, since only one condition is dropped at a time. A rule
      // without a class gets 2 as well, so that no change makes it match.
      fails.push_back(ruleClass > 0 ? count : 2);
      failing.push_back(feature);
    }

    // 2 - The held-back examples right with rule i kept (dropped 0), deleted
    // (-1) or without the condition on feature `dropped`. A rule left without
    // conditions is a default rule: the list ends before it, and what reaches
    // it is left to the default class.
    const bool lastCondition = Conditions(m, rule) == 1;
    // Finds the result of a change from reach, after, fails and failing without applying a rule
    // again. The default class is chosen anew for each trial, so a change also counts for how it
    // shifts the default.
    auto correctWith = [&](int32_t dropped) {
      std::fill(left.begin(), left.end(), 0);
      std::fill(heldLeft.begin(), heldLeft.end(), 0);
      int32_t correct = fixedCorrect;
      for (size_t k = 0; k < reach.size(); ++k) {
        const int32_t e = reach[k];
        const bool matches =
            dropped >= 0 && (fails[k] == 0 || (fails[k] == 1 && failing[k] == dropped));
        const int32_t d =
            dropped > 0 && lastCondition ? 0 : (matches ? static_cast<int32_t>(i) : after[k]);
        const bool isHeld = held[static_cast<size_t>(e - 1)] != 0;
        if (d == 0) {
          ++left[static_cast<size_t>(classOf[e])];
          if (isHeld) ++heldLeft[static_cast<size_t>(classOf[e])];
        } else if (isHeld && classOf[e] > 0) {
          const int32_t c = matches ? ruleClass : classes[static_cast<size_t>(d - 1)];
          if (c == classOf[e]) ++correct;
        }
      }
      left[0] = 0;
      const int32_t largest = Largest(left);
      return correct + (largest > 0 ? heldLeft[static_cast<size_t>(largest)] : 0);
    };
    const int32_t kept = correctWith(0);
    int32_t best = correctWith(-1), change = -1;
    if (best < kept) change = 0;
    for (int32_t f = 1, offset = 0; f <= m.FeatureCount; offset += m.Features[f++].NValues) {
      if (!BlockHoldsZero(rule, offset, m.Features[f].NValues)) continue;
      const int32_t correct = correctWith(f);
      // Equal to `kept` is enough, which shortens the list when nothing is lost; the strict
      // comparison with `best` leaves ties to the deletion or the earlier feature. For R1 (A=1 and
      // B=1) of PruneSmallList, kept, deletion and dropping A all give 3 and dropping B gives 5,
      // so B goes.
      if (correct >= kept && (change == 0 || correct > best)) {
        best = correct;
        change = f;
      }
    }
    if (change == 0) {
      ++i;
      continue;
    }

    // 3 - The change made, and where the examples that reach rule i go now.
    if (change < 0) {
      list.erase(list.begin() + static_cast<std::ptrdiff_t>(i - 1));
      for (int32_t e = 1; e <= n; ++e)
        if (static_cast<size_t>(decided[e]) > i) --decided[e];
      // `after` holds numbers from before the erase, so a rule behind i is now one lower; 0 stays
      // the default. i is not advanced, as the next rule has moved into its place.
      for (size_t k = 0; k < reach.size(); ++k)
        decided[reach[k]] = after[k] == 0 ? 0 : after[k] - 1;
      continue;
    }
    if (lastCondition) {
      // The rule would now match everything, so it and all rules behind it go and the default
      // takes what reached it. The outer loop ends here.
      list.resize(i - 1);
      for (const int32_t e : reach) decided[e] = 0;
      continue;
    }
    for (int32_t f = 1, offset = 0; f <= m.FeatureCount; offset += m.Features[f++].NValues)
      if (f == change)
        for (int32_t k = 1; k <= m.Features[f].NValues; ++k) rule[offset + k] = '1';
    // Only examples the widened rule now matches move to i; the rest of `reach` keep the later
    // rule or the default they had.
    for (size_t k = 0; k < reach.size(); ++k)
      if (fails[k] == 0 || (fails[k] == 1 && failing[k] == change))
        decided[reach[k]] = static_cast<int32_t>(i);
  }

  figures.RulesAfter = static_cast<int32_t>(list.size());
  for (const RuleBits& bits : list) figures.ConditionsAfter += Conditions(m, bits);
  figures.CorrectAfter = ListCorrect(m, list, held);
  rules.RuleSetCount = std::min<int32_t>(static_cast<int32_t>(list.size()), MaxRules);
  for (size_t r = 1; r <= static_cast<size_t>(rules.RuleSetCount); ++r)
    rules.RuleSet[r].Bits = list[r - 1];
  // Only the bits were written back; this sets the counts, the Covered flags and the default rule
  // to fit them. No rule left in the list is without conditions, so none is cut off here.
  SettleRuleList(rules, m);
  return figures;
}
