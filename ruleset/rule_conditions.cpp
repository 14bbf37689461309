/*
 * Turns a rule's string into conditions on the features' own values and writes those conditions as
 * text. RuleDescriber checks the material's layout once; Describe then walks the string feature by
 * feature and takes the bounds of continuous ranges from Starts. IntervalStart finds such a bound
 * by searching the doubles with IntervalNumber itself, so the ranges follow the discretisation
 * rather than a rounded formula. ConditionText puts one condition into the words of a
 * ConditionSyntax, and ConditionsText and ReportLines build whole rules from it.
 */
#include "ruleset/rule_conditions.h"

#include <algorithm>
#include <bit>
#include <charconv>
#include <cmath>
#include <limits>
#include <numeric>

#include "base/guard.h"
#include "base/number_format.h"
#include "learner/fitness.h"
#include "material/discretise.h"

namespace {

constexpr double kInfinity = std::numeric_limits<double>::infinity();

// The doubles in their order as 64-bit keys: -0.0 and +0.0 share key 0.
int64_t KeyOf(double x) {
  // Clearing the sign bit leaves the magnitude, and negating that puts the negative numbers in
  // rising order. Neighbouring doubles have keys 1 apart: the smallest positive one has key 1, its
  // negative key -1.
  const auto bits = std::bit_cast<int64_t>(x);
  return bits < 0 ? -(bits & std::numeric_limits<int64_t>::max()) : bits;
}

double FromKey(int64_t key) {
  // Key 0 comes back as +0.0, so a search never returns -0.0.
  if (key >= 0) return std::bit_cast<double>(key);
  return std::bit_cast<double>(
      static_cast<int64_t>(static_cast<uint64_t>(-key) | (uint64_t{1} << 63)));
}

}  // namespace

bool RawRange::OpenBelow() const {
  return Lo == -kInfinity;
}

bool RawRange::OpenAbove() const {
  return Hi == kInfinity;
}

bool RuleConditions::NeverFires() const {
  if (Class == 0) return true;
  for (const FeatureCondition& c : Conditions)
    if (c.AcceptsNothing()) return true;
  return false;
}

double IntervalStart(const TFeature& f, int32_t j) {
  // Interval 1 has no start to find: Describe leaves it open at the bottom.
  if (j < 2 || j > f.NFeatures) Fail("no interval start " + FormatInt(j));
  // IntervalNumber does not decrease with x: search the finite doubles for
  // the first one in interval j or above. The largest is in the last interval.
  const auto index = [&f](int64_t key) { return IntervalNumber(f, FromKey(key)); };
  int64_t lo = KeyOf(-std::numeric_limits<double>::max());
  int64_t hi = KeyOf(std::numeric_limits<double>::max());
  // Past this return index(lo) < j <= index(hi) holds. The steps and the bisection both keep it,
  // so hi ends as the first double wanted.
  if (index(lo) >= j) return FromKey(lo);
  // The first one lies near the interval's start as the formula gives it:
  // steps from there that double bracket it in a few evaluations, where a
  // search over all doubles takes 64.
  const long double guess = f.Min + static_cast<long double>(j - 1) *
                                        (static_cast<long double>(f.Max) - f.Min) /
                                        static_cast<long double>(f.NFeatures);
  // With Min 0, Max 10 and 5 intervals the guess for j = 3 is 0 + 2 * 10 / 5 = 4. A guess that is
  // NaN or beyond the doubles is ignored, and the bisection covers the whole span.
  if (std::isfinite(guess) && std::fabs(guess) <= std::numeric_limits<double>::max()) {
    const int64_t at = std::clamp(KeyOf(static_cast<double>(guess)), lo, hi);
    const bool above = index(at) >= j;
    (above ? hi : lo) = at;
    // The distances 1, 2, 4 and so on are measured from at, not from the last point: downwards
    // when at already lies in interval j or above, upwards otherwise. The first point on the other
    // side closes the bracket.
    for (int64_t step = 1; step <= std::numeric_limits<int64_t>::max() / 2; step *= 2) {
      int64_t next;
      if (above ? __builtin_sub_overflow(at, step, &next) : __builtin_add_overflow(at, step, &next))
        break;
      // Nothing is learned at or outside the bracket, so the bisection takes over with the ends as
      // they are.
      if (next <= lo || next >= hi) break;
      if ((index(next) >= j) != above) {
        (above ? lo : hi) = next;
        break;
      }
      (above ? hi : lo) = next;
    }
  }
  while (lo + 1 < hi) {
    // For two large keys lo + hi would overflow, which std::midpoint avoids. While the ends are
    // more than 1 apart the result lies strictly between them, so the loop ends.
    const int64_t mid = std::midpoint(lo, hi);
    if (index(mid) >= j)
      hi = mid;
    else
      lo = mid;
  }
  return FromKey(hi);
}

