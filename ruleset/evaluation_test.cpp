#include "ruleset/evaluation.h"

#include <gtest/gtest.h>

#include <cmath>

#include "base/recording_ui.h"
#include "ruleset/ruleset_test_support.h"

namespace {

using ruleset_testing::AddExample;
using ruleset_testing::LogFile;
using ruleset_testing::MakeMaterial;
using ruleset_testing::SetRule;

// Rows are the predicted class, columns the true one. The five counts are the seven examples of
// DecisionList less the one no rule matches and the one whose class has no name. Row 1 holds
// example 1 at (1, 1) and example 5 at (1, 2).
const std::vector<std::string> kMatrix3 = {
    "",
    "Confusion Matrix:",
    "      |     1     2     3 << Target class",
    "-------------------------",
    "     1|     1     1     0",
    "     2|     0     1     1",
    "     3|     0     0     1",
    "Current",
    "classification",
    "",
};

// Three right out of six matched, but the score divides by all seven examples: 3 / 7 = 42.86%.
const char kPerformance[] = "Test Performance: (3/#6) #examples=7 Score=42.86%";

// f1 symbolic (f1v1..f1v3), f2 continuous in 2 intervals; classes c1..c3. Five
// rules and seven test examples that exercise the decision list.
struct DecisionList {
  std::unique_ptr<TMaterial> M = MakeMaterial({3, 2}, 3);
  std::unique_ptr<TRuleSet> Rules = std::make_unique<TRuleSet>();

  DecisionList() {
    // The kind makes f2 continuous, so the trace prints its value as a number, while f1's value is
    // printed by name.
    M->Features[2].Kind = 'i';
    // The string holds three positions for f1, two for f2 and three for the classes: 100 11 100
    // accepts f1v1 with either interval and predicts c1. The two trailing numbers are leftover
    // counts that a run has to replace, or ExpectTestCounts fails.
    SetRule(*Rules, 1, "10011100", 50, 60);  // f1=v1 -> c1
    SetRule(*Rules, 2, "01011010", 50, 60);  // f1=v2 -> c2
    SetRule(*Rules, 3, "00110001", 50, 60);  // f1=v3, f2=1 -> c3
    SetRule(*Rules, 4, "00101100", 50, 60);  // f1=v3, f2=2 -> c1
    SetRule(*Rules, 5, "01010001", 9, 9);    // f1=v2, f2=1 -> c3, always after rule 2
    Rules->RuleSetCount = 5;
    ExampleTable& t = M->TestExamples;
    AddExample(t, 1, {1, 1});  // rule 1, right
    AddExample(t, 2, {2, 1});  // rules 2 and 5 match: rule 2, right
    AddExample(t, 3, {2, 2});  // rule 2, wrong: cell (2, 3)
    AddExample(t, 3, {3, 1});  // rule 3, right
    AddExample(t, 2, {3, 2});  // rule 4, wrong: cell (1, 2)
    AddExample(t, 1, {0, 1});  // a value of no name: no rule matches
    AddExample(t, 0, {1, 1});  // a class of no name: rule 1, never right, no cell
  }

