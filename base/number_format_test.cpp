/*
 * Checks the number texts and the rounding against worked values, then holds FormatFixed to
 * FormatFixedSlowly over a large set of values. The worked tables say what the text must be; the
 * comparison only says that both ways agree, so the two kinds of test need each other.
 */
#include "base/number_format.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "base/random.h"

TEST(NumberFormat, LogRealWorkedExamples) {
  const struct {
    long double value;
    const char* text;
  } cases[] = {
      {0.6543L, "0.6500"},  {100, "1E0002"},      {150, "1.5E0002"},        {0.00004L, "0.0000"},
      {0.00006L, "0.0001"}, {0.123L, "0.1200"},   {50, "50.0000"},          {0.5L, "0.5000"},
      {1, "1.0000"},        {2.0L / 3, "0.6700"}, {39.0L / 2000, "0.0200"}, {0, "0.0000"},
      {99.5L, "1E0002"},    {99.4L, "99.0000"},   {-0.25L, "-0.2500"},      {1234, "1.2E0003"},
      {25, "25.0000"},      {0.35L, "0.3500"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(LogReal(c.value, '.'), c.text) << static_cast<double>(c.value);
  EXPECT_EQ(LogReal(0.5L, ','), "0,5000");
  EXPECT_EQ(LogReal(150, ','), "1,5E0002");
}

// An exact tie such as 3.125 must go up, and so must 0.005, which binary cannot hold exactly,
// because the 18-digit step restores its 5 before the cut.
TEST(NumberFormat, FixedRoundsHalfUpAfterEighteenDigits) {
  const struct {
    long double value;
    int decimals;
    int maxSignificant;
    const char* text;
  } cases[] = {
      {3.125L, 2, 0, "3.13"},  // printf would give 3.12
      {3.125, 2, 0, "3.13"},   // also from the double
      {0.6543L, 2, 0, "0.65"},
      {97.2972972972973L, 2, 5, "97.30"},
      {100, 2, 5, "100.00"},
      {45.123L, 2, 5, "45.12"},
      {1234.567L, 2, 5, "1234.60"},  // five significant digits, decimals padded
      {2.0L / 3, 2, 4, "0.67"},
      {0, 2, 0, "0.00"},
      {84, 2, 0, "84.00"},
      {100.0L / 3, 2, 0, "33.33"},
      {-0.25L, 4, 0, "-0.2500"},
      {12.5L, 4, 0, "12.5000"},
      {0.005L, 2, 0, "0.01"},
      {0.004999L, 2, 0, "0.00"},
      {1, 1, 0, "1.0"},
      {0.99999L, 2, 0, "1.00"},
      {5, 0, 0, "5"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(FormatFixed(c.value, c.decimals, '.', c.maxSignificant), c.text)
        << static_cast<double>(c.value);
  EXPECT_EQ(FormatFixed(0.5L, 2, ','), "0,50");
}

// The shorter way gives the text of the decimal expansion for every value:
// quotients as fitness and shares are made, values on and beside the places
// where a digit rounds up, negative ones, and the limits of the shorter way.
TEST(NumberFormat, FixedAgreesWithTheDecimalExpansion) {
  // -0.0 must come out without a sign, and 1e12 lies beyond the quick way's limit for any number
  // of decimals.
  std::vector<long double> values = {0.0L,   -0.0L,      100.0L,  99.995L,       999.995L,
                                     0.005L, 0.0049999L, 1e-300L, 999999999.99L, 1e9L,
                                     1e12L,  0.125L,     0.375L};
  for (int ok = 0; ok <= 300; ++ok)
    for (int match = ok; match <= 300; match += 7) {
      const long double quotient = static_cast<long double>(ok) / (match + 1);
      values.push_back(static_cast<double>(quotient * 100));
      if (match > 0) values.push_back(100.0L * ok / match);
      values.push_back(static_cast<double>(static_cast<long double>(ok) / (match + 1)));
    }
  for (int k = 0; k < 6000; ++k) {
    const long double grid = k / 1000.0L;  // x.xx5 and its neighbours
    values.push_back(grid);
    values.push_back(static_cast<double>(grid));
    // One step down and one step up from the grid value, where a digit may or may not carry.
    values.push_back(std::nextafter(static_cast<double>(grid), 0.0));
    values.push_back(std::nextafter(static_cast<double>(grid), 1e9));
  }
  RandomGenerator g;
  g.RandomState = 3;
  // RandomInt(14) - 4 gives exponents from -4 to 9, so the values spread from far below the last
  // decimal to nearly 1e9.
  for (int k = 0; k < 6000; ++k)
    values.push_back(g.RandomReal() * std::pow(10.0, g.RandomInt(14) - 4));
  // Each value runs through 24 combinations of sign, decimals and digit limit, and the ASSERT ends
  // the test at the first mismatch.
  for (const long double v : values)
    for (const long double value : {v, -v})
      for (int decimals : {0, 1, 2, 4})
        for (int most : {0, 4, 5})
          ASSERT_EQ(FormatFixed(value, decimals, ',', most),
                    FormatFixedSlowly(value, decimals, ',', most))
              << static_cast<double>(value) << " " << decimals << " " << most;
}

TEST(NumberFormat, IntegersBooleansAndWidths) {
  EXPECT_EQ(FormatInt(0), "0");
  EXPECT_EQ(FormatInt(-42), "-42");
  EXPECT_EQ(FormatInt(2147483647), "2147483647");
  EXPECT_EQ(FormatInt(7, 6), "     7");
  EXPECT_EQ(FormatInt(12345678, 6), "12345678");  // wider numbers are written whole
  EXPECT_EQ(FormatBool(true), "TRUE");
  EXPECT_EQ(FormatBool(false), "FALSE");
  EXPECT_EQ(PadLeft("0.25", 6), "  0.25");
}

TEST(NumberFormat, Scientific23) {
  EXPECT_EQ(FormatScientific23(3), " 3.00000000000000E+0000");
  EXPECT_EQ(FormatScientific23(-0.00125L), "-1.25000000000000E-0003");
  EXPECT_EQ(FormatScientific23(0), " 0.00000000000000E+0000");
  EXPECT_EQ(FormatScientific23(123456.789L), " 1.23456789000000E+0005");
  // More nines than the 15 digits kept: they carry into a new leading 1 and the exponent goes up
  // by one.
  EXPECT_EQ(FormatScientific23(9.999999999999999L), " 1.00000000000000E+0001");
  EXPECT_EQ(FormatScientific23(3).size(), 23u);
}

TEST(NumberFormat, RoundHalfEven) {
  EXPECT_EQ(RoundHalfEven(2.5L), 2);
  EXPECT_EQ(RoundHalfEven(3.5L), 4);
  EXPECT_EQ(RoundHalfEven(-2.5L), -2);
  EXPECT_EQ(RoundHalfEven(0.6L * 500), 300);
  // Beyond 32 bits the result is clamped, because a plain cast would be undefined.
  EXPECT_EQ(RoundHalfEven(1e30L), 2147483647);
  EXPECT_EQ(RoundHalfEven(-1e30L), -2147483647 - 1);
}
