#include "program/class_cuts.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/test_support.h"
#include "program/material_source.h"

namespace {

// A continuous feature 0..10 of four intervals and a symbolic one, as read:
// classes 1 below 5 and 2 above, with a test example on each side.
TMaterial RawMaterial() {
  TMaterial m;
  m.ClassCount = 2;
  m.FeatureCount = 2;
  TFeature& x = m.Features[1];
  x.Name = "x";
  x.Kind = 'i';
  x.Min = 0;
  x.Max = 10;
  x.NFeatures = 4;
  TFeature& colour = m.Features[2];
  colour.Kind = 's';
  colour.NValues = 2;
  m.LearnExamples.Clear(3);
  m.TestExamples.Clear(3);
  const double learn[][3] = {{1, 1, 1}, {1, 2, 2}, {1, 3, 1}, {1, 4, 2},
                             {2, 6, 1}, {2, 7, 2}, {2, 8, 1}, {2, 9, 2}};
  for (const auto& row : learn) m.LearnExamples.Append(row);
  const double test[][3] = {{1, 4.9, 1}, {2, 5.1, 2}, {2, 12, 1}};
  for (const auto& row : test) m.TestExamples.Append(row);
  return m;
}

std::vector<double> Column(const ExampleTable& t, int f) {
  std::vector<double> values;
  for (int32_t e = 1; e <= t.Count(); ++e) values.push_back(t.Value(e, f));
  return values;
}

TEST(CutByClasses, MdlCutsWhereTheLearningClassesChange) {
  TMaterial m = RawMaterial();
  CutForLearning(m, CutKind::Mdl);
  const TFeature& x = m.Features[1];
  EXPECT_EQ(x.Kind, 's');
  ASSERT_EQ(x.NValues, 2);
  EXPECT_EQ(x.Values[1], "<5");
  EXPECT_EQ(x.Values[2], ">=5");
  EXPECT_EQ(Column(m.LearnExamples, 1), (std::vector<double>{1, 1, 1, 1, 2, 2, 2, 2}));
  EXPECT_EQ(Column(m.TestExamples, 1), (std::vector<double>{1, 2, 2}));
  EXPECT_EQ(Column(m.LearnExamples, 2), (std::vector<double>{1, 2, 1, 2, 1, 2, 1, 2}));
  EXPECT_EQ(m.ConditionBits, 4);
  EXPECT_EQ(m.RuleLength, 6);
  EXPECT_FALSE(m.LearnExamples.AsRead);

  // The test examples take no part in the cuts.
  TMaterial other = RawMaterial();
  for (int32_t e = 1; e <= other.TestCount(); ++e) other.TestExamples.SetValue(e, 1, 0.5);
  CutByClasses(other, CutKind::Mdl);
  EXPECT_EQ(other.Features[1].Values[1], "<5");
}

TEST(CutByClasses, FrequencyAndWidth) {
  TMaterial m = RawMaterial();
  CutForLearning(m, CutKind::Frequency);
  ASSERT_EQ(m.Features[1].NValues, 4);  // the feature's four intervals
  EXPECT_EQ(m.Features[1].Values[1], "<2.5");
  EXPECT_EQ(m.Features[1].Values[4], ">=8");
  EXPECT_EQ(Column(m.LearnExamples, 1), (std::vector<double>{1, 1, 2, 2, 3, 3, 4, 4}));

  // Width is the load's equal intervals of the names file.
  TMaterial width = RawMaterial();
  CutForLearning(width, CutKind::Width);
  EXPECT_EQ(width.Features[1].Kind, 'i');
  EXPECT_EQ(Column(width.LearnExamples, 1), (std::vector<double>{1, 1, 2, 2, 3, 3, 4, 4}));
  EXPECT_EQ(Column(width.TestExamples, 1), (std::vector<double>{2, 3, 4}));
}

// The command line's material: a stem read with its continuous features cut
// by the classes, the symbolic ones as they are.
TEST(CutByClasses, AStemReadWithMdlCuts) {
  testing_support::TempDir dir;
  const std::string stem = testing_support::CopyExample("iris", dir.Path());
  MaterialParts parts;
  parts.Cuts = CutKind::Mdl;
  const LoadedMaterial cut = ReadMaterial(stem, ImportOptions(), parts);
  ASSERT_TRUE(cut.Ok()) << cut.Error.Text();
  const LoadedMaterial plain = ReadMaterial(stem, ImportOptions());
  ASSERT_TRUE(plain.Ok());
  const TMaterial& m = *cut.Material;
  for (int f = 1; f <= m.FeatureCount; ++f) {
    EXPECT_EQ(m.Features[f].Kind, 's') << f;
    EXPECT_LT(m.Features[f].NValues, plain.Material->Features[f].NValues) << f;
  }
  EXPECT_EQ(m.LearnCount(), plain.Material->LearnCount());
  EXPECT_EQ(m.TestCount(), plain.Material->TestCount());
  EXPECT_EQ(m.ClassFraction, plain.Material->ClassFraction);
}

}  // namespace
