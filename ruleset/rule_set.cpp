/*
 * Holds the ordered rules and the bookkeeping of learning them one after another.
 * UpdateRuleSetAndDefaults appends a rule, marks the learning examples it matches as covered in
 * the material, and takes the default class from those left. The Covered flags and CoveredCount
 * therefore form one state across two objects and must change together. Rules occupy slots from 1
 * up, and their order matters, since DecidingRule stops at the first match.
 */
#include "ruleset/rule_set.h"

#include <algorithm>
#include <vector>

#include "base/guard.h"
#include "base/locale_info.h"
#include "base/number_format.h"
#include "base/run_log.h"
#include "base/user_interface.h"
#include "learner/fast_eval.h"
#include "learner/fitness.h"

// Rule positions count from 1, so the text starts one past the beginning of the data.
std::string BitsText(const RuleBits& bits, int32_t length) {
  if (length < 0 || length > MaxRuleLength) Fail("rule length " + FormatInt(length));
  return std::string(bits.data() + 1, static_cast<size_t>(length));
}

// Two features with 3 and 4 values and two classes give {2, 3, 4, 2}. The clamp only bounds the
// loop; the feature count itself is stored as it is.
std::vector<int32_t> RuleLayout(const TMaterial& m) {
  std::vector<int32_t> layout{m.FeatureCount};
  for (int f = 1; f <= std::clamp(m.FeatureCount, 0, MaxFeatures); ++f)
    layout.push_back(m.Features[f].NValues);
  layout.push_back(m.ClassCount);
  return layout;
}

// Constant reads of unmade slots return a reference to this one shared entry, so reading makes no
// storage.
const TRuleSetEntry RuleSlots::Empty{};

// Copies the blocks themselves, so the two sets share nothing, and leaves unmade blocks unmade.
// The self-assignment test is needed because clearing first would destroy the source.
RuleSlots& RuleSlots::operator=(const RuleSlots& other) {
  if (this == &other) return *this;
  blocks_.clear();
  blocks_.resize(other.blocks_.size());
  for (size_t b = 0; b < other.blocks_.size(); ++b)
    if (other.blocks_[b]) blocks_[b] = std::make_unique<Block>(*other.blocks_[b]);
  return *this;
}

// Growing the vector moves only the pointers, so references to entries stay valid. Slot 70 lies in
// block 2 at place 6; blocks 0 and 1 stay null until they are reached.
void RuleSlots::Make(size_t block) {
  if (block >= blocks_.size()) blocks_.resize(block + 1);
  blocks_[block] = std::make_unique<Block>();
}

void EmptyRuleSet(TRuleSet& rules, TMaterial& m) {
  rules.RuleSet.Clear();
  rules.RuleSetCount = 0;
  rules.CoveredCount = 0;
  ExampleTable& learn = m.LearnExamples;
  for (int32_t e = 1; e <= learn.Count(); ++e) learn.SetCovered(e, false);
}

void UpdateRuleSetAndDefaults(TRuleSet& rules, const TRule& fittest, int32_t fittestIndex,
                              TMaterial& m, UserInterface& ui, const FastEvaluator* index) {
  Guard(ui, "Error in UpdateRuleSetAndDefaults! Fittest=" + FormatInt(fittestIndex), [&] {
    // Checked before the count goes up: 1999 rules may become 2000, but no slot beyond that is
    // used.
    if (rules.RuleSetCount < 0 || rules.RuleSetCount >= MaxRules) Fail("the rule set is full");
    if (m.ClassCount < 0 || m.ClassCount > MaxClasses) Fail("class count out of range");
    // 1 - Append the rule with its counts.
    const int32_t n = ++rules.RuleSetCount;
    TRuleSetEntry& entry = rules.RuleSet[n];
    entry.Bits = fittest.Chars();
    entry.OK = fittest.OK;
    entry.Match = fittest.Match;

    // 2 - Set aside every uncovered example the rule matches, whatever class
    // it predicts; count the classes of the rest. The evaluator's index, when
    // there is one, holds both.
    std::vector<int32_t> count(m.ClassCount + 1, 0);
    ExampleTable& learn = m.LearnExamples;
    std::vector<int32_t> matched, left;
    // When there is no index, or it cannot answer, the scan in the other branch does the same work
    // example by example.
    if (index && index->MatchedExamples(entry.Bits, matched, left)) {
      for (const int32_t e : matched) {
        // Skipping covered examples makes each one add to CoveredCount once, even if the list
        // named it twice.
        if (e < 1 || e > learn.Count() || learn.Covered(e)) continue;
        learn.SetCovered(e, true);
        ++rules.CoveredCount;
      }
      // Bounded by the shorter of the two lists; a class the index gives no count for stays at 0.
      for (size_t c = 1; c < std::min(count.size(), left.size()); ++c) count[c] = left[c];
    } else {
      for (int32_t e = 1; e <= learn.Count(); ++e) {
        if (learn.Covered(e)) continue;
        if (ApplyRule(m, entry.Bits, learn[e]) > 0) {
          learn.SetCovered(e, true);
          ++rules.CoveredCount;
        } else {
          // The class is stored as a number in column 0 of the example, hence the rounding before
          // it is used as an index.
          const int32_t c = RoundHalfEven(learn.Value(e, 0));
          if (c >= 1 && c <= m.ClassCount) ++count[c];
        }
      }
    }

    // 3 - The largest class, ties to the lowest number.
    int32_t best = 0, defaultClass = 1;
    // Wider than the single counts, so that their sum cannot overflow.
    int64_t total = 0;
    for (int32_t c = 1; c <= m.ClassCount; ++c) {
      total += count[c];
      if (count[c] > best) {
        best = count[c];
        defaultClass = c;
      }
    }
    // 4 - Its share of the uncovered examples; with none left, class 1 and 1.
    if (total > 0) {
      // Counts of 4, 7 and 7 give class 2 with a share of 7/18, about 0.39.
      rules.DefaultP =
          static_cast<double>(static_cast<long double>(best) / static_cast<long double>(total));
      rules.DefaultClass = defaultClass;
    } else {
      rules.DefaultP = 1;
      rules.DefaultClass = 1;
    }
  });
}

