#include "program/learning_run.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <new>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include "base/guard.h"
#include "base/number_format.h"
#include "base/recording_ui.h"
#include "base/test_support.h"
#include "learner/fast_eval.h"
#include "learner/fitness.h"
#include "program/program.h"
#include "program/program_test_support.h"

using testing_support::ReadFile;
using testing_support::WriteFile;

namespace {

// Stops the run at the first generation line it sees, once armed.
class StoppingUi : public RecordingUi {
 public:
  Program* program = nullptr;
  bool armed = false;
  void AddLine(Memo memo, const std::string& line) override {
    RecordingUi::AddLine(memo, line);
    if (armed && line.rfind("Generation=", 0) == 0) program->Learning.StopRequested = true;
  }
};

struct Session : program_testing::Session<StoppingUi> {
  Session() { ui.program = &p; }
};

bool Has(const std::vector<std::string>& lines, const std::string& prefix) {
  return std::any_of(lines.begin(), lines.end(),
                     [&](const std::string& l) { return l.rfind(prefix, 0) == 0; });
}

int Count(const std::vector<std::string>& lines, const std::string& prefix) {
  return static_cast<int>(std::count_if(
      lines.begin(), lines.end(), [&](const std::string& l) { return l.rfind(prefix, 0) == 0; }));
}

}  // namespace

TEST(LearningRun, OneSeedAndOneMaterialGiveTheSameRunTwice) {
  std::vector<std::string> logs[2];
  std::string rules[2];
  for (int run = 0; run < 2; ++run) {
    Session s;
    s.LoadVote();
    s.Learn();
    EXPECT_TRUE(s.ui.Errors().empty());
    logs[run] = s.Log();
    for (auto& l : logs[run])
      if (l.rfind("Stem of the training", 0) == 0) l = "stem";
    rules[run] = ReadFile(s.File("vote.bst"));
    EXPECT_GE(s.p.Rules.RuleSetCount, 1);
  }
  EXPECT_EQ(logs[0], logs[1]);
  EXPECT_EQ(rules[0], rules[1]);
  EXPECT_FALSE(rules[0].empty());
}

// Two-class symbolic material (vote), three classes over intervals of
// continuous features (iris) and a tiny mixed one (weathernum).
TEST(LearningRun, TheFastAndThePlainCountLearnTheSameRules) {
  for (const char* name : {"vote", "iris", "weathernum"}) {
    std::vector<std::string> logs[2];
    std::string rules[2];
    for (int run = 0; run < 2; ++run) {
      Session s;
      s.p.Evaluation.Reference = run == 1;
      s.p.Evaluation.Threads = 3;
      s.LoadExample(name);
      s.Set(Edit::BitStringChanceE, "0.8");
      s.Set(Edit::NPopElementsE, "80");
      s.Set(Edit::MinCoveringE, "3");
      s.Learn();
      EXPECT_TRUE(s.ui.Errors().empty()) << name;
      logs[run] = s.Log();
      for (auto& l : logs[run])
        if (l.rfind("Stem of the training", 0) == 0) l = "stem";
      rules[run] = ReadFile(s.File(std::string(name) + ".bst"));
    }
    EXPECT_EQ(logs[0], logs[1]) << name;
    EXPECT_EQ(rules[0], rules[1]) << name;
  }
}

