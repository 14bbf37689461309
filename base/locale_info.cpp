/*
 * Builds the text of the local time from a fixed table of English month names, so the C library's
 * locale has no part in it.
 */
#include "base/locale_info.h"

#include <ctime>

#include "base/number_format.h"

std::string CLocaleDateTimeNow() {
  static const char* const months[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                       "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
  const std::time_t now = std::time(nullptr);
  std::tm t{};
  localtime_r(&now, &t);
  auto two = [](int v) { return (v < 10 ? "0" : "") + FormatInt(v); };
  // tm_mon counts from 0 and so indexes months directly.
  return FormatInt(t.tm_mday) + " " + months[t.tm_mon] + " " + FormatInt(t.tm_year + 1900) + "  " +
         two(t.tm_hour) + ":" + two(t.tm_min) + ":" + two(t.tm_sec);
}
