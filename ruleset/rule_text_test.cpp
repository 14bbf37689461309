#include "ruleset/rule_text.h"

#include <gtest/gtest.h>

#include "base/recording_ui.h"
#include "ruleset/ruleset_test_support.h"

namespace {

using ruleset_testing::AddExample;
using ruleset_testing::LogFile;
using ruleset_testing::SetRule;

const std::vector<std::string> kHeader = {
    "", "Name representation of the rules:", "================================", ""};

// colour (red green blue), age (continuous 10..70 in 3 intervals), w
// (continuous 3..8 in 2), kind (the single value x); classes yes, no, maybe.
std::unique_ptr<TMaterial> Material() {
  auto m = ruleset_testing::MakeMaterial({3, 3, 2, 1}, 3);
  m->Features[0].Values[1] = "yes";
  m->Features[0].Values[2] = "no";
  m->Features[0].Values[3] = "maybe";
  TFeature& colour = m->Features[1];
  colour.Name = "colour";
  colour.Values[1] = "red";
  colour.Values[2] = "green";
  colour.Values[3] = "blue";
  TFeature& age = m->Features[2];
  age.Name = "age";
  age.Kind = 'i';
  age.Min = 10;
  age.Max = 70;
  age.NFeatures = 3;
  TFeature& w = m->Features[3];
  w.Name = "w";
  w.Kind = 'i';
  w.Min = 3;
  w.Max = 8;
  w.NFeatures = 2;
  m->Features[4].Name = "kind";
  m->Features[4].Values[1] = "x";
  return m;
}

struct BlockCase {
  const char* Name;
  const char* Bits;  // colour age w kind | classes
  std::vector<std::string> Lines;
  double WMin = 3, WMax = 8;  // the range of w
};

TEST(ShowRuleSetBin, RendersEachRuleAsAnIfThenBlock) {
  const std::string heading = "IF                          (R1 40/44)";
  const std::vector<BlockCase> cases = {
      // All-'1' blocks give no line; a single-valued feature still names its value.
      {"AllOnes", "111111111010", {heading, "kind=x", "THEN", "class = no", ""}},
      {"OneOfThree", "010111110100", {heading, "colour=green", "THEN", "class = yes", ""}},
      {"TwoOfThree", "101111110100", {heading, "colour in {red blue }", "THEN", "class = yes", ""}},
      {"NoValue", "000111110100", {heading, "THEN", "class = yes", ""}},
      {"Intervals1And3",
       "111101110100",
       {heading, "age in [0..20][40..60]", "THEN", "class = yes", ""}},
      // The half, 2.5, goes to the even 2, and Min is not added.
      {"LowerHalf", "111111100100", {heading, "w in [0..2]", "THEN", "class = yes", ""}},
      {"UpperHalf", "111111010100", {heading, "w in [2..5]", "THEN", "class = yes", ""}},
      {"NoIntervalAtAll", "111000110100", {heading, "THEN", "class = yes", ""}},
      // With no class the empty line only ends "class = ".
      {"NoClass", "111111110000", {heading, "THEN", "class = "}},
      {"TwoClasses", "111111110101", {heading, "THEN", "class = yes", "maybe", ""}},
      // Bounds beyond the 32-bit range are written as they are, not clamped to it.
      {"LowerHalfOfAWideRange",
       "111111100100",
       {heading, "w in [0..2500000000]", "THEN", "class = yes", ""},
       0,
       5000000000.0},
      {"UpperHalfOfAWideRange",
       "111111010100",
       {heading, "w in [2500000000..5000000000]", "THEN", "class = yes", ""},
       0,
       5000000000.0},
  };
  for (const BlockCase& c : cases) {
    SCOPED_TRACE(c.Name);
    auto m = Material();
    m->Features[3].Min = c.WMin;
    m->Features[3].Max = c.WMax;
    AddExample(m->LearnExamples, 1, {1, 1, 1, 1});
    auto rules = std::make_unique<TRuleSet>();
    SetRule(*rules, 1, c.Bits, 40, 44);
    rules->RuleSetCount = 1;
    LogFile log;
    RecordingUi ui;

    ShowRuleSetBin(*rules, *m, testing_support::FixedLocale(), log.Log, ui);

    EXPECT_TRUE(ui.Errors().empty());
    const auto lines = log.Lines();
    ASSERT_GE(lines.size(), kHeader.size() + 1);
    EXPECT_EQ(std::vector<std::string>(lines.begin(), lines.begin() + 4), kHeader);
    EXPECT_EQ(std::vector<std::string>(lines.begin() + 4, lines.end() - 1), c.Lines);
  }
}

TEST(ShowRuleSetBin, BlocksFollowInRuleOrder) {
  auto m = Material();
  auto rules = std::make_unique<TRuleSet>();
  SetRule(*rules, 1, "010111110100", 3, 5);
  SetRule(*rules, 2, "111111111010", 40, 44);
  rules->RuleSetCount = 2;
  rules->DefaultP = 0.5;
  for (int e = 0; e < 60; ++e) AddExample(m->LearnExamples, 1, {1, 1, 1, 1});
  LogFile log;
  RecordingUi ui;

  ShowRuleSetBin(*rules, *m, testing_support::FixedLocale(), log.Log, ui);

  EXPECT_EQ(log.Text(),
            "\r\nName representation of the rules:\r\n================================\r\n\r\n"
            "IF                          (R1 3/5)\r\ncolour=green\r\nTHEN\r\nclass = yes\r\n\r\n"
            "IF                          (R2 40/44)\r\nkind=x\r\nTHEN\r\nclass = no\r\n\r\n"
            "Total performance about: (48/#60) 80.83%\r\n");
}

// Notes what the run log held when a line reached Memo2.
class LogWatchingUi : public RecordingUi {
 public:
  explicit LogWatchingUi(LogFile& log) : log_(log) {}
  void AddLine(Memo memo, const std::string& line) override {
    if (memo == Memo::Memo2) LogAtMemo2 = log_.Text();
    RecordingUi::AddLine(memo, line);
  }
  std::string LogAtMemo2;

