/*
 * Drives the load command from file choice to finished material and checks what it leaves behind:
 * boxes, memo lines, log, example tables, parameters and button states. Most tests write small
 * .nam, .dat and .tes files into a temporary folder and run them through a Loader, whose scripted
 * dialog reads the files before the command goes on to check and discretise them. Several tests
 * load twice on the same program, because log, examples, rule layout and rule set carry over from
 * one load to the next. The last test uses full sessions instead, to compare learning after a
 * change of material with learning from a fresh start.
 */
#include "program/load_command.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "base/recording_ui.h"
#include "base/test_support.h"
#include "material/loader.h"
#include "program/program.h"
#include "program/program_test_support.h"
#include "program/rule_commands.h"

using testing_support::CrLfLines;
using testing_support::ReadFile;
using testing_support::TempDir;
using testing_support::WriteFile;

namespace {

// A program whose loader dialog picks `nam` (when not empty) and closes.
struct Loader {
  // Declared before p, which is bound to it: members are initialised in the order of their
  // declaration.
  std::unique_ptr<Program> program = std::make_unique<Program>();
  Program& p = *program;
  RecordingUi ui;
  std::string pick;

  // Both callbacks capture this, so a Loader must stay at the address where it was constructed; a
  // moved one would leave them pointing at the old object.
  Loader() {
    p.Locale = testing_support::FixedLocale();
    ui.LoaderScript = [this] {
      // An empty pick closes the dialog with nothing read, so the command goes on with the
      // material it already holds.
      if (pick.empty()) return;
      // The answer must be queued before NamNameBClick runs, since that call opens the file dialog
      // and takes it.
      ui.QueueFile(FileDialog::LoaderOpenDialog1, pick);
      NamNameBClick(p.Material, p.Locale, ui);
    };
    // Plays the part of the form's change event for this one edit. It lets a chance written into
    // the edit reach Params, which the first test checks.
    ui.OnTextChanged = [this](Edit e) {
      if (e == Edit::BitStringChanceE) ParameterChanged(p, ui);
    };
  }
  // The pick has to be stored first, because the loader script reads it while LoadNamesBClick is
  // running.
  void Load(const std::string& nam) {
    pick = nam;
    LoadNamesBClick(p, ui);
  }
};

// An empty dat or tes text means that the file is not created at all, which is how a test leaves
// one out. A file that exists but is empty cannot be made this way.
void WriteMaterial(const TempDir& dir, const std::string& stem, const std::string& nam,
                   const std::string& dat, const std::string& tes) {
  WriteFile(dir.File(stem + ".nam"), nam);
  if (!dat.empty()) WriteFile(dir.File(stem + ".dat"), dat);
  if (!tes.empty()) WriteFile(dir.File(stem + ".tes"), tes);
}

// Two classes and two features: age is cut into ten intervals of width 12, and colour has two
// values.
const char* const kNames = "good, bad.\nage: continuous, 0, 120, 10.\ncolour: red, blue.\n";

}  // namespace

