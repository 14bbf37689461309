/*
 * Scores a rule set on examples, where the first matching rule decides and value 0 of an example
 * holds its class number. There are two routes. TestRuleSetBin writes the match counts into the
 * rules themselves, fills a TConfusionMatrix and reports to the log and the user interface.
 * Evaluate leaves the rules alone and returns an Evaluation, whose tallies the later measures read
 * without running the rules again. The two tables are transposed: TConfusionMatrix has the
 * predicted class as row, Evaluation has the actual class as row and keeps column 0 for unmatched
 * examples.
 */
#include "ruleset/evaluation.h"

#include <algorithm>
#include <cmath>

#include "base/guard.h"
#include "base/locale_info.h"
#include "base/number_format.h"
#include "base/run_log.h"
#include "base/user_interface.h"

namespace {

constexpr int kCellWidth = 6;
// Classes count from 1, so one extra slot per side lets class numbers index directly; row 0 and
// column 0 stay unused.
constexpr size_t kSide = MaxClasses + 1;

// Lives at namespace scope because the name lookups return references, and a local string would
// dangle.
const std::string kUnknown = "?";

// The name of value n of `feature`, or "?" for a number that names none.
const std::string& ValueName(const TFeature& feature, int32_t n) {
  if (n < 1 || n > feature.NValues || n > MaxValues) return kUnknown;
  return feature.Values[n];
}

// Correct examples in percent of all, in extended precision, as the test's
// performance line reckons it.
double ScorePercent(int64_t correct, int64_t examples) {
  // Divides without a check, so callers must rule out zero examples first. 7 correct of 8 gives
  // 87.5.
  return static_cast<double>(static_cast<long double>(correct) * 100 /
                             static_cast<long double>(examples));
}

// The class names are the values of feature 0, numbered from 1.
const std::string& ClassName(const TMaterial& m, int32_t c) {
  if (c < 1 || c > m.ClassCount || c > MaxValues) return kUnknown;
  return m.Features[0].Values[c];
}

}  // namespace

TConfusionMatrix::TConfusionMatrix(int32_t rows, int32_t columns, UserInterface& ui)
    : ui_(ui), counts_(kSide * kSide, 0) {
  Guard(ui_, "Init Confusion Matrix", [&] {
    // The clamped sizes are stored before the check, so the bounds Increment tests against can
    // never reach past counts_.
    rows_ = std::clamp(rows, 0, MaxClasses);
    columns_ = std::clamp(columns, 0, MaxClasses);
    if (rows != rows_ || columns != columns_)
      Fail("a matrix of " + FormatInt(rows) + " x " + FormatInt(columns) + " classes");
  });
}

void TConfusionMatrix::Increment(int32_t row, int32_t column) {
  Guard(ui_, "Increment Confusion Matrix", [&] {
    if (row < 1 || row > rows_ || column < 1 || column > columns_)
      Fail("cell " + FormatInt(row) + ", " + FormatInt(column) + " outside the matrix");
    ++counts_[row * kSide + column];
  });
}

// Tests against MaxClasses rather than the matrix's own size: a cell beyond rows_ or columns_ is
// still inside counts_ and reads as 0, since Increment refuses to touch it.
int32_t TConfusionMatrix::Cell(int32_t row, int32_t column) const {
  if (row < 1 || row > MaxClasses || column < 1 || column > MaxClasses) return 0;
  return counts_[row * kSide + column];
}

