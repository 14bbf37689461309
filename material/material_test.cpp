/*
 * Checks the example table's block storage, the value names that get a table only on writing, and
 * the material's reset, input count and error limit. Each test builds its own objects, and those
 * that need a user interface pass a RecordingUi, whose recorded state they can query afterwards.
 * The numbers are chosen to fall on block edges, on the last value index and on the error limit.
 */
#include "material/material.h"

#include <gtest/gtest.h>

#include <utility>

#include "base/guard.h"
#include "base/recording_ui.h"

TEST(ExampleTable, HoldsRowsAcrossBlocksAndIsFreedByClear) {
  ExampleTable t;
  t.Clear(3);
  const int32_t n = 10000;  // more than two blocks
  for (int32_t e = 1; e <= n; ++e) {
    const double row[3] = {double(e % 7), double(e), -double(e)};
    t.Append(row);
  }
  ASSERT_EQ(t.Count(), n);
  // 4096 is the last row of the first block and 4097 the first of the second; 8192 and 8193 are
  // the next such pair.
  for (int32_t e : {1, 4095, 4096, 4097, 8192, 8193, n}) {
    SCOPED_TRACE(e);
    EXPECT_EQ(t.Value(e, 0), e % 7);
    EXPECT_EQ(t[e].Value(1), e);
    EXPECT_EQ(t[e].Value(2), -e);
    EXPECT_FALSE(t.Covered(e));
  }
  // Values beyond the width read as 0 and are not written (the next row stays).
  EXPECT_EQ(t.Value(5, 3), 0.0);
  EXPECT_EQ(t[5].Value(3), 0.0);
  // Without the width check, column 3 of row 5 would be the first value of row 6, which must still
  // be 6.
  t.SetValue(5, 3, 99);
  EXPECT_EQ(t.Value(6, 0), 6 % 7);
  t.SetValue(5, 2, 1.5);
  EXPECT_EQ(t.Value(5, 2), 1.5);
  t.SetCovered(4097, true);
  EXPECT_TRUE(t.Covered(4097));
  t.AsRead = false;

  t.Clear(2);
  EXPECT_EQ(t.Count(), 0);
  EXPECT_EQ(t.Width(), 2);
  EXPECT_TRUE(t.AsRead);
  const double row[2] = {1, 2};
  // Enough rows to reach number 4097 again, which was marked covered before Clear, so a flag that
  // survived would show.
  for (int i = 0; i < 4097; ++i) t.Append(row);
  EXPECT_FALSE(t.Covered(4097));  // a new example is never covered
  EXPECT_EQ(t.Value(4097, 1), 2.0);
}

// A feature's names read empty until written, a written name stays where it
// is, a copy has names of its own, and a table never made equals one whose
// names are all empty.
TEST(ValueNames, EmptyUntilWrittenAndCopiedWhole) {
  ValueNames names;
  // Reading through a const reference picks the const operator[], which does not make the table;
  // names[1] on the non-const object would.
  const ValueNames& read = names;
  EXPECT_TRUE(read[1].empty());
  EXPECT_TRUE(read[MaxValues].empty());
  EXPECT_EQ(names, ValueNames());
  std::string& first = names[1];
  first = "sunny";
  names[MaxValues] = "last";
  EXPECT_EQ(&first, &names[1]);
  EXPECT_EQ(read[1], "sunny");
  EXPECT_FALSE(names == ValueNames());
  ValueNames copy = names;
  copy[1] = "rainy";
  EXPECT_EQ(read[1], "sunny") << "the copy shares its names";
  EXPECT_EQ(copy[MaxValues], "last");
  // The table stays made here, so the comparison below has to go by the names and not by whether a
  // table exists.
  names[1].clear();
  names[MaxValues].clear();
  EXPECT_EQ(names, ValueNames()) << "a table of empty names is equal to none";
  copy.Clear();
  EXPECT_TRUE(std::as_const(copy)[1].empty());
}

TEST(Material, NulstellenKeepsBoundsAndExamples) {
  TMaterial m;
  RecordingUi ui;
  m.FeatureCount = 2;
  m.ClassCount = 2;
  // The reference stays valid across Nulstellen, which resets the entries of the fixed array in
  // place.
  TFeature& f = m.Features[1];
  f.Name = "age";
  f.Values[1] = "continuous";
  f.Values[255] = "x";
  f.NValues = 1;
  f.Kind = 'i';
  f.Min = -3;
  f.Max = 7;
  f.NFeatures = 4;
  m.LearnExamples.Clear(3);
  const double row[3] = {1, 2, 3};
  m.LearnExamples.Append(row);
  Nulstellen(m, ui);
  EXPECT_EQ(m.FeatureCount, 0);
  EXPECT_EQ(m.ClassCount, 0);
  EXPECT_EQ(f.Name, "");
  EXPECT_EQ(f.Values[1], "");
  EXPECT_EQ(f.Values[255], "");
  EXPECT_EQ(f.NValues, 0);
  EXPECT_EQ(f.Kind, '?');
  EXPECT_EQ(f.Min, -3);
  EXPECT_EQ(f.Max, 7);
  EXPECT_EQ(f.NFeatures, 4);
  EXPECT_EQ(m.LearnCount(), 1);
  EXPECT_TRUE(ui.Errors().empty());
}

TEST(Material, CalculateNofAnnInputCountsOneInputPerContinuousFeature) {
  TMaterial m;
  RecordingUi ui;
  EXPECT_EQ(CalculateNofAnnInput(m, ui), 0);
  // A negative count, as after a names file without a taken line, gives no inputs.
  m.FeatureCount = -1;
  EXPECT_EQ(CalculateNofAnnInput(m, ui), 0);
  m.FeatureCount = 3;
  const auto set = [&](int f, int32_t nValues, char kind) {
    m.Features[f].NValues = nValues;
    m.Features[f].Kind = kind;
  };
  set(1, 3, 's');
  set(2, 1, 'i');  // 10 intervals, not yet discretised
  set(3, 2, 's');
  // 3 values + 1 continuous + 2 values = 6; counting NValues for feature 2 as well would give 15
  // after the change below.
  EXPECT_EQ(CalculateNofAnnInput(m, ui), 6);
  m.Features[2].NValues = 10;  // discretised: the Kind stays 'i'
  EXPECT_EQ(CalculateNofAnnInput(m, ui), 6);
}

TEST(Material, TheSixthCountedErrorStopsTheReading) {
  TMaterial m;
  RecordingUi ui;
  int after = 0;
  EXPECT_EQ(RunReading(m,
                       [&] {
                         // The loop would run to 7, but the sixth CountError throws before `after`
                         // is set, so `after` stays 5 while RunReading returns 6.
                         for (int i = 1; i <= 7; ++i) {
                           CountError(m, ui);
                           after = i;
                         }
                       }),
            6);
  EXPECT_EQ(after, 5);  // nothing ran after the sixth
  EXPECT_FALSE(ui.Ended());
  EXPECT_TRUE(StoppedReading(m.ErrorCount));
  // Five errors are still within the limit, since only a count above MaxErrors stops a reading.
  EXPECT_FALSE(StoppedReading(MaxErrors));
}
