/*
 * Compares the commands, working on a session's memory, with the library calls that load the same
 * files from disk, and expects identical output. The fixture loads the material and picks the
 * rules through a queued dialog answer, then empties the memo and events, so later checks of the
 * whole memo see only the commands' own lines. The second test walks through the refusals in one
 * session, so its steps depend on their order.
 */
#include "program/tool_commands.h"

#include <gtest/gtest.h>

#include "base/test_support.h"
#include "program/case_classification.h"
#include "program/program_test_support.h"
#include "program/quiet_load.h"
#include "program/rule_commands.h"
#include "program/small_material.h"

using testing_support::ReadFile;
using testing_support::WriteFile;

namespace {

class ToolCommandsTest : public testing::Test {
 protected:
  void SetUp() override {
    testing_support::WriteSmallMaterial(s.dir);
    // Written before the load, so that test examples are in memory and the report has its test
    // figures.
    WriteFile(s.File("m.tes"), "overcast,10,yes\nsunny,29.9,no\nrainy,20,yes\n");
    // One class is a question mark, the other empty. R2 decides the first case (25 lies in
    // 20..30), R1 the second.
    WriteFile(s.File("cases"), "sunny,25,?\novercast,5,\n");
    s.Load(s.File("m.nam"));
    // The answer must be queued before the click that asks for it.
    s.ui.QueueFile(FileDialog::MainOpenDialog1, s.File("m.bst"));
    LoadRulesBClick(s.p, s.ui);
    // A fatal failure here keeps the test body from running without its rules.
    ASSERT_EQ(s.p.Rules.RuleSetCount, 3);
    s.ui.ClearMemo(Memo::Memo2);
    s.ui.ClearEvents();
  }

  program_testing::Session<> s;
};

// The rules and material in memory give the very files geseco-cli writes for
// the same files, and no count changes.
TEST_F(ToolCommandsTest, WriteWhatTheCommandLineWritesBesideTheFiles) {
  const std::string logBefore = s.LogText();
  QuietLoadParts parts;
  parts.TestWhenPresent = true;
  parts.RulesFile = s.File("m.bst");
  const QuietLoad load = LoadQuietly(s.File("m"), parts);
  ASSERT_TRUE(load.Ok()) << load.Error.Text();
  for (const ReportFormat format : {ReportFormat::Text, ReportFormat::Csv, ReportFormat::Json}) {
    RuleReportCommand(s.p, s.ui, format);
    const std::string path = s.File("m.report." + ReportExtension(format));
    // The full path of m.nam is passed because the report's title names the file as the material
    // in memory does.
    EXPECT_EQ(ReadFile(path),
              RuleReport(*load.Material, *load.Rules, s.File("m.nam"), true, format));
  }
  ClassifyCasesCommand(s.p, s.ui, s.File("cases"));
  EXPECT_EQ(ReadFile(s.File("cases.classified.csv")),
            ClassifyCases(s.File("m"), s.File("m.bst"), s.File("cases")).Csv);
  EXPECT_EQ(s.ui.Lines(Memo::Memo2),
            (std::vector<std::string>{"Rule report written to " + s.File("m.report.txt"),
                                      "Rule report written to " + s.File("m.report.csv"),
                                      "Rule report written to " + s.File("m.report.json"),
                                      "Cases classified in " + s.File("cases.classified.csv")}));
  EXPECT_TRUE(s.ui.Errors().empty());
  EXPECT_EQ(s.LogText(), logBefore);
  // The rule file starts each count at 0/0, so classifying must leave Match at 0.
  for (int r = 1; r <= 3; ++r) EXPECT_EQ(s.p.Rules.RuleSet[r].Match, 0);
}

// A case it cannot read has its error in its row, as geseco-cli writes it; a
// file it cannot read gets the box.
TEST_F(ToolCommandsTest, RefusedWithoutRulesDuringARunAndOnAFileItCannotRead) {
  // Row 2 has an outlook the material does not know. Row 3 lies above the upper bound of 30 but is
  // still decided by R2, hence "3,no,2,".
  WriteFile(s.File("bad"), "sunny,25,?\ncloudy,5,?\nsunny,45,\n");
  ClassifyCasesCommand(s.p, s.ui, s.File("bad"));
  EXPECT_TRUE(s.ui.Errors().empty());
  EXPECT_EQ(ReadFile(s.File("bad.classified.csv")),
            ClassifyCases(s.File("m"), s.File("m.bst"), s.File("bad")).Csv);
  EXPECT_NE(ReadFile(s.File("bad.classified.csv"))
                .find("\n2,,,,,Attribute name cloudy not in NAM-file!\n3,no,2,"),
            std::string::npos);
  // Drops the line of the file just classified, since the memo is compared whole after the
  // refusals.
  s.ui.ClearMemo(Memo::Memo2);
  ClassifyCasesCommand(s.p, s.ui, s.File("absent"));
  EXPECT_EQ(s.ui.Errors(), std::vector<std::string>{"No cases were classified: " +
                                                    s.File("absent") + ": cannot be read"});
  EXPECT_FALSE(std::filesystem::exists(s.File("absent.classified.csv")));

  // Set by hand to stand for a run; the refusals then go to the memo, not to a box.
  s.p.Learning.Active = true;
  RuleReportCommand(s.p, s.ui, ReportFormat::Text);
  ClassifyCasesCommand(s.p, s.ui, s.File("cases"));
  s.p.Learning.Active = false;
  EXPECT_EQ(s.ui.Lines(Memo::Memo2),
            (std::vector<std::string>{RefusedDuringRun("Rule report"),
                                      RefusedDuringRun("Classify cases")}));

  s.p.Rules.RuleSetCount = 0;
  RuleReportCommand(s.p, s.ui, ReportFormat::Text);
  // The box about the absent file is still in the list, so only the last one is compared.
  EXPECT_EQ(s.ui.Errors().back(), "No rule report was written: there are no rules.");
  // Covers both refused reports, the one during the run and the one without rules.
  EXPECT_FALSE(std::filesystem::exists(s.File("m.report.txt")));
}

}  // namespace
