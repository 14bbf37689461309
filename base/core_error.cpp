#include "base/core_error.h"

std::string CoreError::Text() const {
  std::string text;
  if (!File.empty()) text = File + (Line > 0 ? ":" + std::to_string(Line) : std::string()) + ": ";
  if (!Field.empty()) text += Field + ": ";
  return text + Reason;
}
