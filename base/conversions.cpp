/*
 * Turns whole texts into numbers without regard to the C library's locale. The integer and real
 * parsers check the characters themselves, pass an accepted form to std::from_chars and write
 * result only on success. StrToInt and StrToFloat wrap them and turn a false into a Failure that
 * quotes the text.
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
  // Rejects empty text and a lone sign, so text[0] below is a valid read.
  if (i == text.size()) return false;
  for (size_t j = i; j < text.size(); ++j)
    if (!IsDigit(text[j])) return false;
  // from_chars takes no '+'.
  const char* first = text.data() + (text[0] == '+' ? 1 : 0);
  int32_t value = 0;
  const auto res = std::from_chars(first, text.data() + text.size(), value);
  // Digits alone can still overflow: 2147483648 ends here with result_out_of_range.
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
  // Counts digits on both sides of the separator, so .5 and 5. pass while a lone separator fails.
  size_t mantissaDigits = 0;
  while (i < n && IsDigit(text[i])) {
    plain += text[i++];
    ++mantissaDigits;
  }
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
  // from_chars gives the same error for too large and too small and leaves value as it was.
  // Parsing again as long double tells them apart: where that type is wider, 1e-400 comes out
  // below 1 and 1e400 above it; past its range too, the exponent's sign decides.
  if (res.ec == std::errc::result_out_of_range) {
    // Too large does not convert; too small is the nearest double, zero.
    long double wide = 0;
    const auto wideRes = std::from_chars(plain.data(), plain.data() + plain.size(), wide,
                                         std::chars_format::general);
    const bool tiny = wideRes.ec == std::errc() ? std::fabs(wide) < 1.0L : negativeExponent;
    if (!tiny) return false;
    // Zero keeps the sign of the text.
    value = plain[0] == '-' ? -0.0 : 0.0;
  } else if (res.ec != std::errc()) {
    return false;
  }
  if (!std::isfinite(value)) return false;
  result = value;
  return true;
}

bool TryStrToMaterialFloat(const std::string& text, char localeSeparator, double& result) {
  if (TryStrToFloat(text, '.', result)) return true;
  // Reached only when the '.' form fails, so 0.5 reads alike whatever the locale's separator.
  return localeSeparator != '.' && localeSeparator != ',' &&
         TryStrToFloat(text, localeSeparator, result);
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
