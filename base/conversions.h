#pragma once

#include <cstdint>
#include <string>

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
bool TryStrToMaterialFloat(const std::string& text, char localeSeparator, double& result);

// As above, but a text that does not convert is a Failure.
int32_t StrToInt(const std::string& text);
double StrToFloat(const std::string& text, char separator);
