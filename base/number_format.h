#pragma once

#include <cstdint>
#include <string>

// Every number the program writes goes through these routines; none of them
// depends on the C library's numeric locale.
//
// Reals: the value is first taken to 18 significant decimal digits, then rounded
// at the last digit kept, a following digit of 5 or more rounding the magnitude
// up (so 3.125 with two decimals gives 3.13).

std::string FormatInt(int64_t value);

// Right-aligned in a field of `width` characters; a wider number is written whole.
std::string FormatInt(int64_t value, int width);

std::string FormatBool(bool value);

// Fixed notation with exactly `decimals` digits after `separator`. With
// maxSignificant > 0 the value is rounded to at most that many significant
// digits first (the decimals are then padded with zeros).
std::string FormatFixed(long double value, int decimals, char separator, int maxSignificant = 0);
// The same, always from the value's 18-digit decimal expansion: FormatFixed
// takes a shorter way for most values, and is held to this one.
std::string FormatFixedSlowly(long double value, int decimals, char separator,
                              int maxSignificant = 0);

// The run log's real format: rounded half away from zero to two significant
// digits but no more than four decimals; written with four decimals when at most
// two digits stand before the separator (0.6543 -> 0.6500), otherwise as 1E0002
// or 1.5E0002.
std::string LogReal(long double value, char separator);

// The classification trace's 23-character scientific form: a blank or '-', one
// digit, '.', 14 digits, 'E', the exponent's sign and four digits; always '.'.
std::string FormatScientific23(long double value);

// Pads text on the left with blanks to `width` characters.
std::string PadLeft(const std::string& text, int width);

// Nearest integer, a tie going to the even one (class, value and interval
// numbers held as reals, ToCover, KeepCount). Values beyond the 32-bit range are
// clamped to it.
int32_t RoundHalfEvenSlow(long double value);

// Nearest integer, a tie going to the even one, in 64 bits (interval bounds,
// which may lie beyond the 32-bit range). A value beyond the 64-bit range, or
// not a number, is a Failure.
int64_t RoundHalfEven64(long double value);
// RoundHalfEven of a value number: whole numbers, nearly all of them, in
// double precision, skipping the extended one and the library's rounding.
inline int32_t ValueNumber(double x) {
  if (x >= -2147483648.0 && x <= 2147483647.0) {
    const auto v = static_cast<int32_t>(x);
    if (v == x) return v;
  }
  return RoundHalfEvenSlow(x);
}

inline int32_t RoundHalfEven(long double value) {
  // Whole numbers, nearly all that the learner rounds, need no rounding mode.
  if (value >= -2147483648.0L && value <= 2147483647.0L) {
    const auto v = static_cast<int32_t>(value);
    if (v == value) return v;
  }
  return RoundHalfEvenSlow(value);
}