TEST(LoadCommand, FirstLoadWritesTheHeaderAndTheLinesOfEachKind) {
  TempDir dir;
  WriteMaterial(dir, "m", kNames, "30,red,good\n60,blue,bad\n90,red,bad\n", "10,red,good\n");
  Loader l;
  // A value other than the expected 0.5, so that the checks below prove the load replaced it.
  l.ui.SetText(Edit::BitStringChanceE, "0.9");
  l.Load(dir.File("m.nam"));
  ASSERT_TRUE(l.ui.Errors().empty()) << l.ui.Errors()[0];

  EXPECT_EQ(l.ui.Lines(Memo::Memo2),
            (std::vector<std::string>{"Load C45 material",
                                      "Continuous features translated to discrete features",
                                      "3 dat-examples available", "1 tes-examples available"}));
  // The log has no "Load C45 material" line although the memo does: on a first load that line is
  // shown before the log is open. The fractions are logged as 0.3300 and 0.6700 for 1/3 and 2/3,
  // while DefaultP below keeps the full 2/3.
  EXPECT_EQ(CrLfLines(ReadFile(dir.File("m.log"))),
            (std::vector<std::string>{std::string(57, '='), "Genetic Algorithm (Ortolan)",
                                      "22-12-2026  10:11:12", std::string(57, '='),
                                      "Fraction class 1: 0.3300", "Fraction class 2: 0.6700",
                                      "Continuous features translated to discrete features",
                                      "3 dat-examples available", "1 tes-examples available"}));
  const TMaterial& m = l.p.Material;
  // Class 2 (bad) has two of the three learning examples, so it becomes the default class.
  EXPECT_EQ(l.p.Rules.DefaultClass, 2);
  EXPECT_DOUBLE_EQ(l.p.Rules.DefaultP, 2.0 / 3);
  // Ten intervals of age plus two colours make 12 condition positions; the two classes bring the
  // rule length to 14.
  EXPECT_EQ(m.ConditionBits, 12);
  EXPECT_EQ(m.RuleLength, 14);
  EXPECT_EQ(m.LearnExamples.Value(2, 1), 6);  // 60 of 0..120 in ten intervals
  // The age 10 lies in the first interval, 0 to 12, so test examples are cut by the same bounds as
  // learning examples.
  EXPECT_EQ(m.TestExamples.Value(1, 1), 1);
  EXPECT_EQ(l.ui.GetText(Edit::BitStringChanceE), "0.5000");
  EXPECT_EQ(l.p.Params.BitString1Chance, 0.5);
  EXPECT_EQ(l.ui.GetText(Edit::StemFileE), dir.File("m"));
  EXPECT_TRUE(l.ui.Enabled(Button::LearnRulesB));
  EXPECT_TRUE(l.ui.Enabled(Button::LoadRulesB));
  EXPECT_FALSE(l.ui.Enabled(Button::SaveRulesB));
}

TEST(LoadCommand, ASecondLoadLogsIntoTheFirstLogAndDiscretisesOnlyNewExamples) {
  TempDir dir;
  WriteMaterial(dir, "m", kNames, "30,red,good\n60,blue,bad\n", "10,red,good\n");
  // A log left by an earlier run must be added to, not overwritten; its line is expected to stay
  // first.
  WriteFile(dir.File("m.log"), "earlier run\r\n");
  WriteMaterial(dir, "n", "yes, no.\nx: a, b.\n", "a,yes\nb,yes\nb,no\na,no\n", "a,yes\n");
  Loader l;
  l.Load(dir.File("m.nam"));
  l.Load("");  // the dialog closed without reading anything
  // After the first load the table holds interval 6 in place of the age 60. Cutting again would
  // treat that 6 as an age and turn it into interval 1.
  EXPECT_EQ(l.p.Material.LearnExamples.Value(2, 1), 6);  // not cut a second time
  l.Load(dir.File("n.nam"));
  ASSERT_TRUE(l.ui.Errors().empty());
  // The log stays with the first stem for the whole program run. Material.Stem follows the newest
  // names file, while the stem edit keeps the first one.
  EXPECT_FALSE(std::ifstream(dir.File("n.log")).good());
  EXPECT_EQ(l.p.Material.Stem, dir.File("n"));
  EXPECT_EQ(l.ui.GetText(Edit::StemFileE), dir.File("m"));

  const auto log = CrLfLines(ReadFile(dir.File("m.log")));
  EXPECT_EQ(log[0], "earlier run");
  EXPECT_EQ(log[1], std::string(57, '='));
  // A header has two rules of 57 signs, one above and one below its title, so a count of 2 means
  // one header for three loads.
  EXPECT_EQ(std::count(log.begin(), log.end(), std::string(57, '=')), 2);  // one header
  // Three loads but two lines: the first load shows its line before the log is open, the later two
  // find it open.
  EXPECT_EQ(std::count(log.begin(), log.end(), "Load C45 material"), 2);
  // The 0.5/0.5 tie goes to the lower class.
  EXPECT_EQ(log.back(), "1 tes-examples available");
  // Both materials are evenly split, 1 of 2 examples in the first and 2 of 4 in the second, so
  // class 1 gets 0.5 each time.
  EXPECT_NE(std::find(log.begin(), log.end(), "Fraction class 1: 0.5000"), log.end());
  EXPECT_EQ(l.p.Rules.DefaultClass, 1);
  EXPECT_EQ(l.p.Rules.DefaultP, 0.5);
}

