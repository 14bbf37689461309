/*
 * Writes numbers as text and rounds reals to integers. Real formatting runs in three steps:
 * ToDecimal18 expands the value to a string of digits, RoundAt cuts that string in decimal, and a
 * writer lays it out. FormatFixed first tries FixedQuickly, which works in integers and must give
 * the very same text or decline. The rounding to integers uses the floating-point rounding mode
 * instead, by default ties to even.
 */
#include "base/number_format.h"

#include <charconv>
#include <cmath>
#include <limits>

#include "base/guard.h"

namespace {

// A finite non-negative decimal: digit i stands for digit[i] * 10^(exponent - i).
struct Decimal {
  std::string digits;
  int exponent = 0;
  bool negative = false;

  bool IsZero() const { return digits.find_first_not_of('0') == std::string::npos; }
  char DigitAt(int place) const {
    const int i = exponent - place;
    return (i >= 0 && i < static_cast<int>(digits.size())) ? digits[i] : '0';
  }
};

// The value to 18 significant digits, correctly rounded.
Decimal ToDecimal18(long double value) {
  Decimal d;
  d.negative = std::signbit(value);
  // Infinity and NaN have no digits, so they are carried as zero and written like one.
  if (!std::isfinite(value)) {
    d.digits = "0";
    return d;
  }
  char buf[64];
  const auto res =
      std::to_chars(buf, buf + sizeof buf, std::fabs(value), std::chars_format::scientific, 17);
  const std::string text(buf, res.ptr);
  const auto e = text.find('e');
  // Drops the point: 3.12500000000000000e+00 becomes the 18 digits 312500000000000000 with
  // exponent 0.
  d.digits = text.substr(0, 1) + text.substr(2, e - 2);
  d.exponent = std::stoi(text.substr(e + 1));
  return d;
}

// Keeps the digits down to the place 10^lowestPlace (and at most maxSignificant
// of them when that is above 0); a dropped digit of 5 or more rounds up.
void RoundAt(Decimal& d, int lowestPlace, int maxSignificant) {
  if (d.IsZero()) {
    d.digits = "0";
    d.exponent = 0;
    return;
  }
  // 3.125 to two decimals has exponent 0 and lowestPlace -2, so keep is 3: 312 stays and the 5
  // behind it makes it 313.
  int keep = d.exponent - lowestPlace + 1;
  if (maxSignificant > 0 && keep > maxSignificant) keep = maxSignificant;
  if (keep >= static_cast<int>(d.digits.size())) return;
  // The first digit lies at least two places below the last one kept and cannot round up into it.
  // A keep of exactly 0 must go on: 0.005 to two decimals drops its 5 and carries to 0.01.
  if (keep < 0) {
    d.digits = "0";
    d.exponent = 0;
    return;
  }
  const bool up = d.digits[keep] >= '5';
  d.digits.resize(keep);
  if (up) {
    int i = keep - 1;
    while (i >= 0 && d.digits[i] == '9') d.digits[i--] = '0';
    if (i >= 0) {
      ++d.digits[i];
    } else {
      // The kept digits were all 9, or none were kept. 0.99999 to two decimals goes from 99 to 100
      // while the exponent rises from -1 to 0, giving 1.00.
      d.digits.insert(d.digits.begin(), '1');
      ++d.exponent;
    }
  }
  if (d.digits.empty() || d.IsZero()) {
    d.digits = "0";
    d.exponent = 0;
  }
}

std::string WriteFixed(const Decimal& d, int decimals, char separator) {
  std::string out;
  // A value that rounded to zero loses its sign, so -0.001 to two decimals is 0.00.
  if (d.negative && !d.IsZero()) out += '-';
  for (int place = std::max(d.exponent, 0); place >= 0; --place) out += d.DigitAt(place);
  if (decimals > 0) {
    out += separator;
    for (int place = -1; place >= -decimals; --place) out += d.DigitAt(place);
  }
  return out;
}

}  // namespace

std::string FormatInt(int64_t value) {
  char buf[32];
  const auto res = std::to_chars(buf, buf + sizeof buf, value);
  return std::string(buf, res.ptr);
}

std::string PadLeft(const std::string& text, int width) {
  if (static_cast<int>(text.size()) >= width) return text;
  return std::string(width - text.size(), ' ') + text;
}

std::string FormatInt(int64_t value, int width) {
  return PadLeft(FormatInt(value), width);
}

std::string FormatBool(bool value) {
  return value ? "TRUE" : "FALSE";
}