// Takes columns before rows, the reverse of the constructor.
void TConfusionMatrix::Log(RunLog& log, int32_t columns, int32_t rows) {
  Guard(ui_, "Log Confusion Matrix", [&] {
    if (columns < 0 || columns > MaxClasses || rows < 0 || rows > MaxClasses)
      Fail("a matrix log of " + FormatInt(rows) + " x " + FormatInt(columns) + " classes");
    log.WriteLine("");
    log.WriteLine("Confusion Matrix:");
    std::string line = "      |";
    for (int32_t c = 1; c <= columns; ++c) line += FormatInt(c, kCellWidth);
    log.WriteLine(line + " << Target class");
    // Seven dashes cover the six-wide row number and its bar, then six follow for each column: 3
    // classes give 7 + 18 = 25.
    log.WriteLine("-------" + std::string(static_cast<size_t>(kCellWidth) * columns, '-'));
    for (int32_t r = 1; r <= rows; ++r) {
      line = FormatInt(r, kCellWidth) + "|";
      for (int32_t c = 1; c <= columns; ++c) line += FormatInt(Cell(r, c), kCellWidth);
      log.WriteLine(line);
    }
    log.WriteLine("Current");
    log.WriteLine("classification");
    log.WriteLine("");
  });
}

void TestRuleSetBin(TRuleSet& rules, const TMaterial& m, const LocaleInfo& locale, RunLog& log,
                    UserInterface& ui) {
  Guard(ui, "Error in TestRuleSetBin!", [&] {
    // 1 - Nothing to test.
    if (rules.RuleSetCount < 1) {
      WriteMessage(log, ui, "No rules available for testing.");
      return;
    }
    if (rules.RuleSetCount > MaxRules) Fail("rule count out of range");
    // 2 - A fresh matrix, counts from zero.
    TConfusionMatrix matrix(m.ClassCount, m.ClassCount, ui);
    // OK and Match are results of this run alone; without the reset a second test would add to the
    // first.
    for (int32_t r = 1; r <= rules.RuleSetCount; ++r) {
      rules.RuleSet[r].OK = 0;
      rules.RuleSet[r].Match = 0;
    }
    int32_t correct = 0, classified = 0;

    // 3 - Each test example is decided by the first rule that matches it.
    const ExampleTable& tests = m.TestExamples;
    for (int32_t e = 1; e <= tests.Count(); ++e) {
      const TExample example = tests[e];
      // Read for every example, so that ticking it during a test takes effect
      // at the next one; the trace line is then whole.
      const bool trace = ui.IsChecked(CheckBox::TraceClassificationCB);
      if (trace) DumpPatron(m, example, log, ui);
      const auto [r, c] = DecidingRule(m, rules, example);
      if (r == 0) continue;
      if (trace) log.WriteLine("Rule" + FormatInt(r) + "> " + ClassName(m, c));
      TRuleSetEntry& rule = rules.RuleSet[r];
      // Counted before the class is looked at, so a matched example of no known class still raises
      // Match and the classified total. The matrix cells can therefore add up to less than that
      // total.
      ++rule.Match;
      ++classified;
      // An example of no known class is never correct and has no cell.
      const int32_t target = RoundHalfEven(example.Value(0));
      if (target < 1 || target > m.ClassCount) continue;
      matrix.Increment(c, target);
      if (c == target) {
        ++rule.OK;
        ++correct;
      }
    }

    // 4 - The score, before anything is written.
    if (tests.Count() == 0) Fail("no test examples");
    // The percentage is taken over all examples, unmatched ones included. With 10 examples, 8
    // matched and 6 correct, the line reads (6/#8) and the score is 60, not 75.
    const double score = ScorePercent(correct, tests.Count());
    // 5 - The performance line, to the run log and then to Memo2.
    const std::string text = "Test Performance: (" + FormatInt(correct) + "/#" +
                             FormatInt(classified) + ") #examples=" + FormatInt(tests.Count()) +
                             " Score=" + FormatFixed(score, 2, locale.DecimalSeparator) + "%";
    log.WriteLine(text);
    ui.AddLine(Memo::Memo2, text);
    // 6 - The matrix.
    matrix.Log(log, m.ClassCount, m.ClassCount);
  });
}

