// Every user of the decision list decides an example by the rule DecidingRule
// gives: the evaluation behind Test and the reports, the test of the window
// with its trace, and the classification of cases.

#include <gtest/gtest.h>

#include <algorithm>
#include <nlohmann/json.hpp>
#include <random>
#include <sstream>

#include "base/number_format.h"
#include "base/recording_ui.h"
#include "base/run_log.h"
#include "base/test_support.h"
#include "program/case_classification.h"
#include "program/small_material.h"
#include "ruleset/evaluation.h"
#include "ruleset/rule_report.h"
#include "ruleset/rule_set.h"

using testing_support::TempDir;

namespace {

// Rules with condition positions '1' by a chance from 0.8 up to nearly 1, so
// that some rules match few examples, some many and some examples none.
std::unique_ptr<TRuleSet> RandomRules(const TMaterial& m, std::mt19937_64& random) {
  auto rules = std::make_unique<TRuleSet>();
  for (int k = 0; k < 12; ++k) {
    std::bernoulli_distribution one(0.8 + 0.018 * k);
    RuleBits& bits = rules->RuleSet[++rules->RuleSetCount].Bits;
    for (int32_t p = 1; p <= m.ConditionBits; ++p) bits[p] = one(random) ? '1' : '0';
    for (int32_t c = 1; c <= m.ClassCount; ++c) bits[m.ConditionBits + c] = '0';
    bits[m.ConditionBits + 1 + static_cast<int32_t>(random() % m.ClassCount)] = '1';
  }
  return rules;
}

// The rules named by the trace lines of a run log, in their order.
std::vector<int32_t> TracedRules(const std::string& log) {
  std::vector<int32_t> rules;
  const std::string mark = " Rule";
  for (size_t at = log.find(mark); at != std::string::npos; at = log.find(mark, at + 1)) {
    size_t end = at + mark.size();
    while (end < log.size() && log[end] >= '0' && log[end] <= '9') ++end;
    if (end > at + mark.size() && log.compare(end, 2, "> ") == 0)
      rules.push_back(std::stoi(log.substr(at + mark.size(), end - at - mark.size())));
  }
  return rules;
}

TEST(DecisionListDatasets, EveryUserDecidesByDecidingRule) {
  if (!testing_support::HaveDatasets()) GTEST_SKIP() << testing_support::NoDatasets();
  std::mt19937_64 random(11);
  for (const std::string& name : testing_support::DatasetNames()) {
    SCOPED_TRACE(name);
    TempDir dir;
    std::string stem;
    const QuietLoad load = testing_support::LoadDatasetCopy(name, dir, true, &stem);
    ASSERT_TRUE(load.Ok()) << load.Error.Text();
    const TMaterial& m = *load.Material;
    const std::unique_ptr<TRuleSet> rules = RandomRules(m, random);
    // What DecidingRule gives: the deciding rule of every example, each
    // rule's counts.
    std::vector<int32_t> learn, test, matchedTests, testMatch(13, 0), learnMatch(13, 0),
        learnOK(13, 0);
    for (int32_t e = 1; e <= m.LearnCount(); ++e) {
      const auto [r, c] = DecidingRule(m, *rules, m.LearnExamples[e]);
      learn.push_back(r);
      ++learnMatch[r];
      if (r > 0 && RoundHalfEven(m.LearnExamples.Value(e, 0)) == c) ++learnOK[r];
    }
    for (int32_t e = 1; e <= m.TestCount(); ++e) {
      const int32_t r = DecidingRule(m, *rules, m.TestExamples[e]).first;
      test.push_back(r);
      ++testMatch[r];
      if (r > 0) matchedTests.push_back(r);
    }

    // 1 - The evaluation, and the report's counts per rule.
    EXPECT_EQ(Evaluate(*rules, m, m.TestExamples).Decided, test);
    EXPECT_EQ(Evaluate(*rules, m, m.LearnExamples).Decided, learn);
    const auto report =
        nlohmann::json::parse(RuleReport(m, *rules, name, true, ReportFormat::Json));
    for (int32_t r = 1; r <= 12; ++r) {
      EXPECT_EQ(report["rules"][r - 1]["test"]["matched"], testMatch[r]) << "rule " << r;
      EXPECT_EQ(report["rules"][r - 1]["learn"]["matched"], learnMatch[r]) << "rule " << r;
    }

    // 2 - The window's test, every example traced.
    {
      auto tested = std::make_unique<TRuleSet>(*rules);
      RunLog log;
      log.Open(dir.File("trace.log"));
      log.LogOpen = true;
      RecordingUi ui;
      ui.SetChecked(CheckBox::TraceClassificationCB, true);
      TestRuleSetBin(*tested, m, testing_support::FixedLocale('.'), log, ui);
      log.Flush();
      EXPECT_TRUE(ui.Errors().empty());
      EXPECT_EQ(TracedRules(testing_support::ReadFile(dir.File("trace.log"))), matchedTests);
      for (int32_t r = 1; r <= 12; ++r)
        EXPECT_EQ(tested->RuleSet[r].Match, testMatch[r]) << "rule " << r;
    }

    // 3 - The test file classified as cases: the rule of each, and its
    // precision on the learning examples.
    const CaseClassification cases = ClassifyCaseFile(m, *rules, stem + ".tes");
    ASSERT_TRUE(cases.Ok()) << cases.Error.Text();
    std::istringstream rows(cases.Csv);
    std::string row;
    std::getline(rows, row);
    for (size_t e = 0; e < test.size(); ++e) {
      ASSERT_TRUE(std::getline(rows, row)) << "example " << e + 1;
      std::vector<std::string> fields;
      std::istringstream split(row);
      for (std::string field; std::getline(split, field, ',');) fields.push_back(field);
      fields.resize(4);
      const int32_t r = test[e];
      // A rule without a '0' in its condition part is named the default rule.
      const RuleBits& bits = rules->RuleSet[r].Bits;
      const bool isDefault = std::find(bits.begin() + 1, bits.begin() + 1 + m.ConditionBits, '0') ==
                             bits.begin() + 1 + m.ConditionBits;
      ASSERT_EQ(fields[2], r == 0      ? "none"
                           : isDefault ? "default"
                                       : FormatInt(r))
          << "example " << e + 1;
      const std::string precision =
          r == 0 || learnMatch[r] == 0
              ? ""
              : FormatFixed(static_cast<long double>(learnOK[r]) / learnMatch[r], 4, '.');
      ASSERT_EQ(fields[3], precision) << "example " << e + 1;
    }
    EXPECT_FALSE(std::getline(rows, row));
  }
}

}  // namespace
