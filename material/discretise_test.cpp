/*
 * Checks how numbers as read become interval numbers and how the intervals get their names. Two
 * tables of cases feed IntervalNumber and IntervalName with features built by hand. The other
 * tests go through DiscretiseFeature: one on a material read from text, where both example tables
 * are converted, the other on a hand-made material whose equal bounds, bad counts and bad feature
 * numbers must surface as Failure.
 */
#include "material/discretise.h"

#include <gtest/gtest.h>

#include <cmath>
#include <sstream>

#include "base/guard.h"
#include "base/recording_ui.h"
#include "base/test_support.h"
#include "material/example_reader.h"
#include "material/names_reader.h"

using testing_support::FixedLocale;

namespace {

// NValues starts at 1, so a later 2 shows that DiscretiseFeature has set it.
TFeature Continuous(double min, double max, int32_t intervals) {
  TFeature f;
  f.Kind = 'i';
  f.NValues = 1;
  f.Min = min;
  f.Max = max;
  f.NFeatures = intervals;
  return f;
}

struct NumberCase {
  double Min, Max;
  int32_t N;
  double X;
  int32_t Interval;
};

// The truncated distance from Min, in interval widths, plus 1 is the result. In 0..120 over 10,
// the value 12 gives 1 + 1 = 2; 120 gives 10 + 1 and is held at 10; -5 truncates to 0 and is
// interval 1 without a clamp, while -30 truncates to -2 and needs it.
const NumberCase kNumberCases[] = {
    {0, 120, 10, 0, 1},       {0, 120, 10, 11.9, 1}, {0, 120, 10, 12, 2},
    {0, 120, 10, 119.99, 10}, {0, 120, 10, 120, 10}, {0, 120, 10, 120.5, 10},
    {0, 120, 10, 130, 10},    {0, 120, 10, -5, 1},   {0, 120, 10, -30, 1},  // far below Min
    {0.1, 0.7, 3, 0.3, 1},  // just below 1 in extended precision
    {-1, 1, 10, 0.6, 8},      {-1, 1, 10, -0.2, 4},  {-20, 40, 6, 39.9, 6},
    {-20, 40, 6, -20, 1},     {-20, 40, 6, 0, 3},
};

struct NameCase {
  double Min, Max;
  int32_t N, J;
  std::string Name;
};

// Max below Min gives a negative range, so 10..0 over 2 ends at 2 / 2 * -10 = -10. The last name
// would have 26 characters and loses its closing bracket.
const NameCase kNameCases[] = {
    {0, 120, 10, 1, "[0...12]"},
    {0, 120, 10, 2, "[12...24]"},
    {0, 120, 10, 10, "[108...120]"},
    {-20, 40, 6, 1, "[0...10]"},
    {-20, 40, 6, 6, "[50...60]"},
    {0, 5, 2, 1, "[0...2]"},  // the half, 2.5, rounds to even
    {0, 5, 2, 2, "[2...5]"},
    {0, 1, 10, 6, "[0...1]"},  // the half, 0.5, rounds to even
    {10, 0, 2, 2, "[-5...-10]"},
    {0, 3e9, 3, 3, "[2000000000...3000000000]"},
    {0, -9e18, 1, 1, "[0...-9000000000000000000"},  // cut to 25
};

}  // namespace

TEST(Discretise, IntervalNumbers) {
  for (const NumberCase& c : kNumberCases) {
    SCOPED_TRACE(testing::Message() << c.X << " in " << c.Min << ".." << c.Max << "/" << c.N);
    EXPECT_EQ(IntervalNumber(Continuous(c.Min, c.Max, c.N), c.X), c.Interval);
  }
  // The case above that needs extended precision: 64-bit arithmetic gives 2.
  volatile double x = 0.3, min = 0.1, range = 0.7 - 0.1;
  // The volatile doubles keep the compiler from working the quotient out beforehand in a higher
  // precision.
  EXPECT_EQ(std::trunc((x - min) / range * 3) + 1, 2.0);
}

