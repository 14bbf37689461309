#include "material/discretise.h"

#include <cmath>

#include "base/guard.h"
#include "base/number_format.h"

namespace {

// The feature's range as a 64-bit number, as both formulas take it.
double RangeOf(const TFeature& f) {
  return static_cast<double>(static_cast<long double>(f.Max) - f.Min);
}

void ToIntervals(ExampleTable& table, const TFeature& f, int32_t feature) {
  if (!table.AsRead || feature >= table.Width()) return;
  for (int32_t e = 1; e <= table.Count(); ++e)
    table.SetValue(e, feature, IntervalNumber(f, table.Value(e, feature)));
}

}  // namespace

std::string IntervalName(const TFeature& f, int32_t j) {
  // Divide first, then multiply by the range, in extended precision; the
  // bounds are distances from Min.
  const long double range = RangeOf(f);
  const long double n = f.NFeatures;
  const int64_t lo = RoundHalfEven64(static_cast<long double>(j - 1) / n * range);
  const int64_t hi = RoundHalfEven64(static_cast<long double>(j) / n * range);
  const std::string name = "[" + FormatInt(lo) + "..." + FormatInt(hi) + "]";
  return name.size() > MaxNameLength ? name.substr(0, MaxNameLength) : name;
}

int32_t IntervalNumber(const TFeature& f, double x) {
  const long double range = RangeOf(f);
  if (range == 0) Fail("division by zero: the feature's Max equals its Min");
  const long double t = std::trunc((static_cast<long double>(x) - f.Min) / range * f.NFeatures);
  if (std::isnan(t)) Fail("the interval of a value cannot be computed");
  // Above the last interval: the last one; more than one interval below Min:
  // the first one.
  if (t + 1 > f.NFeatures) return f.NFeatures;
  if (t + 1 < 1) return 1;
  return static_cast<int32_t>(t) + 1;
}

void DiscretiseFeature(TMaterial& m, int32_t feature) {
  if (feature < 1 || feature > m.FeatureCount || feature > MaxFeatures)
    Fail("no feature " + FormatInt(feature));
  TFeature& f = m.Features[feature];
  // 1 - A symbolic feature stays as it is.
  if (f.Kind == 's') return;
  const int32_t n = f.NFeatures;
  if (n < 1 || n > MaxValues) Fail("a continuous feature with " + FormatInt(n) + " intervals");
  // 2 - The intervals become the feature's values.
  f.NValues = n;
  for (int32_t j = 1; j <= n; ++j) f.Values[j] = IntervalName(f, j);
  // 3 - Numbers as read become interval numbers, learning examples first.
  ToIntervals(m.LearnExamples, f, feature);
  ToIntervals(m.TestExamples, f, feature);
}

void DiscretiseMaterial(TMaterial& m) {
  int32_t conditionBits = 0;
  for (int f = 1; f <= m.FeatureCount; ++f) {
    DiscretiseFeature(m, f);
    conditionBits += m.Features[f].NValues;
  }
  m.LearnExamples.AsRead = false;
  m.TestExamples.AsRead = false;
  m.ConditionBits = conditionBits;
  m.RuleLength = m.ClassCount + m.ConditionBits;
}
