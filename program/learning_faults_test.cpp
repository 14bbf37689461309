// Faults of the files a learning run writes: the rule file it rewrites after
// every rule, and the run log. The run reports them in the boxes of the
// routines that write, and the rules it holds stay whole.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "base/recording_ui.h"
#include "base/test_support.h"
#include "program/learning_run.h"
#include "program/program_test_support.h"
#include "program/rule_commands.h"
#include "ruleset/rule_set.h"

using testing_support::ReadFile;

namespace {

// Runs a hook on every line a pane receives.
class HookUi : public RecordingUi {
 public:
  std::function<void(const std::string&)> OnLine;
  void AddLine(Memo memo, const std::string& line) override {
    RecordingUi::AddLine(memo, line);
    if (OnLine) OnLine(line);
  }
};

// The vote data set loaded, with small runs.
struct Session : program_testing::Session<HookUi> {
  std::string stem = LoadVote();

  std::vector<std::string> Rules() const {
    std::vector<std::string> rules;
    for (int32_t r = 1; r <= p.Rules.RuleSetCount; ++r)
      rules.push_back(BitsText(p.Rules.RuleSet[r].Bits, p.Material.RuleLength));
    return rules;
  }
};

// The rules a run without faults learns, and its last ".bst" file.
struct Clean {
  std::vector<std::string> Rules;
  std::string Bst;
};

const Clean& CleanRun() {
  static const Clean clean = [] {
    Session s;
    s.Learn();
    EXPECT_TRUE(s.ui.Errors().empty());
    return Clean{s.Rules(), ReadFile(s.stem + ".bst")};
  }();
  return clean;
}

}  // namespace

// After the first rule the ".bst" file can no longer be written (a folder of
// its name appears): each later save shows its box, the run goes on to its
// end, and "Save rules" still writes the rules it learned.
TEST(LearningFaults, ARuleFileThatCannotBeRewrittenMidRun) {
  const Clean& clean = CleanRun();
  ASSERT_GE(clean.Rules.size(), 3u);
  Session s;
  bool blocked = false;
  s.ui.OnLine = [&](const std::string& line) {
    if (blocked || line != "Rules saved in " + s.stem + ".bst") return;
    std::filesystem::remove(s.stem + ".bst");
    std::filesystem::create_directory(s.stem + ".bst");
    blocked = true;
  };
  s.Learn();

  // One save got through; every later one (rules and the default rule) failed.
  const auto errors = s.ui.Errors();
  EXPECT_EQ(errors.size(), clean.Rules.size() - 1);
  EXPECT_EQ(std::count(errors.begin(), errors.end(), "Error in SaveRuleSetBin!"),
            static_cast<long>(errors.size()));
  EXPECT_EQ(s.Rules(), clean.Rules);
  const auto log = s.Log();
  EXPECT_EQ(log.back().rfind("Ready: ", 0), 0u);
  EXPECT_FALSE(LearningActive(s.p));
  EXPECT_TRUE(s.ui.Enabled(Button::LearnRulesB));

  s.ui.ClearEvents();
  SaveRulesBClick(s.p, s.ui);
  EXPECT_TRUE(s.ui.Errors().empty());
  EXPECT_EQ(ReadFile(s.stem + ".rls"), clean.Bst);
}

// The run log's disk is full before the run and stays full: the parameter
// block and the first rule's lines wait in the buffer, and the flush after the
// first rule ends the run. Once there is room again, loading, learning and
// testing write their lines to the same log again.
TEST(LearningFaults, ARunLogOnAFullDiskWorksAgainOnceThereIsRoom) {
  const Clean& clean = CleanRun();
  Session s;
  bool full = true;
  s.p.Log.OpenFile = [&](const std::string& path) {
    return std::fopen(full ? "/dev/full" : path.c_str(), "ab");
  };
  s.p.Log.Open(s.p.Log.LogFileName);
  s.p.Log.WriteLine("a line that finds the disk full");
  EXPECT_ANY_THROW(s.p.Log.Flush());
  const std::string logBefore = s.LogText();
  s.ui.ClearEvents();
  s.Learn();
  EXPECT_EQ(s.ui.Errors(), std::vector<std::string>{"Error in LearnRules!"});
  EXPECT_EQ(s.ui.Reasons(), std::vector<std::string>{"cannot write to the run log"});
  EXPECT_FALSE(LearningActive(s.p));
  EXPECT_EQ(s.ui.LearningFinishedCalls(), 1);
  EXPECT_EQ(s.Rules(), std::vector<std::string>{clean.Rules[0]});
  EXPECT_FALSE(s.ui.Enabled(Button::LearnRulesB));  // until the next load
  EXPECT_EQ(s.LogText(), logBefore);

  full = false;
  s.ui.ClearEvents();
  s.Load(s.stem + ".nam");
  s.Learn();
  TestRulesBClick(s.p, s.ui);
  EXPECT_TRUE(s.ui.Errors().empty());
  const auto log = s.Log();
  const auto loaded = std::find(log.begin(), log.end(), "Load C45 material");
  ASSERT_NE(loaded, log.end());
  const auto starts = [&](const std::string& prefix) {
    return std::any_of(loaded, log.end(),
                       [&](const std::string& line) { return line.rfind(prefix, 0) == 0; });
  };
  EXPECT_TRUE(starts("Ready: "));
  EXPECT_TRUE(starts("Test Performance: ("));
}

// The disk fills while the run goes on: the first failing write of the run
// ends it; the rules taken so far are those a clean run takes first.
TEST(LearningFaults, ARunLogWhoseDiskFillsDuringTheRun) {
  const Clean& clean = CleanRun();
  Session s;
  s.p.Log.Open("/dev/full");
  s.ui.ClearEvents();
  s.Learn();
  const auto errors = s.ui.Errors();
  ASSERT_FALSE(errors.empty());
  EXPECT_EQ(errors.back(), "Error in LearnRules!");
  EXPECT_FALSE(LearningActive(s.p));
  EXPECT_EQ(s.ui.LearningFinishedCalls(), 1);
  const auto rules = s.Rules();
  ASSERT_LE(rules.size(), clean.Rules.size());
  EXPECT_EQ(rules,
            std::vector<std::string>(clean.Rules.begin(), clean.Rules.begin() + rules.size()));
  EXPECT_GE(rules.size(), 1u);
  EXPECT_FALSE(s.ui.Enabled(Button::LearnRulesB));  // until the next load

  // The rules held are whole: saved (which writes no log line), one line each.
  s.ui.ClearEvents();
  SaveRulesBClick(s.p, s.ui);
  EXPECT_TRUE(s.ui.Errors().empty());
  EXPECT_EQ(testing_support::CrLfLines(ReadFile(s.stem + ".rls")).size(), rules.size());
}
