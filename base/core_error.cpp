/*
 * Joins the known parts of a failure into one message and shortens long values quoted in it.
 */
#include "base/core_error.h"

std::string CoreError::Text() const {
  std::string text;
  // A line number is shown only behind a file name; without File, Line is left out.
  if (!File.empty()) text = File + (Line > 0 ? ":" + std::to_string(Line) : std::string()) + ": ";
  if (!Field.empty()) text += Field + ": ";
  return text + Reason;
}

std::string QuoteValue(const std::string& text) {
  constexpr size_t MostQuoted = 80;
  if (text.size() <= MostQuoted) return "'" + text + "'";
  return "'" + text.substr(0, MostQuoted) + "...' (" + std::to_string(text.size()) + " characters)";
}