// Both examples belong to the single class, so 2 / 2 must be printed as a whole 1 with its four
// decimals.
TEST(LoadCommand, OneClassGivesAFractionOfOne) {
  TempDir dir;
  WriteMaterial(dir, "m", "only.\nx: a, b.\n", "a,only\nb,only\n", "a,only\n");
  Loader l;
  l.Load(dir.File("m.nam"));
  const auto log = CrLfLines(ReadFile(dir.File("m.log")));
  EXPECT_NE(std::find(log.begin(), log.end(), "Fraction class 1: 1.0000"), log.end());
}

// The command shows its first memo line and then stops before it opens the log or enables a
// button. A missing test file counts as an unfinished choice, not as an error with a box.
TEST(LoadCommand, WithoutATestFileTheCommandEndsSilently) {
  TempDir dir;
  WriteMaterial(dir, "m", kNames, "30,red,good\n", "");
  Loader l;
  l.Load(dir.File("m.nam"));
  EXPECT_TRUE(l.ui.Errors().empty());
  EXPECT_EQ(l.ui.Lines(Memo::Memo2), std::vector<std::string>{"Load C45 material"});
  EXPECT_FALSE(l.p.Log.LogOpen);
  EXPECT_FALSE(std::ifstream(dir.File("m.log")).good());
  EXPECT_FALSE(l.ui.Enabled(Button::LearnRulesB));
}

TEST(LoadCommand, AnEmptyRangeIsRefusedBeforeAnythingIsCut) {
  TempDir dir;
  WriteMaterial(dir, "m", "good, bad.\nage: continuous, 0, 120, 10.\nh: continuous, 5, 5, 2.\n",
                "30,5,good\n", "60,5,bad\n");
  Loader l;
  l.Load(dir.File("m.nam"));
  // The names reader takes no continuous line whose Min is not below its Max.
  EXPECT_EQ(l.ui.Errors(), (std::vector<std::string>{
                               "Nam-bestand line 3: in case of a continuous feature add also Min, "
                               "Max, NFeatures.Example:                           age: continuous, "
                               "0, 120, 10.",
                               "Error reading " + dir.File("m.nam")}));
  // No load has succeeded on this program yet, so there is no earlier rule layout to keep and the
  // length is still 0.
  EXPECT_EQ(l.p.Material.RuleLength, 0);
  EXPECT_EQ(l.p.Material.LearnCount(), 0);  // the examples were not read
  EXPECT_FALSE(l.ui.Enabled(Button::LearnRulesB));
  const auto memo = l.ui.Lines(Memo::Memo2);
  EXPECT_EQ(std::count(memo.begin(), memo.end(), "1 dat-examples available"), 0);
}

// The first load gives examples of three columns, two features and the class. Neither bad.nam nor
// three.nam has example files beside it, so those columns stay while the feature table changes;
// three.nam would need four.
TEST(LoadCommand, ExamplesThatDoNotFitTheNamesAreRefused) {
  TempDir dir;
  WriteMaterial(dir, "m", kNames, "30,red,good\n", "10,red,good\n");
  WriteFile(dir.File("bad.nam"), "good, bad.\nage: continuous.\n");  // read with an error
  WriteFile(dir.File("three.nam"), "good, bad.\na: x, y.\nb: x, y.\nc: x, y.\n");
  for (const char* names : {"bad.nam", "three.nam"}) {
    Loader l;
    l.Load(dir.File("m.nam"));
    ASSERT_TRUE(l.ui.Errors().empty());
    const int32_t ruleLength = l.p.Material.RuleLength;
    // Drops what the accepted load recorded, so the errors read below belong to the second load.
    l.ui.ClearEvents();
    l.Load(dir.File(names));  // the old examples stay, the features changed
    const auto errors = l.ui.Errors();
    ASSERT_FALSE(errors.empty()) << names;
    // Only the last box is compared, since bad.nam also gives the reader's own box first.
    // Searching backwards from position 0 and expecting 0 is a test for the start of the text.
    EXPECT_EQ(errors.back().rfind("This material cannot be used to learn rules", 0), 0u) << names;
    // A refused load keeps the rule length of the last successful one, here 14.
    EXPECT_EQ(l.p.Material.RuleLength, ruleLength);
  }
}

