/*
 * Checks that a rule set survives the trip to a rule file and back, and that a failure on either
 * side leaves the earlier state alone. The tests build a small material and rule set, call
 * SaveRuleSetBin or ReadRuleSetBin, and compare the bytes on disk, the Memo2 lines, the run log
 * and the error boxes with exact expectations. A save reports to the pane alone, while a read
 * echoes its lines to both pane and log, so the two are compared separately. FailingMemoUi makes a
 * read break part way, after some rules have been gathered.
 */
#include "ruleset/rule_file.h"

#include <gtest/gtest.h>

#include "base/recording_ui.h"
#include "ruleset/ruleset_test_support.h"

namespace {

using ruleset_testing::LogFile;
using ruleset_testing::MakeMaterial;
using ruleset_testing::SetRule;
using testing_support::CrLfLines;
using testing_support::ReadFile;
using testing_support::WriteFile;

// A copy of the warning in rule_file.cpp, which keeps its own in an unnamed namespace; the two
// texts must be changed together.
const char kWarning[] = "Something seems wrong with this rule-set!";

// Counts the Memo2 lines and fails the given one, as a pane that breaks would.
class FailingMemoUi : public RecordingUi {
 public:
  // failAt counts from 1, so 3 lets two Memo2 lines through and breaks on the third.
  explicit FailingMemoUi(int failAt) : failAt_(failAt) {}
  void AddLine(Memo memo, const std::string& line) override {
    // The count moves on only for Memo2, as && stops at any other memo. The throw comes before the
    // base class is called, so the failing line is not recorded.
    if (memo == Memo::Memo2 && ++count_ == failAt_) throw std::runtime_error("pane broken");
    RecordingUi::AddLine(memo, line);
  }

