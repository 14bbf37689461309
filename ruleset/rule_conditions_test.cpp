/*
 * Checks rule descriptions in two ways. Hand-written bit strings over a material with one symbolic
 * and one continuous feature are compared with their exact report text, class and flags. Then
 * random features and rules are compared with IntervalNumber itself: a raw number must be accepted
 * by the ranges exactly when the bit of its interval is set. MixedMaterial builds the material for
 * all of these tests, so bit strings always run outlook, temp, classes.
 */
#include "ruleset/rule_conditions.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>

#include "base/guard.h"
#include "material/discretise.h"
#include "ruleset/ruleset_test_support.h"

using ruleset_testing::Bits;
using ruleset_testing::MakeMaterial;

namespace {

// Feature 1 symbolic with 3 values, feature 2 continuous over [min, max] in
// `intervals` intervals, two classes.
std::unique_ptr<TMaterial> MixedMaterial(double min, double max, int intervals) {
  auto m = MakeMaterial({3, intervals}, 2);
  TFeature& t = m->Features[2];
  t.Name = "temp";
  t.Kind = 'i';
  t.Min = min;
  t.Max = max;
  // Must equal the number of values given to MakeMaterial, or RuleDescriber refuses the material.
  t.NFeatures = intervals;
  // The interval names are made last, when the kind, the bounds and the count they are derived
  // from are in place.
  for (int j = 1; j <= intervals; ++j) t.Values[j] = IntervalName(t, j);
  m->Features[1].Name = "outlook";
  return m;
}

TEST(RuleConditionsTest, WritesValuesSetsAndMergedRangesWithTheMinimumAdded) {
  // temp over [10, 18] in 4 intervals: they start at 12, 14 and 16.
  const auto m = MixedMaterial(10, 18, 4);
  const RuleDescriber describer(*m);
  const struct {
    const char* Bits;
    const char* Text;
  } cases[] = {
      {"111"
       "1111"
       "10",
       ""},
      {"010"
       "1111"
       "10",
       "outlook = f1v2"},
      {"101"
       "1111"
       "10",
       "outlook in {f1v1, f1v3}"},
      {"111"
       "1000"
       "10",
       "temp < 12"},
      {"111"
       "1100"
       "10",
       "temp < 14"},
      {"111"
       "0011"
       "10",
       "temp >= 14"},
      {"111"
       "0001"
       "10",
       "temp >= 16"},
      {"111"
       "0110"
       "10",
       "temp in [12, 16)"},
      {"111"
       "0100"
       "10",
       "temp in [12, 14)"},
      {"111"
       "1001"
       "10",
       "(temp < 12 or temp >= 16)"},
      {"111"
       "1010"
       "10",
       "(temp < 12 or temp in [14, 16))"},
      {"110"
       "0110"
       "10",
       "outlook in {f1v1, f1v2} and temp in [12, 16)"},
  };
  for (const auto& c : cases) {
    const RuleConditions rule = describer.Describe(Bits(c.Bits));
    EXPECT_EQ(ConditionsText(*m, rule, ReportSyntax()), c.Text) << c.Bits;
    // Empty text and a default rule coincide in these cases only because no feature here rejects
    // all its values; such a feature would also write empty text.
    EXPECT_EQ(rule.Default(), std::string(c.Text).empty()) << c.Bits;
    EXPECT_EQ(rule.Class, 1) << c.Bits;
    EXPECT_FALSE(rule.NeverFires()) << c.Bits;
  }
}

TEST(RuleConditionsTest, ARuleWithoutAClassOrWithAFeatureAcceptingNothingNeverFires) {
  const auto m = MixedMaterial(10, 18, 4);
  const RuleDescriber describer(*m);
  // All features accept everything, so this would be a default rule, but without a class it still
  // decides nothing. The next two rules have a class and fail through an empty symbolic and an
  // empty continuous feature.
  EXPECT_TRUE(describer
                  .Describe(Bits("111"
                                 "1111"
                                 "00"))
                  .NeverFires());
  EXPECT_TRUE(describer
                  .Describe(Bits("000"
                                 "1111"
                                 "10"))
                  .NeverFires());
  EXPECT_TRUE(describer
                  .Describe(Bits("111"
                                 "0000"
                                 "10"))
                  .NeverFires());
  // Any character but '0' accepts a value; the highest class set wins.
  const RuleConditions rule =
      describer.Describe(Bits("1x1"
                              "1111"
                              "11"));
  // The x in the first block does not reject its value, so no feature takes part and the rule is a
  // default rule as well.
  EXPECT_EQ(rule.Class, 2);
  EXPECT_TRUE(rule.Default());
}

TEST(RuleConditionsTest, AMaterialNotCutIntoItsIntervalsIsRefused) {
  auto m = MixedMaterial(10, 18, 4);
  // Five intervals against four values: the bits could no longer be matched to intervals one to
  // one.
  m->Features[2].NFeatures = 5;
  EXPECT_THROW(RuleDescriber{*m}, Failure);
}

// The ranges of a continuous condition accept exactly the raw numbers that
// IntervalNumber puts into an accepted interval: random features, random rules,
// and raw numbers at, just below and just above every interval start, at and
// beyond the bounds, and at random.
TEST(RuleConditionsTest, RangesAcceptExactlyTheRawNumbersOfTheAcceptedIntervals) {
  // The fixed seed repeats the same sequence on each run, so a failure can be reproduced.
  std::mt19937_64 random(20261225);
  std::uniform_real_distribution<double> unit(0.0, 1.0);
  for (int trial = 0; trial < 300; ++trial) {
    // The exponent runs from -4 to 7, so the features range from tiny to large spans.
    const double scale = std::pow(10.0, static_cast<int>(unit(random) * 12) - 4);
    const double min = (unit(random) - 0.5) * scale;
    // The small addend keeps max above min even when the random number is 0.
    const double max = min + (unit(random) + 1e-9) * scale;
    const int n = 1 + static_cast<int>(unit(random) * 40);
    const auto m = MixedMaterial(min, max, n);
    const TFeature& f = m->Features[2];
    const RuleDescriber describer(*m);
    std::vector<double> raw = {min,
                               max,
                               std::nextafter(min, -INFINITY),
                               std::nextafter(max, INFINITY),
                               -std::numeric_limits<double>::max(),
                               std::numeric_limits<double>::max(),
                               0.0,
                               min - scale,
                               max + scale};
    for (int j = 2; j <= n; ++j) {
      const double start = IntervalStart(f, j);
      raw.insert(raw.end(),
                 {start, std::nextafter(start, -INFINITY), std::nextafter(start, INFINITY)});
      // The start is the first number of its interval.
      ASSERT_GE(IntervalNumber(f, start), j);
      // The start must be in interval j or above, not exactly in j, because an interval too narrow
      // to hold a double shares its start with the next one. The number just below must still be
      // in a lower interval.
      ASSERT_LT(IntervalNumber(f, std::nextafter(start, -INFINITY)), j);
    }
    // The factor runs from -0.1 to 1.1, so some numbers fall up to a tenth of the span outside the
    // bounds.
    for (int k = 0; k < 50; ++k) raw.push_back(min + (unit(random) * 1.2 - 0.1) * (max - min));
    for (int rule = 0; rule < 20; ++rule) {
      std::string bits = "111";
      std::vector<bool> accepted(n + 1, false);
      for (int j = 1; j <= n; ++j) {
        accepted[j] = unit(random) < 0.5;
        bits += accepted[j] ? '1' : '0';
      }
      bits += "10";
      const RuleConditions described = describer.Describe(Bits(bits));
      std::vector<RawRange> ranges;
      // The outlook block is 111 and takes no part, so if there is a condition at all, it is the
      // one for temp and stands first.
      if (!described.Conditions.empty()) ranges = described.Conditions[0].Ranges;
      // With every interval accepted there is no condition and hence no range, yet every number
      // must be accepted.
      const bool all = described.Conditions.empty();
      for (const double x : raw) {
        // The written bounds read back as the bound or the double below it.
        for (const RawRange& r : ranges) {
          if (!r.OpenBelow()) {
            const Threshold t = LowerThreshold(r.Lo);
            // An inclusive lower bound must read back as the bound itself, an exclusive one as the
            // double just below.
            ASSERT_EQ(std::stod(t.Text), t.Inclusive ? r.Lo : std::nextafter(r.Lo, -INFINITY));
          }
          if (!r.OpenAbove()) {
            const Threshold t = UpperThreshold(r.Hi);
            // The other way round from the lower bound: here the inclusive form is the one that
            // names the double below.
            ASSERT_EQ(std::stod(t.Text), t.Inclusive ? std::nextafter(r.Hi, -INFINITY) : r.Hi);
          }
        }
        ASSERT_EQ(all || RangesAccept(ranges, x), accepted[IntervalNumber(f, x)])
            << "min " << min << " max " << max << " n " << n << " bits " << bits << " x "
            << NumberText(x);
      }
    }
  }
}

}  // namespace