bool RangesAccept(const std::vector<RawRange>& ranges, double x) {
  // A bound shared by two ranges belongs to the upper one alone. NaN is in no range, as both
  // comparisons are false.
  for (const RawRange& r : ranges)
    if (x >= r.Lo && x < r.Hi) return true;
  return false;
}

RuleDescriber::RuleDescriber(const TMaterial& m) : m_(m) {
  if (m.FeatureCount < 0 || m.FeatureCount > MaxFeatures || m.ClassCount < 0 ||
      m.ClassCount > MaxClasses || m.ConditionBits < 0 ||
      m.ConditionBits + m.ClassCount > MaxRuleLength)
    Fail("the material lies beyond the rule layout");
  starts_.resize(static_cast<size_t>(m.FeatureCount) + 1);
  int32_t bits = 0;
  for (int32_t f = 1; f <= m.FeatureCount; ++f) {
    const TFeature& feature = m.Features[f];
    if (feature.NValues < 0 || feature.NValues > MaxValues)
      Fail("feature " + FormatInt(f) + " has " + FormatInt(feature.NValues) + " values");
    bits += feature.NValues;
    if (feature.Kind == 's') continue;
    // Position v of a continuous block is read as interval v, so there must be as many values as
    // intervals.
    if (feature.NValues != feature.NFeatures)
      Fail("feature " + FormatInt(f) + " is not cut into its intervals");
  }
  // Describe finds each block by adding up NValues, so a different total would put the blocks out
  // of step with the condition part.
  if (bits != m.ConditionBits) Fail("the features' values do not fill the condition part");
}

const std::vector<double>& RuleDescriber::Starts(int32_t f) const {
  std::vector<double>& starts = starts_[f];
  // An empty vector marks a feature not asked for yet. The filled one has NFeatures + 1 entries so
  // that j indexes it directly; Describe does not read entries 0 and 1.
  if (starts.empty()) {
    const TFeature& feature = m_.Features[f];
    starts.assign(static_cast<size_t>(feature.NFeatures) + 1, 0.0);
    for (int32_t j = 2; j <= feature.NFeatures; ++j) starts[j] = IntervalStart(feature, j);
  }
  return starts;
}

RuleConditions RuleDescriber::Describe(const RuleBits& bits) const {
  const TMaterial& m = m_;
  RuleConditions rule;
  // The number of positions taken by the features before f. Positions count from 1, as v does.
  int32_t offset = 0;
  for (int32_t f = 1; f <= m.FeatureCount; ++f) {
    const TFeature& feature = m.Features[f];
    const int32_t n = feature.NValues;
    bool takesPart = false;
    for (int32_t v = 1; v <= n; ++v) takesPart = takesPart || bits[offset + v] == '0';
    if (takesPart) {
      FeatureCondition c;
      c.Feature = f;
      c.Continuous = feature.Kind != 's';
      for (int32_t v = 1; v <= n; ++v) {
        if (bits[offset + v] == '0') continue;
        if (!c.Continuous) {
          // A case's value is read as the first value of its name: a later
          // value of the same name never occurs.
          bool first = true;
          // Rejected values are compared too: for the names a, b, a with only position 1 rejected,
          // value 3 is dropped as well and just b is accepted.
          for (int32_t w = 1; w < v && first; ++w) first = feature.Values[w] != feature.Values[v];
          if (first) c.Values.push_back(v);
          continue;
        }
        // Interval v continues the range that ends where it starts.
        double lo = -kInfinity, hi = kInfinity;
        if (v > 1) lo = Starts(f)[v];
        if (v < n) hi = Starts(f)[v + 1];
        // This happens when two starts coincide. Leaving the interval out does not split a range,
        // since the next interval starts at the same number.
        if (!(lo < hi)) continue;  // no double falls into the interval
        // With starts 10 and 20, accepting intervals 1 and 2 gives one range below 20; accepting 1
        // and 3 gives two, below 10 and from 20 on.
        if (!c.Ranges.empty() && c.Ranges.back().Hi == lo)
          c.Ranges.back().Hi = hi;
        else
          c.Ranges.push_back({lo, hi});
      }
      rule.Conditions.push_back(std::move(c));
    }
    offset += n;
  }
  rule.Class = RuleClass(m, bits);
  return rule;
}

std::string NumberText(double x) {
  char text[40];
  // std::to_chars ignores the locale and writes no closing NUL, hence the end taken from res.ptr.
  // The shortest exact text of a double has at most 24 characters, so the buffer suffices.
  const auto res = std::to_chars(text, text + sizeof text, x);
  return std::string(text, res.ptr);
}

