/*
 * Runs tables of texts through the whole-number and real-number conversions, then holds the
 * copy-free material reading against the full conversion. The tables fix what is accepted and the
 * exact value it gives. The comparison needs no expected values: the full conversion is the
 * measure, and the two must agree on acceptance and on the bits of the result.
 */
#include "base/conversions.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstring>
#include <random>
#include <string>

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
    // The mark -99 stands in no row, so it shows whether a conversion wrote to the result. After a
    // failure v must still be -99: "12a" may not leave 12 behind.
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
    // Unlike for whole numbers, what v holds after a failed conversion is not compared.
    double v = -99;
    EXPECT_EQ(TryStrToFloat(c.text, c.separator, v), c.ok) << '"' << c.text << '"';
    if (c.ok) {
      // Equality is exact on purpose: a conversion that came out one step beside the nearest
      // double of 0.1 would fail here.
      EXPECT_EQ(v, c.value) << c.text;
    }
  }
}

TEST(Conversions, FailingConversionThrows) {
  EXPECT_THROW(StrToInt(""), std::exception);
  EXPECT_THROW(StrToFloat("x", '.'), std::exception);
  EXPECT_EQ(StrToInt("-3"), -3);
}

// The material numbers read without a copy give the very double of the full
// conversion: at the edges of the short form (2^53, 19 digits, a power of ten
// beyond 1e22, signs, zeros) and on many random numbers of every shape.
TEST(Conversions, MaterialNumbersMatchTheFullConversionBitForBit) {
  // Fixed texts stand where a shortcut would go wrong first: 9007199254740993 is 2^53 + 1 and has
  // no double of its own, and 12345678901234567890 has 20 digits. Malformed ones such as "1e+" and
  // "1.5.3" must be refused by both ways.
  std::vector<std::string> texts = {"9007199254740992",
                                    "9007199254740993",
                                    "1234567890123456789",
                                    "12345678901234567890",
                                    "0.1",
                                    "0.3",
                                    "-0",
                                    "-0.0e5",
                                    "+.5",
                                    "5.",
                                    "1e22",
                                    "1e23",
                                    "1e-22",
                                    "1e-23",
                                    "123.456e-20",
                                    "4.35e+1",
                                    "0000000000000000000085.5",
                                    "1e",
                                    "1e+",
                                    "1e-x",
                                    ".",
                                    "-",
                                    "1.5.3",
                                    "12;5",
                                    "1E5",
                                    "2.2250738585072014e-308",
                                    "17976931348623157e292"};
  // The seed is fixed, so a failing text comes up again on the next run.
  std::mt19937 random(7);
  for (int i = 0; i < 20000; ++i) {
    std::string t = random() % 4 == 0 ? "-" : "";
    const int digits = 1 + static_cast<int>(random() % 20);
    // The point goes in before digit number `point`, counted from 0. With 3 digits it is 0..4: 0
    // gives ".123", 2 gives "12.3", while 3 and 4 are never reached and leave a whole number.
    const int point = static_cast<int>(random() % (digits + 2));
    for (int d = 0; d < digits; ++d) {
      if (d == point) t += '.';
      t += static_cast<char>('0' + random() % 10);
    }
    // About a third of the texts get an exponent, from -30 to 29, so powers on both sides of 22
    // occur.
    if (random() % 3 == 0) t += "e" + std::to_string(static_cast<int>(random() % 60) - 30);
    texts.push_back(t);
  }
  for (const std::string& t : texts) {
    double fast = -99;
    double full = -99;
    const bool fastOk = TryStrToMaterialFloat(t, ';', fast);
    // The second try accepts the locale's separator, here ';': "12;5" fails with '.' and then
    // gives 12.5.
    const bool fullOk = TryStrToFloat(t, '.', full) || TryStrToFloat(t, ';', full);
    ASSERT_EQ(fastOk, fullOk) << t;
    // Bits are compared because == takes -0.0 and 0.0 as equal; a "-0" that lost its sign would
    // pass unseen. Texts refused by both compare their -99 marks.
    ASSERT_EQ(std::bit_cast<uint64_t>(fast), std::bit_cast<uint64_t>(full))
        << t << ": " << fast << " " << full;
  }
}