void DumpPatron(const TMaterial& m, TExample e, RunLog& log, UserInterface& ui) {
  Guard(ui, "DumpPatron", [&] {
    if (m.FeatureCount < 0 || m.FeatureCount > MaxFeatures) Fail("feature count out of range");
    std::string text;
    for (int f = 1; f <= m.FeatureCount; ++f) {
      const TFeature& feature = m.Features[f];
      // Kind 'i' prints the number itself; for other kinds the value is an index into the
      // feature's names.
      if (feature.Kind == 'i')
        text += FormatScientific23(e.Value(f));
      else
        text += ValueName(feature, RoundHalfEven(e.Value(f)));
      text += ' ';
    }
    text += ClassName(m, RoundHalfEven(e.Value(0)));
    text += ' ';
    log.Write(text);
  });
}

// Each row holds ClassCount + 1 cells, column 0 first. With 3 classes, actual 2 and predicted 0
// land at (2 - 1) * 4 + 0 = 4. Numbers out of range read as 0, so callers may pass any class.
int64_t Evaluation::Cell(int32_t actual, int32_t predicted) const {
  if (actual < 1 || actual > ClassCount || predicted < 0 || predicted > ClassCount) return 0;
  return Confusion[static_cast<size_t>(actual - 1) * static_cast<size_t>(ClassCount + 1) +
                   static_cast<size_t>(predicted)];
}

// Starts at column 0, so examples of class c that no rule matched count towards its support.
int64_t Evaluation::Support(int32_t c) const {
  int64_t n = 0;
  for (int32_t p = 0; p <= ClassCount; ++p) n += Cell(c, p);
  return n;
}

int64_t Evaluation::Predicted(int32_t c) const {
  if (c < 0 || c > ClassCount) return 0;
  // Examples of no known class have no row in Confusion; NoClass holds them by predicted class,
  // and they must be added here for the total to be complete.
  int64_t n = NoClass[static_cast<size_t>(c)];
  for (int32_t a = 1; a <= ClassCount; ++a) n += Cell(a, c);
  return n;
}

double Evaluation::Score() const {
  return Examples == 0 ? 0 : ScorePercent(Correct, Examples);
}

namespace {

// True positives, false positives and false negatives of class c.
struct ClassCounts {
  int64_t Tp = 0, Fp = 0, Fn = 0;
};

// Reads Confusion only, so a false positive here always has a known actual class. Predicted also
// includes NoClass, which is why Precision and ClassShares can differ: with 6 right, 2 wrong and 2
// of no known class, Precision gives 75 while ClassShares gives 0.6.
ClassCounts CountsOf(const Evaluation& e, int32_t c) {
  ClassCounts n;
  for (int32_t a = 1; a <= e.ClassCount; ++a)
    for (int32_t p = 0; p <= e.ClassCount; ++p) {
      const int64_t cell = e.Cell(a, p);
      if (a == c && p == c)
        n.Tp += cell;
      else if (a == c)
        n.Fn += cell;
      else if (p == c)
        n.Fp += cell;
    }
  return n;
}

double Percent(int64_t part, int64_t whole) {
  // -1 marks an undefined ratio, which no real percentage can equal; callers must test for it
  // before averaging or printing.
  return whole == 0 ? -1.0 : 100.0 * static_cast<double>(part) / static_cast<double>(whole);
}

}  // namespace

double Evaluation::Precision(int32_t c) const {
  const ClassCounts n = CountsOf(*this, c);
  return Percent(n.Tp, n.Tp + n.Fp);
}

double Evaluation::Recall(int32_t c) const {
  const ClassCounts n = CountsOf(*this, c);
  return Percent(n.Tp, n.Tp + n.Fn);
}

double Evaluation::F1(int32_t c) const {
  const ClassCounts n = CountsOf(*this, c);
  return Percent(2 * n.Tp, 2 * n.Tp + n.Fp + n.Fn);
}

