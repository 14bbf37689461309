// Exported rule sets run where they are deployed (SQLite, Python, a PMML
// evaluation) give exactly the classes of geseco-cli classify.

#include "ruleset/rule_export.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <nlohmann/json.hpp>
#include <random>

#include "base/conversions.h"
#include "base/csv.h"
#include "base/guard.h"
#include "base/test_support.h"
#include "base/text_file.h"
#include "program/case_classification.h"
#include "program/importer.h"
#include "program/material_source.h"
#include "program/quiet_load.h"
#include "program/small_material.h"

using testing_support::ReadFile;
using testing_support::TempDir;
using testing_support::WriteFile;

namespace {

bool HavePython() {
  return std::string(GESECO_PYTHON3).size() > 0;
}

// "line,class" of every case of a classification, none of which may have
// failed.
std::string ClassifiedLines(const CaseClassification& result) {
  EXPECT_TRUE(result.Ok()) << result.Error.Text();
  EXPECT_EQ(result.Unread, 0) << result.Csv;
  const CsvText csv = ReadCsvText(result.Csv);
  EXPECT_EQ(csv.BadLine, 0);
  std::string lines;
  for (size_t i = 1; i < csv.Records.size(); ++i)
    lines += csv.Records[i].Fields.at(0) + "," + csv.Records[i].Fields.at(1) + "\n";
  return lines;
}

std::string ClassifiedLines(const std::string& stem, const std::string& rules,
                            const std::string& cases) {
  return ClassifiedLines(ClassifyCases(stem, rules, cases));
}

// The cases of a file in the test-file layout as the check script takes them:
// every field as the reader cuts it, numbers for the continuous features. With
// `data`, as the person's table holds them: columns named by `data`, every
// field as it stands, '?' missing.
std::string CasesJson(const TMaterial& m, const std::string& casesFile,
                      const OriginalNames* data = nullptr) {
  nlohmann::json features = nlohmann::json::array(), cases = nlohmann::json::array();
  for (int32_t f = 1; f <= m.FeatureCount; ++f)
    features.push_back({{"name", data ? data->Feature(m, f) : m.Features[f].Name},
                        {"continuous", m.Features[f].Kind != 's'}});
  InputFile file;
  EXPECT_TRUE(file.Open(casesFile));
  LineReader reader(file.Stream(), true);
  std::string line;
  for (int64_t number = 1; reader.Next(line); ++number) {
    if (line.find_first_not_of(" \t\r") == std::string::npos || line[0] == '#') continue;
    if (!data) std::erase(line, ' ');
    nlohmann::json values = nlohmann::json::array();
    size_t start = 0;
    for (int32_t f = 1; f <= m.FeatureCount; ++f) {
      const size_t comma = line.find(',', start);
      // A symbolic field is cut to the field's characters for the lookup, a
      // number read whole; the user's own names are taken whole.
      const bool symbolic = m.Features[f].Kind == 's';
      const size_t length = comma - start;
      const std::string field =
          line.substr(start, data || !symbolic ? length : std::min<size_t>(length, MaxFieldLength));
      start = comma + 1;
      // Missing as classify takes it: empty or '?' where the feature has no
      // value '?'.
      const TFeature& feature = m.Features[f];
      bool missing = field.empty() || field == "?";
      for (int32_t v = 1; v <= feature.NValues && missing && !data; ++v)
        missing = feature.Kind != 's' || feature.Values[v] != field;
      double x = 0;
      if (missing)
        values.push_back(nullptr);
      else if (!symbolic && TryStrToMaterialFloat(field, '.', x))
        values.push_back(x);
      else
        values.push_back(field);
    }
    cases.push_back({{"line", number}, {"values", values}});
  }
  return nlohmann::json{{"features", features}, {"cases", cases}}.dump();
}

// "line,class" of every case of `casesJson` by the exported code run in its
// target.
std::string ExportedLines(const TMaterial& m, const TRuleSet& rules, ExportTarget target,
                          const std::string& casesJson, const TempDir& dir,
                          const OriginalNames& names) {
  const char* name = target == ExportTarget::Sql      ? "sql"
                     : target == ExportTarget::Python ? "python"
                                                      : "pmml";
  WriteFile(dir.File(std::string("exported.") + name), ExportRules(m, rules, target, names));
  WriteFile(dir.File("cases.json"), casesJson);
  const std::string command = std::string("'") + GESECO_PYTHON3 + "' '" + GESECO_EXPORT_CHECK +
                              "' " + name + " '" + dir.File(std::string("exported.") + name) +
                              "' '" + dir.File("cases.json") + "' >'" + dir.File("out") + "'";
  // The tests run one at a time: nothing else changes the environment.
  EXPECT_EQ(std::system(command.c_str()), 0) << command;  // NOLINT(concurrency-mt-unsafe)
  return ReadFile(dir.File("out"));
}

std::string ExportedLines(const TMaterial& m, const TRuleSet& rules, ExportTarget target,
                          const std::string& casesFile, const TempDir& dir) {
  return ExportedLines(m, rules, target, CasesJson(m, casesFile), dir, {});
}

size_t Index(int32_t i) {
  return static_cast<size_t>(i);
}

const ExportTarget kTargets[] = {ExportTarget::Sql, ExportTarget::Python, ExportTarget::Pmml};

// The cases of dir's file "cases", by the rules m.rls of the material m: as
// `expected` by classify and by the code exported to every target.
void ExpectEveryTargetAsClassify(const TempDir& dir, const std::string& expected) {
  ASSERT_EQ(ClassifiedLines(dir.File("m"), dir.File("m.rls"), dir.File("cases")), expected);
  QuietLoadParts parts;
  parts.RulesFile = dir.File("m.rls");
  const QuietLoad load = LoadQuietly(dir.File("m"), parts);
  ASSERT_TRUE(load.Ok()) << load.Error.Text();
  for (const ExportTarget target : kTargets)
    EXPECT_EQ(ExportedLines(*load.Material, *load.Rules, target, dir.File("cases"), dir), expected)
        << ReadFile(dir.File("out"));
}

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
  ExpectEveryTargetAsClassify(dir, expected);
}