 private:
  LogFile& log_;
};

struct EstimateCase {
  int32_t LearnCount;
  std::vector<std::pair<int32_t, int32_t>> Counts;  // OK, Match per rule
  double DefaultP;
  char Separator;
  const char* Text;
};

TEST(ShowRuleSetBin, EstimatesThePerformanceOnTheLearningExamples) {
  const std::vector<EstimateCase> cases = {
      {200, {{100, 120}, {50, 50}}, 0.6, '.', "Total performance about: (168/#200) 84.00%"},
      {200, {{100, 120}, {50, 50}}, 0.6, ',', "Total performance about: (168/#200) 84,00%"},
      // E = 2.5 and 3.5: the count goes to the even neighbour.
      {5, {{2, 4}}, 0.5, '.', "Total performance about: (2/#5) 50.00%"},
      {7, {{3, 6}}, 0.5, '.', "Total performance about: (4/#7) 50.00%"},
      // No rules: the default share of every learning example.
      {3, {}, 2.0 / 3.0, '.', "Total performance about: (2/#3) 66.67%"},
  };
  for (const EstimateCase& c : cases) {
    SCOPED_TRACE(c.Text);
    auto m = Material();
    for (int e = 0; e < c.LearnCount; ++e) AddExample(m->LearnExamples, 1, {1, 1, 1, 1});
    auto rules = std::make_unique<TRuleSet>();
    for (const auto& [ok, match] : c.Counts) {
      ++rules->RuleSetCount;
      SetRule(*rules, rules->RuleSetCount, "111111111100", ok, match);
    }
    rules->DefaultP = c.DefaultP;
    LogFile log;
    LogWatchingUi ui(log);

    ShowRuleSetBin(*rules, *m, testing_support::FixedLocale(c.Separator), log.Log, ui);

    EXPECT_TRUE(ui.Errors().empty());
    EXPECT_EQ(ui.Lines(Memo::Memo2), std::vector<std::string>{c.Text});
    const auto lines = log.Lines();
    EXPECT_EQ(lines.back(), c.Text);
    EXPECT_EQ(ui.LogAtMemo2.find("Total"), std::string::npos) << "Memo2 comes first";
    if (c.Counts.empty()) {
      EXPECT_EQ(lines.size(), kHeader.size() + 1);
    }
  }
}

TEST(ShowRuleSetBin, FailuresGiveTheBoxAndKeepWhatWasWritten) {
  auto rules = std::make_unique<TRuleSet>();
  SetRule(*rules, 1, "010111110100", 3, 5);
  rules->RuleSetCount = 1;
  {
    SCOPED_TRACE("no learning examples");
    auto m = Material();
    LogFile log;
    RecordingUi ui;
    ShowRuleSetBin(*rules, *m, testing_support::FixedLocale(), log.Log, ui);
    EXPECT_EQ(ui.Errors(), std::vector<std::string>{"Error in ShowRuleSetBin!"});
    EXPECT_TRUE(ui.Lines(Memo::Memo2).empty());
    EXPECT_EQ(log.Lines().size(), kHeader.size() + 5);
  }
  {
    SCOPED_TRACE("run log closed");
    auto m = Material();
    AddExample(m->LearnExamples, 1, {1, 1, 1, 1});
    RunLog closed;
    RecordingUi ui;
    ShowRuleSetBin(*rules, *m, testing_support::FixedLocale(), closed, ui);
    EXPECT_EQ(ui.Errors(), std::vector<std::string>{"Error in ShowRuleSetBin!"});
  }
}

// The rows of the rule table carry the conditions in the features' own values,
// as the rule report writes them; material the readable rules cannot be
// written for gives rows without their texts, no box.
TEST(ReportRuleSet, RowsCarryTheReadableConditions) {
  auto m = Material();
  auto rules = std::make_unique<TRuleSet>();
  SetRule(*rules, 1, "011110111100", 3, 5);    // colour in {green blue}, w, kind: any
  SetRule(*rules, 2, "111111111001", 40, 44);  // the default rule of maybe
  rules->RuleSetCount = 2;
  for (int e = 0; e < 4; ++e) AddExample(m->LearnExamples, 1, {1, 1, 1, 1});
  AddExample(m->TestExamples, 1, {1, 1, 1, 1});

  const RuleTableReport learning = ReportRuleSet(*rules, *m, RuleTableReport::Counts::Learning);
  EXPECT_EQ(learning.Examples, 4);
  ASSERT_EQ(learning.Rules.size(), 2u);
  EXPECT_EQ(learning.Rules[0].Conditions,
            (std::vector<std::string>{"colour in {green, blue}", "age < 50"}));
  EXPECT_EQ(learning.Rules[0].Class, "yes");
  EXPECT_EQ(learning.Rules[0].OK, 3);
  EXPECT_EQ(learning.Rules[0].Match, 5);
  // A feature whose values are all accepted takes no part, even with one value.
  EXPECT_TRUE(learning.Rules[1].Conditions.empty());
  EXPECT_EQ(learning.Rules[1].Class, "maybe");
  EXPECT_EQ(ReportRuleSet(*rules, *m, RuleTableReport::Counts::Test).Examples, 1);

  m->Features[2].NValues = 40;  // beyond the condition part
  const RuleTableReport broken = ReportRuleSet(*rules, *m, RuleTableReport::Counts::Learning);
  ASSERT_EQ(broken.Rules.size(), 2u);
  EXPECT_EQ(broken.Rules[0].Conditions, std::vector<std::string>{"?"});
  EXPECT_EQ(broken.Rules[0].OK, 3);
}

}  // namespace
