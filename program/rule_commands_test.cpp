/*
 * Runs the rule commands against a recording window and checks what they leave in the rule set,
 * the memos, the run log and the rule file. The short tests start from a Session with hand-built
 * material, two rules and three test examples, so that every expected count can be worked out by
 * hand. The two long ones learn rules on the vote data and compare the results of a second pass
 * with those of the first. Refusal during a learning run is checked by setting Learning.Active
 * directly, without a real run.
 */
#include "program/rule_commands.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "base/recording_ui.h"
#include "program/learning_run.h"
#include "program/load_command.h"
#include "program/program.h"
#include "program/program_test_support.h"
#include "ruleset/ruleset_test_support.h"

namespace {

using ruleset_testing::AddExample;
using ruleset_testing::SetRule;
using testing_support::CrLfLines;
using testing_support::ReadFile;
using testing_support::WriteFile;

// A program with hand-built material (f1 of 2 values, f2 of 3; classes c1, c2),
// its run log open, and two rules.
struct Session : program_testing::Session<> {
  Session() {
    p.Material = *ruleset_testing::MakeMaterial({2, 3}, 2);
    p.Material.Stem = dir.File("m");
    p.Log.LogFileName = dir.File("m.log");
    p.Log.Open(p.Log.LogFileName);
    p.Log.LogOpen = true;
    // The bits are 2 for f1, 3 for f2 and 2 for the class, so 10 111 10 reads: f1=v1, any f2,
    // class c1. The counts 40/44 and 9/9 are more than three test examples can give, so a recount
    // is sure to show.
    SetRule(p.Rules, 1, "1011110", 40, 44);  // f1=v1 -> c1
    SetRule(p.Rules, 2, "1111101", 9, 9);    // the default rule for c2
    p.Rules.RuleSetCount = 2;
    p.Rules.DefaultClass = 2;
    p.Rules.DefaultP = 0.75;
    ExampleTable& t = p.Material.TestExamples;
    // An example counts for the first rule it meets: {1, 1} also fits rule 2, which accepts every
    // value, but is credited to rule 1 alone.
    AddExample(t, 1, {1, 1});  // rule 1, right
    AddExample(t, 2, {1, 2});  // rule 1, wrong
    AddExample(t, 2, {2, 3});  // rule 2, right
  }
};

// Two of the three test examples are classified rightly: 2 / 3 = 66.67%.
const char kPerformance[] = "Test Performance: (2/#3) #examples=3 Score=66.67%";

TEST(TestRulesBClick, TestsThenReportsTheRulesWithTheirTestCounts) {
  Session s;
  s.ui.SetChecked(CheckBox::ShowRulesCB, true);

  TestRulesBClick(s.p, s.ui);

  EXPECT_TRUE(s.ui.Errors().empty());
  const auto log = s.Log();
  // One score line, nine lines this test does not look into, and the three closing lines: two
  // rules and the default class.
  ASSERT_EQ(log.size(), 1u + 9u + 3u);
  EXPECT_EQ(log[0], kPerformance);
  EXPECT_EQ(std::vector<std::string>(log.end() - 3, log.end()),
            (std::vector<std::string>{"R1: 1011110 OK=1 Match=2", "R2: 1111101 OK=1 Match=1",
                                      "Default class=2 (P=0.75)"}));
  // The lines of the single rules go to the log only; the memo gets the score and the default
  // class, and the rule list shows the rules as OK/Match.
  EXPECT_EQ(s.ui.Lines(Memo::Memo2),
            (std::vector<std::string>{kPerformance, "Default class=2 (P=0.75)"}));
  EXPECT_EQ(s.ui.Lines(Memo::Memo3), (std::vector<std::string>{"1011110 1/2", "1111101 1/1"}));

  // "Save rules" writes the test counts, beside the material whatever the
  // stem edit shows.
  s.ui.SetText(Edit::StemFileE, s.dir.File("elsewhere"));
  SaveRulesBClick(s.p, s.ui);
  EXPECT_TRUE(s.ui.Errors().empty());
  EXPECT_EQ(ReadFile(s.dir.File("m.rls")), "1011110  R1: 1/2\r\n1111101  R2: 1/1\r\n");
  EXPECT_EQ(s.ui.Lines(Memo::Memo2).back(), "Rules saved in " + s.dir.File("m.rls"));
}

TEST(TestRulesBClick, WithoutRulesOnlyTheMessage) {
  Session s;
  s.p.Rules.RuleSetCount = 0;
  // The list is ticked so that an update of it would show up among the events; the command has to
  // return before that, with its message as the only event.
  s.ui.SetChecked(CheckBox::ShowRulesCB, true);
  s.ui.ClearEvents();

  TestRulesBClick(s.p, s.ui);

  const std::vector<std::string> message = {"No rules available for testing."};
  EXPECT_EQ(s.Log(), message);
  EXPECT_EQ(s.ui.Events(), std::vector<std::string>{"Memo2+ No rules available for testing."});
}

TEST(TestRulesBClick, AFailedTestStillReportsTheRules) {
  Session s;
  // Empties the test table but keeps its width of 3 for two features. The box names
  // TestRuleSetBin, not the command: the failure is caught inside the test, so the command goes on
  // and reports the rules, their old counts now 0.
  s.p.Material.TestExamples.Clear(3);

  TestRulesBClick(s.p, s.ui);

  EXPECT_EQ(s.ui.Errors(), std::vector<std::string>{"Error in TestRuleSetBin!"});
  EXPECT_EQ(s.Log(),
            (std::vector<std::string>{"R1: 1011110 OK=0 Match=0", "R2: 1111101 OK=0 Match=0",
                                      "Default class=2 (P=0.75)"}));
  EXPECT_TRUE(s.ui.Lines(Memo::Memo3).empty());  // "Show rules" is not ticked
}

TEST(SaveRulesBClick, AFileThatCannotBeCreatedGivesTheWritersBox) {
  Session s;
  // The directory does not exist and is not created, so the writer shows its box and no "Rules
  // saved" line follows.
  s.p.Material.Stem = s.dir.File("missing/m");

  SaveRulesBClick(s.p, s.ui);

  EXPECT_EQ(s.ui.Errors(), std::vector<std::string>{"Error in SaveRuleSetBin!"});
  EXPECT_TRUE(s.ui.Lines(Memo::Memo2).empty());
}

TEST(LoadRulesBClick, ReadsTheChosenFileAndShowsTheRules) {
  Session s;
  const std::string file = s.dir.File("other.rls");
  WriteFile(file, "0110001  R1: 3/3\r\n");
  s.ui.QueueFile(FileDialog::MainOpenDialog1, file);
  s.ui.SetChecked(CheckBox::ShowRulesCB, true);

  LoadRulesBClick(s.p, s.ui);

  EXPECT_TRUE(s.ui.Errors().empty());
  EXPECT_EQ(s.ui.LastFilterIndex(), 3);
  EXPECT_EQ(s.p.Rules.RuleSetCount, 1);
  // The 3/3 in the file is not taken over: a loaded rule starts at 0/0 until it is tested.
  EXPECT_EQ(s.ui.Lines(Memo::Memo3), std::vector<std::string>{"0110001 0/0"});
  EXPECT_EQ(s.ui.GetText(Edit::Edit10), "1");
  const std::string heap = s.ui.GetText(Edit::Edit7);
  EXPECT_TRUE(!heap.empty() && heap.find_first_not_of("0123456789") == std::string::npos) << heap;
}

TEST(LoadRulesBClick, AfterCancelTheReadersBoxThenTheRestOfTheCommand) {
  Session s;
  s.ui.ClearEvents();

  LoadRulesBClick(s.p, s.ui);  // no file queued: the dialog was cancelled

  EXPECT_EQ(s.ui.Errors(), std::vector<std::string>{"Error in ReadRuleSetBin!"});
  // The failed read leaves the two old rules in place, and the command still refreshes its edits
  // from them.
  EXPECT_EQ(s.p.Rules.RuleSetCount, 2);
  EXPECT_EQ(s.ui.GetText(Edit::Edit10), "2");
  const auto events = s.ui.Events();
  ASSERT_FALSE(events.empty());
  EXPECT_EQ(events.back(), "Edit10= 2");
  // The heap size differs from run to run, so the event is found by its prefix; rfind with
  // position 0 matches only at the start.
  EXPECT_EQ(std::count_if(events.begin(), events.end(),
                          [](const std::string& e) { return e.rfind("Edit7= ", 0) == 0; }),
            1);
}

// Notes the refusals shown at their buttons.
struct RefusalUi : RecordingUi {
  std::vector<std::string> Refusals;
  void CommandRefused(Button button, const std::string& text) override {
    Refusals.push_back(std::string(ControlName(button)) + ": " + text);
  }
};

TEST(RuleCommands, RefusedWhileRulesAreLearned) {
  Session s;
  const std::string file = s.dir.File("other.rls");
  WriteFile(file, "0110001\r\n");
  // With a file waiting in the dialog, a load that was not refused would replace the two rules by
  // one.
  s.ui.QueueFile(FileDialog::MainOpenDialog1, file);
  s.p.Learning.Active = true;
  s.ui.ClearEvents();

  TestRulesBClick(s.p, s.ui);
  SaveRulesBClick(s.p, s.ui);
  LoadRulesBClick(s.p, s.ui);

  s.p.Learning.Active = false;
  EXPECT_EQ(s.ui.Events(), (std::vector<std::string>{
                               "Memo2+ " + RefusedDuringRun("Test rules"),
                               "Memo2+ " + RefusedDuringRun("Save rules"),
                               "Memo2+ " + RefusedDuringRun("Load rules"),
                           }));
  // Each check stands for one command: 40 shows that nothing was recounted, 2 that nothing was
  // loaded, and the absent m.rls that nothing was saved.
  EXPECT_EQ(s.p.Rules.RuleSet[1].OK, 40);
  EXPECT_EQ(s.p.Rules.RuleSetCount, 2);
  EXPECT_FALSE(std::filesystem::exists(s.dir.File("m.rls")));
  EXPECT_TRUE(s.Log().empty());

  // The same words at the button pressed, the load of the material's too.
  program_testing::Session<RefusalUi> r;
  // This session lacks the hand-built material and rules, so the refusal has to come before either
  // is looked at.
  r.p.Learning.Active = true;
  TestRulesBClick(r.p, r.ui);
  SaveRulesBClick(r.p, r.ui);
  LoadRulesBClick(r.p, r.ui);
  LoadNamesBClick(r.p, r.ui);
  LearnRulesBClick(r.p, r.ui);
  r.p.Learning.Active = false;
  EXPECT_EQ(r.ui.Refusals, (std::vector<std::string>{
                               "TestRulesB: " + RefusedDuringRun("Test rules"),
                               "SaveRulesB: " + RefusedDuringRun("Save rules"),
                               "LoadRulesB: " + RefusedDuringRun("Load rules"),
                               "LoadNamesB: " + RefusedDuringRun("Load C45 Material"),
                               "LearnRulesB: " + RefusedDuringRun("Learn rules"),
                           }));
}

// Real material end to end: the learned rules, saved after a test and loaded
// again, give the same test.
TEST(RuleCommands, SavedRulesLoadBackToTheSameTestOnRealMaterial) {
  program_testing::Session<> s;
  const std::string stem = s.LoadExample("vote");
  Program& p = s.p;
  RecordingUi& ui = s.ui;
  // Without test examples the test would only give its error box, and there would be no score to
  // compare.
  ASSERT_GT(p.Material.TestCount(), 0);
  s.Set(Edit::NPopElementsE, "60");
  s.Set(Edit::MaxGenerationsE, "30");
  s.Set(Edit::MinCoveringE, "10");
  s.Learn();
  ASSERT_EQ(ui.Errors(), std::vector<std::string>{});
  ASSERT_GE(p.Rules.RuleSetCount, 1);

  TestRulesBClick(p, ui);
  // The last memo line is the default class, so the score is the one before it; the prefix check
  // below makes sure of that.
  const std::string firstTest = ui.Lines(Memo::Memo2).end()[-2];
  ASSERT_EQ(firstTest.rfind("Test Performance: (", 0), 0u) << firstTest;
  SaveRulesBClick(p, ui);
  const std::string saved = ReadFile(stem + ".rls");
  EXPECT_EQ(static_cast<int32_t>(CrLfLines(saved).size()), p.Rules.RuleSetCount);

  ui.QueueFile(FileDialog::MainOpenDialog1, stem + ".rls");
  LoadRulesBClick(p, ui);
  // Loading has reset the counts, so an equal score and an equal file afterwards come from a new
  // test and not from leftovers.
  EXPECT_EQ(p.Rules.RuleSet[1].Match, 0);
  TestRulesBClick(p, ui);
  EXPECT_EQ(ui.Lines(Memo::Memo2).end()[-2], firstTest);
  SaveRulesBClick(p, ui);
  EXPECT_EQ(ReadFile(stem + ".rls"), saved);
  EXPECT_TRUE(ui.Errors().empty());
}

// "Clear rules" then "Learn rules" learns what the first run after the load
// learnt: the rules, the covering and the default class start afresh, and the
// seed, read again, starts the draws again.
TEST(ClearRulesCommand, TheNextRunLearnsAsTheFirstAfterTheLoad) {
  program_testing::Session<> s;
  const std::string stem = s.LoadVote();
  s.Learn();
  // With fewer rules, the emptying and the later check after the refusal would prove little.
  ASSERT_GE(s.p.Rules.RuleSetCount, 2);
  const std::string first = ReadFile(stem + ".bst");
  const int32_t defaultClass = s.p.Rules.DefaultClass;

  ClearRulesCommand(s.p, s.ui);
  const std::string emptied = "The rule set was emptied: the next learning run starts afresh.";
  EXPECT_EQ(s.p.Rules.RuleSetCount, 0);
  EXPECT_EQ(s.p.Rules.CoveredCount, 0);
  EXPECT_EQ(s.p.Populations.Created, 0);
  EXPECT_FALSE(s.ui.Enabled(Button::SaveRulesB));
  EXPECT_TRUE(s.ui.Lines(Memo::Memo3).empty());
  EXPECT_EQ(s.ui.Lines(Memo::Memo2).back(), emptied);
  EXPECT_EQ(s.Log().back(), emptied);
  s.Set(Edit::RandomSeedE, "1");
  s.Learn();
  // Equal files show that nothing of the first run, neither rules nor covering nor populations,
  // reached the second.
  EXPECT_EQ(ReadFile(stem + ".bst"), first);
  EXPECT_EQ(s.p.Rules.DefaultClass, defaultClass);
  EXPECT_TRUE(s.ui.Errors().empty());

  // Refused while rules are learned.
  s.p.Learning.Active = true;
  ClearRulesCommand(s.p, s.ui);
  s.p.Learning.Active = false;
  // The rules of the second run are still there, so the refused command emptied nothing.
  EXPECT_GE(s.p.Rules.RuleSetCount, 2);
  EXPECT_EQ(s.ui.Lines(Memo::Memo2).back(), RefusedDuringRun("Clear rules"));
}

}  // namespace
