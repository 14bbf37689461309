/*
 * Checks the reading of a map against a small material with two features, f1 and f2, and two
 * classes. One test looks up names after a good map, both those it lists and those it leaves out.
 * The other runs a table of bad maps and compares the file, line and reason of each error.
 */
#include "ruleset/original_names.h"

#include <gtest/gtest.h>

#include "ruleset/ruleset_test_support.h"

using ruleset_testing::MakeMaterial;

namespace {

const char* const kHeader = "kind,feature,name,original\n";

TEST(OriginalNamesTest, NamesWhatTheMapListsAndTheMaterialsNamesElse) {
  const auto m = MakeMaterial({2, 3}, 2);
  // The rows mix both line ends and quote a comma and doubled quotes, so the fields must come out
  // unescaped. The last row gives f2v1 its own name as original.
  const OriginalNamesRead read = ReadOriginalNames(*m,
                                                   std::string(kHeader) +
                                                       "feature,\"f 1, long\",f1,\"f 1, long\"\r\n"
                                                       "value,f2,f2v3,\"say \"\"three\"\"\"\n"
                                                       "class,,c2,second class\n"
                                                       "value,f2,f2v1,f2v1\n",
                                                   "m.map.csv");
  ASSERT_FALSE(read.Error.Failed()) << read.Error.Text();
  const OriginalNames& names = read.Names;
  EXPECT_FALSE(names.Empty());
  EXPECT_EQ(names.Feature(*m, 1), "f 1, long");
  EXPECT_EQ(names.Feature(*m, 2), "f2");
  EXPECT_EQ(names.Value(*m, 2, 3), "say \"three\"");
  EXPECT_EQ(names.Value(*m, 2, 1), "f2v1");
  EXPECT_EQ(names.Value(*m, 1, 1), "f1v1");
  EXPECT_EQ(names.Class(*m, 2), "second class");
  EXPECT_EQ(names.Class(*m, 1), "c1");
  EXPECT_EQ(names.ValueWithOriginal(2, "say \"three\""), 3);
  EXPECT_EQ(names.ValueWithOriginal(0, "second class"), 2);
  // The row that repeats the material's name was read without error but left no entry, hence 0 and
  // not 1.
  EXPECT_EQ(names.ValueWithOriginal(2, "f2v1"), 0);
  // A header without rows is a valid map that lists nothing.
  EXPECT_TRUE(ReadOriginalNames(*m, kHeader, "m.map.csv").Names.Empty());
}

TEST(OriginalNamesTest, AMapThatDoesNotFitTheMaterialIsAnErrorWithItsLine) {
  const auto m = MakeMaterial({2, 3}, 2);
  const struct {
    std::string Text;
    int64_t Line;
    const char* Reason;
  } cases[] = {
      {"", 1, "the header is not kind,feature,name,original"},
      {"kind,feature,name\n", 1, "the header is not kind,feature,name,original"},
      {std::string(kHeader) + "class,,c1\n", 2, "a row has 3 fields, not 4"},
      {std::string(kHeader) + "\nrule,,c1,x\n", 3,
       "the kind 'rule' is none of feature, value, class"},
      {std::string(kHeader) + "feature,x,f9,x\n", 2, "'f9' is no feature of the material"},
      {std::string(kHeader) + "value,f9,f1v1,x\n", 2, "'f9' is no feature of the material"},
      {std::string(kHeader) + "value,f1,f2v1,x\n", 2, "'f2v1' is no value of f1 of the material"},
      {std::string(kHeader) + "class,,c3,x\n", 2, "'c3' is no class of the material"},
      {std::string(kHeader) + "class,,c1,x\nclass,,c1,y\n", 3, "'c1' has a second original"},
      {std::string(kHeader) + "class,,c1,\"x\n", 2,
       "a quoted field does not close where it should"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Text);
    const OriginalNamesRead read = ReadOriginalNames(*m, c.Text, "m.map.csv");
    EXPECT_EQ(read.Error.File, "m.map.csv");
    EXPECT_EQ(read.Error.Line, c.Line);
    EXPECT_EQ(read.Error.Reason, c.Reason);
    // In the case with two originals for c1 the first row was already stored, so this also shows
    // that a failure clears it.
    EXPECT_TRUE(read.Names.Empty());
  }
}

}  // namespace