// On every real data set, random rules over a random set of uncovered examples:
// the bit-parallel count equals the reference count.
TEST(LearningRun, TheFastCountAgreesOnEveryDataSet) {
  if (!testing_support::HaveDatasets()) GTEST_SKIP() << testing_support::NoDatasets();
  for (const std::string& name : testing_support::DatasetNames()) {
    Session s;
    s.LoadDataset(name);
    ASSERT_TRUE(s.ui.Errors().empty()) << name;
    TMaterial& m = s.p.Material;
    RandomGenerator g;
    g.RandomState = 99;
    for (int32_t e = 1; e <= m.LearnCount(); ++e)
      if (g.RandomInt(3) == 0) m.LearnExamples.SetCovered(e, true);
    Population pop;
    std::vector<TRule> rules(40);
    for (size_t i = 0; i < rules.size(); ++i) {
      TRule& r = rules[i];
      RuleBits bits{};
      const double ones = 0.5 + 0.5 * g.RandomReal();
      for (int p = 1; p <= m.ConditionBits; ++p) bits[p] = g.RandomReal() < ones ? '1' : '0';
      for (int c = 1; c <= m.ClassCount; ++c) bits[m.ConditionBits + c] = '0';
      bits[m.ConditionBits + 1 + g.RandomInt(m.ClassCount)] = '1';
      r.SetChars(bits, m.RuleLength);
      pop.Pop[i + 1] = &r;
    }
    pop.Created = static_cast<int32_t>(rules.size());
    std::vector<TRule> copy = rules;
    Population plain;
    for (size_t i = 0; i < copy.size(); ++i) plain.Pop[i + 1] = &copy[i];
    plain.Created = pop.Created;
    CountPopulationReference(plain, m, 1, plain.Created);
    FastEvaluator fast(2);
    fast.Index(m);
    fast.Count(pop, 1, pop.Created);
    for (size_t i = 0; i < rules.size(); ++i) {
      ASSERT_EQ(rules[i].Match, copy[i].Match) << name << " rule " << i;
      ASSERT_EQ(rules[i].OK, copy[i].OK) << name << " rule " << i;
    }
  }
}

TEST(LearningRun, TheRunLogReceivesItsLinesInOrder) {
  Session s;
  s.LoadVote();
  s.Learn();
  const auto log = s.Log();
  auto at = [&](const std::string& prefix) {
    return std::find_if(log.begin(), log.end(),
                        [&](const std::string& l) { return l.rfind(prefix, 0) == 0; }) -
           log.begin();
  };
  EXPECT_LT(at("Stem of the training and test data: "), at("Minimum Covering: "));
  EXPECT_LT(at("Minimum Covering: "), at("Start: "));
  EXPECT_LT(at("Start: "), at("New random population 1"));
  EXPECT_LT(at("New random population 1"), at("Generation "));
  EXPECT_LT(at("Generation "), at("R1: "));
  EXPECT_LT(at("R1: "), at("Default class="));
  EXPECT_LT(at("Default class="), at("Name representation of the rules:"));
  EXPECT_LT(at("Name representation of the rules:"), at("Total performance about: ("));
  EXPECT_LT(at("Total performance about: ("), at("Ready: "));
  EXPECT_EQ(log.back(), "Ready: 22-12-2026  10:11:12");
  EXPECT_TRUE(s.ui.Enabled(Button::LearnRulesB));
  EXPECT_TRUE(s.ui.Enabled(Button::SaveRulesB));
}

// The figures for the pictures of a run, noted among the other calls.
class FiguresUi : public RecordingUi {
 public:
  std::vector<std::string> Figures;
  std::vector<RuleTableReport> Tables;
  void SearchStarted(int32_t rule) override { Figures.push_back("search " + FormatInt(rule)); }
  void GenerationDone(int32_t generation, double maxFit, double avgFit) override {
    Figures.push_back("Generation=" + FormatInt(generation) + " MaxFit=" +
                      FormatFixed(maxFit, 2, '.', 5) + " AvgFit=" + FormatFixed(avgFit, 2, '.', 5));
  }
  void RuleTaken(int32_t rule, int32_t covered, int32_t toCover) override {
    Figures.push_back("rule " + FormatInt(rule) + " " + FormatInt(covered) + "/" +
                      FormatInt(toCover));
  }
  void RuleSetChanged(const RuleTableReport& table) override { Tables.push_back(table); }
};

