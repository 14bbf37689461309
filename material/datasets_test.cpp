// Every real data set reads without a single error and gives the figures its
// README lists.

#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <sstream>

#include "base/recording_ui.h"
#include "base/test_support.h"
#include "material/discretise.h"
#include "material/example_reader.h"
#include "material/names_reader.h"

using testing_support::FixedLocale;

namespace {

// RuleLength is the total after the '=' in the README: the condition bits plus one position per
// class.
struct Figures {
  int32_t Learn = 0, Test = 0, Symbolic = 0, Continuous = 0, Classes = 0, RuleLength = 0;
};

// The cells of one row of a Markdown table, trimmed.
std::vector<std::string> Cells(const std::string& line) {
  std::vector<std::string> cells;
  std::istringstream in(line);
  std::string cell;
  // Dropping the text before the first bar makes index 0 the name column. A bar at the very end of
  // the line adds no empty cell, since getline then finds nothing more to read.
  std::getline(in, cell, '|');  // before the first '|'
  while (std::getline(in, cell, '|')) {
    // A cell of blanks only has no first character; without this case substr would throw on npos.
    // Tabs are not trimmed.
    const size_t first = cell.find_first_not_of(' ');
    cells.push_back(first == std::string::npos
                        ? ""
                        : cell.substr(first, cell.find_last_not_of(' ') - first + 1));
  }
  return cells;
}

// The table of datasets/README.md: name -> its figures. A row reads
// | [name](...) | title | learn | test | sym/cont | classes | bits + classes = length | ...
std::map<std::string, Figures> ReadmeFigures() {
  std::ifstream in(testing_support::DatasetsDir() + "/README.md");
  std::map<std::string, Figures> figures;
  std::string line;
  while (std::getline(in, line)) {
    const auto c = Cells(line);
    // Heading and separator rows have no '[' at the start of their first cell and are skipped. The
    // size test must come first, as c[0] to c[6] are read.
    if (c.size() < 7 || c[0].rfind('[', 0) != 0) continue;
    // In "[name](...)" the ']' is at index 5, so substr(1, 4) gives "name".
    const std::string name = c[0].substr(1, c[0].find(']') - 1);
    const size_t slash = c[4].find('/');
    // stoi skips leading blanks and stops at the first character that is no digit, but throws when
    // a cell has no number, so a malformed row fails the test. For the last figure, "7 + 2 = 9"
    // gives 9.
    figures[name] = {std::stoi(c[2]),
                     std::stoi(c[3]),
                     std::stoi(c[4].substr(0, slash)),
                     std::stoi(c[4].substr(slash + 1)),
                     std::stoi(c[5]),
                     std::stoi(c[6].substr(c[6].rfind('=') + 1))};
  }
  return figures;
}

}  // namespace

