/*
 * Turns rules stored as strings of '0' and '1' into readable text, along two paths. For the run
 * log, ShowRuleSetBin walks the rules and has ForEachConditionLine cut the condition part into one
 * block per feature, which ConditionLine words. For the rule table, ReportRuleSet takes its
 * conditions from RuleDescriber and ReportLines instead, so the two wordings can differ for the
 * same rule. Both paths check the layout before they read a rule's bits, but a failure ends the
 * log listing, while in the table it costs only the row's text.
 */
#include "ruleset/rule_text.h"

#include <algorithm>
#include <optional>
#include <utility>

#include "base/guard.h"
#include "base/locale_info.h"
#include "base/number_format.h"
#include "base/run_log.h"
#include "base/user_interface.h"
#include "ruleset/rule_conditions.h"

namespace {

// The condition line of feature f whose positions are bits[offset + 1..offset +
// NValues]; empty when the feature takes no part in the rule.
std::string ConditionLine(const TFeature& feature, const RuleBits& bits, int32_t offset) {
  const int32_t n = feature.NValues;
  // k, the number of accepted values, picks the form: none or all of several give no line.
  int32_t k = 0;
  for (int32_t v = 1; v <= n; ++v)
    if (bits[offset + v] == '1') ++k;
  std::string line;
  if (feature.Kind == 's') {
    if (n > MaxValues) Fail("feature " + feature.Name + " has too many values");
    // Tested before k < n, so a feature with one value, accepted, still gives "kind=x" although k
    // equals n.
    if (k == 1) {
      for (int32_t v = 1; v <= n; ++v)
        if (bits[offset + v] == '1') line = feature.Name + "=" + feature.Values[v];
    } else if (k > 1 && k < n) {
      line = feature.Name + " in {";
      for (int32_t v = 1; v <= n; ++v)
        if (bits[offset + v] == '1') line += feature.Values[v] + " ";
      line += "}";
    }
  } else if (k > 0 && k < n) {
    // Interval bounds counted from Min, multiplied before the division, in 64
    // bits as the interval names are.
    const long double range =
        static_cast<long double>(feature.Max) - static_cast<long double>(feature.Min);
    line = feature.Name + " in ";
    for (int32_t v = 1; v <= n; ++v) {
      if (bits[offset + v] != '1') continue;
      // With Min 10, Max 70 and three intervals, range is 60, and bits 101 give [0..20][40..60].
      // One interval's hi is computed like the next one's lo, so neighbours meet even after
      // rounding.
      const int64_t lo = RoundHalfEven64(range * (v - 1) / n);
      const int64_t hi = RoundHalfEven64(range * v / n);
      line += "[" + FormatInt(lo) + ".." + FormatInt(hi) + "]";
    }
  }
  return line;
}

// Class bits follow the condition bits, so the sum of both must fit a rule. The features' own
// NValues are not checked here; ForEachConditionLine does that as it goes.
void CheckRuleLayout(const TMaterial& m) {
  if (m.FeatureCount < 0 || m.FeatureCount > MaxFeatures || m.ClassCount < 0 ||
      m.ClassCount > MaxClasses || m.ConditionBits < 0 ||
      m.ConditionBits + m.ClassCount > MaxRuleLength)
    Fail("material beyond the rule layout");
}

}  // namespace

void ForEachConditionLine(const TMaterial& m, const RuleBits& bits,
                          const std::function<void(const std::string& line)>& line) {
  int32_t offset = 0;
  for (int32_t f = 1; f <= m.FeatureCount; ++f) {
    const TFeature& feature = m.Features[f];
    if (feature.NValues < 0 || offset + feature.NValues > m.ConditionBits)
      Fail("feature " + FormatInt(f) + " lies beyond the condition part");
    const std::string text = ConditionLine(feature, bits, offset);
    if (!text.empty()) line(text);
    // Advances even when the feature gave no line, since blocks have fixed places: value counts 3,
    // 3, 2, 1 start at offsets 0, 3, 6, 8.
    offset += feature.NValues;
  }
}