// Every generation line of the panes has its figures, every search and rule its
// event, and the rule table reads as the run log's readable rules.
TEST(LearningRun, TheRunReportsTheFiguresOfItsLines) {
  program_testing::Session<FiguresUi> s;
  s.LoadVote();
  s.Learn();
  ASSERT_TRUE(s.ui.Errors().empty());

  std::vector<std::string> fromLines;
  int32_t search = 0;
  for (const std::string& event : s.ui.Events()) {
    if (event.rfind("Memo2+ New random population ", 0) == 0)
      fromLines.push_back("search " + FormatInt(++search));
    if (event.rfind("Memo2+ Generation=", 0) == 0)
      fromLines.push_back(event.substr(7, event.find(" Perf=") - 7));
  }
  std::vector<std::string> generations;
  int32_t lastCovered = 0, rulesTaken = 0;
  for (const std::string& figure : s.ui.Figures) {
    if (figure.rfind("rule ", 0) != 0) {
      generations.push_back(figure);
      continue;
    }
    ++rulesTaken;
    EXPECT_EQ(figure.rfind("rule " + FormatInt(rulesTaken) + " ", 0), 0u) << figure;
    const int32_t covered = std::stoi(figure.substr(figure.rfind(' ') + 1));
    EXPECT_GT(covered, lastCovered) << figure;
    lastCovered = covered;
  }
  EXPECT_EQ(generations, fromLines);
  EXPECT_EQ(s.ui.Figures.back().substr(s.ui.Figures.back().find('/')),
            "/" + FormatInt(s.p.Learning.ToCover));
  EXPECT_EQ(lastCovered, s.p.Rules.CoveredCount);

  // One table per rule taken and one for the default rule, the last one whole.
  const bool defaultRule = s.p.Rules.RuleSetCount > rulesTaken;
  ASSERT_EQ(s.ui.Tables.size(), static_cast<size_t>(rulesTaken + (defaultRule ? 1 : 0)));
  const RuleTableReport& table = s.ui.Tables.back();
  EXPECT_EQ(table.CountedOn, RuleTableReport::Counts::Learning);
  EXPECT_EQ(table.Examples, s.p.Material.LearnCount());
  ASSERT_EQ(table.Rules.size(), static_cast<size_t>(s.p.Rules.RuleSetCount));
  const auto log = s.Log();
  for (const RuleRow& row : table.Rules) {
    SCOPED_TRACE(row.Number);
    EXPECT_EQ(row.OK, s.p.Rules.RuleSet[row.Number].OK);
    EXPECT_EQ(row.Match, s.p.Rules.RuleSet[row.Number].Match);
    auto at = std::find_if(log.begin(), log.end(), [&](const std::string& l) {
      return l.rfind("IF ", 0) == 0 && l.find("(R" + FormatInt(row.Number) + " ") != l.npos;
    });
    ASSERT_NE(at, log.end());
    // The same features in the same order as the run log's readable rule.
    std::vector<std::string> features, rowFeatures;
    for (++at; at != log.end() && *at != "THEN"; ++at)
      features.push_back(at->substr(0, at->find_first_of(" =")));
    for (const std::string& c : row.Conditions) rowFeatures.push_back(c.substr(0, c.find(' ')));
    EXPECT_EQ(rowFeatures, features);
    ASSERT_LT(at + 1, log.end());
    EXPECT_EQ("class = " + row.Class, *(at + 1));
  }
  // Vote has no single-valued feature, which the default rule would name.
  EXPECT_EQ(table.Rules.back().Conditions.empty(), defaultRule);
}

TEST(LearningRun, SingleClassMaterialBreedsNothingAndGetsADefaultRule) {
  Session s;
  WriteFile(s.File("one.nam"), "only.\nx: a, b.\n");
  WriteFile(s.File("one.dat"), "a,only\nb,only\n");
  WriteFile(s.File("one.tes"), "a,only\n");
  s.Load(s.File("one.nam"));
  s.Learn();
  const auto log = s.Log();
  EXPECT_TRUE(Has(log, "Start: "));
  EXPECT_FALSE(Has(log, "New random population"));
  EXPECT_TRUE(Has(log, "Ready: "));
  EXPECT_EQ(s.p.Rules.RuleSetCount, 1);
  EXPECT_EQ(ReadFile(s.File("one.bst")), "111  R1: 0/0\r\n");
}

