#pragma once

#include <functional>
#include <string>

// What the core needs of the user's locale. The program fills it from the
// system locale, the benchmark driver with the C locale's forms, tests fix it.
struct LocaleInfo {
  char DecimalSeparator = '.';
  // The current date in the short date format, two blanks, the current time in
  // the long time format with seconds.
  std::function<std::string()> DateTimeNow;

  std::string Now() const { return DateTimeNow ? DateTimeNow() : std::string(); }
};

// The C locale's forms ("d MMM yyyy" and "HH:mm:ss") of the local time now.
std::string CLocaleDateTimeNow();