// A missing value (empty, '?') meets no condition on its feature, and a number
// beyond Min-Max (0..10) the conditions of the outermost interval, in every
// target as in classify. R1 red and size >= 5 -> yes; R2 size < 5 -> no; R3
// green -> yes; R4 default -> no.
TEST(RuleExportTest, MissingValuesAndNumbersBeyondTheBoundsAgreeWithClassify) {
  if (!HavePython()) GTEST_SKIP() << "no python3 to run the exported rules";
  TempDir dir;
  WriteFile(dir.File("m.nam"),
            "yes, no.\ncolour: red, green, blue.\nsize: continuous, 0, 10, 2.\n");
  WriteFile(dir.File("m.dat"), "red,7,yes\ngreen,2,no\n");
  WriteFile(dir.File("m.rls"),
            "1000110  R1: 0/0\r\n"
            "1111001  R2: 0/0\r\n"
            "0101110  R3: 0/0\r\n"
            "1111101  R4: 0/0\r\n");
  const struct {
    const char* Case;
    const char* Class;
  } cases[] = {
      {"red,12,?", "yes"}, {"red,-3,?", "no"},     {"?,7,?", "no"},    {",7,", "no"},
      {"green,,?", "yes"}, {"green,?,", "yes"},    {"red,?,", "no"},   {"blue,?,?", "no"},
      {"?,?,?", "no"},     {"green,1e9,?", "yes"}, {"?,-1e9,?", "no"},
  };
  std::string casesText, expected;
  for (size_t i = 0; i < std::size(cases); ++i) {
    casesText += std::string(cases[i].Case) + "\n";
    expected += std::to_string(i + 1) + "," + cases[i].Class + "\n";
  }
  WriteFile(dir.File("cases"), casesText);
  ExpectEveryTargetAsClassify(dir, expected);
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

// A rule of m that accepts every value.
std::string AnyCase(const TMaterial& m) {
  return std::string(static_cast<size_t>(m.RuleLength), '1');
}

// The rule predicts class c (1..ClassCount).
void Predict(const TMaterial& m, std::string& bits, int32_t c) {
  for (int32_t k = 1; k <= m.ClassCount; ++k)
    bits[Index(m.ConditionBits) + Index(k - 1)] = k == c ? '1' : '0';
}

// Rejects value v (0-based) of feature f in `bits`.
void Reject(const TMaterial& m, std::string& bits, int32_t f, int32_t v) {
  int32_t offset = 0;
  for (int32_t g = 1; g < f; ++g) offset += m.NValues(g);
  bits[Index(offset) + Index(v)] = '0';
}

// The rules as a rule file, numbered in order.
std::string RuleFile(const std::vector<std::string>& rules) {
  std::string text;
  for (size_t r = 0; r < rules.size(); ++r)
    text += rules[r] + "  R" + std::to_string(r + 1) + ": 0/0\r\n";
  return text;
}

// 25 rules over one to three features, each rejecting some of their values,
// then a default rule.
std::vector<std::string> RandomRules(const TMaterial& m, std::mt19937_64& random) {
  std::vector<std::string> rules;
  for (int r = 1; r <= 25; ++r) {
    std::string bits = AnyCase(m);
    for (int k = 1 + static_cast<int>(random() % 3); k > 0; --k) {
      const int32_t f = 1 + static_cast<int32_t>(random() % m.FeatureCount);
      for (int32_t v = 0; v < m.NValues(f); ++v)
        if (random() % 3 == 0) Reject(m, bits, f, v);
    }
    Predict(m, bits, 1 + static_cast<int32_t>(random() % m.ClassCount));
    rules.push_back(bits);
  }
  std::string fallback = AnyCase(m);
  Predict(m, fallback, 1);
  rules.push_back(fallback);
  return rules;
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
    WriteFile(stem + ".rls", RuleFile(RandomRules(*load.Material, random)));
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

// The shared data sets' ARFF copies carry the material's names; the names
// their READMEs list as replaced, restored, are names the material files
// cannot hold (a class of 27 characters, features of 26 and more), which the
// importer shortens.
struct DataNames {
  const char* Name;
  std::vector<std::pair<std::string, std::string>> Originals;  // the copies' name, the data's
  // The first rule rejects a value of this feature and predicts this class.
  const char* Feature;
  const char* Class;
};

// `text` with every name of `originals`, a whole token between ',', '{', '}'
// and blanks, replaced by its original.
std::string WithOriginals(const std::string& text,
                          const std::vector<std::pair<std::string, std::string>>& originals) {
  std::string out, token;
  auto flush = [&] {
    for (const auto& [copy, original] : originals)
      if (token == copy) token = original;
    out += token;
    token.clear();
  };
  for (const char c : text) {
    if (std::string(",{} \t\r\n").find(c) == std::string::npos) {
      token += c;
      continue;
    }
    flush();
    out += c;
  }
  flush();
  return out;
}

// Rules exported from material imported from such data classify the data's
// own test rows, in a table with the data's column names (SQLite, Python
// dicts, PMML), exactly as classify does, and classify names the classes as
// the data does: from the ARFF file imported in memory, and from the stem
// with the importer's map beside it.
TEST(RuleExportDatasets, ExportsAndClassifyNameEverythingAsTheDataDoes) {
  if (!testing_support::HaveDatasets()) GTEST_SKIP() << testing_support::NoDatasets();
  if (!HavePython()) GTEST_SKIP() << "no python3 to run the exported rules";
  const DataNames cases[] = {
      {"soybean",
       {{"diaporthe-pod&stem", "diaporthe-pod-&-stem-blight"},
        {"diaporthe-stem-cankr", "diaporthe-stem-canker"},
        {"phyllosticta-lf-spot", "phyllosticta-leaf-spot"}},
       "date",
       "diaporthe-pod-&-stem-blight"},
      {"vote",
       {{"water-project-cost", "water-project-cost-sharing"},
        {"budget-resolution", "adoption-of-the-budget-resolution"},
        {"religious-groups", "religious-groups-in-schools"},
        {"anti-satellite-ban", "anti-satellite-test-ban"},
        {"aid-to-contras", "aid-to-nicaraguan-contras"},
        {"synfuels-cutback", "synfuels-corporation-cutback"},
        {"superfund-sue", "superfund-right-to-sue"},
        {"export-act-s-africa", "export-administration-act-south-africa"}},
       "water-project-cost-sharing",
       "republican"},
  };
  std::mt19937_64 random(5);
  for (const DataNames& c : cases) {
    SCOPED_TRACE(c.Name);
    TempDir dir;
    const std::string arff = testing_support::DatasetsDir() + "/" + c.Name + "/arff/" + c.Name;
    WriteFile(dir.File("learn.arff"), WithOriginals(ReadFile(arff + "-train.arff"), c.Originals));
    const std::string test = WithOriginals(ReadFile(arff + "-test.arff"), c.Originals);
    WriteFile(dir.File("test.arff"), test);
    // The test rows as cases, with the data's values and classes and '?'.
    WriteFile(dir.File("cases"), test.substr(test.find("@data\n") + 6));
    ImportOptions import;
    import.Inputs = {dir.File("learn.arff"), dir.File("test.arff")};
    import.OutStem = dir.File("stem");
    ASSERT_EQ(ImportMaterial(import).Error, "");
    for (const std::string& input : {dir.File("learn.arff"), dir.File("stem")}) {
      SCOPED_TRACE(input);
      QuietLoadParts parts;
      parts.WithOriginalNames = true;
      const QuietLoad material = LoadMaterialQuietly(input, {}, parts);
      ASSERT_TRUE(material.Ok()) << material.Error.Text();
      const TMaterial& m = *material.Material;
      int32_t f = 1, k = 1;
      while (f < m.FeatureCount && material.Names.Feature(m, f) != c.Feature) ++f;
      while (k < m.ClassCount && material.Names.Class(m, k) != c.Class) ++k;
      ASSERT_EQ(material.Names.Feature(m, f), c.Feature);
      ASSERT_EQ(material.Names.Class(m, k), c.Class);
      ASSERT_NE(m.Features[f].Name == c.Feature && m.Features[0].Values[k] == c.Class, true)
          << "the import shortened neither name";
      std::string first = AnyCase(m);
      Reject(m, first, f, static_cast<int32_t>(random() % m.NValues(f)));
      Predict(m, first, k);
      std::vector<std::string> rules = RandomRules(m, random);
      rules.insert(rules.begin(), first);
      WriteFile(dir.File("rules"), RuleFile(rules));
      parts.RulesFile = dir.File("rules");
      const QuietLoad load = LoadMaterialQuietly(input, {}, parts);
      ASSERT_TRUE(load.Ok()) << load.Error.Text();
      const std::string expected = ClassifiedLines(
          ClassifyCaseFile(*load.Material, *load.Rules, dir.File("cases"), load.Names));
      EXPECT_NE(expected.find("," + std::string(c.Class) + "\n"), std::string::npos) << expected;
      const std::string json = CasesJson(*load.Material, dir.File("cases"), &load.Names);
      for (const ExportTarget target : kTargets)
        EXPECT_EQ(ExportedLines(*load.Material, *load.Rules, target, json, dir, load.Names),
                  expected)
            << ReadFile(dir.File("out"));
    }
  }
}

}  // namespace
