// Every parameter edit given texts a person may type or paste: the boxes of the
// parameter reader, and no population size outside its limits ever reaches
// the learner.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "program/learning_run.h"
#include "program/load_command.h"
#include "program/program.h"
#include "program/program_test_support.h"

namespace {

// What InitParameters reads, the seed included.
struct Values {
  int32_t Seed;
  double Chance, Threshold;
  int32_t PopSize, MaxGenerations, Patience;
  double Covering;
  int32_t MinCovering;
  bool UseDefault;

  bool operator==(const Values&) const = default;
};

Values Read(const Program& p) {
  const TRunParameters& r = p.Params;
  return {p.Random.RandomState, r.BitString1Chance, r.RuleRelThreshold, r.PopSize,
          r.MaxGenerations,     r.PatienceFactor,   r.CoveringWeight,   r.MinCovering,
          r.UseDefault};
}

// How a field that does not convert is reported.
enum class Conversion { Integer, ResetReal, Real };

struct Field {
  Edit Control;
  Conversion Kind;
  double Values::*Real = nullptr;    // the field as a real ...
  int32_t Values::*Whole = nullptr;  // ... or as a whole number
};

// In the order InitParameters reads them.
const Field kFields[] = {
    {Edit::RandomSeedE, Conversion::Integer, nullptr, &Values::Seed},
    {Edit::BitStringChanceE, Conversion::ResetReal, &Values::Chance},
    {Edit::RuleRelThresholdE, Conversion::ResetReal, &Values::Threshold},
    {Edit::NPopElementsE, Conversion::Integer, nullptr, &Values::PopSize},
    {Edit::MaxGenerationsE, Conversion::Integer, nullptr, &Values::MaxGenerations},
    {Edit::PatientFactorE, Conversion::Integer, nullptr, &Values::Patience},
    {Edit::CoveringWeightE, Conversion::Real, &Values::Covering},
    {Edit::MinCoveringE, Conversion::Integer, nullptr, &Values::MinCovering},
};

// The texts, and what a real field makes of them (none is a whole number).
const struct {
  const char* Text;
  bool RealConverts;
} kTexts[] = {
    {"", false},    {"-", false},    {"2147483648", true}, {"1e309", false},
    {"nan", false}, {"0x10", false}, {" 5", false},        {"5 ", false},
};

using Session = program_testing::Session<>;

}  // namespace

TEST(ParameterEdits, TextsThatDoNotConvertGiveTheirBoxAndKeepTheFieldsTheyShould) {
  for (const Field& field : kFields) {
    for (const auto& t : kTexts) {
      SCOPED_TRACE(std::string(ControlName(field.Control)) + " = '" + t.Text + "'");
      Session s;
      const std::pair<Edit, const char*> start[] = {
          {Edit::RandomSeedE, "7"},        {Edit::BitStringChanceE, "0.3"},
          {Edit::RuleRelThresholdE, "60"}, {Edit::NPopElementsE, "40"},
          {Edit::MaxGenerationsE, "9"},    {Edit::PatientFactorE, "4"},
          {Edit::CoveringWeightE, "0.25"}, {Edit::MinCoveringE, "3"}};
      for (const auto& [edit, text] : start) s.ui.SetText(edit, text);
      s.Set(Edit::RandomSeedE, "7");
      const Values before = Read(s.p);
      ASSERT_EQ(before, (Values{7, 0.3, 60, 40, 9, 4, 0.25, 3, false}));

      // A change of the last fields as well shows whether they were read.
      if (field.Control != Edit::MinCoveringE) s.ui.SetText(Edit::MinCoveringE, "8");
      s.ui.SetChecked(CheckBox::CheckBox1, true);
      s.ui.ClearEvents();
      s.Set(field.Control, t.Text);

      Values expected = before;
      const bool converts = field.Kind != Conversion::Integer && t.RealConverts;
      const bool readOn = converts || field.Kind == Conversion::ResetReal;
      if (readOn) {
        expected.MinCovering = field.Control == Edit::MinCoveringE ? 3 : 8;
        expected.UseDefault = true;
      }
      std::vector<std::string> boxes;
      if (converts) {
        expected.*field.Real = 2147483648.0;
      } else if (field.Kind == Conversion::ResetReal) {
        expected.Chance = 0.5;
        expected.Threshold = 50;
        boxes = {"Not a valid real number! (delimiter?)"};
      } else {
        boxes = {"Error in Init Parameters!"};
      }
      EXPECT_EQ(s.ui.Errors(), boxes);
      EXPECT_EQ(Read(s.p), expected);
      EXPECT_EQ(s.ui.GetText(field.Control), t.Text);  // the edit keeps what was typed
    }
  }
}