TEST(LoadCommand, MaterialTheLearnerCannotUseIsRefused) {
  const struct {
    const char* nam;
    const char* dat;
    const char* tes;
  } cases[] = {
      {"good, bad.\n", "good\n", "bad\n"},                        // no feature
      {"c: continuous, 0, 9, 3.\nx: a, b.\n", "a,1\n", "b,2\n"},  // numeric class
  };
  for (const auto& c : cases) {
    TempDir dir;
    WriteMaterial(dir, "m", c.nam, c.dat, c.tes);
    Loader l;
    l.Load(dir.File("m.nam"));
    // Exactly one box: the readers accept these files, and the refusal comes from the command's
    // own check.
    ASSERT_EQ(l.ui.Errors().size(), 1u) << c.nam;
    EXPECT_EQ(l.ui.Errors()[0].rfind("This material cannot be used to learn rules", 0), 0u);
    EXPECT_FALSE(l.ui.Enabled(Button::LearnRulesB)) << c.nam;
    EXPECT_FALSE(l.p.Log.LogOpen);
  }
}

// Every real data set loads without a box, with the counts and rule length its
// README table gives.
TEST(LoadCommand, EveryDataSetLoads) {
  if (!testing_support::HaveDatasets()) GTEST_SKIP() << testing_support::NoDatasets();
  std::ifstream readme(testing_support::DatasetsDir() + "/README.md");
  std::string line;
  int checked = 0;
  while (std::getline(readme, line)) {
    // Only the table rows that begin with a link describe a data set; headings, separators and
    // prose are passed over.
    if (line.rfind("| [", 0) != 0) continue;
    std::vector<std::string> cells;
    std::stringstream s(line);
    std::string cell;
    while (std::getline(s, cell, '|')) cells.push_back(cell);
    // Splitting at the bars leaves an empty first cell, so cells[1] is the link. For "
    // [iris](iris) " the brackets stand at 1 and 6, and the 4 characters between them are the
    // name.
    const std::string name =
        cells[1].substr(cells[1].find('[') + 1, cells[1].find(']') - cells[1].find('[') - 1);
    const int learn = std::stoi(cells[3]);
    const int test = std::stoi(cells[4]);
    // Takes the number after the equals sign, so a cell such as "12 + 2 = 14" gives 14. Without
    // that sign find returns npos, npos + 1 wraps to 0 and the whole cell is converted.
    const int ruleLength = std::stoi(cells[7].substr(cells[7].find('=') + 1));

    TempDir dir;
    // The load writes a log beside the names file, so it works on a copy and the data set folder
    // stays as it was.
    const std::string stem = testing_support::CopyDataset(name, dir.Path());
    Loader l;
    l.Load(stem + ".nam");
    // The streamed text is evaluated only when the expectation fails, so front() is never called
    // on an empty list.
    EXPECT_TRUE(l.ui.Errors().empty()) << name << ": " << l.ui.Errors().front();
    EXPECT_EQ(l.p.Material.LearnCount(), learn) << name;
    EXPECT_EQ(l.p.Material.TestCount(), test) << name;
    EXPECT_EQ(l.p.Material.RuleLength, ruleLength) << name;
    ++checked;
  }
  // Guards against a table whose rows no longer match the prefix above, with which the loop would
  // pass without checking anything.
  EXPECT_EQ(checked, 25);
}