TEST(LearningRun, ARuleSetEndingInADefaultRuleRunsNoSearch) {
  Session s;
  s.LoadVote();
  s.Learn();
  const int32_t count = s.p.Rules.RuleSetCount;
  ASSERT_GE(count, 2);
  // The default rule is not counted in Edit10.
  EXPECT_EQ(s.ui.GetText(Edit::Edit10), std::to_string(count - 1));
  const size_t before = s.Log().size();
  s.Learn();
  const auto log = s.Log();
  const std::vector<std::string> second(log.begin() + static_cast<long>(before), log.end());
  EXPECT_FALSE(Has(second, "New random population"));
  EXPECT_TRUE(Has(second, "Ready: "));
  EXPECT_EQ(s.p.Rules.RuleSetCount, count);
}

TEST(LearningRun, FewGenerationsBreedOneGenerationPerSearch) {
  for (const char* maxGenerations : {"1", "2"}) {
    Session s;
    s.LoadVote();
    s.Set(Edit::MaxGenerationsE, maxGenerations);
    s.Learn();
    // Memo2 is cleared before every search: each holds two generation lines.
    int lines = 0;
    for (const auto& e : s.ui.Events()) {
      if (e == "Memo2 clear") {
        EXPECT_TRUE(lines == 0 || lines == 2) << lines;
        lines = 0;
      } else if (e.rfind("Memo2+ Generation=", 0) == 0) {
        ++lines;
      }
    }
    EXPECT_EQ(lines, 2);
  }
}

// With a patience factor of 0 a search ends through patience only right after
// a generation that raised MaxFit (the test is for equality), so every search
// ends on a rise, on the average coming within one point, or at the bound.
TEST(LearningRun, PatienceFactorZeroEndsOnlyAfterARise) {
  Session s;
  s.LoadVote();
  s.Set(Edit::PatientFactorE, "0");
  s.Set(Edit::MaxGenerationsE, "40");
  s.Learn();
  ASSERT_TRUE(s.ui.Errors().empty());
  std::vector<std::pair<double, double>> search;  // MaxFit, AvgFit per generation
  int searches = 0;
  auto check = [&] {
    if (search.size() < 2) return;
    ++searches;
    const auto [maxFit, avgFit] = search.back();
    const bool rose = maxFit > search[search.size() - 2].first;
    const bool settled = avgFit + 1.0 > maxFit - 0.01;  // the line shows two decimals
    const bool bound = search.size() >= 40;
    EXPECT_TRUE(rose || settled || bound)
        << "search " << searches << " ended after " << search.size() << " generations";
    // Before the end no generation raised MaxFit, or patience would have ended it.
    for (size_t g = 1; g + 1 < search.size(); ++g)
      EXPECT_FALSE(search[g].first > search[g - 1].first && g > 0) << "search " << searches;
  };
  for (const auto& e : s.ui.Events()) {
    if (e == "Memo2 clear") {
      check();
      search.clear();
    } else if (e.rfind("Memo2+ Generation=", 0) == 0) {
      const size_t m = e.find("MaxFit="), a = e.find("AvgFit=");
      search.emplace_back(std::stod(e.substr(m + 7)), std::stod(e.substr(a + 7)));
    }
  }
  check();
  EXPECT_GE(searches, 2);
}

TEST(LearningRun, StopDuringASearchTakesNoRuleAndAddsNoDefaultRule) {
  Session s;
  s.LoadVote();
  s.ui.armed = true;
  s.Learn();
  EXPECT_EQ(s.p.Rules.RuleSetCount, 0);
  const auto log = s.Log();
  EXPECT_EQ(Count(log, "New random population"), 1);
  EXPECT_TRUE(Has(log, "Name representation of the rules:"));
  EXPECT_TRUE(Has(log, "Ready: "));
  EXPECT_TRUE(s.ui.Enabled(Button::LearnRulesB));
  EXPECT_TRUE(s.ui.Enabled(Button::SaveRulesB));

  // Resumed, the run starts from the rule set there (none) and learns on.
  s.ui.armed = false;
  s.Learn();
  EXPECT_GE(s.p.Rules.RuleSetCount, 1);
}

