/*
 * Moves the parameters from the window's controls into the parameter record and the generator, and
 * from the record into the run log. Both directions run inside a Guard, which turns a failure into
 * one error box and abandons the remaining steps. Nothing is rolled back, so the order of the
 * statements decides which values are new after a failure.
 */
#include "base/run_parameters.h"

#include <string>

#include "base/conversions.h"
#include "base/guard.h"
#include "base/locale_info.h"
#include "base/number_format.h"
#include "base/random.h"
#include "base/run_log.h"
#include "base/user_interface.h"

std::string PopSizeLimits() {
  return "The number of population elements must lie between " + FormatInt(MinPopSize) + " and " +
         FormatInt(MaxPopSize);
}

void InitParameters(TRunParameters& params, RandomGenerator& random, const LocaleInfo& locale,
                    UserInterface& ui) {
  const char sep = locale.DecimalSeparator;
  Guard(ui, "Error in Init Parameters!", [&] {
    // 1 - The seed goes straight into the generator.
    random.RandomState = StrToInt(ui.GetText(Edit::RandomSeedE));

    // 2 - The two reals; either failing resets both.
    double chance = 0, threshold = 0;
    // The Try form returns false instead of failing, so a bad real does not end the reading as a
    // bad integer does.
    const bool chanceOk = TryStrToFloat(ui.GetText(Edit::BitStringChanceE), sep, chance);
    bool thresholdOk = false;
    // With a point as separator, "0,7" fails here and a threshold of "80" is not even read; it
    // becomes 50.
    if (chanceOk) {
      params.BitString1Chance = chance;
      thresholdOk = TryStrToFloat(ui.GetText(Edit::RuleRelThresholdE), sep, threshold);
      if (thresholdOk) params.RuleRelThreshold = threshold;
    }
    // Also undoes a chance stored just above: a good 0.7 with a bad threshold ends as 0.5 and 50.
    if (!chanceOk || !thresholdOk) {
      params.BitString1Chance = 0.5;
      params.RuleRelThreshold = 50.0;
      ui.ShowError("Not a valid real number! (delimiter?)");
    }

    // 3 - The rest; the first that fails ends the reading.
    // A size outside the limits keeps the last one that fits, without a box:
    // the window marks the edit, and "Learn rules" refuses while it shows one.
    const int32_t popSize = StrToInt(ui.GetText(Edit::NPopElementsE));
    // "1501" converts but does not fit, so the old size stays and reading goes on; an empty text
    // already fails in StrToInt and ends it.
    if (PopSizeFits(popSize)) params.PopSize = popSize;
    params.MaxGenerations = StrToInt(ui.GetText(Edit::MaxGenerationsE));
    params.PatienceFactor = StrToInt(ui.GetText(Edit::PatientFactorE));
    // Unlike the two reals above, a bad weight ends the reading: MinCovering and UseDefault keep
    // their old values, while the fields before it are already new.
    params.CoveringWeight = StrToFloat(ui.GetText(Edit::CoveringWeightE), sep);
    params.MinCovering = StrToInt(ui.GetText(Edit::MinCoveringE));
    params.UseDefault = ui.IsChecked(CheckBox::CheckBox1);
  });
}

void WriteParameters(const TRunParameters& params, const ParameterContext& context,
                     const LocaleInfo& locale, RunLog& log, UserInterface& ui) {
  const char sep = locale.DecimalSeparator;
  Guard(ui, "Error in WriteParameters!", [&] {
    log.WriteLine(std::string("Stem of the training and test data: ") + context.Stem);
    log.WriteLine("UseDefault = " + FormatBool(params.UseDefault) + " class=" +
                  FormatInt(context.DefaultClass) + " P=" + LogReal(context.DefaultP, sep));
    // The seed comes from the context because the parameter record does not hold it.
    log.WriteLine("Seed = " + FormatInt(context.RandomState));
    log.WriteLine("BitString1Chance: " + LogReal(params.BitString1Chance, sep));
    log.WriteLine("Number of rules in the population: " + FormatInt(params.PopSize));
    log.WriteLine("Maximum number of generations: " + FormatInt(params.MaxGenerations));
    log.WriteLine("Next generation if max fitness is # times equal: " +
                  FormatInt(params.PatienceFactor));
    log.WriteLine("Covering Weight: " + LogReal(params.CoveringWeight, sep));
    log.WriteLine("RuleReliabilityThres <: " + LogReal(params.RuleRelThreshold, sep));
    log.WriteLine("Minimum Covering: " + FormatInt(params.MinCovering));
  });
}
