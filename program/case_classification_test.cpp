#include "program/case_classification.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <string>

#include "base/test_support.h"
#include "program/small_material.h"

using testing_support::ReadFile;
using testing_support::TempDir;
using testing_support::WriteFile;

namespace {

// The small material of WriteSmallMaterial.
class CaseClassificationTest : public testing::Test {
 protected:
  void SetUp() override { testing_support::WriteSmallMaterial(dir); }

  CaseClassification Classify(const std::string& cases, const std::string& rules = "m.bst") {
    WriteFile(dir.File("cases"), cases);
    return ClassifyCases(dir.File("m"), dir.File(rules), dir.File("cases"));
  }

  TempDir dir;
};

TEST_F(CaseClassificationTest, GivesClassRuleAndPrecisionForCasesOfAnyClassField) {
  const CaseClassification result = Classify(
      "# cases to decide\n"
      "overcast,25,?\n"
      "\n"
      "sunny, 25 ,\n"
      "rainy,15,no\n"
      "sunny,5,yes\n");
  ASSERT_TRUE(result.Ok()) << result.Error.Text();
  EXPECT_EQ(result.Csv,
            "line,class,rule,precision\n"
            "2,yes,1,0.5000\n"
            "4,no,2,0.6667\n"
            "5,yes,default,0.5000\n"
            "6,yes,default,0.5000\n");
}

TEST_F(CaseClassificationTest, ACaseNoRuleMatchesHasNoClassAndNoPrecision) {
  WriteFile(dir.File("one.rls"), "01011110  R1: 0/0\r\n");
  const CaseClassification result = Classify("sunny,5,?\novercast,5,\n", "one.rls");
  ASSERT_TRUE(result.Ok()) << result.Error.Text();
  EXPECT_EQ(result.Csv, "line,class,rule,precision\n1,,none,\n2,yes,1,0.5000\n");
}

TEST_F(CaseClassificationTest, TheFirstUnreadableCaseEndsItWithItsLine) {
  const struct {
    const char* BadLine;
    const char* Error;
  } cases[] = {
      {"cloudy,5,?", "Attribute name cloudy not in NAM-file!"},
      {"sunny,5,maybe", "Attribute name maybe not in NAM-file!"},
      {"sunny,warm,", "Converting error during processing line sunny,warm,"},
      {"sunny,45,?", "Out of Min-Max range error of feature 2: sunny,45,?"},
      {"sunny", "the case has fewer than 2 feature fields"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.BadLine);
    const CaseClassification result = Classify("sunny,5,?\n\n" + std::string(c.BadLine) + "\n");
    EXPECT_FALSE(result.Ok());
    EXPECT_EQ(result.Error.File, dir.File("cases"));
    EXPECT_EQ(result.Error.Line, 3);
    EXPECT_EQ(result.Error.Reason, c.Error);
    EXPECT_EQ(result.Csv, "");
  }
}

TEST_F(CaseClassificationTest, WritesNothingBesideTheMaterialAndKeepsItsFiles) {
  auto listing = [&] {
    std::set<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(dir.Path()))
      names.insert(entry.path().filename().string() + "=" + ReadFile(entry.path().string()));
    return names;
  };
  WriteFile(dir.File("cases"), "overcast,25,?\n");
  const auto before = listing();
  EXPECT_TRUE(ClassifyCases(dir.File("m"), dir.File("m.bst"), dir.File("cases")).Ok());
  EXPECT_EQ(listing(), before);
}

TEST_F(CaseClassificationTest, MaterialOrRulesThatCannotBeUsedNameTheirFile) {
  const struct {
    const char* Stem;
    const char* Rules;
    const char* File;
  } cases[] = {
      {"absent", "m.bst", "absent.nam"},
      {"m", "absent.bst", "absent.bst"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.File);
    WriteFile(dir.File("cases"), "sunny,5,?\n");
    const CaseClassification result =
        ClassifyCases(dir.File(c.Stem), dir.File(c.Rules), dir.File("cases"));
    EXPECT_EQ(result.Error.File, dir.File(c.File));
    EXPECT_EQ(result.Error.Reason, "cannot be read");
  }
}

}  // namespace