// Needs DefaultClass to be set beforehand and leaves RuleSetCount alone. With 7 condition bits, 2
// classes and default class 2 the slot becomes 111111101.
void MakeDefaultRule(TRuleSet& rules, int32_t n, const TMaterial& m, UserInterface& ui) {
  Guard(ui, "Error in MakeDefaultRule!", [&] {
    if (n < 1 || n > MaxRules) Fail("rule index " + FormatInt(n));
    if (m.ConditionBits < 0 || m.RuleLength > MaxRuleLength || m.ConditionBits > m.RuleLength)
      Fail("rule layout out of range");
    // A default class of 0 would otherwise put its bit on the last condition position.
    if (rules.DefaultClass < 1 || m.ConditionBits + rules.DefaultClass > m.RuleLength)
      Fail("default class " + FormatInt(rules.DefaultClass) + " outside the class part");
    TRuleSetEntry& entry = rules.RuleSet[n];
    for (int32_t p = 1; p <= m.ConditionBits; ++p) entry.Bits[p] = '1';
    // Clears the whole class part first, so no class bit of an earlier rule in this slot remains.
    for (int32_t p = m.ConditionBits + 1; p <= m.RuleLength; ++p) entry.Bits[p] = '0';
    entry.Bits[m.ConditionBits + rules.DefaultClass] = '1';
    // The default rule never carries the counts of a rule that held its slot before.
    entry.OK = 0;
    entry.Match = 0;
  });
}

void CountRuleSetPerformance(const TRuleSet& rules, int32_t fromRule, const TMaterial& m,
                             const LocaleInfo& locale, RunLog& log, UserInterface& ui) {
  Guard(ui, "Error in CountRuleSetPerformance!", [&] {
    if (rules.RuleSetCount > MaxRules) Fail("rule count out of range");
    // Slot 0 holds no rule, so a lower start is raised to 1. A start beyond the last rule logs
    // just the default class.
    for (int32_t i = std::max(fromRule, 1); i <= rules.RuleSetCount; ++i) {
      const TRuleSetEntry& entry = rules.RuleSet[i];
      log.WriteLine("R" + FormatInt(i) + ": " + BitsText(entry.Bits, m.RuleLength) +
                    " OK=" + FormatInt(entry.OK) + " Match=" + FormatInt(entry.Match));
    }
    WriteMessage(log, ui,
                 "Default class=" + FormatInt(rules.DefaultClass) +
                     " (P=" + FormatFixed(rules.DefaultP, 2, locale.DecimalSeparator, 4) + ")");
  });
}

void UpdateRuleListBox(const TRuleSet& rules, const TMaterial& m, UserInterface& ui) {
  Guard(ui, "Error in UpdateRuleListBox!", [&] {
    // Cleared before the check, so a failure leaves an empty list instead of an outdated one.
    ui.ClearMemo(Memo::Memo3);
    if (rules.RuleSetCount > MaxRules) Fail("rule count out of range");
    for (int32_t i = 1; i <= rules.RuleSetCount; ++i) {
      const TRuleSetEntry& entry = rules.RuleSet[i];
      ui.AddLine(Memo::Memo3, BitsText(entry.Bits, m.RuleLength) + " " + FormatInt(entry.OK) + "/" +
                                  FormatInt(entry.Match));
    }
  });
}

// DefaultClass plays no part here: an example no stored rule matches yields {0, 0}, unless a
// default rule was placed among the counted slots.
std::pair<int32_t, int32_t> DecidingRule(const TMaterial& m, const TRuleSet& rules, TExample e) {
  const int32_t count = std::min<int32_t>(rules.RuleSetCount, MaxRules);
  for (int32_t r = 1; r <= count; ++r) {
    const int32_t c = ApplyRule(m, rules.RuleSet[r].Bits, e);
    if (c > 0) return {r, c};
  }
  return {0, 0};
}

void SetDefaultClass(TMaterial& m, TRuleSet& rules) {
  // Must come first, as the loop below reads the fractions it sets.
  CountClassFractions(m);
  rules.DefaultP = 0;
  rules.DefaultClass = 1;
  for (int c = 1; c <= std::min<int>(m.ClassCount, MaxClasses); ++c) {
    // Being strict, the comparison keeps the lowest of equal classes: 0.4, 0.4 and 0.2 give class
    // 1. If every fraction is 0, class 1 stays with a share of 0.
    if (m.ClassFraction[c] > rules.DefaultP) {
      rules.DefaultP = m.ClassFraction[c];
      rules.DefaultClass = c;
    }
  }
}