// Gives fractions from 0 to 1, with 0 for an undefined ratio, unlike the percentages and -1 of
// Precision, Recall and F1. That lets the means add the shares up without special cases.
Evaluation::Shares Evaluation::ClassShares(int32_t c) const {
  Shares f;
  const int64_t predicted = Predicted(c), support = Support(c);
  const double right = static_cast<double>(Cell(c, c));
  f.Precision = predicted > 0 ? right / static_cast<double>(predicted) : 0;
  f.Recall = support > 0 ? right / static_cast<double>(support) : 0;
  f.F1 = f.Precision + f.Recall > 0 ? 2 * f.Precision * f.Recall / (f.Precision + f.Recall) : 0;
  return f;
}

Evaluation::Shares Evaluation::MacroMean() const {
  Shares mean;
  int32_t counted = 0;
  for (int32_t c = 1; c <= ClassCount; ++c) {
    // A class that neither occurs nor is predicted is left out of the divisor. One that is
    // predicted but never occurs stays in, and its zeros lower the mean.
    if (Support(c) == 0 && Predicted(c) == 0) continue;
    const Shares f = ClassShares(c);
    ++counted;
    mean.Precision += f.Precision;
    mean.Recall += f.Recall;
    mean.F1 += f.F1;
  }
  if (counted > 0) {
    mean.Precision /= counted;
    mean.Recall /= counted;
    mean.F1 /= counted;
  }
  return mean;
}

Evaluation::Shares Evaluation::WeightedMean() const {
  Shares mean;
  int64_t supportSum = 0;
  for (int32_t c = 1; c <= ClassCount; ++c) {
    const int64_t support = Support(c);
    if (support == 0 && Predicted(c) == 0) continue;
    const Shares f = ClassShares(c);
    // Weighting by support lets frequent classes dominate: recalls 1 and 0.5 with supports 8 and 2
    // give 0.9, where MacroMean gives 0.75.
    const auto weight = static_cast<double>(support);
    mean.Precision += f.Precision * weight;
    mean.Recall += f.Recall * weight;
    mean.F1 += f.F1 * weight;
    supportSum += support;
  }
  if (supportSum > 0) {
    mean.Precision /= static_cast<double>(supportSum);
    mean.Recall /= static_cast<double>(supportSum);
    mean.F1 /= static_cast<double>(supportSum);
  }
  return mean;
}

namespace {

// The sums over the classes that kappa and Matthews' coefficient take, in
// extended precision: of predicted x actual, of predicted squared (the
// unmatched examples as one more prediction) and of actual squared.
struct Margins {
  long double Examples = 0, PT = 0, P2 = 0, T2 = 0;
};

Margins MarginsOf(const Evaluation& e) {
  Margins n;
  n.Examples = e.Examples;
  for (int32_t c = 1; c <= e.ClassCount; ++c) {
    const auto p = static_cast<long double>(e.Predicted(c));
    const auto t = static_cast<long double>(e.Support(c));
    n.PT += p * t;
    n.P2 += p * p;
    n.T2 += t * t;
  }
  const auto unmatched = static_cast<long double>(e.Examples - e.Classified);
  n.P2 += unmatched * unmatched;
  return n;
}

}  // namespace

std::optional<double> Evaluation::Kappa() const {
  const Margins n = MarginsOf(*this);
  if (n.Examples <= 0) return std::nullopt;
  const long double s = n.Examples, po = Correct / s, pe = n.PT / (s * s);
  // Chance agreement reaches 1 when all predictions and all actual classes are one and the same
  // class, and the quotient would be 0/0. The negated test also catches NaN.
  if (!(pe < 1)) return std::nullopt;
  // With 10 examples, 7 correct, predicted totals 6 and 4 and actual totals 5 and 5: po = 0.7, pe
  // = (30 + 20) / 100 = 0.5, kappa = 0.2 / 0.5 = 0.4.
  return static_cast<double>((po - pe) / (1 - pe));
}

std::optional<double> Evaluation::Mcc() const {
  const Margins n = MarginsOf(*this);
  if (n.Examples <= 0) return std::nullopt;
  const long double s = n.Examples;
  const long double denominator = std::sqrt((s * s - n.P2) * (s * s - n.T2));
  // A factor under the root is zero when all predictions, or all actual classes, fall in one
  // class; the coefficient is then undefined.
  if (!(denominator > 0)) return std::nullopt;
  return static_cast<double>((Correct * s - n.PT) / denominator);
}