TEST(Datasets, EverySetReadsWithoutErrorAndGivesItsFigures) {
  if (!testing_support::HaveDatasets()) GTEST_SKIP() << testing_support::NoDatasets();
  const auto figures = ReadmeFigures();
  const auto names = testing_support::DatasetNames();
  // Together with the lookup of each name below, equal sizes mean that no README row is left
  // without its data set, provided the names are distinct.
  ASSERT_EQ(figures.size(), names.size());
  for (const std::string& name : names) {
    SCOPED_TRACE(name);
    ASSERT_EQ(figures.count(name), 1u);
    const Figures& want = figures.at(name);
    testing_support::TempDir dir;
    const std::string stem = testing_support::CopyDataset(name, dir.Path());
    TMaterial m;
    RecordingUi ui;
    EXPECT_EQ(ReadNames(m, stem + ".nam", FixedLocale(), ui), 0);
    EXPECT_EQ(ReadDat(m, stem + ".dat", FixedLocale(), ui), 0);
    EXPECT_EQ(ReadTes(m, stem + ".tes", FixedLocale(), ui), 0);
    // The streamed text is evaluated only when the check fails, so front() is not called on an
    // empty list.
    EXPECT_TRUE(ui.Errors().empty()) << ui.Errors().front();
    EXPECT_EQ(m.LearnCount(), want.Learn);
    EXPECT_EQ(m.TestCount(), want.Test);
    EXPECT_EQ(m.ClassCount, want.Classes);
    int32_t symbolic = 0, continuous = 0;
    // The conditional yields one of the two counters itself, not a copy, so the ++ after the
    // parentheses changes it.
    for (int f = 1; f <= m.FeatureCount; ++f) (m.Features[f].Kind == 's' ? symbolic : continuous)++;
    EXPECT_EQ(symbolic, want.Symbolic);
    EXPECT_EQ(continuous, want.Continuous);

    int32_t conditionBits = 0;
    for (int f = 1; f <= m.FeatureCount; ++f) {
      // Discretising comes before NValues is read, so that the sum counts the values rules are
      // built on. Features of 3 and 4 values with 2 classes give a length of 3 + 4 + 2 = 9.
      DiscretiseFeature(m, f);
      conditionBits += m.NValues(f);
    }
    EXPECT_EQ(conditionBits + m.ClassCount, want.RuleLength);
    // Every value is a value number of its feature, every class a class number.
    for (const ExampleTable* t : {&m.LearnExamples, &m.TestExamples})
      for (int32_t e = 1; e <= t->Count(); ++e) {
        for (int f = 1; f <= m.FeatureCount; ++f) {
          const double v = t->Value(e, f);
          // The range is tested before the cast, which then only has to show that v is a whole
          // number. ASSERT ends the test at the first bad value instead of reporting each one.
          ASSERT_TRUE(v >= 1 && v <= m.NValues(f) && v == static_cast<int>(v))
              << "example " << e << " feature " << f << ": " << v;
        }
        // A class name that was not found is stored as 0 and fails here.
        ASSERT_GE(t->Value(e, 0), 1) << "example " << e;
      }
  }
}

// ionosphere's README names values on an interval boundary whose interval
// number needs the extended arithmetic.
TEST(Datasets, IonosphereBoundaryValuesTakeTheExtendedInterval) {
  if (!testing_support::HaveDatasets()) GTEST_SKIP() << testing_support::NoDatasets();
  testing_support::TempDir dir;
  const std::string stem = testing_support::CopyDataset("ionosphere", dir.Path());
  TMaterial m;
  RecordingUi ui;
  ASSERT_EQ(ReadNames(m, stem + ".nam", FixedLocale(), ui), 0);
  ASSERT_EQ(ReadDat(m, stem + ".dat", FixedLocale(), ui), 0);
  ASSERT_EQ(ReadTes(m, stem + ".tes", FixedLocale(), ui), 0);
  struct Boundary {
    int Feature;
    double X;
    int32_t Interval;
  };
  const Boundary boundaries[] = {{3, 0.6, 8},   {14, -0.2, 4}, {16, -0.2, 4}, {23, -0.2, 4},
                                 {28, -0.2, 4}, {29, 0.6, 8},  {31, 0.6, 8}};
  // Where each boundary value stands before the discretisation.
  std::vector<std::pair<const ExampleTable*, int32_t>> at[std::size(boundaries)];
  // The comparison is exact: it relies on the reader turning the file's text into the same double
  // as the literal in the table.
  for (size_t b = 0; b < std::size(boundaries); ++b)
    for (const ExampleTable* t : {&m.LearnExamples, &m.TestExamples})
      for (int32_t e = 1; e <= t->Count(); ++e)
        if (t->Value(e, boundaries[b].Feature) == boundaries[b].X) at[b].push_back({t, e});
  // This replaces the values in the tables by interval numbers, so the search above has to be
  // finished first. The rows keep their places, and the saved table and example numbers remain
  // valid.
  for (int f = 1; f <= m.FeatureCount; ++f) DiscretiseFeature(m, f);
  for (size_t b = 0; b < std::size(boundaries); ++b) {
    SCOPED_TRACE(boundaries[b].Feature);
    // Without this check a value that was not found would leave the loop below empty and the test
    // would pass without comparing anything.
    EXPECT_EQ(at[b].size(), 1u);
    for (const auto& [t, e] : at[b])
      EXPECT_EQ(t->Value(e, boundaries[b].Feature), boundaries[b].Interval);
  }
}
