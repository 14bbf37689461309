// The rule report of rule files read beside the program, and the agreement of
// the written conditions with the rules on the real data sets.

#include "ruleset/rule_report.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <random>

#include "base/core_port.h"
#include "base/test_support.h"
#include "learner/fitness.h"
#include "material/example_reader.h"
#include "material/names_reader.h"
#include "program/quiet_load.h"
#include "program/small_material.h"
#include "ruleset/rule_conditions.h"

using testing_support::TempDir;
using testing_support::WriteFile;

namespace {

// The small material of WriteSmallMaterial with test examples. Every figure
// below was counted by hand.
class RuleReportTest : public testing::Test {
 protected:
  void SetUp() override {
    testing_support::WriteSmallMaterial(dir);
    // Decided by R1, R2, R2 (20 starts interval 3), R3, R3, R2.
    WriteFile(dir.File("m.tes"),
              "overcast,10,yes\n"
              "sunny,29.9,no\n"
              "rainy,20,yes\n"
              "sunny,19.99,no\n"
              "rainy,0,yes\n"
              "sunny,30,no\n");
  }

  // With the names of m.map.csv when it is there.
  std::string Report(const std::string& rules, ReportFormat format) {
    QuietLoadParts parts;
    parts.TestWhenPresent = true;
    parts.RulesFile = dir.File(rules);
    parts.WithOriginalNames = true;
    const QuietLoad load = LoadQuietly(dir.File("m"), parts);
    EXPECT_TRUE(load.Ok()) << load.Error.Text();
    if (!load.Ok()) return "";
    return RuleReport(*load.Material, *load.Rules, "m.nam", load.HaveTest, format, load.Names);
  }

