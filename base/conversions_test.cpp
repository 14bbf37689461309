/*
 * Runs tables of texts through the parsers and checks that the throwing forms do throw. Rejected
 * texts matter as much as accepted ones: blanks, hex forms and trailing characters must not slip
 * through.
 */
#include "base/conversions.h"

#include <gtest/gtest.h>

#include <cmath>

TEST(Conversions, Integers) {
  const struct {
    const char* text;
    bool ok;
    int32_t value;
  } cases[] = {
      {"0", true, 0},
      {"500", true, 500},
      {"-12", true, -12},
      {"+7", true, 7},
      {"2147483647", true, 2147483647},
      {"-2147483648", true, -2147483647 - 1},
      {"2147483648", false, 0},
      {"", false, 0},
      {"-", false, 0},
      {"+", false, 0},
      {" 5", false, 0},
      {"5 ", false, 0},
      {"0x10", false, 0},
      {"1e3", false, 0},
      {"1.0", false, 0},
      {"12a", false, 0},
  };
  for (const auto& c : cases) {
    // No row expects -99, so finding it afterwards shows that a failed conversion left v
    // untouched.
    int32_t v = -99;
    EXPECT_EQ(TryStrToInt(c.text, v), c.ok) << '"' << c.text << '"';
    EXPECT_EQ(v, c.ok ? c.value : -99) << c.text;
  }
}

TEST(Conversions, Reals) {
  const struct {
    const char* text;
    char separator;
    bool ok;
    double value;
  } cases[] = {
      {"0.5", '.', true, 0.5},  {"50", '.', true, 50},    {"-1.25", '.', true, -1.25},
      {"+3", '.', true, 3},     {"1e3", '.', true, 1000}, {"2.5E-2", '.', true, 0.025},
      {".5", '.', true, 0.5},   {"5.", '.', true, 5},     {"0,5", ',', true, 0.5},
      {"0,5", '.', false, 0},   {"0.5", ',', false, 0},   {"", '.', false, 0},
      {"-", '.', false, 0},     {".", '.', false, 0},     {"1e", '.', false, 0},
      {"1e309", '.', false, 0}, {"1e400", '.', false, 0}, {"nan", '.', false, 0},
      {"inf", '.', false, 0},   {"0x10", '.', false, 0},  {" 5", '.', false, 0},
      {"5 ", '.', false, 0},    {"1e-400", '.', true, 0}, {"12,5", '.', false, 0},
      {"0.1", '.', true, 0.1},
  };
  for (const auto& c : cases) {
    double v = -99;
    EXPECT_EQ(TryStrToFloat(c.text, c.separator, v), c.ok) << '"' << c.text << '"';
    if (c.ok) {
      // Exact equality, not a tolerance: 0.1 must come out as the same nearest double that the
      // literal gives.
      EXPECT_EQ(v, c.value) << c.text;
    }
  }
}

TEST(Conversions, FailingConversionThrows) {
  // Fail throws Failure, which derives from std::runtime_error, so expecting std::exception
  // suffices.
  EXPECT_THROW(StrToInt(""), std::exception);
  EXPECT_THROW(StrToFloat("x", '.'), std::exception);
  EXPECT_EQ(StrToInt("-3"), -3);
}
