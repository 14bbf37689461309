/*
 * Checks the cut functions and the range names on small inputs. Cuts are compared exactly, which
 * works because ShortCut reads them back from short decimal text, giving the same doubles as the
 * literals.
 */
#include "program/binning.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace {

TEST(Binning, ACutIsAShortDecimalBetweenItsNeighbours) {
  // The middle 1.5 becomes 2 with one digit, and a cut may equal its upper neighbour.
  EXPECT_EQ(ShortCut(1.0, 2.0), 2.0);
  EXPECT_EQ(ShortCut(5.44, 5.46), 5.45);
  EXPECT_EQ(ShortCut(0.1, 0.3), 0.2);
  EXPECT_EQ(ShortCut(-1.25, -1.2), -1.2);
  EXPECT_EQ(ShortCut(99.0, 1000.0), 500.0);
}

TEST(Binning, WidthAndFrequencyCuts) {
  EXPECT_EQ(WidthCuts(0, 10, 4), (std::vector<double>{2.5, 5, 7.5}));
  EXPECT_TRUE(WidthCuts(3, 3, 4).empty());
  // Equal values stay in one range, so repeated values give fewer ranges.
  EXPECT_EQ(FrequencyCuts({1, 2, 3, 4, 5, 6, 7, 8}, 4), (std::vector<double>{2.5, 4.5, 6.5}));
  // The starts 2, 4 and 6 all end at index 6, where 1 changes to 2, so one cut is left.
  EXPECT_EQ(FrequencyCuts({1, 1, 1, 1, 1, 1, 2, 3}, 4), (std::vector<double>{2}));
  // The run of equal values reaches the end, so no start finds an upper neighbour.
  EXPECT_TRUE(FrequencyCuts({4, 4, 4}, 3).empty());
}

TEST(Binning, MdlCutsWhereTheClassesChangeAndNowhereInNoise) {
  std::vector<std::pair<double, int>> clean;
  clean.reserve(300);
  for (int i = 0; i < 300; ++i) clean.emplace_back(i, i < 100 ? 0 : (i < 200 ? 1 : 0));
  // The cuts are 100 and 200 because 99.5 and 199.5 round to these with one digit.
  EXPECT_EQ(MdlCuts(clean, 2), (std::vector<double>{100, 200}));
  // Too few examples for the same gain to pay for its cut.
  std::vector<std::pair<double, int>> few;
  few.reserve(30);
  for (int i = 0; i < 30; ++i) few.emplace_back(i, i < 10 ? 0 : (i < 20 ? 1 : 0));
  EXPECT_TRUE(MdlCuts(few, 2).empty());
  // Classes that alternate carry no range worth a cut.
  std::vector<std::pair<double, int>> noise;
  noise.reserve(30);
  for (int i = 0; i < 30; ++i) noise.emplace_back(i, i % 2);
  EXPECT_TRUE(MdlCuts(noise, 2).empty());
  EXPECT_TRUE(MdlCuts({}, 2).empty());
}

TEST(Binning, RangesAreNamedByTheirCuts) {
  EXPECT_EQ(RangeNames({2.5, 5}, '.'), (std::vector<std::string>{"<2.5", "2.5~5", ">=5"}));
  EXPECT_EQ(RangeNames({-1.5}, ';'), (std::vector<std::string>{"<-1;5", ">=-1;5"}));
  EXPECT_EQ(RangeNames({}, '.'), (std::vector<std::string>{"all"}));
}

}  // namespace
