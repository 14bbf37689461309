#pragma once

#include <cstdint>
#include <string>
#include <string_view>

// Text to numbers as the parameter edits and the material files define them.
// The whole text must convert; empty text converts to neither.

// A decimal number with an optional sign that fits in 32 bits.
bool TryStrToInt(const std::string& text, int32_t& result);

// A decimal number with an optional sign, an optional fraction after
// `separator` and an optional exponent; the nearest 64-bit double. A value
// beyond the double range does not convert; one too small for it gives 0.
bool TryStrToFloat(const std::string& text, char separator, double& result);

// A decimal number of a material file: '.' is its decimal separator whatever
// the locale, and so is the locale's own separator unless that is ',', which
// ends the fields of those files.
bool TryStrToMaterialFloat(std::string_view text, char localeSeparator, double& result);

// The common short '.'-numbers of a material file ("85", "-0.25", "1.5e-3")
// without a copy: when both the digits as a whole number and the power of ten
// are exact doubles, one multiplication or division rounds as the full
// conversion does. Reads such a number from the start of [from, end) and gives
// where it stops, or nullptr, with result untouched, when what stands there is
// none. It is the text's value only when the text ends there; any other text
// takes the full way.
const char* ReadShortNumber(const char* from, const char* end, double& result);

// As above, but a text that does not convert is a Failure.
int32_t StrToInt(const std::string& text);
double StrToFloat(const std::string& text, char separator);
