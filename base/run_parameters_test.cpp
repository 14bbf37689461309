/*
 * Drives the reader and the writer of the parameters through a recording window, changing single
 * edits and reading again. Fields that keep their earlier value show where a reading stopped, and
 * the list of error boxes shows how the failure was reported. The writer is checked line by line
 * against a real file, then against a log that was never opened.
 */
#include "base/run_parameters.h"

#include <gtest/gtest.h>

#include "base/number_format.h"
#include "base/random.h"
#include "base/recording_ui.h"
#include "base/run_log.h"
#include "base/test_support.h"

namespace {

// Each fixture starts with the window's initial texts and zeroed parameters. The parameters
// survive between calls of Read, so a second reading can show which fields were left alone.
struct Fixture {
  RecordingUi ui;
  TRunParameters params;
  RandomGenerator random;
  LocaleInfo locale = testing_support::FixedLocale();

  void Read() { InitParameters(params, random, locale, ui); }
};

}  // namespace

TEST(InitParameters, ReadsTheInitialTexts) {
  Fixture f;
  // No edit is touched first, so the values below come from the texts the RecordingUi constructor
  // loads.
  f.Read();
  EXPECT_TRUE(f.ui.Errors().empty());
  EXPECT_EQ(f.random.RandomState, 1);
  EXPECT_EQ(f.params.PopSize, 500);
  EXPECT_EQ(f.params.MaxGenerations, 500);
  EXPECT_EQ(f.params.PatienceFactor, 25);
  EXPECT_EQ(f.params.BitString1Chance, 0.5);
  EXPECT_EQ(f.params.RuleRelThreshold, 50);
  EXPECT_EQ(f.params.CoveringWeight, 0);
  EXPECT_EQ(f.params.MinCovering, 100);
  EXPECT_FALSE(f.params.UseDefault);
}

TEST(InitParameters, AFailingIntegerKeepsItAndTheFieldsAfterIt) {
  Fixture f;
  f.Read();
  // A valid text that differs from the first reading: had the reader gone past the bad population
  // size, MaxGenerations would be 77.
  f.ui.SetText(Edit::MaxGenerationsE, "77");
  f.ui.SetText(Edit::NPopElementsE, "");
  f.ui.SetChecked(CheckBox::CheckBox1, true);
  f.Read();
  EXPECT_EQ(f.ui.Errors(), std::vector<std::string>{"Error in Init Parameters!"});
  EXPECT_EQ(f.params.PopSize, 500);
  EXPECT_EQ(f.params.MaxGenerations, 500);  // after the failing field: not read
  EXPECT_FALSE(f.params.UseDefault);
}

TEST(InitParameters, AClearedSeedChangesNothing) {
  Fixture f;
  f.Read();
  // Differs from the 1 read before, so finding 1234 afterwards proves the generator was not
  // written.
  f.random.RandomState = 1234;
  f.ui.SetText(Edit::RandomSeedE, "");
  // The size is valid, but the seed is read first and its failure ends the reading, so 40 is not
  // taken.
  f.ui.SetText(Edit::NPopElementsE, "40");
  f.Read();
  EXPECT_EQ(f.ui.Errors(), std::vector<std::string>{"Error in Init Parameters!"});
  EXPECT_EQ(f.random.RandomState, 1234);
  EXPECT_EQ(f.params.PopSize, 500);
}

TEST(InitParameters, ACommaInAPointLocaleResetsBothRealsAndReadsOn) {
  Fixture f;
  f.ui.SetText(Edit::BitStringChanceE, "0,7");
  // Valid in itself, yet the result is 50, because a failure of either real resets both.
  f.ui.SetText(Edit::RuleRelThresholdE, "80");
  f.ui.SetText(Edit::MinCoveringE, "5");
  f.Read();
  EXPECT_EQ(f.ui.Errors(), std::vector<std::string>{"Not a valid real number! (delimiter?)"});
  EXPECT_EQ(f.params.BitString1Chance, 0.5);
  EXPECT_EQ(f.params.RuleRelThreshold, 50.0);
  EXPECT_EQ(f.params.MinCovering, 5);
  EXPECT_EQ(f.ui.GetText(Edit::BitStringChanceE), "0,7");  // the edit keeps what was typed

  Fixture g;  // and a comma locale takes it
  g.locale.DecimalSeparator = ',';
  g.ui.SetText(Edit::BitStringChanceE, "0,7");
  g.ui.SetText(Edit::RuleRelThresholdE, "80");
  // The weight is read with the comma too, and a text that fails there would show a box; "0" has
  // no separator and suits both locales.
  g.ui.SetText(Edit::CoveringWeightE, "0");
  g.Read();
  EXPECT_TRUE(g.ui.Errors().empty());
  EXPECT_EQ(g.params.BitString1Chance, 0.7);
}

TEST(InitParameters, APopulationSizeOutsideItsLimitsIsNotTaken) {
  // 1 and 1501 lie just outside the limits. The reading before the change puts 500 in place as the
  // value to be kept.
  for (const char* text : {"1", "0", "-5", "1501", "100000"}) {
    Fixture f;
    f.Read();
    f.ui.SetText(Edit::NPopElementsE, text);
    f.ui.SetText(Edit::MaxGenerationsE, "9");
    f.Read();
    EXPECT_TRUE(f.ui.Errors().empty()) << text;  // the window marks the edit instead
    EXPECT_EQ(f.params.PopSize, 500) << text;
    EXPECT_EQ(f.params.MaxGenerations, 9) << text;  // the other fields are read normally
  }
  for (const char* text : {"2", "1500"}) {
    Fixture f;
    f.ui.SetText(Edit::NPopElementsE, text);
    f.Read();
    EXPECT_TRUE(f.ui.Errors().empty()) << text;
  }
}

TEST(WriteParameters, TheTenLinesWithTheInitialValues) {
  testing_support::TempDir dir;
  Fixture f;
  f.Read();
  RunLog log;
  log.Open(dir.File("p.log"));
  // The 0.6543 passed here is expected as 0.6500: only two of its digits survive, though four
  // decimals are written.
  WriteParameters(f.params, {"/data/weather", 2, 0.6543, f.random.RandomState}, f.locale, log,
                  f.ui);
  log.Close();
  const std::vector<std::string> expected = {
      "Stem of the training and test data: /data/weather",
      "UseDefault = FALSE class=2 P=0.6500",
      "Seed = 1",
      "BitString1Chance: 0.5000",
      "Number of rules in the population: 500",
      "Maximum number of generations: 500",
      "Next generation if max fitness is # times equal: 25",
      "Covering Weight: 0.0000",
      "RuleReliabilityThres <: 50.0000",
      "Minimum Covering: 100",
  };
  EXPECT_EQ(testing_support::CrLfLines(testing_support::ReadFile(dir.File("p.log"))), expected);

  // The first line already fails and Guard leaves the block, so one box appears rather than one
  // for each of the ten lines.
  RunLog closed;  // a failing write: the box, nothing more
  f.params.RuleRelThreshold = 100;
  WriteParameters(f.params, {"s", 1, 1, -5}, f.locale, closed, f.ui);
  EXPECT_EQ(f.ui.Errors(), std::vector<std::string>{"Error in WriteParameters!"});
  // At 100 the real switches to an exponent form, whereas 50 was written as 50.0000 above.
  EXPECT_EQ(LogReal(f.params.RuleRelThreshold, '.'), "1E0002");
}