Evaluation Evaluate(const TRuleSet& rules, const TMaterial& m, const ExampleTable& examples) {
  Evaluation e;
  e.ClassCount = std::clamp<int32_t>(m.ClassCount, 0, MaxClasses);
  e.Examples = examples.Count();
  e.Confusion.assign(static_cast<size_t>(e.ClassCount) * static_cast<size_t>(e.ClassCount + 1), 0);
  e.NoClass.assign(static_cast<size_t>(e.ClassCount) + 1, 0);
  const int32_t ruleCount = std::clamp<int32_t>(rules.RuleSetCount, 0, MaxRules);
  e.RuleMatch.assign(static_cast<size_t>(ruleCount), 0);
  e.RuleOK.assign(static_cast<size_t>(ruleCount), 0);
  e.Decided.assign(static_cast<size_t>(e.Examples), 0);
  for (int32_t i = 1; i <= e.Examples; ++i) {
    const TExample example = examples[i];
    const auto [rule, predicted] = DecidingRule(m, rules, example);
    const int32_t actual = RoundHalfEven(example.Value(0));
    const bool known = actual >= 1 && actual <= e.ClassCount;
    // Tallied before the rule == 0 exit, because Support and Predicted need the unmatched examples
    // as well.
    if (known && predicted <= e.ClassCount)
      ++e.Confusion[static_cast<size_t>(actual - 1) * static_cast<size_t>(e.ClassCount + 1) +
                    static_cast<size_t>(predicted)];
    else if (!known && predicted <= e.ClassCount)
      ++e.NoClass[static_cast<size_t>(predicted)];
    if (rule == 0) continue;
    // Examples and rules count from 1 but these vectors from 0, hence the shifts. The stored rule
    // number keeps its base of 1, so 0 can mean unmatched.
    e.Decided[static_cast<size_t>(i - 1)] = rule;
    ++e.Classified;
    ++e.RuleMatch[static_cast<size_t>(rule - 1)];
    if (known && predicted == actual) {
      ++e.RuleOK[static_cast<size_t>(rule - 1)];
      ++e.Correct;
    }
  }
  return e;
}

std::vector<std::vector<double>> RuleClassProbabilities(const TRuleSet& rules, const TMaterial& m,
                                                        const ExampleTable& examples) {
  const Evaluation e = Evaluate(rules, m, examples);
  const int32_t k = e.ClassCount;
  const auto ruleCount = static_cast<int32_t>(e.RuleMatch.size());
  std::vector<std::vector<int64_t>> counts(static_cast<size_t>(ruleCount) + 1,
                                           std::vector<int64_t>(static_cast<size_t>(k) + 1, 0));
  for (int32_t i = 1; i <= e.Examples; ++i) {
    const int32_t r = e.Decided[static_cast<size_t>(i - 1)];
    const int32_t c = RoundHalfEven(examples[i].Value(0));
    if (r > 0 && c >= 1 && c <= k) ++counts[r][c];
  }
  std::vector<std::vector<double>> p(static_cast<size_t>(ruleCount) + 1,
                                     std::vector<double>(static_cast<size_t>(k) + 1, 0.0));
  for (int32_t r = 1; r <= ruleCount; ++r) {
    int64_t n = 0;
    for (int32_t c = 1; c <= k; ++c) n += counts[r][c];
    // Adding 1 to each count keeps every probability above zero, and adding k below makes a row
    // sum to 1. Counts 4, 1, 0 give 5/8, 2/8, 1/8; a rule that decided nothing gives 1/k for each
    // class. Row 0 and column 0 stay 0.
    for (int32_t c = 1; c <= k; ++c)
      p[r][c] = static_cast<double>(counts[r][c] + 1) / static_cast<double>(n + k);
  }
  return p;
}