 private:
  int failAt_;
  int count_ = 0;
};

std::vector<std::string> Prefixed(const std::string& first, std::vector<std::string> rest) {
  rest.insert(rest.begin(), first);
  return rest;
}

// The material's 2 + 3 + 2 condition positions and 2 class positions give a RuleLength of 9, which
// the nine-character rules here fit.
TEST(SaveRuleSetBin, WritesTheExactLinesAndReadsThemBackWithCountsZero) {
  LogFile log;
  const std::string file = log.Dir().File("m.rls");
  auto m = MakeMaterial({2, 3, 2}, 2);
  auto rules = std::make_unique<TRuleSet>();
  SetRule(*rules, 1, "111010101", 36, 36);
  SetRule(*rules, 2, "100111110", -1, 0);
  SetRule(*rules, 3, "111111101", 12, 1500);
  rules->RuleSetCount = 3;
  RecordingUi ui;

  SaveRuleSetBin(*rules, *m, file, ui);

  EXPECT_EQ(ReadFile(file),
            "111010101  R1: 36/36\r\n100111110  R2: -1/0\r\n111111101  R3: 12/1500\r\n");
  EXPECT_EQ(ui.Lines(Memo::Memo2), std::vector<std::string>{"Rules saved in " + file});
  EXPECT_EQ(log.Text(), "");

  // A longer rule set held before: its surplus slots and the filler stay.
  auto loaded = std::make_unique<TRuleSet>();
  // Twelve characters a slot fill positions 10 to 12 too, beyond the nine a read replaces, and the
  // counts of 9 show which slots a read has touched.
  for (int r = 1; r <= 5; ++r) SetRule(*loaded, r, "000000000000", 9, 9);
  loaded->RuleSetCount = 5;
  loaded->DefaultClass = 2;
  loaded->DefaultP = 0.4;
  loaded->CoveredCount = 17;
  ui.ClearMemo(Memo::Memo2);

  ReadRuleSetBin(*loaded, *m, file, log.Log, ui);

  EXPECT_TRUE(ui.Errors().empty());
  ASSERT_EQ(loaded->RuleSetCount, 3);
  for (int r = 1; r <= 3; ++r) {
    EXPECT_EQ(BitsText(loaded->RuleSet[r].Bits, 9), BitsText(rules->RuleSet[r].Bits, 9));
    EXPECT_EQ(BitsText(loaded->RuleSet[r].Bits, 12).substr(9), "000");
    EXPECT_EQ(loaded->RuleSet[r].OK, 0);
    EXPECT_EQ(loaded->RuleSet[r].Match, 0);
  }
  // Three entries are copied back, so slot 4 still holds its old counts although RuleSetCount now
  // excludes it.
  EXPECT_EQ(loaded->RuleSet[4].OK, 9);
  EXPECT_EQ(loaded->DefaultClass, 2);
  EXPECT_EQ(loaded->DefaultP, 0.4);
  EXPECT_EQ(loaded->CoveredCount, 17);
  const std::vector<std::string> shown = {"Read old rule set " + file, "111010101  R1: 36/36",
                                          "100111110  R2: -1/0", "111111101  R3: 12/1500"};
  EXPECT_EQ(ui.Lines(Memo::Memo2), shown);
  EXPECT_EQ(log.Lines(), shown);
}

// With no rule the save loop writes nothing, yet the commit still replaces the old content by an
// empty file.
TEST(SaveRuleSetBin, EmptyRuleSetGivesAnEmptyFileThatLoadsAsNoRules) {
  LogFile log;
  const std::string file = log.Dir().File("empty.rls");
  WriteFile(file, "old content\r\n");
  auto m = MakeMaterial({2, 3, 2}, 2);
  auto rules = std::make_unique<TRuleSet>();
  RecordingUi ui;

  SaveRuleSetBin(*rules, *m, file, ui);
  EXPECT_EQ(ReadFile(file), "");
  EXPECT_EQ(ui.Lines(Memo::Memo2), std::vector<std::string>{"Rules saved in " + file});

  // A count of 4 before the read shows that a file without lines sets it to 0 rather than leaving
  // it alone.
  rules->RuleSetCount = 4;
  ReadRuleSetBin(*rules, *m, file, log.Log, ui);
  EXPECT_EQ(rules->RuleSetCount, 0);
  EXPECT_TRUE(ui.Errors().empty());
}

TEST(SaveRuleSetBin, FileThatCannotBeWrittenGivesTheBoxAndNoSavedLine) {
  auto m = MakeMaterial({2}, 2);
  auto rules = std::make_unique<TRuleSet>();
  SetRule(*rules, 1, "1110", 1, 1);
  rules->RuleSetCount = 1;
  testing_support::TempDir dir;
  // A folder that does not exist, and a device whose writes fail at the flush.
  for (const std::string& file : {dir.File("missing/x.rls"), std::string("/dev/full")}) {
    SCOPED_TRACE(file);
    RecordingUi ui;
    SaveRuleSetBin(*rules, *m, file, ui);
    EXPECT_EQ(ui.Errors(), std::vector<std::string>{"Error in SaveRuleSetBin!"});
    EXPECT_TRUE(ui.Lines(Memo::Memo2).empty());
  }
}

// A disk that fills part way through the save: the earlier rule file stays
// byte for byte, loads as before, and no temporary file is left beside it.
TEST(SaveRuleSetBin, ADiskThatFillsKeepsTheEarlierFile) {
  LogFile log;
  const std::string file = log.Dir().File("m.rls");
  auto m = MakeMaterial({2, 3, 2}, 2);
  auto rules = std::make_unique<TRuleSet>();
  SetRule(*rules, 1, "111010101", 36, 36);
  rules->RuleSetCount = 1;
  RecordingUi ui;
  SaveRuleSetBin(*rules, *m, file, ui);
  const std::string earlier = ReadFile(file);
  // Listed before the failing save, so a temporary file left behind would show up as a difference.
  const auto entries = testing_support::FolderEntries(log.Dir().Path());
  // A line takes 21 characters plus the rule number twice, so the 300 lines come to 7884 bytes,
  // well past the limit of 4096 set below.
  for (int32_t r = 1; r <= 300; ++r) SetRule(*rules, r, "100111110", r, 1500);
  rules->RuleSetCount = 300;
  ui.ClearMemo(Memo::Memo2);
  {
    // The limit lives in a block of its own, so it is gone before the checks and the log writes of
    // the read.
    testing_support::FileSizeLimit limit(4096);
    SaveRuleSetBin(*rules, *m, file, ui);
  }
  EXPECT_EQ(ui.Errors(), std::vector<std::string>{"Error in SaveRuleSetBin!"});
  EXPECT_TRUE(ui.Lines(Memo::Memo2).empty());
  EXPECT_EQ(ReadFile(file), earlier);
  EXPECT_EQ(testing_support::FolderEntries(log.Dir().Path()), entries);

  ReadRuleSetBin(*rules, *m, file, log.Log, ui);
  // The one box is from the failed save; the read adds none and brings the count from 300 back to
  // 1.
  EXPECT_EQ(ui.Errors().size(), 1u);
  EXPECT_EQ(rules->RuleSetCount, 1);
  EXPECT_EQ(BitsText(rules->RuleSet[1].Bits, 9), "111010101");
}

TEST(ReadRuleSetBin, AcceptsEveryLineEnding) {
  const std::vector<std::string> lines = {"111010101  R1: 3/4", "100111110  R2: 0/0"};
  for (const auto& variant : testing_support::LineEndingVariants()) {
    SCOPED_TRACE(variant.Name);
    LogFile log;
    const std::string file = log.Dir().File("v.rls");
    WriteFile(file, variant.Join(lines));
    auto m = MakeMaterial({2, 3, 2}, 2);
    auto rules = std::make_unique<TRuleSet>();
    RecordingUi ui;

    ReadRuleSetBin(*rules, *m, file, log.Log, ui);

    EXPECT_TRUE(ui.Errors().empty());
    // A Ctrl-Z does not end a rule file: what follows it is one more line.
    const bool ctrlZ = std::string(variant.Name) == "CtrlZ";
    ASSERT_EQ(rules->RuleSetCount, ctrlZ ? 3 : 2);
    EXPECT_EQ(BitsText(rules->RuleSet[1].Bits, 9), "111010101");
    EXPECT_EQ(BitsText(rules->RuleSet[2].Bits, 9), "100111110");
  }
}

// One file and what reading it must give. The size of Bits is also the expected rule count, and in
// Memo2 a warning stands before the line it is about.
struct ShapeCase {
  const char* Name;
  std::vector<std::string> FileLines;
  std::vector<std::string> Bits;   // positions 1..9 of each rule read
  std::vector<std::string> Memo2;  // after "Read old rule set ..."
};

// RuleLength is 9, so the reader looks for its blank at index 9, the tenth column. In OneShorter
// that is the second of the two blanks, which is why that line passes without a warning.
TEST(ReadRuleSetBin, LinesOfOtherLengths) {
  const std::vector<ShapeCase> cases = {
      // Written for a RuleLength of 10: a bit where the blank belongs.
      {"Longer",
       {"1110101010  R1: 0/0", "0001110101  R2: 0/0"},
       {"111010101", "000111010"},
       {kWarning, "1110101010  R1: 0/0", kWarning, "0001110101  R2: 0/0"}},
      // Written for 8: two blanks follow, the first becomes position 9.
      {"OneShorter", {"11101010  R1: 5/6"}, {"11101010 "}, {"11101010  R1: 5/6"}},
      // Nothing in column 10 counts as a blank; a line shorter than the rule
      // is warned about, and its missing positions become '0'.
      {"Short",
       {"", "1101", "11101010", "111010101"},
       {"000000000", "110100000", "111010100", "111010101"},
       {kWarning, "", kWarning, "1101", kWarning, "11101010", "111010101"}},
      // A line of 1100 characters is echoed whole, a longer one with its first
      // 1100 characters and "...".
      {"Huge",
       {"111010101 " + std::string(1090, 'x'), "100111110 " + std::string(1091, 'y'),
        std::string(5 << 20, '1')},
       {"111010101", "100111110", "111111111"},
       {"111010101 " + std::string(1090, 'x'), "100111110 " + std::string(1090, 'y') + "...",
        kWarning, std::string(1100, '1') + "..."}},
      // The bit string's own characters are not checked.
      {"AnyCharacters", {"abc?01x11 junk"}, {"abc?01x11"}, {"abc?01x11 junk"}},
  };
  for (const ShapeCase& c : cases) {
    SCOPED_TRACE(c.Name);
    LogFile log;
    const std::string file = log.Dir().File("s.rls");
    std::string text;
    for (const auto& l : c.FileLines) text += l + "\r\n";
    WriteFile(file, text);
    auto m = MakeMaterial({2, 3, 2}, 2);
    auto rules = std::make_unique<TRuleSet>();
    RecordingUi ui;

    ReadRuleSetBin(*rules, *m, file, log.Log, ui);

    EXPECT_TRUE(ui.Errors().empty());
    ASSERT_EQ(rules->RuleSetCount, static_cast<int32_t>(c.Bits.size()));
    for (size_t r = 0; r < c.Bits.size(); ++r)
      EXPECT_EQ(BitsText(rules->RuleSet[r + 1].Bits, 9), c.Bits[r]);
    const auto expected = Prefixed("Read old rule set " + file, c.Memo2);
    EXPECT_EQ(ui.Lines(Memo::Memo2), expected);
    EXPECT_EQ(log.Lines(), expected);
  }
}

TEST(ReadRuleSetBin, BeyondTwoThousandLinesTheRestIsLeftWithAWarning) {
  LogFile log;
  const std::string file = log.Dir().File("big.rls");
  std::string text;
  for (int r = 1; r <= 3000; ++r) text += (r % 2 ? "111010101" : "100111110") + std::string("\r\n");
  WriteFile(file, text);
  auto m = MakeMaterial({2, 3, 2}, 2);
  auto rules = std::make_unique<TRuleSet>();
  RecordingUi ui;

  ReadRuleSetBin(*rules, *m, file, log.Log, ui);

  EXPECT_TRUE(ui.Errors().empty());
  EXPECT_EQ(rules->RuleSetCount, MaxRules);
  EXPECT_EQ(BitsText(rules->RuleSet[MaxRules].Bits, 9), "100111110");
  const auto memo = ui.Lines(Memo::Memo2);
  ASSERT_EQ(memo.size(), 1u + MaxRules + 1u);
  EXPECT_EQ(memo.back(),
            "The rule file holds more than 2000 rules; only the first 2000 were read.");
  EXPECT_EQ(log.Lines().back(), memo.back());
}

TEST(ReadRuleSetBin, FailuresKeepTheOldRuleCount) {
  LogFile log;
  auto m = MakeMaterial({2, 3, 2}, 2);
  const std::string missing = log.Dir().File("none.rls");
  // Cancel in the dialog gives the empty name; a folder cannot be read either.
  for (const std::string& file : {missing, std::string(), log.Dir().Path()}) {
    SCOPED_TRACE(file);
    auto rules = std::make_unique<TRuleSet>();
    SetRule(*rules, 1, "111111101", 3, 4);
    rules->RuleSetCount = 1;
    RecordingUi ui;
    ReadRuleSetBin(*rules, *m, file, log.Log, ui);
    EXPECT_EQ(ui.Errors(), std::vector<std::string>{"Error in ReadRuleSetBin!"});
    EXPECT_EQ(rules->RuleSetCount, 1);
    EXPECT_EQ(rules->RuleSet[1].OK, 3);
    // The announcement precedes the attempt to open, so it is shown even for a file that fails.
    EXPECT_EQ(ui.Lines(Memo::Memo2), std::vector<std::string>{"Read old rule set " + file});
  }

  // A failure part way leaves every rule as it was.
  const std::string file = log.Dir().File("two.rls");
  // Lines of exactly nine bits bring no warning, so each adds one memo line, and the pane's third
  // line is the echo of the second rule.
  WriteFile(file, "100111110\r\n011100101\r\n");
  auto rules = std::make_unique<TRuleSet>();
  SetRule(*rules, 1, "111111101", 3, 4);
  SetRule(*rules, 2, "111111110", 5, 6);
  SetRule(*rules, 3, "111111110", 5, 6);
  rules->RuleSetCount = 3;
  FailingMemoUi ui(3);  // the announcement, the first line, then the second fails

  ReadRuleSetBin(*rules, *m, file, log.Log, ui);

  EXPECT_EQ(ui.Errors(), std::vector<std::string>{"Error in ReadRuleSetBin!"});
  EXPECT_EQ(rules->RuleSetCount, 3);
  EXPECT_EQ(BitsText(rules->RuleSet[1].Bits, 9), "111111101");
  // A read sets the counts to 0, so a 3 here shows that the first rule, already gathered when the
  // pane broke, was not copied back.
  EXPECT_EQ(rules->RuleSet[1].OK, 3);
  EXPECT_EQ(BitsText(rules->RuleSet[2].Bits, 9), "111111110");
  EXPECT_EQ(rules->RuleSet[2].OK, 5);
}

}  // namespace
