/*
 * Writes small materials into a temporary folder, runs CheckMaterial on them and compares the
 * resulting texts, order included, with the expected ones. Check does the writing and turns the
 * problems into text through ProblemText; the iris example and the missing stem call CheckMaterial
 * directly. The cases go from a clean material over faults found line by line to files without
 * content and a fault that comes from the load itself.
 */
#include "program/material_checker.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/test_support.h"

using testing_support::TempDir;
using testing_support::WriteFile;

namespace {

std::vector<std::string> Check(const TempDir& dir, const std::string& nam, const std::string& dat,
                               const std::string& tes) {
  WriteFile(dir.File("m.nam"), nam);
  WriteFile(dir.File("m.dat"), dat);
  WriteFile(dir.File("m.tes"), tes);
  std::vector<std::string> texts;
  for (const MaterialProblem& p : CheckMaterial(dir.File("m"), '.')) {
    std::string text = ProblemText(p);
    // Cuts the temporary folder off the front, so that the expected texts start at the file name.
    // A path further on in the text stays whole, and a text without "m." would make substr throw.
    texts.push_back(text.substr(text.find("m.")));
  }
  return texts;
}

TEST(MaterialChecker, CleanMaterialHasNoProblem) {
  TempDir dir;
  EXPECT_TRUE(
      Check(dir, "yes, no.\nt: continuous, 0, 10, 5.\nw: a, b.\n", "1,a,yes\n10,b,no\n", "5,a,no\n")
          .empty());
  const std::string iris = testing_support::ExamplesDir() + "/iris/iris";
  EXPECT_TRUE(CheckMaterial(iris, '.').empty());
}

// More problems than the readers' error count allows, each with its line and
// field.
TEST(MaterialChecker, ListsEveryProblemByFileLineAndField) {
  TempDir dir;
  const std::vector<std::string> expected = {
      "m.nam:3: feature t, Max: 'x' is not a number",
      std::string("m.nam:4: feature u: a continuous feature needs Min, Max and NFeatures, as "
                  "in \"age: continuous, 0, 120, 10.\""),
      "m.dat:1: field 4 (w): 'c' is not a value of the names file",
      "m.dat:2: field 1 (t): 'x1' is not a number; the line is not read",
      "m.dat:3: too few fields: 4 of 5",
      "m.dat:4: class: 'maybe' is not a class of the names file",
      "m.dat:5: field 3 (s): '11' lies outside Min-Max",
      "m.dat:6: class: 'a,yes' is not a class of the names file",
      "m.dat:7: field 4 (w): 'b_that_is_far_too_lo' is not a value of the names file",
      // A number is read whole: cut to 20 characters, it was 0.
      "m.dat:9: field 3 (s): '0000000000000000000011' lies outside Min-Max",
      "m.tes:1: field 4 (w): 'd' is not a value of the names file",
      "m.tes:2: field 4 (w): 'e' is not a value of the names file",
  };
  EXPECT_EQ(Check(dir,
                  "# a comment\nyes, no.\nt: continuous, 0, x, 5.\nu: continuous.\n"
                  "s: continuous, 0, 10, 5.\nw: a, b, b_that_is_far_too_long.\n",
                  "1,1,1,c,yes\nx1,1,1,a,no\n1,1,1,a\n1,1,1,a,maybe\n1,1,11,a,yes\n1,1,1,a,a,yes\n"
                  "1,1,1,b_that_is_far_too_long,no\n# comment\n1,1,0000000000000000000011,a,yes\n",
                  "1,1,1,d,no\n1,1,1,e,no\n"),
            expected);
}

TEST(MaterialChecker, FilesThatAreMissingOrEmptyAreNamed) {
  TempDir dir;
  EXPECT_EQ(CheckMaterial(dir.File("none"), '.').at(0).Text, "cannot be read");
  EXPECT_EQ(Check(dir, "yes, no.\nw: a, b.\n", "a,yes\n", ""),
            std::vector<std::string>{
                "m.tes: no test examples: the material is loaded only with learning and test "
                "examples"});
  // With no declaration at all, the empty data and test files are not listed as well.
  EXPECT_EQ(Check(dir, "# only a comment\n", "", ""),
            std::vector<std::string>{"m.nam: the names file declares no class and no feature"});
}

// A class line the line checks take as names but the reader as a continuous
// attribute: what the load refuses is listed box by box.
TEST(MaterialChecker, WhatOnlyTheLoadRefusesIsListedAsItsBoxes) {
  TempDir dir;
  // 'continuous' and '0' both occur in the class line, so the line checks accept them as classes;
  // the load expects a number and stops at 'continuous'.
  EXPECT_EQ(Check(dir, "continuous, 0, 10, 5.\nw: a, b.\n", "a,continuous\n", "b,0\n"),
            (std::vector<std::string>{"m.nam: Converting error during processing line a,continuous",
                                      "m.nam: Error reading " + dir.File("m.dat")}));
}

}  // namespace