  TempDir dir;
};

TEST_F(RuleReportTest, TextReportOfAKnownRuleSet) {
  EXPECT_EQ(Report("m.bst", ReportFormat::Text),
            "Rule report of m.nam\n"
            "Learning examples: 7, test examples: 6\n"
            "Rules: 3, taken in order: the first rule that matches a case decides it.\n"
            "Figures per rule: matched = examples the rule decides, precision = correct / "
            "matched,\n"
            "coverage = matched / all examples, lift = precision / the share of the rule's "
            "class.\n"
            "\n"
            "R1 IF  outlook = overcast\n"
            "   THEN yes\n"
            "   learning: matched 2, correct 1, precision 0.5000, coverage 0.2857, lift 1.1667\n"
            "   test:     matched 1, correct 1, precision 1.0000, coverage 0.1667, lift 2.0000\n"
            "\n"
            "R2 IF  temperature >= 20\n"
            "   THEN no\n"
            "   learning: matched 3, correct 2, precision 0.6667, coverage 0.4286, lift 1.1667\n"
            "   test:     matched 3, correct 2, precision 0.6667, coverage 0.5000, lift 1.3333\n"
            "\n"
            "R3 IF true (default rule)\n"
            "   THEN yes\n"
            "   learning: matched 2, correct 1, precision 0.5000, coverage 0.2857, lift 1.1667\n"
            "   test:     matched 2, correct 1, precision 0.5000, coverage 0.3333, lift 1.0000\n"
            "\n"
            "Evaluation on the test examples\n"
            "examples 6, classified 6, unclassified 0, correct 4\n"
            "accuracy 0.6667, over the classified examples 0.6667\n"
            "Cohen's kappa 0.3333, Matthews' correlation coefficient 0.3333\n"
            "\n"
            "class          precision     recall         F1    support\n"
            "yes               0.6667     0.6667     0.6667          3\n"
            "no                0.6667     0.6667     0.6667          3\n"
            "macro mean        0.6667     0.6667     0.6667\n"
            "weighted mean     0.6667     0.6667     0.6667\n"
            "\n"
            "Confusion matrix: rows are the actual class, columns the predicted class\n"
            "               yes   no\n"
            "yes              2    1\n"
            "no               1    2\n");
}

// Without a default rule three test examples are decided by no rule: they
// count in the accuracy, not in the accuracy over the classified ones, and as
// predictions of no class in kappa and Matthews' coefficient.
TEST_F(RuleReportTest, JsonReportCountsTheUnclassified) {
  WriteFile(dir.File("two.rls"), "01011110  R1: 0/0\r\n11100101  R2: 0/0\r\n11100100  R3: 0/0\r\n");
  const nlohmann::json report = nlohmann::json::parse(Report("two.rls", ReportFormat::Json));
  const nlohmann::json& e = report["evaluation"];
  EXPECT_EQ(e["examples"], 6);
  EXPECT_EQ(e["classified"], 4);
  EXPECT_EQ(e["unclassified"], 2);
  EXPECT_EQ(e["correct"], 3);
  EXPECT_DOUBLE_EQ(e["accuracy"].get<double>(), 0.5);
  EXPECT_DOUBLE_EQ(e["classified_accuracy"].get<double>(), 0.75);
  // yes: support 3, predicted 1 (right); no: support 3, predicted 3 (2 right).
  EXPECT_DOUBLE_EQ(e["classes"][0]["recall"].get<double>(), 1.0 / 3);
  EXPECT_DOUBLE_EQ(e["classes"][1]["precision"].get<double>(), 2.0 / 3);
  // po = 3/6, pe = (1*3 + 3*3) / 36; MCC = (3*6 - 12) / sqrt((36 - 1 - 9 - 4)(36 - 18)).
  EXPECT_NEAR(e["kappa"].get<double>(), (0.5 - 12.0 / 36) / (1 - 12.0 / 36), 1e-12);
  EXPECT_NEAR(e["mcc"].get<double>(), 6.0 / std::sqrt(22.0 * 18.0), 1e-12);
  EXPECT_EQ(e["confusion_matrix"]["counts"], nlohmann::json::parse("[[1,1],[0,2]]"));
  EXPECT_EQ(e["confusion_matrix"]["unclassified"], nlohmann::json::parse("[1,1]"));
  // R3 sets no class: it never fires and decides nothing.
  EXPECT_TRUE(report["rules"][2]["never_fires"].get<bool>());
  EXPECT_TRUE(report["rules"][2]["class"].is_null());
  EXPECT_EQ(report["rules"][2]["learn"]["matched"], 0);
  EXPECT_TRUE(report["rules"][2]["learn"]["precision"].is_null());
}

TEST_F(RuleReportTest, CsvReportQuotesConditionsThatHoldCommas) {
  WriteFile(dir.File("set.rls"), "10110110  R1: 0/0\r\n11111110  R2: 0/0\r\n");
  const std::string csv = Report("set.rls", ReportFormat::Csv);
  EXPECT_NE(csv.find("\n1,\"outlook in {sunny, rainy} and (temperature < 10 or temperature >= "
                     "20)\",yes,no,"),
            std::string::npos)
      << csv;
  EXPECT_NE(csv.find("\nactual \\ predicted,yes,no,none\n"), std::string::npos);
}

// The importer's map beside the stem names the features, values and classes
// as the person's data did; the material keeps its own names.
TEST_F(RuleReportTest, TheMapBesideTheStemGivesTheOriginalNames) {
  WriteFile(dir.File("m.map.csv"),
            "kind,feature,name,original\n"
            "feature,\"sky, as seen\",outlook,\"sky, as seen\"\n"
            "value,outlook,overcast,over cast\n"
            "class,,yes,play: yes\n");
  const std::string text = Report("m.bst", ReportFormat::Text);
  for (const char* line :
       {"\nR1 IF  sky, as seen = over cast\n", "\n   THEN play: yes\n",
        "\nclass          precision", "\nplay: yes         0.6667",
        "\n               play: yes         no\n", "\nplay: yes              2          1\n"})
    EXPECT_NE(text.find(line), std::string::npos) << line << " not in\n" << text;
  EXPECT_EQ(text.find("overcast"), std::string::npos) << text;
  const std::string csv = Report("m.bst", ReportFormat::Csv);
  EXPECT_NE(csv.find("\n1,\"sky, as seen = over cast\",play: yes,no,"), std::string::npos) << csv;
  const nlohmann::json json = nlohmann::json::parse(Report("m.bst", ReportFormat::Json));
  EXPECT_EQ(json["rules"][0]["conditions"][0], "sky, as seen = over cast");
  EXPECT_EQ(json["evaluation"]["confusion_matrix"]["classes"][0], "play: yes");
}

// Whether the raw example (values as read) meets the written conditions.
bool ConditionsHold(const RuleConditions& rule, const ExampleTable& raw, int32_t e) {
  for (const FeatureCondition& c : rule.Conditions) {
    const double x = raw.Value(e, c.Feature);
    if (c.Continuous ? !RangesAccept(c.Ranges, x)
                     : std::find(c.Values.begin(), c.Values.end(), static_cast<int32_t>(x)) ==
                           c.Values.end())
      return false;
  }
  return true;
}

// On every learning and test example of every real data set, the written
// conditions of random rules hold on the example's raw values exactly when the
// rule matches the example as the learner sees it.
TEST(RuleReportDatasets, ConditionsAgreeWithTheRulesOnEveryExample) {
  if (!testing_support::HaveDatasets()) GTEST_SKIP() << testing_support::NoDatasets();
  std::mt19937_64 random(7);
  for (const std::string& name : testing_support::DatasetNames()) {
    SCOPED_TRACE(name);
    TempDir dir;
    std::string stem;
    const QuietLoad load = testing_support::LoadDatasetCopy(name, dir, true, &stem);
    ASSERT_TRUE(load.Ok()) << load.Error.Text();
    const TMaterial& m = *load.Material;
    // The same files as read, before the cut.
    auto raw = std::make_unique<TMaterial>();
    CorePort ui;
    const LocaleInfo locale = testing_support::FixedLocale('.');
    ReadNames(*raw, stem + ".nam", locale, ui);
    ReadDat(*raw, stem + ".dat", locale, ui);
    ReadTes(*raw, stem + ".tes", locale, ui);
    ASSERT_FALSE(ui.Shown()) << ui.Box();
    const RuleDescriber describer(m);
    // Rules that constrain one feature only, two per feature, so that every
    // feature's condition decides alone; then rules over many features.
    std::vector<RuleBits> rules;
    int32_t offset = 0;
    for (int32_t f = 1; f <= m.FeatureCount; offset += m.NValues(f), ++f) {
      for (int k = 0; k < 2; ++k) {
        RuleBits bits{};
        for (int32_t p = 1; p <= m.ConditionBits; ++p) bits[p] = '1';
        for (int32_t v = 1; v <= m.NValues(f); ++v) bits[offset + v] = random() % 2 ? '1' : '0';
        bits[offset + 1 + static_cast<int32_t>(random() % m.NValues(f))] = '0';
        rules.push_back(bits);
      }
    }
    for (int k = 0; k < 10; ++k) {
      std::bernoulli_distribution one(0.8 + 0.02 * k);
      RuleBits bits{};
      for (int32_t p = 1; p <= m.ConditionBits; ++p) bits[p] = one(random) ? '1' : '0';
      rules.push_back(bits);
    }
    for (size_t rule = 0; rule < rules.size(); ++rule) {
      RuleBits& bits = rules[rule];
      for (int32_t c = 1; c <= m.ClassCount; ++c) bits[m.ConditionBits + c] = '0';
      bits[m.ConditionBits + 1 + static_cast<int32_t>(random() % m.ClassCount)] = '1';
      const RuleConditions described = describer.Describe(bits);
      for (const auto& [table, rawTable] : {std::pair{&m.LearnExamples, &raw->LearnExamples},
                                            std::pair{&m.TestExamples, &raw->TestExamples}}) {
        ASSERT_EQ(table->Count(), rawTable->Count());
        for (int32_t e = 1; e <= table->Count(); ++e)
          ASSERT_EQ(ApplyRule(m, bits, (*table)[e]) > 0, ConditionsHold(described, *rawTable, e))
              << "rule " << rule << " example " << e << ": "
              << ConditionsText(m, described, ReportSyntax());
      }
    }
    // The report of these rules in every format, the JSON readable.
    auto set = std::make_unique<TRuleSet>();
    for (const RuleBits& bits : rules) set->RuleSet[++set->RuleSetCount].Bits = bits;
    EXPECT_FALSE(RuleReport(m, *set, name, true, ReportFormat::Text).empty());
    EXPECT_FALSE(RuleReport(m, *set, name, true, ReportFormat::Csv).empty());
    const auto json = nlohmann::json::parse(RuleReport(m, *set, name, true, ReportFormat::Json));
    EXPECT_EQ(json["rules"].size(), rules.size());
    EXPECT_EQ(json["evaluation"]["examples"], m.TestCount());
  }
}

}  // namespace
