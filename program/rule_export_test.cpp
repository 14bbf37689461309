// Exported rule sets run where they are deployed (SQLite, Python, a PMML
// evaluation) give exactly the classes of geseco-cli classify.

#include "ruleset/rule_export.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <nlohmann/json.hpp>
#include <random>
#include <sstream>

#include "base/conversions.h"
#include "base/guard.h"
#include "base/test_support.h"
#include "base/text_file.h"
#include "program/case_classification.h"
#include "program/quiet_load.h"
#include "program/small_material.h"

using testing_support::ReadFile;
using testing_support::TempDir;
using testing_support::WriteFile;

namespace {

bool HavePython() {
  return std::string(GESECO_PYTHON3).size() > 0;
}

// "line,class" of every case, as classify gives them.
std::string ClassifiedLines(const std::string& stem, const std::string& rules,
                            const std::string& cases) {
  const CaseClassification result = ClassifyCases(stem, rules, cases);
  EXPECT_TRUE(result.Ok()) << result.Error.Text();
  std::istringstream csv(result.Csv);
  std::string row, lines;
  std::getline(csv, row);  // the header
  while (std::getline(csv, row)) {
    const size_t first = row.find(','), second = row.find(',', first + 1);
    lines += row.substr(0, second) + "\n";
  }
  return lines;
}

// The cases of a file in the test-file layout as the check script takes them:
// every field as the reader cuts it, numbers for the continuous features.
std::string CasesJson(const TMaterial& m, const std::string& casesFile) {
  nlohmann::json features = nlohmann::json::array(), cases = nlohmann::json::array();
  for (int32_t f = 1; f <= m.FeatureCount; ++f)
    features.push_back({{"name", m.Features[f].Name}, {"continuous", m.Features[f].Kind != 's'}});
  InputFile file;
  EXPECT_TRUE(file.Open(casesFile));
  LineReader reader(file.Stream(), true);
  std::string line;
  for (int64_t number = 1; reader.Next(line); ++number) {
    if (line.find_first_not_of(" \t\r") == std::string::npos || line[0] == '#') continue;
    std::erase(line, ' ');
    nlohmann::json values = nlohmann::json::array();
    size_t start = 0;
    for (int32_t f = 1; f <= m.FeatureCount; ++f) {
      const size_t comma = line.find(',', start);
      const bool symbolic = m.Features[f].Kind == 's';
      const size_t length = comma - start;
      const std::string field =
          line.substr(start, symbolic ? std::min<size_t>(length, MaxFieldLength) : length);
      start = comma + 1;
      double x = 0;
      if (!symbolic && TryStrToMaterialFloat(field, '.', x))
        values.push_back(x);
      else
        values.push_back(field);
    }
    cases.push_back({{"line", number}, {"values", values}});
  }
  return nlohmann::json{{"features", features}, {"cases", cases}}.dump();
}

// "line,class" of every case by the exported code run in its target.
std::string ExportedLines(const TMaterial& m, const TRuleSet& rules, ExportTarget target,
                          const std::string& casesFile, const TempDir& dir) {
  const char* name = target == ExportTarget::Sql      ? "sql"
                     : target == ExportTarget::Python ? "python"
                                                      : "pmml";
  WriteFile(dir.File(std::string("exported.") + name), ExportRules(m, rules, target));
  WriteFile(dir.File("cases.json"), CasesJson(m, casesFile));
  const std::string command = std::string("'") + GESECO_PYTHON3 + "' '" + GESECO_EXPORT_CHECK +
                              "' " + name + " '" + dir.File(std::string("exported.") + name) +
                              "' '" + dir.File("cases.json") + "' >'" + dir.File("out") + "'";
  // The tests run one at a time: nothing else changes the environment.
  EXPECT_EQ(std::system(command.c_str()), 0) << command;  // NOLINT(concurrency-mt-unsafe)
  return ReadFile(dir.File("out"));
}

size_t Index(int32_t i) {
  return static_cast<size_t>(i);
}

const ExportTarget kTargets[] = {ExportTarget::Sql, ExportTarget::Python, ExportTarget::Pmml};

// Names that would end a string, start a comment, end a statement or open a
// tag if they were written unquoted.
TEST(RuleExportTest, NamesThatLookLikeCodeStayNames) {
  if (!HavePython()) GTEST_SKIP() << "no python3 to run the exported rules";
  TempDir dir;
  WriteFile(dir.File("m.nam"),
            "a'b, c\"d;--, <e>&.\n"
            "x'y\"z;--: p'q, r\"s, t;--u, v<w>&x\\.\n"
            "n--;<\"')--: continuous, 0, 10, 2.\n");
  WriteFile(dir.File("m.dat"), "p'q,1,a'b\nv<w>&x\\,7,<e>&\n");
  // R1: {p'q, r"s} and n < 5 -> a'b; R2: v<w>&x\ -> c"d;--; R3: n >= 5 -> <e>&;
  // R4 default -> a'b.
  WriteFile(dir.File("m.rls"),
            "110010100  R1: 0/0\r\n"
            "000111010  R2: 0/0\r\n"
            "111101001  R3: 0/0\r\n"
            "111111100  R4: 0/0\r\n");
  WriteFile(dir.File("cases"),
            "p'q,3,?\n"
            "r\"s,6,?\n"
            "t;--u,2,\n"
            "v<w>&x\\,9,?\n"
            "t;--u,5,?\n");
  const std::string expected = "1,a'b\n2,<e>&\n3,a'b\n4,c\"d;--\n5,<e>&\n";
  ASSERT_EQ(ClassifiedLines(dir.File("m"), dir.File("m.rls"), dir.File("cases")), expected);
  QuietLoadParts parts;
  parts.RulesFile = dir.File("m.rls");
  const QuietLoad load = LoadQuietly(dir.File("m"), parts);
  ASSERT_TRUE(load.Ok()) << load.Error.Text();
  for (const ExportTarget target : kTargets)
    EXPECT_EQ(ExportedLines(*load.Material, *load.Rules, target, dir.File("cases"), dir), expected)
        << ReadFile(dir.File("out"));
}

TEST(RuleExportTest, NamesNoColumnCanTakeAreRefused) {
  TempDir dir;
  WriteFile(dir.File("m.nam"), "y, n.\nf: a, b.\nf: c, d.\n");
  WriteFile(dir.File("m.rls"), "011110  R1: 0/0\r\n");
  QuietLoadParts parts;
  parts.Learn = false;
  parts.RulesFile = dir.File("m.rls");
  const QuietLoad load = LoadQuietly(dir.File("m"), parts);
  ASSERT_TRUE(load.Ok()) << load.Error.Text();
  for (const ExportTarget target : kTargets) {
    try {
      ExportRules(*load.Material, *load.Rules, target);
      ADD_FAILURE() << "two features of one name were exported";
    } catch (const Failure& failure) {
      EXPECT_STREQ(failure.what(),
                   "two features are named f; the export names its columns after the features");
    }
  }
}

// On every real data set's test file, random decision lists exported to each
// target give exactly the classes classify gives.
TEST(RuleExportDatasets, ExportedRulesClassifyTheTestFileAsClassifyDoes) {
  if (!testing_support::HaveDatasets()) GTEST_SKIP() << testing_support::NoDatasets();
  if (!HavePython()) GTEST_SKIP() << "no python3 to run the exported rules";
  std::mt19937_64 random(11);
  for (const std::string& name : testing_support::DatasetNames()) {
    SCOPED_TRACE(name);
    TempDir dir;
    std::string stem;
    const QuietLoad load = testing_support::LoadDatasetCopy(name, dir, false, &stem);
    ASSERT_TRUE(load.Ok()) << load.Error.Text();
    const TMaterial& m = *load.Material;
    // Rules over one to three features, each rejecting some of their values,
    // then a default rule.
    std::string rules;
    for (int r = 1; r <= 25; ++r) {
      std::string bits(static_cast<size_t>(m.RuleLength), '1');
      for (int k = 1 + static_cast<int>(random() % 3); k > 0; --k) {
        const int32_t f = 1 + static_cast<int32_t>(random() % m.FeatureCount);
        int32_t offset = 0;
        for (int32_t g = 1; g < f; ++g) offset += m.NValues(g);
        for (int32_t v = 0; v < m.NValues(f); ++v)
          if (random() % 3 == 0) bits[Index(offset) + Index(v)] = '0';
      }
      for (int32_t c = 0; c < m.ClassCount; ++c) bits[Index(m.ConditionBits) + Index(c)] = '0';
      bits[static_cast<size_t>(m.ConditionBits) + random() % m.ClassCount] = '1';
      rules += bits + "  R" + std::to_string(r) + ": 0/0\r\n";
    }
    std::string fallback(static_cast<size_t>(m.RuleLength), '1');
    for (int32_t c = 1; c < m.ClassCount; ++c) fallback[Index(m.ConditionBits) + Index(c)] = '0';
    rules += fallback + "  R26: 0/0\r\n";
    WriteFile(stem + ".rls", rules);
    const std::string expected = ClassifiedLines(stem, stem + ".rls", stem + ".tes");
    QuietLoadParts withRules;
    withRules.Learn = false;
    withRules.RulesFile = stem + ".rls";
    const QuietLoad loaded = LoadQuietly(stem, withRules);
    ASSERT_TRUE(loaded.Ok()) << loaded.Error.Text();
    for (const ExportTarget target : kTargets)
      ASSERT_EQ(ExportedLines(*loaded.Material, *loaded.Rules, target, stem + ".tes", dir),
                expected);
  }
}

}  // namespace