namespace {

// The text of x, or of the double just below it when that is shorter.
Threshold Shorter(double x, bool inclusive) {
  // No double lies between x and its lower neighbour, so changing the number and flipping
  // Inclusive together keeps the same set. At equal length x itself stays.
  Threshold t{NumberText(x), inclusive};
  const double below = std::nextafter(x, -kInfinity);
  if (std::isfinite(below)) {
    std::string text = NumberText(below);
    if (text.size() < t.Text.size()) t = {std::move(text), !inclusive};
  }
  return t;
}

}  // namespace

Threshold LowerThreshold(double lo) {
  return Shorter(lo, true);
}

Threshold UpperThreshold(double hi) {
  return Shorter(hi, false);
}

const ConditionSyntax& ReportSyntax() {
  static const ConditionSyntax syntax = [] {
    ConditionSyntax s;
    s.Name = [](const std::string& name) { return name; };
    s.Literal = [](const std::string& value) { return value; };
    s.And = " and ";
    s.Or = " or ";
    s.Equals = " = ";
    s.SetOpen = " in {";
    s.SetSep = ", ";
    s.SetClose = "}";
    s.Less = " < ";
    s.LessEqual = " <= ";
    s.Greater = " > ";
    s.GreaterEqual = " >= ";
    s.GroupOpen = "(";
    s.GroupClose = ")";
    // A round bracket on the left or a square one on the right shows that Shorter chose the
    // neighbour below.
    s.Range = [](const std::string& name, const Threshold& lo, const Threshold& hi) {
      return name + " in " + (lo.Inclusive ? "[" : "(") + lo.Text + ", " + hi.Text +
             (hi.Inclusive ? "]" : ")");
    };
    return s;
  }();
  return syntax;
}

std::string ConditionText(const TMaterial& m, const FeatureCondition& c,
                          const ConditionSyntax& syntax, const OriginalNames& names) {
  const std::string name = syntax.Name(names.Feature(m, c.Feature));
  auto value = [&](int32_t v) { return syntax.Literal(names.Value(m, c.Feature, v)); };
  std::string text;
  if (!c.Continuous) {
    if (c.Values.size() == 1) return name + syntax.Equals + value(c.Values[0]);
    // ReportLines recognises a condition that accepts nothing by its empty text; a continuous one
    // without ranges gives the same from the loop below.
    if (c.Values.empty()) return text;
    text = name + syntax.SetOpen;
    for (size_t i = 0; i < c.Values.size(); ++i)
      text += (i > 0 ? syntax.SetSep : std::string()) + value(c.Values[i]);
    return text + syntax.SetClose;
  }
  auto lower = [&](const Threshold& t) {
    return name + (t.Inclusive ? syntax.GreaterEqual : syntax.Greater) + t.Text;
  };
  auto upper = [&](const Threshold& t) {
    return name + (t.Inclusive ? syntax.LessEqual : syntax.Less) + t.Text;
  };
  for (size_t i = 0; i < c.Ranges.size(); ++i) {
    const RawRange& r = c.Ranges[i];
    if (i > 0) text += syntax.Or;
    if (r.OpenBelow()) {
      text += upper(UpperThreshold(r.Hi));
    } else if (r.OpenAbove()) {
      text += lower(LowerThreshold(r.Lo));
    } else if (syntax.Range) {
      text += syntax.Range(name, LowerThreshold(r.Lo), UpperThreshold(r.Hi));
    } else {
      text += syntax.GroupOpen + lower(LowerThreshold(r.Lo)) + syntax.And +
              upper(UpperThreshold(r.Hi)) + syntax.GroupClose;
    }
  }
  return text;
}

std::string ConditionsText(const TMaterial& m, const RuleConditions& rule,
                           const ConditionSyntax& syntax, const OriginalNames& names) {
  std::string text;
  for (const FeatureCondition& c : rule.Conditions) {
    // A condition that accepts nothing has no text and would leave a bare And, so callers must
    // keep such rules out; the export does so in ListOf.
    if (!text.empty()) text += syntax.And;
    // And binds tighter than Or in SQL and Python, so without the group a second range would hold
    // regardless of the other conditions.
    const bool group = c.Continuous && c.Ranges.size() > 1;
    text += (group ? syntax.GroupOpen : std::string()) + ConditionText(m, c, syntax, names) +
            (group ? syntax.GroupClose : std::string());
  }
  return text;
}

std::vector<std::string> ReportLines(const TMaterial& m, const RuleConditions& rule,
                                     const OriginalNames& names) {
  std::vector<std::string> lines;
  for (const FeatureCondition& c : rule.Conditions) {
    const std::string text = ConditionText(m, c, ReportSyntax(), names);
    if (text.empty())
      lines.push_back(names.Feature(m, c.Feature) + " accepts no value");
    else if (c.Continuous && c.Ranges.size() > 1)
      lines.push_back("(" + text + ")");
    else
      lines.push_back(text);
  }
  return lines;
}
