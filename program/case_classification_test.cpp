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

  // Reuses one file name for the cases, so a call in a loop replaces the cases of the call before.
  CaseClassification Classify(const std::string& cases, const std::string& rules = "m.bst") {
    WriteFile(dir.File("cases"), cases);
    return ClassifyCases(dir.File("m"), dir.File(rules), dir.File("cases"));
  }

  TempDir dir;
};

// Probabilities by Laplace's rule on the learning examples each rule decides:
// R1 1 yes of 2: (1 + 1) / (2 + 2); R2 2 no of 3: 3 / 5; R3 1 yes of 2: 2 / 4.
TEST_F(CaseClassificationTest, GivesClassRulePrecisionAndProbabilityForCasesOfAnyClassField) {
  const CaseClassification result = Classify(
      "# cases to decide\n"
      "overcast,25,?\n"
      "\n"
      "sunny, 25 ,\n"
      "rainy,15,no\n"
      "sunny,5,yes\n");
  ASSERT_TRUE(result.Ok()) << result.Error.Text();
  EXPECT_EQ(result.Unread, 0);
  EXPECT_EQ(result.Csv,
            "line,class,rule,precision,probability,error\n"
            "2,yes,1,0.5000,0.5000,\n"
            "4,no,2,0.6667,0.6000,\n"
            "5,yes,default,0.5000,0.5000,\n"
            "6,yes,default,0.5000,0.5000,\n");
}

TEST_F(CaseClassificationTest, ACaseNoRuleMatchesHasNoClassAndNoFigures) {
  WriteFile(dir.File("one.rls"), "01011110  R1: 0/0\r\n");
  const CaseClassification result = Classify("sunny,5,?\novercast,5,\n", "one.rls");
  ASSERT_TRUE(result.Ok()) << result.Error.Text();
  EXPECT_EQ(result.Csv,
            "line,class,rule,precision,probability,error\n1,,none,,,\n2,yes,1,0.5000,0.5000,\n");
}

// A number beyond Min-Max (0..30) falls into the outermost interval, as the
// exports' open ranges take it; an empty or '?' field is missing and fails
// only a rule with a condition on its feature (R1 on outlook, R2 on
// temperature).
TEST_F(CaseClassificationTest, NumbersBeyondTheBoundsAndMissingValuesAreClassified) {
  const struct {
    const char* Case;
    const char* Row;
  } cases[] = {
      {"sunny,30.5,?", "no,2,0.6667,0.6000,"},     {"rainy,1e9,", "no,2,0.6667,0.6000,"},
      {"overcast,-0.5,?", "yes,1,0.5000,0.5000,"}, {"sunny,-7,yes", "yes,default,0.5000,0.5000,"},
      {"?,25,?", "no,2,0.6667,0.6000,"},           {",25,", "no,2,0.6667,0.6000,"},
      {"overcast,?,?", "yes,1,0.5000,0.5000,"},    {"sunny,,?", "yes,default,0.5000,0.5000,"},
      {"?,?,?", "yes,default,0.5000,0.5000,"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Case);
    const CaseClassification result = Classify(std::string(c.Case) + "\n");
    ASSERT_TRUE(result.Ok()) << result.Error.Text();
    EXPECT_EQ(result.Csv,
              "line,class,rule,precision,probability,error\n1," + std::string(c.Row) + "\n");
  }
}

// Each case that cannot be read gets its reason in its row; the cases after
// it are classified all the same.
TEST_F(CaseClassificationTest, ACaseThatCannotBeReadSaysWhyInItsRowAndTheRestGoOn) {
  const struct {
    const char* BadLine;
    const char* Error;
  } cases[] = {
      {"cloudy,5,?", "Attribute name cloudy not in NAM-file!"},
      {"sunny,5,maybe", "Attribute name maybe not in NAM-file!"},
      {"sunny,warm,", "\"Converting error during processing line sunny,warm,\""},
      {"sunny", "the case has fewer than 2 feature fields"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.BadLine);
    const CaseClassification result =
        Classify("sunny,5,?\n\n" + std::string(c.BadLine) + "\nrainy,25,\n");
    ASSERT_TRUE(result.Ok()) << result.Error.Text();
    EXPECT_EQ(result.Unread, 1);
    EXPECT_EQ(result.Csv,
              "line,class,rule,precision,probability,error\n"
              "1,yes,default,0.5000,0.5000,\n"
              "3,,,,," +
                  std::string(c.Error) +
                  "\n"
                  "4,no,2,0.6667,0.6000,\n");
  }
}

// With the importer's map beside the stem a case may give the original names,
// and the classes come out as the data named them.
TEST_F(CaseClassificationTest, TheOriginalNamesOfTheMapAreReadAndWritten) {
  WriteFile(dir.File("m.map.csv"),
            "kind,feature,name,original\n"
            "value,outlook,overcast,over cast\n"
            "class,,yes,\"yes, play\"\n");
  const CaseClassification result =
      Classify("over cast,5,yes, play\novercast,5,?\nsunny,5,\nsunny,25,yes\n");
  ASSERT_TRUE(result.Ok()) << result.Error.Text();
  EXPECT_EQ(result.Csv,
            "line,class,rule,precision,probability,error\n"
            "1,\"yes, play\",1,0.5000,0.5000,\n"
            "2,\"yes, play\",1,0.5000,0.5000,\n"
            "3,\"yes, play\",default,0.5000,0.5000,\n"
            "4,no,2,0.6667,0.6000,\n");
}

TEST_F(CaseClassificationTest, WritesNothingBesideTheMaterialAndKeepsItsFiles) {
  // Joins name and content, so an added, removed or altered file makes two listings differ.
  auto listing = [&] {
    std::set<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(dir.Path()))
      names.insert(entry.path().filename().string() + "=" + ReadFile(entry.path().string()));
    return names;
  };
  // Written before the first listing, or the case file itself would count as a change.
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