// No text of "# Pop elements" lets a population size outside 2..1500 reach
// the learner. A whole number outside the limits is not taken, without a box,
// and "Learn rules" refuses while the edit shows it; a text that does not
// convert gives the reader's box and the run goes on with the size held.
TEST(ParameterEdits, NoPopulationSizeOutsideItsLimitsReachesTheLearner) {
  Session s;
  s.LoadExample("weathernum");
  s.Set(Edit::NPopElementsE, "30");
  s.Set(Edit::MaxGenerationsE, "2");
  s.Set(Edit::MinCoveringE, "2");
  ASSERT_TRUE(s.ui.Errors().empty());

  for (const char* text : {"0", "1", "-1", "1501", "2147483647", "-2147483648"}) {
    SCOPED_TRACE(std::string("'") + text + "'");
    s.ui.ClearEvents();
    s.Set(Edit::NPopElementsE, text);
    EXPECT_TRUE(s.ui.Errors().empty());
    EXPECT_EQ(s.p.Params.PopSize, 30);
    s.Learn();
    EXPECT_EQ(s.ui.Errors(), std::vector<std::string>{
                                 "The number of population elements must lie between 2 and 1500."});
    EXPECT_EQ(s.p.Populations.Created, 0);  // refused before the storage is made
  }

  std::vector<std::string> texts;
  for (const auto& t : kTexts) texts.push_back(t.Text);
  for (size_t run = 1; run <= texts.size(); ++run) {
    const std::string& text = texts[run - 1];
    SCOPED_TRACE("'" + text + "'");
    s.ui.ClearEvents();
    s.Set(Edit::NPopElementsE, text);
    ASSERT_EQ(s.ui.Errors().size(), 1u);
    EXPECT_EQ(s.p.Params.PopSize, 30);
    s.Learn();
    EXPECT_EQ(s.ui.Errors().size(), 1u);
    EXPECT_EQ(s.p.Populations.Created, 33);
    const auto log = s.Log();
    EXPECT_EQ(std::count(log.begin(), log.end(), "Number of rules in the population: 30"),
              static_cast<long>(run));
  }
}

// A size that never passed the reader (the first reading did not take it, or
// the field was set behind the reader's back) is refused by "Learn rules"
// itself, whatever the edit shows.
TEST(ParameterEdits, LearnRulesRefusesASizeOutsideItsLimits) {
  Session s;
  s.ui.SetText(Edit::NPopElementsE, "5000");  // not taken at the first reading, by the load
  s.LoadExample("weathernum");
  ASSERT_TRUE(s.ui.Errors().empty());
  EXPECT_EQ(s.p.Params.PopSize, 0);
  for (const auto& [size, text] :
       {std::pair<int32_t, const char*>{0, "5000"}, {0, "30"}, {1501, "30"}}) {
    s.p.Params.PopSize = size;
    s.ui.SetText(Edit::NPopElementsE, text);
    s.ui.ClearEvents();
    LearnRulesBClick(s.p, s.ui);
    EXPECT_EQ(s.ui.Errors(), std::vector<std::string>{
                                 "The number of population elements must lie between 2 and 1500."});
    EXPECT_FALSE(LearningActive(s.p));
    EXPECT_EQ(s.p.Populations.Created, 0);
  }
  const auto log = s.Log();
  EXPECT_EQ(std::count_if(log.begin(), log.end(),
                          [](const std::string& l) { return l.rfind("Start: ", 0) == 0; }),
            0);
}

// A seed that does not convert stops the reading before the population size;
// "Learn rules" names the seed, and learns once the seed is corrected.
TEST(ParameterEdits, LearnRulesNamesASeedThatStoppedTheReading) {
  Session s;
  s.ui.SetText(Edit::RandomSeedE, "12a");
  s.LoadExample("weathernum");
  EXPECT_EQ(s.ui.Errors(), std::vector<std::string>{"Error in Init Parameters!"});
  EXPECT_EQ(s.ui.Reasons(), std::vector<std::string>{"'12a' is not a valid integer value"});
  s.ui.ClearEvents();
  LearnRulesBClick(s.p, s.ui);
  EXPECT_EQ(s.ui.Errors(),
            std::vector<std::string>{
                "The run parameters could not be read: the random seed is not a valid integer."});
  EXPECT_FALSE(LearningActive(s.p));

  s.ui.ClearEvents();
  s.Set(Edit::RandomSeedE, "12");
  s.Set(Edit::MinCoveringE, "2");
  s.Learn();
  EXPECT_TRUE(s.ui.Errors().empty());
  EXPECT_GE(s.p.Rules.RuleSetCount, 1);
}
