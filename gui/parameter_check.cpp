/*
 * Tests the text of one parameter edit with TryStrToFloat or TryStrToInt and returns the reason
 * for a refusal as text, so that showing it is left to the caller.
 */
#include "gui/parameter_check.h"

#include "base/conversions.h"
#include "base/run_parameters.h"

const std::vector<Edit>& ParameterEdits() {
  static const std::vector<Edit> edits = {
      Edit::RandomSeedE,    Edit::BitStringChanceE, Edit::NPopElementsE,     Edit::MaxGenerationsE,
      Edit::PatientFactorE, Edit::CoveringWeightE,  Edit::RuleRelThresholdE, Edit::MinCoveringE};
  return edits;
}

std::string ParameterRefusal(Edit edit, const std::string& text, char separator) {
  const std::string quoted = "'" + text + "'";
  // The reading resets the pair of reals when either does not convert; a
  // field that does not convert otherwise keeps its last value.
  const bool pair = edit == Edit::BitStringChanceE || edit == Edit::RuleRelThresholdE;
  const std::string meanwhile =
      pair ? "Until it is mended the program takes BitString 1 chance 0.5 and Minimum fitness "
             "50, and Learn rules refuses."
           : "Until it is mended the program keeps the value it read last, and Learn rules "
             "refuses.";
  // CoveringWeightE is read as a real too but stands outside the pair, so its refusal says that
  // the last value is kept, not that the defaults are taken.
  if (pair || edit == Edit::CoveringWeightE) {
    double value = 0;
    if (TryStrToFloat(text, separator, value)) return "";
    return quoted + " is not a valid real number (the decimal separator is '" +
           std::string(1, separator) + "').\n" + meanwhile;
  }
  int32_t value = 0;
  if (!TryStrToInt(text, value)) return quoted + " is not a valid whole number.\n" + meanwhile;
  // Only a text that converted gets here, so the limits are tested on the number read and not on
  // the initial 0.
  if (edit == Edit::NPopElementsE && !PopSizeFits(value)) return PopSizeLimits() + ".";
  return "";
}