TEST(LearningRun, CommandsAndParameterChangesWaitForTheRun) {
  Session s;
  s.p.Learning.Active = true;
  LearnRulesBClick(s.p, s.ui);
  s.Set(Edit::NPopElementsE, "40");
  EXPECT_EQ(s.ui.Lines(Memo::Memo2), std::vector<std::string>{RefusedDuringRun("Learn rules")});
  EXPECT_EQ(s.p.Params.PopSize, 0);
  EXPECT_TRUE(s.p.Learning.ParamsPending);
  FinishLearning(s.p, s.ui);
  EXPECT_EQ(s.p.Params.PopSize, 40);
  EXPECT_FALSE(LearningActive(s.p));
}

// "Stop learning" pressed right after "Learn rules", before the worker has
// begun (it is held at its very start, where it builds its evaluator, until the
// stop was pressed), stops the run: no rule, no default rule.
namespace {

std::atomic<bool> stopPressed{false};

std::unique_ptr<FastEvaluator> MakeOnceStopped(int threads) {
  while (!stopPressed.load()) std::this_thread::yield();
  return MakeFastEvaluator(threads);
}

}  // namespace

TEST(LearningRun, AStopPressedAsTheRunStartsIsKept) {
  Session s;
  s.LoadVote();
  s.p.Evaluation.Make = MakeOnceStopped;
  stopPressed = false;
  LearnRulesBClick(s.p, s.ui);
  StopLearningBClick(s.p);
  stopPressed = true;
  WaitForLearning(s.p, s.ui);
  EXPECT_TRUE(s.ui.Errors().empty());
  EXPECT_EQ(s.p.Rules.RuleSetCount, 0);
  EXPECT_TRUE(Has(s.Log(), "Ready: "));
}

// Whatever fails on the worker, the run ends in its box, the owner hears of
// the end and the program can learn again.
TEST(LearningRun, AFailureOnTheWorkerEndsTheRunAndLocksNothingOut) {
  using Maker = std::unique_ptr<FastEvaluator> (*)(int);
  struct FailureCase {
    const char* Name;
    Maker Make;
    std::vector<std::string> Boxes;
  };
  const std::vector<FailureCase> cases = {
      {"ThreadsCannotStart",
       [](int) -> std::unique_ptr<FastEvaluator> {
         throw std::system_error(std::make_error_code(std::errc::resource_unavailable_try_again));
       },
       {"Error in LearnRules!"}},
      {"OutOfMemory",
       [](int) -> std::unique_ptr<FastEvaluator> { throw std::bad_alloc(); },
       {"Error in LearnRules!"}},
      // The program is ending: no box, but the owner still hears the end.
      {"ProgramEnd", [](int) -> std::unique_ptr<FastEvaluator> { throw ProgramEnd{}; }, {}},
  };
  for (const FailureCase& c : cases) {
    SCOPED_TRACE(c.Name);
    Session s;
    s.LoadVote();
    s.p.Evaluation.Make = c.Make;
    s.Learn();
    EXPECT_EQ(s.ui.Errors(), c.Boxes);
    EXPECT_EQ(s.ui.LearningFinishedCalls(), 1);
    EXPECT_FALSE(LearningActive(s.p));
    EXPECT_EQ(s.p.Rules.RuleSetCount, 0);

    s.p.Evaluation.Make = MakeFastEvaluator;
    s.Learn();
    EXPECT_EQ(s.ui.Errors(), c.Boxes);
    EXPECT_EQ(s.ui.LearningFinishedCalls(), 2);
    EXPECT_GE(s.p.Rules.RuleSetCount, 1);
  }
}