  // Each pair is right, then matched. Rule 1 takes examples 1 and 7 but is right only on the
  // first, and rule 5 stays at zero because rule 2 takes example 2 before it. The columns add up
  // to the 3 and 6 of kPerformance.
  void ExpectTestCounts() const {
    const std::pair<int32_t, int32_t> expected[] = {{1, 2}, {1, 2}, {1, 1}, {0, 1}, {0, 0}};
    for (int r = 1; r <= 5; ++r) {
      EXPECT_EQ(Rules->RuleSet[r].OK, expected[r - 1].first) << "rule " << r;
      EXPECT_EQ(Rules->RuleSet[r].Match, expected[r - 1].second) << "rule " << r;
    }
  }
};

// The first list is taken by value, so Concat(once, once) inserts from a separate vector; a vector
// may not insert a range of its own elements.
std::vector<std::string> Concat(std::vector<std::string> a, const std::vector<std::string>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

TEST(TestRuleSetBin, ClassifiesByTheFirstMatchingRuleAndLogsScoreAndMatrix) {
  DecisionList d;
  LogFile log;
  RecordingUi ui;

  TestRuleSetBin(*d.Rules, *d.M, testing_support::FixedLocale(), log.Log, ui);

  EXPECT_TRUE(ui.Errors().empty());
  d.ExpectTestCounts();
  EXPECT_EQ(ui.Lines(Memo::Memo2), std::vector<std::string>{kPerformance});
  const auto once = Concat({kPerformance}, kMatrix3);
  EXPECT_EQ(log.Lines(), once);

  // Nothing accumulates from the test before.
  TestRuleSetBin(*d.Rules, *d.M, testing_support::FixedLocale(), log.Log, ui);
  d.ExpectTestCounts();
  // The log is appended to, so the second run's ten lines and score follow the first run's, while
  // the rule counters start again from zero.
  EXPECT_EQ(log.Lines(), Concat(once, once));
}

// Ticks "Log classification" for the given calls of IsChecked only.
class TraceUi : public RecordingUi {
 public:
  explicit TraceUi(std::vector<int> tickedCalls) : ticked_(std::move(tickedCalls)) {}
  bool IsChecked(CheckBox box) override {
    if (box != CheckBox::TraceClassificationCB) return RecordingUi::IsChecked(box);
    // Counted before the lookup, so the numbers in ticked_ start at 1. As the box is asked about
    // once per example, call 6 belongs to example 6.
    ++calls_;
    return std::find(ticked_.begin(), ticked_.end(), calls_) != ticked_.end();
  }
  int Calls() const { return calls_; }

 private:
  std::vector<int> ticked_;
  int calls_ = 0;
};

TEST(TestRuleSetBin, TracesEachExampleWhileLogClassificationIsTicked) {
  // The texts of f2's interval numbers 1 and 2 as the trace writes them, with a leading blank in
  // the sign's place.
  const std::string one = " 1.00000000000000E+0000";
  const std::string two = " 2.00000000000000E+0000";
  {
    SCOPED_TRACE("ticked throughout");
    DecisionList d;
    LogFile log;
    TraceUi ui({1, 2, 3, 4, 5, 6, 7});
    TestRuleSetBin(*d.Rules, *d.M, testing_support::FixedLocale(), log.Log, ui);
    // The unmatched example's values stay on the line the next one continues.
    EXPECT_EQ(log.Lines(), Concat(
                               {
                                   "f1v1 " + one + " c1 Rule1> c1",
                                   "f1v2 " + one + " c2 Rule2> c2",
                                   "f1v2 " + two + " c3 Rule2> c2",
                                   "f1v3 " + one + " c3 Rule3> c3",
                                   "f1v3 " + two + " c2 Rule4> c1",
                                   "? " + one + " c1 f1v1 " + one + " ? Rule1> c1",
                                   kPerformance,
                               },
                               kMatrix3));
  }
  {
    SCOPED_TRACE("read afresh for every example");
    DecisionList d;
    LogFile log;
    // Example 2 gives a complete trace line. Example 6 matches no rule and leaves its line open,
    // and since example 7 is not traced, the performance text continues that line.
    TraceUi ui({2, 6});
    TestRuleSetBin(*d.Rules, *d.M, testing_support::FixedLocale(), log.Log, ui);
    // One question per example, seven in all. Reading the box once before the loop would give a
    // count of 1 and miss the change of state.
    EXPECT_EQ(ui.Calls(), 7);
    EXPECT_EQ(log.Lines(), Concat({"f1v2 " + one + " c2 Rule2> c2",
                                   "? " + one + " c1 " + std::string(kPerformance)},
                                  kMatrix3));
  }
}

struct ScoreCase {
  int Right, Wrong, Unmatched;
  bool DefaultRule;  // a last rule that accepts everything and predicts class 2
  char Separator;
  const char* Text;
};

// The percentage divides by the number of examples, not by the number matched: 85 right, 12 wrong
// and 3 unmatched give 85 / 100. With the default rule the unmatched example is classified too,
// though wrongly, so #2 becomes #3 and the score stays at 33.33%.
TEST(TestRuleSetBin, ScoreCountsUnclassifiedExamplesAsWrong) {
  const ScoreCase cases[] = {
      {85, 12, 3, false, '.', "Test Performance: (85/#97) #examples=100 Score=85.00%"},
      {1, 1, 1, false, '.', "Test Performance: (1/#2) #examples=3 Score=33.33%"},
      {1, 1, 1, false, ',', "Test Performance: (1/#2) #examples=3 Score=33,33%"},
      {0, 0, 4, false, '.', "Test Performance: (0/#0) #examples=4 Score=0.00%"},
      {1, 1, 1, true, '.', "Test Performance: (1/#3) #examples=3 Score=33.33%"},
  };
  for (const ScoreCase& c : cases) {
    SCOPED_TRACE(c.Text);
    auto m = MakeMaterial({2}, 2);
    auto rules = std::make_unique<TRuleSet>();
    SetRule(*rules, 1, "1010");  // f1=v1 -> c1
    SetRule(*rules, 2, "1101");  // the default rule for class 2
    // Rule 2 is always filled in, but a count of 1 keeps it out of the list.
    rules->RuleSetCount = c.DefaultRule ? 2 : 1;
    // Value 1 fires rule 1, which predicts class 1: right for the examples of class 1, wrong for
    // those of class 2. Value 2 is accepted by the default rule alone.
    for (int i = 0; i < c.Right; ++i) AddExample(m->TestExamples, 1, {1});
    for (int i = 0; i < c.Wrong; ++i) AddExample(m->TestExamples, 2, {1});
    for (int i = 0; i < c.Unmatched; ++i) AddExample(m->TestExamples, 1, {2});
    LogFile log;
    RecordingUi ui;

    TestRuleSetBin(*rules, *m, testing_support::FixedLocale(c.Separator), log.Log, ui);

    EXPECT_TRUE(ui.Errors().empty());
    EXPECT_EQ(ui.Lines(Memo::Memo2), std::vector<std::string>{c.Text});
    // Only the first line is compared, because the confusion matrix follows it in the log.
    EXPECT_EQ(log.Lines().front(), c.Text);
  }
}

TEST(TestRuleSetBin, NoRulesOrNoTestExamples) {
  {
    SCOPED_TRACE("no rules");
    auto m = MakeMaterial({2}, 2);
    AddExample(m->TestExamples, 1, {1});
    auto rules = std::make_unique<TRuleSet>();
    LogFile log;
    RecordingUi ui;
    TestRuleSetBin(*rules, *m, testing_support::FixedLocale(), log.Log, ui);
    EXPECT_TRUE(ui.Errors().empty());
    // An empty rule set is reported as an ordinary message, the same in the memo and the log, and
    // opens no error box.
    const std::vector<std::string> message = {"No rules available for testing."};
    EXPECT_EQ(ui.Lines(Memo::Memo2), message);
    EXPECT_EQ(log.Lines(), message);
  }
  {
    SCOPED_TRACE("no test examples: the counts are reset, then the box");
    auto m = MakeMaterial({2}, 2);
    auto rules = std::make_unique<TRuleSet>();
    // The counts 7 and 8 are there to show that the reset happens even though the run then ends in
    // the error box.
    SetRule(*rules, 1, "1010", 7, 8);
    rules->RuleSetCount = 1;
    LogFile log;
    RecordingUi ui;
    TestRuleSetBin(*rules, *m, testing_support::FixedLocale(), log.Log, ui);
    EXPECT_EQ(ui.Errors(), std::vector<std::string>{"Error in TestRuleSetBin!"});
    EXPECT_EQ(rules->RuleSet[1].OK, 0);
    EXPECT_EQ(rules->RuleSet[1].Match, 0);
    EXPECT_TRUE(ui.Lines(Memo::Memo2).empty());
    EXPECT_EQ(log.Text(), "");
  }
}

// Four classes: 1 and 2 in the examples, 3 predicted only for examples of no
// class, 4 neither; two examples no rule matched, one of them of no class.
Evaluation HandMadeEvaluation() {
  Evaluation e;
  e.ClassCount = 4;
  e.Confusion = {
      1, 3, 1, 0, 0,  // class 1: unmatched, as 1, as 2, as 3, as 4
      0, 1, 2, 0, 0,  // class 2
      0, 0, 0, 0, 0,  // class 3
      0, 0, 0, 0, 0,  // class 4
  };
  e.NoClass = {1, 0, 2, 1, 0};
  e.Examples = 12;
  e.Classified = 10;
  e.Correct = 5;
  return e;
}

TEST(Evaluation, ClassFiguresOfAHandMadeMatrix) {
  const Evaluation e = HandMadeEvaluation();
  const struct {
    int32_t Class;
    int64_t Support, Predicted;
    // In percent over the rows, negative where undefined.
    double Precision, Recall, F1;
    // As shares, the examples of no class against precision, 0 where undefined.
    double SharePrecision, ShareRecall, ShareF1;
  } cases[] = {
      {1, 5, 4, 75, 60, 200.0 / 3, 0.75, 0.6, 2 * 0.75 * 0.6 / 1.35},
      {2, 3, 5, 200.0 / 3, 200.0 / 3, 200.0 / 3, 0.4, 2.0 / 3, 0.5},
      {3, 0, 1, -1, -1, -1, 0, 0, 0},
      {4, 0, 0, -1, -1, -1, 0, 0, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Class);
    EXPECT_EQ(e.Support(c.Class), c.Support);
    EXPECT_EQ(e.Predicted(c.Class), c.Predicted);
    EXPECT_DOUBLE_EQ(e.Precision(c.Class), c.Precision);
    EXPECT_DOUBLE_EQ(e.Recall(c.Class), c.Recall);
    EXPECT_DOUBLE_EQ(e.F1(c.Class), c.F1);
    const Evaluation::Shares f = e.ClassShares(c.Class);
    EXPECT_DOUBLE_EQ(f.Precision, c.SharePrecision);
    EXPECT_DOUBLE_EQ(f.Recall, c.ShareRecall);
    EXPECT_DOUBLE_EQ(f.F1, c.ShareF1);
  }
  EXPECT_DOUBLE_EQ(e.Score(), 500.0 / 12);

  // Class 3 counts in the plain mean (it was predicted), class 4 in neither.
  const Evaluation::Shares macro = e.MacroMean(), weighted = e.WeightedMean();
  EXPECT_DOUBLE_EQ(macro.Precision, (0.75 + 0.4) / 3);
  EXPECT_DOUBLE_EQ(macro.Recall, (0.6 + 2.0 / 3) / 3);
  EXPECT_DOUBLE_EQ(macro.F1, (2 * 0.75 * 0.6 / 1.35 + 0.5) / 3);
  EXPECT_DOUBLE_EQ(weighted.Precision, (0.75 * 5 + 0.4 * 3) / 8);
  EXPECT_DOUBLE_EQ(weighted.Recall, 5.0 / 8);

  // po = 5/12, pe = (4*5 + 5*3) / 144; the two unmatched examples as a fifth
  // prediction: MCC = (5*12 - 35) / sqrt((144 - 16 - 25 - 1 - 4)(144 - 25 - 9)).
  EXPECT_NEAR(*e.Kappa(), (5.0 / 12 - 35.0 / 144) / (1 - 35.0 / 144), 1e-12);
  EXPECT_NEAR(*e.Mcc(), 25 / std::sqrt(98.0 * 110.0), 1e-12);
}

TEST(Evaluation, WithoutExamplesOrOutsideTheClassesNothingIsDefined) {
  Evaluation none;
  none.ClassCount = 2;
  none.Confusion.assign(6, 0);
  none.NoClass.assign(3, 0);
  EXPECT_EQ(none.Score(), 0);
  EXPECT_FALSE(none.Kappa());
  EXPECT_FALSE(none.Mcc());
  const Evaluation::Shares macro = none.MacroMean();
  EXPECT_EQ(macro.Precision + macro.Recall + macro.F1, 0);
  // Every example of one class, every one predicted as it: no margin varies.
  Evaluation one = none;
  one.Confusion[1] = 4;
  one.Examples = one.Classified = one.Correct = 4;
  EXPECT_FALSE(one.Kappa());
  EXPECT_FALSE(one.Mcc());
  EXPECT_DOUBLE_EQ(one.F1(1), 100);
  const Evaluation e = HandMadeEvaluation();
  for (const int32_t c : {5, -1}) {
    EXPECT_EQ(e.Support(c), 0) << c;
    EXPECT_EQ(e.Predicted(c), 0) << c;
    EXPECT_EQ(e.Cell(c, 1) + e.Cell(1, c), 0) << c;
  }
}

// Evaluate counts as the window's test does, and sets the example of no class
// apart by the class predicted for it.
TEST(Evaluation, EvaluateCountsAsTheTestAndKeepsTheExamplesOfNoClass) {
  DecisionList d;
  const Evaluation e = Evaluate(*d.Rules, *d.M, d.M->TestExamples);
  EXPECT_EQ(e.Decided, (std::vector<int32_t>{1, 2, 2, 3, 4, 0, 1}));
  EXPECT_EQ(e.Confusion, (std::vector<int64_t>{1, 1, 0, 0,  //
                                               0, 1, 1, 0,  //
                                               0, 0, 1, 1}));
  EXPECT_EQ(e.NoClass, (std::vector<int64_t>{0, 1, 0, 0}));
  EXPECT_EQ(e.Predicted(1), 3);
  EXPECT_EQ(e.Classified, 6);
  EXPECT_EQ(e.Correct, 3);
  LogFile log;
  RecordingUi ui;
  TestRuleSetBin(*d.Rules, *d.M, testing_support::FixedLocale(), log.Log, ui);
  for (int32_t r = 1; r <= 5; ++r) {
    EXPECT_EQ(e.RuleMatch[r - 1], d.Rules->RuleSet[r].Match) << r;
    EXPECT_EQ(e.RuleOK[r - 1], d.Rules->RuleSet[r].OK) << r;
  }
}

// Laplace's (n_c + 1) / (n + K) over the examples each rule decides: the
// example of no class counts in no n, a rule that decides none gives 1 / K.
TEST(Evaluation, RuleClassProbabilitiesSmoothTheClassesEachRuleDecides) {
  DecisionList d;
  const std::vector<std::vector<double>> p =
      RuleClassProbabilities(*d.Rules, *d.M, d.M->TestExamples);
  const double expected[][3] = {{2.0 / 4, 1.0 / 4, 1.0 / 4},  // R1: one of c1
                                {1.0 / 5, 2.0 / 5, 2.0 / 5},  // R2: one of c2, one of c3
                                {1.0 / 4, 1.0 / 4, 2.0 / 4},
                                {1.0 / 4, 2.0 / 4, 1.0 / 4},
                                {1.0 / 3, 1.0 / 3, 1.0 / 3}};  // R5 decides nothing
  ASSERT_EQ(p.size(), 6u);
  for (int32_t r = 1; r <= 5; ++r) {
    ASSERT_EQ(p[r].size(), 4u);
    for (int32_t c = 1; c <= 3; ++c) EXPECT_DOUBLE_EQ(p[r][c], expected[r - 1][c - 1]) << r << c;
  }
}

TEST(TConfusionMatrix, WideCountsWidenTheirFieldAndBadCellsGiveTheBox) {
  RecordingUi ui;
  TConfusionMatrix matrix(2, 2, ui);
  // Seven digits fill a field that is normally six wide, so the row grows by one character and no
  // digit is lost. The heading keeps its width.
  for (int i = 0; i < 1234567; ++i) matrix.Increment(1, 1);
  matrix.Increment(2, 1);
  // Zero, one past the end and negative positions, for row and column. Each must give one box and
  // change no cell.
  const std::pair<int, int> outside[] = {{0, 1}, {1, 0}, {3, 1}, {1, 3}, {-1, -1}};
  for (const auto& [row, column] : outside) matrix.Increment(row, column);
  EXPECT_EQ(ui.Errors(), std::vector<std::string>(5, "Increment Confusion Matrix"));
  // The first index is the row: (2, 1) was incremented once and its mirror image (1, 2) never.
  EXPECT_EQ(matrix.Cell(2, 1), 1);
  EXPECT_EQ(matrix.Cell(1, 2), 0);

  LogFile log;
  matrix.Log(log.Log, 2, 2);
  EXPECT_EQ(log.Lines(), (std::vector<std::string>{
                             "", "Confusion Matrix:", "      |     1     2 << Target class",
                             "-------------------", "     1|1234567     0", "     2|     1     0",
                             "Current", "classification", ""}));
}

TEST(TConfusionMatrix, BeyondItsCapacityOrWithoutARunLogGivesItsBox) {
  RecordingUi ui;
  TConfusionMatrix big(MaxClasses + 1, 3, ui);
  EXPECT_EQ(ui.Errors(), std::vector<std::string>{"Init Confusion Matrix"});
  big.Increment(MaxClasses, 3);  // the part that fits is usable
  EXPECT_EQ(big.Cell(MaxClasses, 3), 1);

  RecordingUi ui2;
  TConfusionMatrix matrix(3, 3, ui2);
  RunLog closed;
  // One box comes from the log that was never opened, the other from asking for more rows than the
  // capacity. The second log stays empty, so the size is refused before the heading is written.
  matrix.Log(closed, 3, 3);
  LogFile log;
  matrix.Log(log.Log, MaxClasses + 1, 3);
  EXPECT_EQ(ui2.Errors(), std::vector<std::string>(2, "Log Confusion Matrix"));
  EXPECT_EQ(log.Text(), "");
}

}  // namespace