RuleTableReport ReportRuleSet(const TRuleSet& rules, const TMaterial& m,
                              RuleTableReport::Counts countedOn) {
  RuleTableReport report;
  report.CountedOn = countedOn;
  report.Examples = countedOn == RuleTableReport::Counts::Test ? m.TestCount() : m.LearnCount();
  // A count out of range is cut to fit here, whereas ShowRuleSetBin fails on one above MaxRules.
  const int32_t count = std::clamp<int32_t>(rules.RuleSetCount, 0, MaxRules);
  report.Rules.reserve(static_cast<size_t>(count));
  std::optional<RuleDescriber> describer;
  for (int32_t r = 1; r <= count; ++r) {
    const TRuleSetEntry& entry = rules.RuleSet[r];
    RuleRow row;
    row.Number = r;
    row.OK = entry.OK;
    row.Match = entry.Match;
    // Material the readable rules cannot be written for gives rows without
    // their texts, as the run log gets an error box instead of them.
    try {
      CheckRuleLayout(m);
      // Built once, on the first rule, and inside the try so that a failing constructor also ends
      // in "?" rows.
      if (!describer) describer.emplace(m);
      row.Conditions = ReportLines(m, describer->Describe(entry.Bits));
      for (int32_t c = 1; c <= m.ClassCount; ++c) {
        if (entry.Bits[m.ConditionBits + c] != '1') continue;
        if (!row.Class.empty()) row.Class += ", ";
        row.Class += m.Features[0].Values[c];
      }
    } catch (...) {
      // Number, OK and Match were set before the try, so the row keeps them.
      row.Conditions = {"?"};
    }
    report.Rules.push_back(std::move(row));
  }
  return report;
}

void ShowRuleSetBin(const TRuleSet& rules, const TMaterial& m, const LocaleInfo& locale,
                    RunLog& log, UserInterface& ui) {
  Guard(ui, "Error in ShowRuleSetBin!", [&] {
    if (rules.RuleSetCount > MaxRules) Fail("rule count out of range");
    // Comes before the header, so a bad layout leaves nothing of this listing in the log.
    CheckRuleLayout(m);
    // 1 - Header.
    log.WriteLine("");
    log.WriteLine("Name representation of the rules:");
    log.WriteLine("================================");
    log.WriteLine("");
    // 2 - One IF ... THEN block per rule.
    int64_t sumOK = 0, sumMatch = 0;
    for (int32_t r = 1; r <= rules.RuleSetCount; ++r) {
      const TRuleSetEntry& entry = rules.RuleSet[r];
      log.WriteLine("IF                          (R" + FormatInt(r) + " " + FormatInt(entry.OK) +
                    "/" + FormatInt(entry.Match) + ")");
      sumOK += entry.OK;
      sumMatch += entry.Match;
      ForEachConditionLine(m, entry.Bits, [&](const std::string& line) { log.WriteLine(line); });
      log.WriteLine("THEN");
      // Each class name ends its own line; with no class set, the closing
      // empty line ends the "class = " line instead.
      log.Write("class = ");
      for (int32_t c = 1; c <= m.ClassCount; ++c)
        if (entry.Bits[m.ConditionBits + c] == '1') log.WriteLine(m.Features[0].Values[c]);
      log.WriteLine("");
    }
    // 3 - The estimate: the examples no rule accounts for go to the default share.
    const int32_t learnCount = m.LearnCount();
    // With 200 examples, OK sum 150, Match sum 170 and DefaultP 0.6, 30 are uncovered and add 18,
    // giving 168 or 84.00%.
    const long double uncovered = static_cast<long double>(learnCount) - sumMatch;
    const double estimate = static_cast<double>(sumOK + uncovered * rules.DefaultP);
    // Guards the division below; the rule blocks are already written by then and stay in the log.
    if (learnCount == 0) Fail("no learning examples");
    // Taken from the unrounded estimate: 2.5 of 5 shows as count 2 but 50.00%.
    const long double percentage = static_cast<long double>(estimate) * 100 / learnCount;
    const std::string text = "Total performance about: (" + FormatInt(RoundHalfEven(estimate)) +
                             "/#" + FormatInt(learnCount) + ") " +
                             FormatFixed(percentage, 2, locale.DecimalSeparator) + "%";
    ui.AddLine(Memo::Memo2, text);
    log.WriteLine(text);
  });
}
