/*
 * Turns decimal text into 32-bit integers and doubles, and reports failure either by return value
 * or through Fail. The strict converters accept the whole string or nothing: blanks, trailing
 * characters and words such as "inf" are refused, and the caller's result is written only on
 * success. Material numbers first take a quick path that handles short decimals exactly, and fall
 * back to the strict float converter for whatever that path declines.
 */
#include "base/conversions.h"

#include <cctype>
#include <charconv>
#include <cmath>

#include "base/guard.h"

namespace {

bool IsDigit(char c) {
  return c >= '0' && c <= '9';
}

}  // namespace

bool TryStrToInt(const std::string& text, int32_t& result) {
  size_t i = 0;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
  if (i == text.size()) return false;
  for (size_t j = i; j < text.size(); ++j)
    if (!IsDigit(text[j])) return false;
  // from_chars takes no '+'.
  const char* first = text.data() + (text[0] == '+' ? 1 : 0);
  // from_chars reports a value outside 32 bits, so "2147483648" is refused rather than wrapped.
  int32_t value = 0;
  const auto res = std::from_chars(first, text.data() + text.size(), value);
  if (res.ec != std::errc() || res.ptr != text.data() + text.size()) return false;
  result = value;
  return true;
}

bool TryStrToFloat(const std::string& text, char separator, double& result) {
  // Check the grammar ourselves, then hand a '.'-form to from_chars.
  std::string plain;
  plain.reserve(text.size());
  size_t i = 0;
  const size_t n = text.size();
  if (i < n && (text[i] == '+' || text[i] == '-')) {
    if (text[i] == '-') plain += '-';
    ++i;
  }
  size_t mantissaDigits = 0;
  while (i < n && IsDigit(text[i])) {
    plain += text[i++];
    ++mantissaDigits;
  }
  // Only the given separator counts as the decimal sign: with ',' the text "1.5" stops at the
  // point and fails the end check below. Digits on one side are enough, so "5." and ".5" both
  // pass.
  if (i < n && text[i] == separator) {
    plain += '.';
    ++i;
    while (i < n && IsDigit(text[i])) {
      plain += text[i++];
      ++mantissaDigits;
    }
  }
  if (mantissaDigits == 0) return false;
  bool negativeExponent = false;
  if (i < n && (text[i] == 'e' || text[i] == 'E')) {
    plain += 'e';
    ++i;
    if (i < n && (text[i] == '+' || text[i] == '-')) {
      negativeExponent = text[i] == '-';
      plain += text[i++];
    }
    size_t exponentDigits = 0;
    while (i < n && IsDigit(text[i])) {
      plain += text[i++];
      ++exponentDigits;
    }
    if (exponentDigits == 0) return false;
  }
  if (i != n) return false;
  double value = 0;
  const auto res =
      std::from_chars(plain.data(), plain.data() + plain.size(), value, std::chars_format::general);
  if (res.ptr != plain.data() + plain.size()) return false;
  if (res.ec == std::errc::result_out_of_range) {
    // Too large does not convert; too small is the nearest double, zero.
    long double wide = 0;
    const auto wideRes = std::from_chars(plain.data(), plain.data() + plain.size(), wide,
                                         std::chars_format::general);
    // The out-of-range code does not tell overflow from underflow. The wider type settles it where
    // it can hold the value; otherwise the exponent's sign decides, so "1e-9999" becomes zero and
    // "1e9999" is refused.
    const bool tiny = wideRes.ec == std::errc() ? std::fabs(wide) < 1.0L : negativeExponent;
    if (!tiny) return false;
    value = plain[0] == '-' ? -0.0 : 0.0;
  } else if (res.ec != std::errc()) {
    return false;
  }
  if (!std::isfinite(value)) return false;
  result = value;
  return true;
}

namespace {

// The powers of ten a double holds exactly.
constexpr double kExactTens[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                 1e8,  1e9,  1e10, 1e11, 1e12, 1e13, 1e14, 1e15,
                                 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};

}  // namespace

// Returns the position after the number, which may lie before end, or nullptr when this path
// cannot vouch for an exact result; nullptr does not mean the text is malformed.
const char* ReadShortNumber(const char* p, const char* end, double& result) {
  const bool negative = p < end && *p == '-';
  if (p < end && (*p == '-' || *p == '+')) ++p;
  uint64_t digits = 0;
  int count = 0;
  int scale = 0;
  for (; p < end && IsDigit(*p); ++p, ++count)
    digits = digits * 10 + static_cast<uint64_t>(*p - '0');
  if (p < end && *p == '.') {
    for (++p; p < end && IsDigit(*p); ++p, ++count, --scale)
      digits = digits * 10 + static_cast<uint64_t>(*p - '0');
  }
  // 19 digits cannot overflow; 2^53 and below are exact.
  if (count == 0 || count > 19 || digits > (uint64_t{1} << 53)) return nullptr;
  if (p < end && (*p == 'e' || *p == 'E')) {
    ++p;
    const bool down = p < end && *p == '-';
    if (p < end && (*p == '-' || *p == '+')) ++p;
    int exponent = 0;
    int exponentDigits = 0;
    for (; p < end && IsDigit(*p); ++p, ++exponentDigits) {
      if (exponent > 100) return nullptr;
      exponent = exponent * 10 + (*p - '0');
    }
    if (exponentDigits == 0) return nullptr;
    scale += down ? -exponent : exponent;
  }
  // Digits and power of ten are both exact doubles here, so the single division or multiplication
  // rounds once, correctly. "1.25" gives digits 125 and scale -2, hence 125 / 100; "1e23" is left
  // to the slower path.
  if (scale < -22 || scale > 22) return nullptr;
  double value = static_cast<double>(digits);
  value = scale < 0 ? value / kExactTens[-scale] : value * kExactTens[scale];
  result = negative ? -value : value;
  return p;
}

bool TryStrToMaterialFloat(std::string_view text, char localeSeparator, double& result) {
  const char* const end = text.data() + text.size();
  double value = 0;
  // A number that ends early, as in "1.5x" or "1,5", must not pass, so the whole text has to be
  // consumed.
  if (ReadShortNumber(text.data(), end, value) == end) {
    result = value;
    return true;
  }
  const std::string whole(text);
  if (TryStrToFloat(whole, '.', result)) return true;
  // The point was already tried, and a comma is never taken as a decimal sign here.
  return localeSeparator != '.' && localeSeparator != ',' &&
         TryStrToFloat(whole, localeSeparator, result);
}

int32_t StrToInt(const std::string& text) {
  int32_t v = 0;
  if (!TryStrToInt(text, v)) Fail("'" + text + "' is not a valid integer value");
  return v;
}

double StrToFloat(const std::string& text, char separator) {
  double v = 0;
  if (!TryStrToFloat(text, separator, v))
    Fail("'" + text + "' is not a valid floating point value");
  return v;
}