// The flag is set by hand, without a real run. The refusal is a memo line, the only one, so the
// command ended before its usual first line.
TEST(LoadCommand, RefusedWhileRulesAreLearned) {
  Loader l;
  l.p.Learning.Active = true;
  l.Load("x.nam");
  EXPECT_EQ(l.ui.Lines(Memo::Memo2),
            std::vector<std::string>{RefusedDuringRun("Load C45 Material")});
  l.p.Learning.Active = false;
}

// The rule set stays across loads only while the new material's rules have its
// layout. weathernum, then iris: the weathernum rules are dropped, and what is
// tested, saved and learned afterwards is what a program that loaded only iris
// gives.
TEST(LoadCommand, MaterialWithAnotherRuleLayoutEmptiesTheRuleSet) {
  const auto smallRuns = [](program_testing::Session<>& s) {
    s.Set(Edit::NPopElementsE, "60");
    s.Set(Edit::MaxGenerationsE, "30");
    s.Set(Edit::MinCoveringE, "2");
  };
  // Runs the same steps on either session and returns what can be compared. The .rls text is read
  // before Learn, so it is what the save made of the rule set as the load left it.
  const auto testSaveLearn = [](program_testing::Session<>& s, const std::string& stem) {
    s.ui.ClearEvents();
    TestRulesBClick(s.p, s.ui);
    SaveRulesBClick(s.p, s.ui);
    std::vector<std::string> events;  // the test and the save, the folder left out
    for (std::string event : s.ui.Events()) {
      const size_t at = event.find(s.dir.Path());
      // Each session has its own temporary folder, so its path is removed; otherwise equal events
      // would differ.
      if (at != std::string::npos) event.erase(at, s.dir.Path().size());
      events.push_back(event);
    }
    const std::string rls = ReadFile(stem + ".rls");
    s.Learn();
    EXPECT_TRUE(s.ui.Errors().empty());
    return std::make_pair(events, rls + "|" + ReadFile(stem + ".bst"));
  };
  const std::string emptied =
      "The rule set was emptied: the new material's rules have another layout.";

  // The reference: a program that has never held any other material.
  program_testing::Session<> only;
  smallRuns(only);
  const std::string onlyStem = only.LoadExample("iris");
  const auto [onlyEvents, onlyFiles] = testSaveLearn(only, onlyStem);

  program_testing::Session<> s;
  smallRuns(s);
  const std::string weather = s.LoadExample("weathernum");
  s.Learn();
  const int32_t learned = s.p.Rules.RuleSetCount;
  // Without at least one learned rule, the empty set after the change of material would prove
  // nothing.
  ASSERT_GE(learned, 1);
  s.Load(weather + ".nam");  // the same layout: the rules stay
  EXPECT_EQ(s.p.Rules.RuleSetCount, learned);
  const std::string iris = s.LoadExample("iris");
  EXPECT_TRUE(s.ui.Errors().empty());
  EXPECT_EQ(s.p.Rules.RuleSetCount, 0);
  EXPECT_EQ(s.p.Rules.CoveredCount, 0);
  EXPECT_EQ(s.p.Learning.ToCover, 0);
  EXPECT_EQ(s.p.Populations.Created, 0);
  EXPECT_TRUE(s.ui.Lines(Memo::Memo3).empty());
  // As before any learning: the empty set is not offered for saving.
  EXPECT_FALSE(s.ui.Enabled(Button::SaveRulesB));
  const auto memo = s.ui.Lines(Memo::Memo2);
  EXPECT_EQ(std::count(memo.begin(), memo.end(), emptied), 1);
  const auto log = s.Log();
  EXPECT_EQ(std::count(log.begin(), log.end(), emptied), 1);

  const auto [events, files] = testSaveLearn(s, iris);
  EXPECT_EQ(events, onlyEvents);
  EXPECT_EQ(files, onlyFiles);
  // Rule texts built for one layout and written with another could carry unset characters, so no
  // zero byte may appear in the files.
  EXPECT_EQ(files.find('\0'), std::string::npos);
}