TEST(Discretise, IntervalNames) {
  for (const NameCase& c : kNameCases) {
    SCOPED_TRACE(c.Name);
    EXPECT_EQ(IntervalName(Continuous(c.Min, c.Max, c.N), c.J), c.Name);
  }
}

TEST(Discretise, FeaturesOfTheMaterial) {
  TMaterial m;
  RecordingUi ui;
  std::istringstream names(
      "yes, no.\noutlook: sunny, rainy.\ntemperature: continuous, 0, 120, 10.\n");
  ASSERT_EQ(ReadNamesFrom(m, names, FixedLocale(), ui), 0);
  std::istringstream learn("sunny,0,yes\nrainy,11.9,no\nrainy,120.5,no\n"), test("sunny,12,no\n");
  // The one error is 120.5, above Max; its example is stored all the same and is needed below as
  // row 3.
  ASSERT_EQ(ReadExamplesFrom(m, ExampleKind::Learn, learn, FixedLocale(), ui), 1);
  ASSERT_EQ(ReadExamplesFrom(m, ExampleKind::Test, test, FixedLocale(), ui), 0);
  for (int f = 1; f <= m.FeatureCount; ++f) DiscretiseFeature(m, f);
  const TFeature& outlook = m.Features[1];
  EXPECT_EQ(outlook.NValues, 2);
  EXPECT_EQ(outlook.Values[2], "rainy");
  const TFeature& t = m.Features[2];
  EXPECT_EQ(t.NValues, 10);
  EXPECT_EQ(t.Kind, 'i');
  EXPECT_EQ(t.Values[1], "[0...12]");
  EXPECT_EQ(t.Values[10], "[108...120]");
  EXPECT_EQ(m.LearnExamples.Value(1, 2), 1);
  EXPECT_EQ(m.LearnExamples.Value(2, 2), 1);
  EXPECT_EQ(m.LearnExamples.Value(3, 2), 10);
  EXPECT_EQ(m.LearnExamples.Value(3, 1), 2);  // symbolic values untouched
  EXPECT_EQ(m.TestExamples.Value(1, 2), 2);

  // Tables no longer as read keep their numbers; names and NValues are set.
  m.LearnExamples.AsRead = false;
  m.TestExamples.AsRead = false;
  m.Features[2].Values[1].clear();
  DiscretiseFeature(m, 2);
  EXPECT_EQ(t.Values[1], "[0...12]");
  // Converted a second time, 10 would count as a temperature and become interval 1.
  EXPECT_EQ(m.LearnExamples.Value(3, 2), 10);
  EXPECT_EQ(m.TestExamples.Value(1, 2), 2);
}

TEST(Discretise, FailuresAreLeftToTheCaller) {
  TMaterial m;
  m.FeatureCount = 1;
  m.Features[1] = Continuous(5, 5, 2);
  // Max = Min without an example to convert: names only.
  DiscretiseFeature(m, 1);
  EXPECT_EQ(m.Features[1].Values[2], "[0...0]");
  m.LearnExamples.Clear(2);
  const double row[2] = {1, 5};
  m.LearnExamples.Append(row);
  // The range is divided by only when an example is converted, so this one row turns the accepted
  // call above into a Failure.
  EXPECT_THROW(DiscretiseFeature(m, 1), Failure);
  EXPECT_EQ(m.Features[1].NValues, 2);

  // Interval counts the table cannot hold, and features that do not exist.
  for (int32_t n : {0, -3, 256}) {
    m.Features[1] = Continuous(0, 1, n);
    EXPECT_THROW(DiscretiseFeature(m, 1), Failure) << n;
  }
  EXPECT_THROW(DiscretiseFeature(m, 2), Failure);
  // Entry 0 holds the class, which is not a feature to cut.
  EXPECT_THROW(DiscretiseFeature(m, 0), Failure);
}