namespace {

// FormatFixed without the decimal expansion, for the values most texts show:
// not too large, not close to where the digit behind the last one shown
// changes (there the 18-digit rounding could carry into it), and short enough
// that maxSignificant keeps every digit. Returns false, with out untouched,
// for any other value.
bool FixedQuickly(long double value, int decimals, char separator, int maxSignificant,
                  std::string& out) {
  constexpr long double Powers[] = {1, 10, 100, 1e3L, 1e4L, 1e5L};
  if (decimals < 0 || decimals > 4 || !std::isfinite(value)) return false;
  const long double a = std::fabs(value);
  // t's last whole digit is the first one RoundAt drops.
  const long double t = a * Powers[decimals + 1];
  // Below 1e12, t has at most 12 whole digits, so 18 significant ones reach at least six places
  // behind its point; the 1e-6 margin below rests on that.
  if (!(t < 1e12L)) return false;
  // The value may have no more than maxSignificant - decimals whole digits. With 5 and 2 that
  // means below 1000, so 1234.567 is left to the slow way.
  if (maxSignificant > 0 && (maxSignificant - decimals < 1 || maxSignificant - decimals > 5 ||
                             !(a < Powers[maxSignificant - decimals] * (1 - 1e-12L))))
    return false;
  const long double whole = std::floor(t);
  if (t - whole > 1 - 1e-6L) return false;
  auto n = static_cast<int64_t>(whole);
  // n carries one digit more than is shown: 3.125 to two decimals gives 3125, then 312 + 1 = 313.
  n = n / 10 + (n % 10 >= 5 ? 1 : 0);
  char digits[32];
  const auto end = std::to_chars(digits, digits + sizeof digits, n).ptr;
  auto length = static_cast<int>(end - digits);
  // At least one digit before the separator.
  std::string text(static_cast<size_t>(std::max(decimals + 1 - length, 0)), '0');
  text.append(digits, end);
  length = static_cast<int>(text.size());
  out.clear();
  if (std::signbit(value) && n != 0) out += '-';
  out.append(text, 0, static_cast<size_t>(length - decimals));
  if (decimals > 0) {
    out += separator;
    out.append(text, static_cast<size_t>(length - decimals), std::string::npos);
  }
  return true;
}

}  // namespace

std::string FormatFixed(long double value, int decimals, char separator, int maxSignificant) {
  std::string quick;
  if (FixedQuickly(value, decimals, separator, maxSignificant, quick)) return quick;
  return FormatFixedSlowly(value, decimals, separator, maxSignificant);
}

std::string FormatFixedSlowly(long double value, int decimals, char separator, int maxSignificant) {
  Decimal d = ToDecimal18(value);
  RoundAt(d, -decimals, maxSignificant);
  return WriteFixed(d, decimals, separator);
}

std::string LogReal(long double value, char separator) {
  Decimal d = ToDecimal18(value);
  RoundAt(d, -4, 2);
  // Tested after rounding, since a carry can change the form: 99.5 becomes 100 with exponent 2 and
  // is written 1E0002.
  if (d.IsZero() || d.exponent < 2) return WriteFixed(d, 4, separator);
  std::string out;
  if (d.negative) out += '-';
  out += d.digits[0];
  if (d.digits.size() > 1 && d.digits[1] != '0') {
    out += separator;
    out += d.digits[1];
  }
  out += 'E';
  if (d.exponent < 0) out += '-';
  out += FormatInt(std::abs(d.exponent))
             .insert(0, std::max(0, 4 - static_cast<int>(FormatInt(std::abs(d.exponent)).size())),
                     '0');
  return out;
}

std::string FormatScientific23(long double value) {
  Decimal d = ToDecimal18(value);
  // The place is so low that only the limit of 15 digits counts; halving min keeps the subtraction
  // in RoundAt from overflowing.
  RoundAt(d, std::numeric_limits<int>::min() / 2, 15);
  const bool zero = d.IsZero();
  // Trims the sixteenth digit that a carry leaves, and fills up the single 0 of a zero.
  d.digits.resize(15, '0');
  std::string out;
  out += (d.negative && !zero) ? '-' : ' ';
  out += d.digits[0];
  out += '.';
  out += d.digits.substr(1, 14);
  out += 'E';
  const int exponent = zero ? 0 : d.exponent;
  out += exponent < 0 ? '-' : '+';
  std::string e = FormatInt(std::abs(exponent));
  out += std::string(std::max(0, 4 - static_cast<int>(e.size())), '0') + e;
  return out;
}

int32_t RoundHalfEvenSlow(long double value) {
  // NaN would fail both comparisons below and reach a cast that is undefined for it.
  if (std::isnan(value)) return 0;
  const long double r = std::nearbyintl(value);
  if (r >= static_cast<long double>(std::numeric_limits<int32_t>::max()))
    return std::numeric_limits<int32_t>::max();
  if (r <= static_cast<long double>(std::numeric_limits<int32_t>::min()))
    return std::numeric_limits<int32_t>::min();
  return static_cast<int32_t>(r);
}

int64_t RoundHalfEven64(long double value) {
  const long double r = std::nearbyintl(value);
  // Written as a negation so that NaN is refused too. The limit sits just under 2^63, about
  // 9.22e18, which keeps the cast defined.
  if (!(r >= -9.2e18L && r <= 9.2e18L)) Fail("an interval bound beyond the integer range");
  return static_cast<int64_t>(r);
}
