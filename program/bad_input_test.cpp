// Bad input of every kind, through the real commands: each row is a file (or a
// few) and what must happen. Whatever a row does, the program must not crash,
// nothing may be written past a table, what was loaded or learned before must
// still be there, and learning, testing and saving must go on afterwards.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "base/guard.h"
#include "base/recording_ui.h"
#include "base/test_support.h"
#include "material/ann_export.h"
#include "material/example_reader.h"
#include "material/loader.h"
#include "program/learning_run.h"
#include "program/load_command.h"
#include "program/program.h"
#include "program/program_test_support.h"
#include "program/rule_commands.h"

using testing_support::WriteFile;

namespace {

// Two classes, a continuous feature of 4 intervals and a symbolic one of 3
// values: rules of 4 + 3 + 2 positions.
const char kNames[] = "good, bad.\nage: continuous, 0, 100, 4.\ncolour: red, blue, green.\n";

// Builds example i by a fixed rule, so learning has a pattern to find: red is good, blue is bad,
// and green is good just below age 50. Since 37 and 100 share no factor, ages repeat after 100
// examples at the earliest. Example 0 is "0, red, good", example 1 is "37, blue, bad", example 2
// is "74, green, bad" and example 11, with age 407 % 100 = 7, is "7, green, good".
std::string ExampleLine(int i) {
  static const char* const colours[] = {"red", "blue", "green"};
  const int age = (i * 37) % 100;
  const bool good = i % 3 == 0 || (i % 3 == 2 && age < 50);
  return std::to_string(age) + ", " + colours[i % 3] + ", " + (good ? "good" : "bad");
}

// Gives examples from .. from + count - 1, each ended by a line feed. The text depends on nothing
// but the two numbers, so a row can ask for the same lines again and know their count beforehand.
std::string Examples(int from, int count) {
  std::string s;
  for (int i = from; i < from + count; ++i) s += ExampleLine(i) + "\n";
  return s;
}

// Turns a table into one string, the count first and then each cell row by row. Examples count
// from 1, while column 0 is the class and columns from 1 on are the features.
std::string TableText(const ExampleTable& t) {
  std::string s = std::to_string(t.Count()) + ":";
  for (int32_t e = 1; e <= t.Count(); ++e)
    for (int f = 0; f < t.Width(); ++f) s += std::to_string(t.Value(e, f)) + ",";
  // An empty table gives "0:", so two empty tables compare equal and an empty one differs from one
  // with rows.
  return s;
}

// What a bad input must leave as it was.
struct Snapshot {
  // These two are kept as numbers beside the texts because a Refused row compares them one by one,
  // while it lets the features and examples differ.
  int32_t RuleLength, ConditionBits;
  // The tables are flattened to text so that two states compare by value, and no snapshot keeps a
  // pointer into a Program that changes afterwards.
  std::string Stem, Features, Examples, Rules;

  // The defaulted comparison takes in each member, so a field added here counts at once for the
  // Kept rows, which compare whole snapshots.
  bool operator==(const Snapshot&) const = default;
};

// Reads the program's state without changing it. The test takes it before the bad input, after it,
// and once more before the later learning run, and compares the texts.
Snapshot Take(const Program& p) {
  const TMaterial& m = p.Material;
  Snapshot s{m.RuleLength, m.ConditionBits, m.Stem, "", "", ""};
  // Feature 0 holds the classes, hence the loop from 0 up to and including FeatureCount. The clamp
  // keeps the snapshot itself inside the Features array if a bad input has left a count out of
  // range.
  for (int f = 0; f <= std::clamp(m.FeatureCount, 0, MaxFeatures); ++f) {
    const TFeature& x = m.Features[f];
    // NValues goes in as it stands, before the clamp below, so a count out of range still shows up
    // as a difference.
    s.Features += x.Name + ":" + x.Kind + std::to_string(x.NValues) + "|";
    for (int v = 1; v <= std::clamp(x.NValues, 0, MaxValues); ++v) s.Features += x.Values[v] + ",";
  }
  // The slash keeps the two tables apart, so an example that moved from learning to testing
  // changes the text.
  s.Examples = TableText(m.LearnExamples) + "/" + TableText(m.TestExamples);
  s.Rules = std::to_string(p.Rules.RuleSetCount) + ":";
  // Rules count from 1 and their positions start at Bits[1]. All MaxRuleLength positions are
  // copied, not just the RuleLength in use, so a change behind the end of a rule is seen too.
  // Passing the length keeps NUL bytes in the text.
  for (int32_t r = 1; r <= p.Rules.RuleSetCount; ++r)
    s.Rules += std::string(p.Rules.RuleSet[r].Bits.data() + 1, MaxRuleLength) + ",";
  return s;
}

// A program with a recording user interface and a folder of its own. Load and LoadRules queue the
// file choices first and then press the button, because the dialogs are answered from what was
// queued.
struct Session : program_testing::Session<> {
  Session() {
    // The recording interface knows nothing of the program, so the link from a changed edit field
    // to ParameterChanged is made here. A row that puts its own handler in place, as the one with
    // the vanishing learning file does, loses this link for the rest of its session.
    ui.OnTextChanged = [this](Edit e) {
      if (e == Edit::BitStringChanceE) ParameterChanged(p, ui);
    };
  }

  // One showing of the loader dialog: each press is "nam:F", "dat:F" or
  // "tes:F", the button Nam, Dat or Tes with F picked in its file dialog, or
  // "ann:", TranslateTo Ann writing into the folder.
  void Load(const std::vector<std::string>& presses) {
    // The script is stored before LoadNamesBClick is called below, since it stands for the user
    // inside the dialog. It holds its own copy of the presses, because it stays in the interface
    // after Load has returned. An empty list means a dialog closed without a press.
    ui.LoaderScript = [this, presses] {
      for (const std::string& press : presses) {
        // The first four characters choose the button and the rest is the file: "dat:x.dat" splits
        // into "dat:" and "x.dat". The prefix must therefore be four characters long, colon
        // included.
        const std::string kind = press.substr(0, 4), name = press.substr(4);
        if (kind == "ann:") {
          // The export writes into the session's folder and asks for no file, so nothing is queued
          // for it. Queuing one would leave a choice behind for the next press.
          TranslateToAnnClick(p.Material, ui, dir.Path());
          continue;
        }
        // A name that begins with a slash is taken as it is, which lets rows pick /dev/zero or
        // /proc/self/mem. Other names lie in the session's folder. The choice must be queued
        // before the click that uses it up.
        ui.QueueFile(FileDialog::LoaderOpenDialog1, name[0] == '/' ? name : File(name));
        if (kind == "nam:") NamNameBClick(p.Material, p.Locale, ui);
        if (kind == "dat:") DatMatBClick(p.Material, p.Locale, ui);
        if (kind == "tes:") TesMatBClick(p.Material, p.Locale, ui);
      }
    };
    // The material is checked for learning in this call after the script's presses, which is why
    // the box of an export comes before the box that refuses the material.
    LoadNamesBClick(p, ui);
  }
  void LoadRules(const std::string& name) {
    // Same rule for names as in Load, but the choice goes to the main window's file dialog.
    ui.QueueFile(FileDialog::MainOpenDialog1, name[0] == '/' ? name : File(name));
    LoadRulesBClick(p, ui);
  }
};

// Writes the material m that most rows start from. The test examples begin at number 40, where the
// 40 learning examples end, so no example number is in both files.
void WriteBase(const Session& s) {
  WriteFile(s.File("m.nam"), kNames);
  WriteFile(s.File("m.dat"), Examples(0, 40));
  WriteFile(s.File("m.tes"), Examples(40, 9));
}

// Makes the learning runs small, since a row that starts with loaded material learns twice, once
// before the bad input and once after it. Fresh rows do not come through here and learn with the
// values the program starts with.
void SmallRuns(Session& s) {
  s.Set(Edit::BitStringChanceE, "0.7");
  s.Set(Edit::NPopElementsE, "20");
  s.Set(Edit::MaxGenerationsE, "20");
  s.Set(Edit::MinCoveringE, "2");
}

// What follows a bad input.
enum class After {
  Kept,     // the material and the rules exactly as they were
  Refused,  // the load was refused or failed: the readers may have replaced what
            // was read, but the rule layout and the rules are as they were
  Loaded,   // the load went through with Count learning examples; rules kept
  // The rule layout must be unchanged as well. The features are not compared for this outcome, the
  // examples are.
  Rules,    // Count rules were read; the material is as it was
  Emptied,  // loaded with Count learning examples; its rules have another layout,
            // so the rule set is empty
};

// One case of the table. Row members left out take the defaults below, so a row without Later
// expects no box at all from learning, testing and saving afterwards.
struct Row {
  const char* Name;
  // A pair is a file name and its content, or one of the marker texts that Place turns into
  // something other than a plain file. They are placed after m has been loaded and learned, so a
  // row may replace files that m uses.
  std::vector<std::pair<std::string, std::string>> Files;  // put into the folder
  std::function<void(Session&)> Act;
  // The number of boxes must match exactly, but each box is compared just as far as the text given
  // here. An empty list therefore demands that no box appears.
  std::vector<std::string> Boxes;  // each the beginning of one box, in order
  After Outcome;
  // Read for Loaded, Rules and Emptied. For Kept and Refused it is ignored.
  int32_t Count = 0;
  // The boxes of the learning run, "Test rules" and "Save rules" afterwards.
  std::vector<std::string> Later = {};
  // Called right after the outcome was compared, before the events are cleared and before the
  // later learning run, so it still sees the boxes and memo lines of Act.
  std::function<void(Session&)> Check = {};  // what else must hold
  // Fresh rows are needed where the fault must hit the first load, for example when m.log cannot
  // be created: with m loaded beforehand its log would already be there.
  bool Fresh = false;                        // nothing loaded before (else m is loaded and learned)
};

// File contents with a meaning of their own.
const char kDirectory[] = "<a directory>";
// Writing to /dev/full fails for want of space while opening it succeeds, so the fault comes when
// the data is flushed and not when the file is opened.
const char kDevFull[] = "<a link to /dev/full>";
// Opening a pipe for reading waits until somebody writes. Nobody does here, so a reader that
// opened it without looking at its kind first would hang the test.
const char kPipe[] = "<a named pipe>";

// Turns one entry of Row::Files into something on disk. The markers are compared by their text, so
// a plain file with exactly such a content cannot be made through here.
void Place(const Session& s, const std::string& name, const std::string& content) {
  const std::string path = s.File(name);
  if (content == kDirectory)
    std::filesystem::create_directory(path);
  else if (content == kDevFull)
    std::filesystem::create_symlink("/dev/full", path);
  else if (content == kPipe)
    ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0);
  else
    WriteFile(path, content);
}

// Puts the separator between the pieces and not after the last: Repeat("v1", 3, ", ") gives "v1,
// v1, v1". With zero times the result is empty. Rows that need a final line end add it themselves.
std::string Repeat(const std::string& piece, int times, const std::string& separator) {
  std::string s;
  for (int i = 0; i < times; ++i) s += (i ? separator : "") + piece;
  return s;
}

// A names file of `features` symbolic features of `values` values each.
std::string WideNames(int features, int values, int classes = 2) {
  // WideNames(2, 2) gives "c1, c2.", "f1: v1, v2." and "f2: v1, v2.", a line each. The rule length
  // that follows is features * values + classes, here 2 * 2 + 2 = 6. The rows use this sum: 100 *
  // 2 + 100 = 300 fits, 5 * 250 + 2 = 1252 is over the 1000 allowed.
  std::string s;
  for (int c = 1; c <= classes; ++c) s += (c > 1 ? ", c" : "c") + std::to_string(c);
  s += ".\n";
  for (int f = 1; f <= features; ++f) {
    s += "f" + std::to_string(f) + ":";
    for (int v = 1; v <= values; ++v) s += (v > 1 ? ", v" : " v") + std::to_string(v);
    s += ".\n";
  }
  return s;
}

// Counts lines equal to the given one as a whole; a line that merely contains the text does not
// count.
int CountLines(const std::vector<std::string>& lines, const std::string& line) {
  return static_cast<int>(std::count(lines.begin(), lines.end(), line));
}

// The fixed beginnings of three boxes. A row adds the reason where the reason matters, and uses
// the beginning alone where any reason will do, because boxes are compared as prefixes.
const char kNoLearning[] = "Rules cannot be learned from this material: ";
const char kNoTest[] = "The rules cannot be tested on this material: ";
const char kUnfit[] = "This material cannot be used to learn rules: ";

// Builds the whole table anew for its one caller. Texts with a NUL inside need the s suffix, which
// keeps the full length where a plain literal would end at the NUL. Some literals are cut in two
// because an escape takes all the digits after it: "\xe9d" would be read as a single number, not
// as a byte and the letter d.
std::vector<Row> Rows() {
  using namespace std::string_literals;
  // The same contents WriteBase puts into the m files, so a row can give x.nam a fault and leave
  // its examples good, or the other way round.
  const std::string names = kNames, dat = Examples(0, 40), tes = Examples(40, 9);
  // After a refused material both learning and testing answer with a box. Saving has no entry,
  // because the rules held before must still be written without complaint.
  const std::vector<std::string> refusedLater = {kNoLearning, kNoTest};
  const std::string namesErrors = kUnfit + "the names file read last has errors"s;
  // One text for two boxes: the loader gives it as the reason for the refusal, and the later
  // learning run must give the same reason again.
  const std::string learnErrors =
      "the learning file read last has errors, so the test examples were not read"s;
  const std::string noClassNoFeature = kUnfit + "the names file declares no class and no feature"s;
  // Drops exactly one character, so the text must end in a single line feed, as the names and both
  // example texts do.
  auto noFinalEnd = [](const std::string& t) { return t.substr(0, t.size() - 1); };
  auto onlyCr = [](std::string t) {
    std::replace(t.begin(), t.end(), '\n', '\r');
    return t;
  };
  // 1 << 20 is 1,048,576 characters. The 200-character name is far over the 25 characters that
  // names are cut to, which the rows using it check.
  const std::string mb(1 << 20, 'x'), long200(200, 'k');
  std::string rules3000;
  // Nine positions to a rule, as the layout of m asks: 4 intervals, 3 colours and 2 classes. The
  // rules are well formed, so the number of lines is the one thing this file has too much of.
  for (int r = 1; r <= 3000; ++r) rules3000 += "101110101  R" + std::to_string(r) + ": 0/0\r\n";
  // Here the lines are too long instead of too many: three of them, each 5000 characters for a
  // rule of nine positions.
  const std::string rules5000 = Repeat(std::string(5000, '1'), 3, "\r\n") + "\r\n";

  // The members of a row must be named in the order in which Row declares them. Most rows choose
  // x.nam, and the learning and test files of the same stem are then read along with it, which is
  // why x.dat and x.tes are given beside it.
  return {
      // ---------------------------------------------------------- names files
      {.Name = "NUL bytes and bytes above 127 in names and examples",
       .Files = {{"x.nam",
                  "go\0od, b\xe4\xff.\nage: continuous, 0, 100, 4.\n"
                  "col\0ur: r\xe9"
                  "d, blue, green.\n"s},
                 {"x.dat",
                  "30, r\xe9"
                  "d, go\0od\n60, blue, b\xe4\xff\n"s},
                 {"x.tes", "10, green, go\0od\n"s}},
       .Act = [](Session& s) { s.Load({"nam:x.nam"}); },
       .Boxes = {},
       .Outcome = After::Loaded,
       .Count = 2,
       .Check =
           [](Session& s) {
             // The comparison is by full length: a class name cut at the NUL would be "go" and
             // differ. The cells below show that both bytes above 127 and the NUL are matched
             // between the names file and the examples.
             EXPECT_EQ(s.p.Material.Features[0].Values[1], "go\0od"s);
             EXPECT_EQ(s.p.Material.LearnExamples.Value(1, 0), 1);
             EXPECT_EQ(s.p.Material.LearnExamples.Value(1, 2), 1);
             EXPECT_EQ(s.p.Material.LearnExamples.Value(2, 0), 2);
           }},
      {.Name = "a names file with a 1 MB line, material without final line ends",
       .Files = {{"x.nam", "#" + mb + "\n" + noFinalEnd(names)},
                 {"x.dat", noFinalEnd(dat)},
                 {"x.tes", noFinalEnd(tes)}},
       .Act = [](Session& s) { s.Load({"nam:x.nam"}); },
       .Boxes = {},
       .Outcome = After::Loaded,
       .Count = 40},
      {.Name = "a names file of 200-character names",
       .Files = {{"x.nam", "good, " + long200 + ".\n" + long200 + ": continuous, 0, 100, 4.\n" +
                               "colour: red, blue, " + long200 + ".\n"},
                 {"x.dat", "30, red, " + long200 + "\n60, blue, good\n"},
                 {"x.tes", "10, blue, " + long200 + "\n"}},
       .Act = [](Session& s) { s.Load({"nam:x.nam"}); },
       .Boxes = {},
       .Outcome = After::Loaded,
       .Count = 2,
       .Check =
           [](Session& s) {
             // The name is cut in the names file and in the example alike, so both end up as the
             // same 25 letters. The class of example 1 is therefore still found, as number 2 after
             // good.
             EXPECT_EQ(s.p.Material.Features[1].Name, std::string(25, 'k'));
             EXPECT_EQ(s.p.Material.LearnExamples.Value(1, 0), 2);  // cut to 25, found
           }},
      {.Name = "the most the tables hold: 100 features, 100 classes",
       .Files = {{"x.nam", WideNames(100, 2, 100)},
                 {"x.dat",
                  Repeat("v1", 100, ", ") + ", c1\n" + Repeat("v2", 100, ", ") + ", c100\n"},
                 {"x.tes", Repeat("v2", 100, ", ") + ", c100\n"}},
       .Act = [](Session& s) { s.Load({"nam:x.nam"}); },
       .Boxes = {},
       .Outcome = After::Emptied,
       .Count = 2,
       .Check = [](Session& s) { EXPECT_EQ(s.p.Material.RuleLength, 300); }},
      {.Name = "rules of exactly 1000 positions, features of 255 values",
       .Files = {{"x.nam", WideNames(3, 255, 4) + "f4:" + Repeat(" w", 231, ",") + ".\n"},
                 {"x.dat", "v1, v2, v255, w, c1\nv3, v3, v3, w, c4\n"},
                 {"x.tes", "v255, v255, v255, w, c4\n"}},
       .Act = [](Session& s) { s.Load({"nam:x.nam"}); },
       .Boxes = {},
       .Outcome = After::Emptied,
       .Count = 2,
       .Check = [](Session& s) { EXPECT_EQ(s.p.Material.RuleLength, MaxRuleLength); }},
      {.Name = "a names file with only CR line ends",
       .Files = {{"x.nam", onlyCr(names)}},
       .Act = [](Session& s) { s.Load({"nam:x.nam"}); },
       .Boxes = {"Nam-bestand line 1: in case of a continuous feature", "Error reading ",
                 namesErrors},
       .Outcome = After::Refused,
       .Later = refusedLater},
      {.Name = "a names file with Ctrl-Z first",
       .Files = {{"x.nam", "\x1a" + names}},
       .Act = [](Session& s) { s.Load({"nam:x.nam"}); },
       .Boxes = {"Error reading ", noClassNoFeature},
       .Outcome = After::Refused,
       .Later = refusedLater},
      {.Name = "an empty names file",
       .Files = {{"x.nam", ""}},
       .Act = [](Session& s) { s.Load({"nam:x.nam"}); },
       .Boxes = {"Error reading ", noClassNoFeature},
       .Outcome = After::Refused,
       .Later = refusedLater},
      {.Name = "150 features",
       .Files = {{"x.nam", WideNames(150, 2)}},
       .Act = [](Session& s) { s.Load({"nam:x.nam"}); },
       .Boxes = {"Nam-bestand line 102: more than 100 features", "Error reading ", namesErrors},
       .Outcome = After::Refused,
       .Later = refusedLater},
      {.Name = "a feature of 300 values",
       .Files = {{"x.nam", WideNames(1, 300)}},
       .Act = [](Session& s) { s.Load({"nam:x.nam"}); },
       .Boxes = {"Nam-bestand line 2: more than 255 values", "Error reading ", namesErrors},
       .Outcome = After::Refused,
       .Later = refusedLater},
      {.Name = "120 classes",
       .Files = {{"x.nam", WideNames(2, 2, 120)},
                 {"x.dat", "v1, v2, c1\nv2, v1, c120\n"},
                 {"x.tes", "v1, v1, c7\n"}},
       .Act = [](Session& s) { s.Load({"nam:x.nam"}); },
       .Boxes = {kUnfit + "it declares 120 classes, more than 100"s},
       .Outcome = After::Refused,
       .Later = refusedLater},
      {.Name = "rules over 1000 positions",
       .Files = {{"x.nam", WideNames(5, 250)},
                 {"x.dat", "v1, v2, v3, v4, v5, c1\n"},
                 {"x.tes", "v1, v2, v3, v4, v5, c2\n"}},
       .Act = [](Session& s) { s.Load({"nam:x.nam"}); },
       .Boxes = {kUnfit + "its rules would be 1252 positions long, more than 1000"s},
       .Outcome = After::Refused,
       .Later = refusedLater},
      {.Name = "continuous bounds that do not convert or do not fit",
       .Files = {{"x.nam",
                  "good, bad.\na: continuous, 0, 1e400, 4.\nb: continuous, nan, 1, 4.\n"
                  "c: continuous, 0, 1, 99999999999.\nd: continuous, 0, 1, 300.\n"}},
       .Act = [](Session& s) { s.Load({"nam:x.nam"}); },
       .Boxes = {"Nam-bestand line 2: in case of a continuous feature",
                 "Nam-bestand line 3: in case of a continuous feature",
                 "Nam-bestand line 4: in case of a continuous feature",
                 "Nam-bestand line 5: more than 255 intervals", "Error reading ", namesErrors},
       .Outcome = After::Refused,
       .Later = refusedLater},
      {.Name = "a range too wide for interval names, loaded twice",
       .Files = {{"x.nam",
                  "good, bad.\nage: continuous, 0, 100, 4.\nbig: continuous, 0, 1e300, 2.\n"},
                 {"x.dat", "30, 5, good\n60, 7, bad\n"},
                 {"x.tes", "10, 1, good\n"}},
       .Act =
           [](Session& s) {
             s.Load({"nam:x.nam"});
             // The second load starts from what the first one left behind. If the first had
             // changed a feature before it met the range it could not name, this one would work on
             // changed values.
             s.Load({});  // the dialog closed at once: the same material again
           },
       .Boxes = {"Error in LoadNamesBClick!", "Error in LoadNamesBClick!"},
       .Outcome = After::Refused,
       .Later = refusedLater,
       .Check =
           [](Session& s) {
             // No feature was cut, neither once nor twice.
             EXPECT_EQ(s.p.Material.LearnExamples.Value(1, 1), 30);
             // Still the age as read. Had age been divided into its 4 intervals before the fault
             // in the next feature, the cell would hold a number from 1 to 4.
             EXPECT_EQ(s.p.Material.LearnExamples.Value(2, 1), 60);
           }},

      {.Name = "the network export of 120 classes",
       .Files = {{"x.nam", WideNames(2, 2, 120)},
                 {"x.dat", "v1, v2, c1\nv2, v1, c120\n"},
                 {"x.tes", "v1, v1, c7\n"}},
       .Act =
           [](Session& s) {
             // The export is pressed in the same showing of the dialog, before the material is
             // judged for learning. So it must count for itself: 2 features of 2 values make 4
             // inputs, and the 120 classes make 120 outputs.
             s.Load({"nam:x.nam", "ann:"});
           },
       .Boxes = {"The material needs 4 network inputs and 120 outputs",
                 kUnfit + "it declares 120 classes, more than 100"s},
       .Outcome = After::Refused,
       .Later = refusedLater,
       .Check = [](Session& s) { EXPECT_FALSE(std::filesystem::exists(s.File("ann.lrn"))); }},
      {.Name = "the network export onto a full disk",
       .Files = {{"ann.lrn", kDevFull}},
       .Act =
           [](Session& s) {
             // The names file is read again first, so this row also shows that a failed export
             // does not spoil the load around it: the 40 examples are there afterwards.
             s.Load({"nam:m.nam", "ann:"});
           },
       .Boxes = {"DatMatClick"},
       .Outcome = After::Loaded,
       .Count = 40,
       .Check =
           [](Session& s) {
             const auto memo = s.ui.Lines(Memo::LoaderMemo1);
             EXPECT_EQ(memo.back(), "9 tes-elements readed.");  // no "translated" line
           }},

      // -------------------------------------------------------- example files
      {.Name = "NUL bytes in a learning line",
       .Files = {{"x.dat",
                  "30, red, good\n3\0"
                  "0, blue, bad\n"s}},
       .Act = [](Session& s) { s.Load({"dat:x.dat"}); },
       .Boxes = {"Converting error during processing line 3\0"s, "Error reading "},
       .Outcome = After::Loaded,
       .Count = 1},
      {.Name = "a learning line of 1 MB",
       .Files = {{"x.dat", Examples(0, 10) + mb + "\n" + Examples(10, 10)}},
       .Act = [](Session& s) { s.Load({"dat:x.dat"}); },
       .Boxes = {"Attribute name " + std::string(25, 'x') + " not in NAM-file!", "Error reading "},
       .Outcome = After::Loaded,
       .Count = 20},
      {.Name = "learning lines with only CR line ends",
       .Files = {{"x.dat", onlyCr(dat)}},
       .Act = [](Session& s) { s.Load({"dat:x.dat"}); },
       .Boxes = {"Attribute name good37,blue,bad74,green,b not in NAM-file!", "Error reading "},
       .Outcome = After::Loaded,
       .Count = 1},
      {.Name = "a learning file with Ctrl-Z first",
       .Files = {{"x.dat", "\x1a" + dat}},
       .Act = [](Session& s) { s.Load({"dat:x.dat"}); },
       .Boxes = {},
       .Outcome = After::Refused,
       .Later = {kNoLearning + "it holds no learning examples"s}},
      {.Name = "a learning line of 10,000 fields",
       .Files = {{"x.dat", "30, red, " + Repeat("good", 9998, ", ") + "\n60, blue, bad\n"}},
       .Act = [](Session& s) { s.Load({"dat:x.dat"}); },
       .Boxes = {"Attribute name good,good,good,good,good, not in NAM-file!", "Error reading "},
       .Outcome = After::Loaded,
       .Count = 2},
      {.Name = "continuous fields 1e400 and nan",
       .Files = {{"x.dat", "1e400, red, good\nnan, blue, bad\n20, green, good\n"}},
       .Act = [](Session& s) { s.Load({"dat:x.dat"}); },
       .Boxes = {"Converting error during processing line 1e400, red, good",
                 "Converting error during processing line nan, blue, bad", "Error reading "},
       .Outcome = After::Loaded,
       .Count = 1},
      {.Name = "continuous fields far beyond the bounds",
       .Files = {{"x.dat", "1e308, red, good\n-1e308, blue, bad\n"}},
       .Act = [](Session& s) { s.Load({"dat:x.dat"}); },
       .Boxes = {"Out of Min-Max range error of feature 1: 1e308, red, good",
                 "Out of Min-Max range error of feature 1: -1e308, blue, bad", "Error reading "},
       .Outcome = After::Loaded,
       .Count = 2,
       .Check =
           [](Session& s) {
             // A value outside the bounds is reported, yet its example is kept and put into the
             // nearest interval, so both lines count.
             EXPECT_EQ(s.p.Material.LearnExamples.Value(1, 1), 4);  // the last interval
             EXPECT_EQ(s.p.Material.LearnExamples.Value(2, 1), 1);  // the first
           }},
      {.Name = "a learning file that is a directory",
       .Files = {{"x.dat", kDirectory}},
       .Act = [](Session& s) { s.Load({"dat:x.dat"}); },
       .Boxes = {"Error reading "},
       .Outcome = After::Refused,
       .Later = {kNoLearning + "it holds no learning examples"s},
       .Check =
           [](Session& s) {
             // The box is compared as a whole here, since the row's own text ends before the file
             // name and the reason.
             EXPECT_EQ(s.ui.Errors()[0], "Error reading " + s.File("x.dat") + ": it is a folder.");
           }},
      {.Name = "a names file that is a pipe, a learning file that is a device",
       .Files = {{"x.nam", kPipe}},
       .Act =
           [](Session& s) {
             // Neither input would ever come to an end by itself: the pipe has no writer and
             // /dev/zero has no last byte. Just the second press gives a box.
             s.Load({"nam:x.nam", "dat:/dev/zero"});
           },
       .Boxes = {"Error reading /dev/zero: it is a device."},
       .Outcome = After::Refused,
       .Later = {kNoLearning + "it holds no learning examples"s}},
      {.Name = "a learning file that cannot be read",
       .Files = {},
       .Act = [](Session& s) { s.Load({"dat:/proc/self/mem"}); },
       .Boxes = {"ReadDat", "Error reading /proc/self/mem"},
       .Outcome = After::Refused,
       .Later = {kNoLearning + "it holds no learning examples"s}},
      {.Name = "a learning file that vanishes after the names file was read",
       .Files = {{"x.nam", names}, {"x.dat", Examples(0, 5)}, {"x.tes", tes}},
       .Act =
           [](Session& s) {
             // The names file's name appears in its edit field between the reading of the names
             // and the reading of the examples. Removing x.dat at that moment makes it vanish
             // after the program has chosen its stem.
             s.ui.OnTextChanged = [&s](Edit e) {
               if (e == Edit::NamNameE) std::filesystem::remove(s.File("x.dat"));
             };
             s.Load({"nam:x.nam"});
           },
       .Boxes = {},
       .Outcome = After::Loaded,
       .Count = 40},  // the learning examples held stay
      {.Name = "a learning file that vanishes between the check and the read",
       .Files = {},
       .Act = [](Session& s) { ReadDat(s.p.Material, s.File("gone.dat"), s.p.Locale, s.ui); },
       .Boxes = {"ReadDat"},
       .Outcome = After::Kept},

      // ------------------------------------------------ the material readers
      // A reading stopped by too many errors, unreadable learning and test
      // files, Min above Max, decimal numbers under a ',' locale, names files
      // without a class line.
      {.Name = "six faulty learning lines stop that reading",
       .Files = {{"x.dat", Repeat("x, red, good", 7, "\n") + "\n"}},
       .Act = [](Session& s) { s.Load({"dat:x.dat"}); },
       .Boxes =
           [] {
             // The file has seven faulty lines but six boxes are expected: the reading stops at
             // the sixth, and the box after it says so. The seventh line is not reported.
             std::vector<std::string> b(6, "Converting error during processing line x, red, good");
             b.push_back("Reading ");
             return b;
           }(),
       .Outcome = After::Refused,
       .Later = {kNoLearning + "it holds no learning examples"s, "Error in TestRuleSetBin!"},
       .Check =
           [](Session& s) {
             // Compared in full, to make sure that the last box names the file and tells that the
             // reading was broken off.
             EXPECT_EQ(s.ui.Errors().back(),
                       "Reading " + s.File("x.dat") + " stopped after too many errors.");
             // An example table from a reading that was broken off is not kept, not even the
             // examples of m from before.
             EXPECT_EQ(s.p.Material.LearnCount(), 0);
           }},
      {.Name = "six faulty lines in a names file stop that reading",
       .Files = {{"x.nam", "good, bad.\n" + Repeat("age: continuous.", 7, "\n") + "\n"}},
       .Act = [](Session& s) { s.Load({"nam:x.nam"}); },
       .Boxes =
           [] {
             // The same limit of six holds for names files, and one more box follows than for a
             // learning file, because the material is then refused as a whole.
             std::vector<std::string> b(6, "Nam-bestand line ");
             b.push_back("Reading ");
             b.push_back(kUnfit + "the names file read last has errors"s);
             return b;
           }(),
       .Outcome = After::Refused,
       .Later = refusedLater},
      {.Name = "a learning file of the same stem that is a folder, names of the same width",
       .Files = {{"x.nam", "yes, no.\nage: a, b, c, d.\nhue: red, blue, green.\n"},
                 {"x.dat", kDirectory},
                 {"x.tes", tes}},
       .Act = [](Session& s) { s.Load({"nam:x.nam"}); },
       .Boxes = {"Error reading "},
       .Outcome = After::Refused,
       .Later = {kNoLearning + "it holds no learning examples"s},
       .Check =
           [](Session& s) {
             // Both names files give features of 4 and 3 values and 2 classes, so the old examples
             // would fit the new tables by their shape. The check below makes sure they are
             // dropped all the same.
             EXPECT_EQ(s.ui.Errors()[0], "Error reading " + s.File("x.dat") + ": it is a folder.");
             // The examples of m are not kept under the classes yes and no.
             EXPECT_EQ(s.p.Material.LearnCount(), 0);
             EXPECT_EQ(s.p.Material.DatFile, "");
           }},
      {.Name = "a test file chosen that is a named pipe",
       .Files = {{"x.tes", kPipe}},
       .Act = [](Session& s) { s.Load({"tes:x.tes"}); },
       .Boxes = {"Error reading "},
       .Outcome = After::Refused,
       .Later = {"Error in TestRuleSetBin!"},
       .Check =
           [](Session& s) {
             // Without test examples the material can still be learned from, so the later steps
             // expect a box from testing and none from learning.
             EXPECT_EQ(s.ui.Errors()[0],
                       "Error reading " + s.File("x.tes") + ": it is a named pipe.");
             EXPECT_EQ(s.p.Material.TestCount(), 0);
             EXPECT_EQ(s.ui.GetText(Edit::TesNameE), "");
           }},
      {.Name = "a continuous line whose Min is above its Max",
       .Files = {{"x.nam", "good, bad.\nage: continuous, 100, 0, 4.\ncolour: red, blue, green.\n"},
                 {"x.dat", dat},
                 {"x.tes", tes}},
       .Act = [](Session& s) { s.Load({"nam:x.nam"}); },
       .Boxes = {"Nam-bestand line 2: in case of a continuous feature", "Error reading ",
                 namesErrors},
       .Outcome = After::Refused,
       .Later = {kNoLearning + "the names file read last has errors"s}},
      {.Name = "decimal numbers under a decimal comma locale",
       .Files = {{"x.nam",
                  "good, bad.\nage: continuous, 0.5, 99.5, 4.\ncolour: red, blue, green.\n"},
                 {"x.dat", "30.25, red, good\n60.5, blue, bad\n1e1, green, good\n"},
                 {"x.tes", "10.75, green, good\n"}},
       .Act =
           [](Session& s) {
             // The locale changes after m was loaded and learned and before the new files are
             // read, so reading and writing of x both happen under the decimal comma.
             s.p.Locale = testing_support::FixedLocale(',');
             s.Load({"nam:x.nam"});
           },
       .Boxes = {},
       .Outcome = After::Loaded,
       .Count = 3,
       .Check =
           [](Session& s) {
             // Material files write their numbers with a point whatever the locale says, because
             // the comma separates fields there. Read by the locale, 0.5 would not convert.
             EXPECT_EQ(s.p.Material.Features[1].Min, 0.5);
             EXPECT_EQ(s.p.Material.LearnExamples.Value(1, 1), 2);  // 30.25 in [24...49]
             // What the program writes keeps the locale's separator.
             EXPECT_EQ(s.ui.GetText(Edit::BitStringChanceE), "0,5000");
             // Two of the three learning examples are good, and the log shows this share with a
             // comma and four decimals.
             const auto log = s.Log();
             EXPECT_EQ(CountLines(log, "Fraction class 1: 0,6700"), 1);
           }},
      {.Name = "a names file of only comments beside its learning file",
       .Files = {{"x.nam", "# good, bad.\n# age: continuous, 0, 100, 4.\n"},
                 {"x.dat", dat},
                 {"x.tes", tes}},
       .Act = [](Session& s) { s.Load({"nam:x.nam"}); },
       .Boxes = {"Error reading ", noClassNoFeature},
       .Outcome = After::Refused,
       .Later = refusedLater,
       .Check =
           [](Session& s) {
             // Said before any example is read: no converting error follows.
             EXPECT_EQ(s.ui.Errors()[0], "Error reading " + s.File("x.nam") +
                                             ": the names file declares no class and no feature.");
           }},

      // ----------------------------------------------------------- rule files
      {.Name = "a rule file of 3000 lines",
       .Files = {{"x.rls", rules3000}},
       .Act = [](Session& s) { s.LoadRules("x.rls"); },
       .Boxes = {},
       .Outcome = After::Rules,
       .Count = MaxRules,
       .Check =
           [](Session& s) {
             // The surplus is told in the memo and not in a box. The rule set then holds exactly
             // MaxRules rules, as the row's Count asks.
             EXPECT_EQ(s.ui.Lines(Memo::Memo2).back(),
                       "The rule file holds more than 2000 rules; only the first 2000 were read.");
           }},
      {.Name = "rule lines of 5000 characters",
       .Files = {{"x.rls", rules5000}},
       .Act = [](Session& s) { s.LoadRules("x.rls"); },
       .Boxes = {},
       .Outcome = After::Rules,
       .Count = 3,
       .Check =
           [](Session& s) {
             // One warning for each of the three lines: a line that is too long is reported but
             // still read as a rule.
             EXPECT_EQ(
                 CountLines(s.ui.Lines(Memo::Memo2), "Something seems wrong with this rule-set!"),
                 3);
             // The first nine characters of the line make up the rule. The last of the three rules
             // is looked at, so the lines before it must not have upset it.
             EXPECT_EQ(std::string(s.p.Rules.RuleSet[3].Bits.data() + 1, 9), "111111111");
           }},
      {.Name = "rule lines of 0 characters",
       .Files = {{"x.rls", "\r\n\n\r\n"}},
       .Act = [](Session& s) { s.LoadRules("x.rls"); },
       .Boxes = {},
       .Outcome = After::Rules,
       .Count = 3,
       .Check =
           [](Session& s) {
             // The middle line ends in a bare line feed and the others in CR and LF; all three
             // count as rules. An empty line is filled up with zeros to the rule's length.
             EXPECT_EQ(std::string(s.p.Rules.RuleSet[2].Bits.data() + 1, 9), "000000000");
           }},
      {.Name = "a rule file read while the run log's disk fills",
       .Files = {{"x.rls", Repeat(std::string(100, '0'), 200, "\r\n")}},
       .Act =
           [](Session& s) {
             // Reading rules echoes them to the run log, so a log that cannot take them makes the
             // reading stop halfway. The rules held before must survive that, which is why the row
             // expects Kept.
             s.p.Log.Open("/dev/full");
             s.LoadRules("x.rls");
             // Closed by the quiet call, so that text still waiting for the full disk raises
             // nothing here. The log then goes back to its own file, or the learning run
             // afterwards would meet the same fault.
             s.p.Log.CloseQuietly();
             s.p.Log.Open(s.p.Log.LogFileName);
           },
       .Boxes = {"Error in ReadRuleSetBin!"},
       .Outcome = After::Kept},
      {.Name = "a rule file of NUL bytes, bytes above 127 and other junk",
       .Files = {{"x.rls",
                  "\0\xff\x80 x?1:0  R1: 0/0\r\n1\0\x1a"
                  "01010101\r\n\xe9\xe9\xe9\r\n"s}},
       .Act = [](Session& s) { s.LoadRules("x.rls"); },
       .Boxes = {},
       .Outcome = After::Rules,
       .Count = 3,
       .Check =
           [](Session& s) {
             // The nine bytes are the NUL, the two high bytes, the space, x, the question mark, 1,
             // the colon and 0. Foreign characters are stored as they come; the length given by
             // the s suffix keeps the NUL in the comparison.
             EXPECT_EQ(std::string(s.p.Rules.RuleSet[1].Bits.data() + 1, 9), "\0\xff\x80 x?1:0"s);
           }},
      {.Name = "a rule file that is a directory",
       .Files = {{"x.rls", kDirectory}},
       .Act = [](Session& s) { s.LoadRules("x.rls"); },
       .Boxes = {"Error in ReadRuleSetBin!"},
       .Outcome = After::Kept},
      {.Name = "a rule file that cannot be read",
       .Files = {},
       .Act = [](Session& s) { s.LoadRules("/proc/self/mem"); },
       .Boxes = {"Error in ReadRuleSetBin!"},
       .Outcome = After::Kept},

      // -------------------------------------------------------- files written
      {.Name = "a rule file to save that is a directory",
       .Files = {{"m.rls", kDirectory}},
       .Act = [](Session& s) { SaveRulesBClick(s.p, s.ui); },
       .Boxes = {"Error in SaveRuleSetBin!"},
       .Outcome = After::Kept},
      {.Name = "a rule file to save on a full disk",
       .Files = {{"m.rls", kDevFull}},
       .Act = [](Session& s) { SaveRulesBClick(s.p, s.ui); },
       .Boxes = {"Error in SaveRuleSetBin!"},
       .Outcome = After::Kept},
      {.Name = "a run log that cannot be created",
       .Files = {{"m.log", kDirectory}},
       .Act =
           [](Session& s) {
             s.Load({"nam:m.nam"});
             // No file is chosen, so the material is the one already read. The failed log must be
             // tried again and reported again, not taken as open.
             s.Load({});  // tries to create the log again
           },
       .Boxes = {"Error in LoadNamesBClick!", "Error in LoadNamesBClick!"},
       .Outcome = After::Refused,
       .Later = {kNoLearning + "it was not loaded successfully"s},
       .Check =
           [](Session& s) {
             // The examples were read, but without a log the load did not succeed, so learning
             // stays switched off. The later run then gets one box, from learning alone.
             EXPECT_FALSE(s.ui.Enabled(Button::LearnRulesB));
             EXPECT_EQ(s.ui.Reasons(),
                       std::vector<std::string>(2, "cannot open the run log " + s.File("m.log")));
           },
       .Fresh = true},
      {.Name = "a run log on a full disk",
       .Files = {{"m.log", kDevFull}},
       .Act = [](Session& s) { s.Load({"nam:m.nam"}); },
       .Boxes = {"Error in LoadNamesBClick!"},  // the header reaches no file
       .Outcome = After::Loaded,
       .Count = 40,
       // Each later flush fails in its turn: after the run's first rule, after the test.
       .Later = {"Error in LearnRules!", "Error in TestRulesBClick!"},
       .Fresh = true},

      // ------ files replaced whole or not at all, the readers' checked open,
      // ------ rule lines shorter than the rule, and rule lines too long to echo
      {.Name = "a rule file saved while the disk fills",
       .Files = {{"m.rls", "101110101  R1: 3/3\r\n"}},
       .Act =
           [](Session& s) {
             // The limit object lives as long as Act, so the reads in Check come after it is gone.
             // The fault strikes while the new file is being written, unlike a directory in its
             // place, which stops the save at the start.
             testing_support::FileSizeLimit limit(10);
             SaveRulesBClick(s.p, s.ui);
           },
       .Boxes = {"Error in SaveRuleSetBin!"},
       .Outcome = After::Kept,
       .Check =
           [](Session& s) {
             // The old file must still be there byte for byte, which holds if the new text goes to
             // another file that takes the old one's place once it is complete.
             EXPECT_EQ(testing_support::ReadFile(s.File("m.rls")), "101110101  R1: 3/3\r\n");
             // A save that failed must also clear away its half-written temporary file.
             for (const std::string& name : testing_support::FolderEntries(s.dir.Path()))
               EXPECT_EQ(name.find(".tmp"), std::string::npos) << name;
           }},
      {.Name = "the network export while the disk fills",
       .Files = {{"ann.lrn", "earlier\r\n"}},
       .Act =
           [](Session& s) {
             // Called directly and not through the loader dialog, so nothing is loaded anew and
             // the whole snapshot can be compared.
             testing_support::FileSizeLimit limit(10);
             TranslateToAnnClick(s.p.Material, s.ui, s.dir.Path());
           },
       .Boxes = {"DatMatClick"},
       .Outcome = After::Kept,
       .Check =
           [](Session& s) {
             EXPECT_EQ(testing_support::ReadFile(s.File("ann.lrn")), "earlier\r\n");
             for (const std::string& name : testing_support::FolderEntries(s.dir.Path()))
               EXPECT_EQ(name.find(".tmp"), std::string::npos) << name;
           }},
      {.Name = "a rule file that is a named pipe",
       .Files = {{"x.rls", kPipe}},
       .Act = [](Session& s) { s.LoadRules("x.rls"); },
       .Boxes = {"Error in ReadRuleSetBin!"},
       .Outcome = After::Kept},
      {.Name = "a rule line shorter than the rule",
       .Files = {{"x.rls", "1011\r\n101110101  R2: 0/0\r\n"}},
       .Act = [](Session& s) { s.LoadRules("x.rls"); },
       .Boxes = {},
       .Outcome = After::Rules,
       .Count = 2,
       .Check =
           [](Session& s) {
             // The line of four characters is reported once and still counts as a rule, while the
             // full line behind it passes without a warning. The last three memo lines also show
             // the order: the warning stands before the line it is about.
             const auto memo = s.ui.Lines(Memo::Memo2);
             EXPECT_EQ(CountLines(memo, "Something seems wrong with this rule-set!"), 1);
             // The inner parentheses are needed because the macro would otherwise split the list
             // at its commas.
             EXPECT_EQ(std::vector<std::string>(memo.end() - 3, memo.end()),
                       (std::vector<std::string>{"Something seems wrong with this rule-set!",
                                                 "1011", "101110101  R2: 0/0"}));
           }},
      {.Name = "a rule file of one 5 MB line",
       .Files = {{"x.rls", std::string(5 << 20, '1') + "\r\n"}},
       .Act = [](Session& s) { s.LoadRules("x.rls"); },
       .Boxes = {},
       .Outcome = After::Rules,
       .Count = 1,
       .Check =
           [](Session& s) {
             // The line has 5,242,880 characters. What is shown of it ends after 1100 with three
             // dots, so one bad line cannot fill the memo or the log.
             EXPECT_EQ(s.ui.Lines(Memo::Memo2).back(), std::string(1100, '1') + "...");
             // The line ends on both sides show that the log holds the shortened line and nothing
             // more of it.
             EXPECT_NE(s.LogText().find("\r\n" + std::string(1100, '1') + "...\r\n"),
                       std::string::npos);
           }},
      // ---- boxes with their reasons, the run log after a fault, rules of another
      // layout, messages that name the real cause
      {.Name = "a run log on a full disk that has room again at the next load",
       .Files = {{"m.log", kDevFull}},
       .Act =
           [](Session& s) {
             s.Load({"nam:m.nam"});
             // This removes the link and leaves /dev/full itself alone. The next load then creates
             // an ordinary file under the same name.
             std::filesystem::remove(s.File("m.log"));  // room is made
             s.Load({});
           },
       .Boxes = {"Error in LoadNamesBClick!"},
       .Outcome = After::Loaded,
       .Count = 40,
       .Check =
           [](Session& s) {
             // One reason for two loads: the second went through without a box.
             EXPECT_EQ(s.ui.Reasons(), std::vector<std::string>{"cannot write to the run log"});
             const auto log = s.Log();
             ASSERT_FALSE(log.empty());
             EXPECT_EQ(log.front(), "Load C45 material");  // the header was lost
             EXPECT_EQ(log.back(), "9 tes-examples available");
           },
       .Fresh = true},
      {.Name = "a run log that cannot be created, then material in another folder",
       .Files = {{"m.log", kDirectory}},
       .Act =
           [](Session& s) {
             s.Load({"nam:m.nam"});
             // The first load has failed by now. The same three files are copied into a folder
             // where m.log is free, so the log's place is the one thing that differs between the
             // two loads.
             std::filesystem::create_directory(s.File("ok"));
             for (const char* ext : {".nam", ".dat", ".tes"})
               std::filesystem::copy_file(s.File("m") + ext, s.File("ok/m") + ext);
             s.Load({"nam:ok/m.nam"});
           },
       .Boxes = {"Error in LoadNamesBClick!"},
       .Outcome = After::Loaded,
       .Count = 40,
       .Check =
           [](Session& s) {
             EXPECT_EQ(s.ui.Reasons()[0], "cannot open the run log " + s.File("m.log"));
             // Log, stem and button must all follow the new folder; a program that held on to the
             // first log's name would fail again here.
             EXPECT_EQ(s.p.Log.LogFileName, s.File("ok/m.log"));
             EXPECT_EQ(s.ui.GetText(Edit::StemFileE), s.File("ok/m"));
             const auto log = s.Log();
             // Asserted first because the line below reads log[1]. The title there shows that a
             // log opened successfully for the first time gets its header, even when an earlier
             // attempt failed.
             ASSERT_GE(log.size(), 4u);
             EXPECT_EQ(log[1], "Genetic Algorithm (Ortolan)");
             EXPECT_TRUE(s.ui.Enabled(Button::LearnRulesB));
           },
       .Fresh = true},
      {.Name = "a learning file with errors after a names file of more features",
       .Files = {{"x.nam", names + "size: small, big.\n"},
                 {"x.dat", "30, red, small, good\n30, red, huge, good\n"},
                 {"x.tes", "10, blue, big, bad\n"}},
       .Act = [](Session& s) { s.Load({"nam:x.nam"}); },
       .Boxes = {"Attribute name huge not in NAM-file!", "Error reading ", kUnfit + learnErrors},
       .Outcome = After::Refused,
       .Later = {kNoLearning + learnErrors, kNoTest}},
      {.Name = "material whose rules have another layout than the rules learned",
       .Files = {{"x.nam", "good, bad.\nage: continuous, 0, 100, 5.\ncolour: red, blue, green.\n"},
                 {"x.dat", dat},
                 {"x.tes", tes}},
       .Act = [](Session& s) { s.Load({"nam:x.nam"}); },
       .Boxes = {},
       .Outcome = After::Emptied,
       .Count = 40,
       .Check =
           [](Session& s) {
             // Five intervals instead of four make rules of 5 + 3 + 2 = 10 positions where the
             // learned ones have 9. The notice is fourth from the end, because three more lines of
             // the load follow it.
             EXPECT_EQ(s.ui.Lines(Memo::Memo2).end()[-4],
                       "The rule set was emptied: the new material's rules have another layout.");
           }},
  };
}

}  // namespace

// Takes each row through the same course: load and learn m, place the files, do the bad thing,
// compare boxes and state, then learn, test and save once more. The expectations let the test go
// on to the next row after a difference; the assertions in the setup end it.
TEST(BadInput, NeitherCrashesNorLosesWhatIsHeld) {
  for (const Row& row : Rows()) {
    SCOPED_TRACE(row.Name);
    // A new session for each row, so no row sees the files, rules or log of another.
    Session s;
    WriteBase(s);
    if (!row.Fresh) {
      s.Load({"nam:m.nam"});
      SmallRuns(s);
      s.Learn();
      // The comparisons below mean something just when the start was good. Without a learned rule,
      // "the rules are kept" would hold for an empty set as well.
      ASSERT_TRUE(s.ui.Errors().empty()) << s.ui.Errors()[0];
      ASSERT_GE(s.p.Rules.RuleSetCount, 1);
    }
    // Taken before the row's files are placed, so that it shows the state that learning left.
    const Snapshot before = Take(s.p);
    const std::string logBefore = s.LogText();
    // Forgets the events of the setup, so that the boxes counted below all come from Act.
    s.ui.ClearEvents();

    for (const auto& [name, content] : row.Files) Place(s, name, content);
    bool ended = false;
    // The ending of the program is thrown as ProgramEnd. Catching it here turns it into a failed
    // expectation with the row's name, and the other rows still run.
    try {
      row.Act(s);
    } catch (const ProgramEnd&) {
      ended = true;
    }
    EXPECT_FALSE(ended);
    EXPECT_FALSE(s.ui.Ended());

    // 1 - The boxes, in order.
    const auto boxes = s.ui.Errors();
    EXPECT_EQ(boxes.size(), row.Boxes.size());
    // The lengths were compared above; the smaller of the two is used here so that a missing or
    // surplus box does not lead past the end of either list.
    for (size_t i = 0; i < std::min(boxes.size(), row.Boxes.size()); ++i)
      EXPECT_EQ(boxes[i].substr(0, row.Boxes[i].size()), row.Boxes[i]) << "box " << i + 1;

    // 2 - What was there before is still there.
    const Snapshot after = Take(s.p);
    switch (row.Outcome) {
      case After::Kept: EXPECT_TRUE(after == before); break;
      case After::Refused:
        // The features and examples are left out on purpose, since the readers may have replaced
        // them before the refusal. The layout and the rules must match each other, or the held
        // rules could not be saved afterwards.
        EXPECT_EQ(after.RuleLength, before.RuleLength);
        EXPECT_EQ(after.ConditionBits, before.ConditionBits);
        EXPECT_EQ(after.Rules, before.Rules);
        break;
      case After::Loaded:
        EXPECT_EQ(s.p.Material.LearnCount(), row.Count);
        // Position and digits are compared: with 9 test examples the text " tes-examples
        // available" must begin at position 1, with 40 it would be 2. A last line without that
        // text gives npos and fails.
        EXPECT_EQ(s.ui.Lines(Memo::Memo2).back().find(" tes-examples available"),
                  std::to_string(s.p.Material.TestCount()).size());
        EXPECT_EQ(after.Rules, before.Rules);
        break;
      case After::Rules:
        EXPECT_EQ(s.p.Rules.RuleSetCount, row.Count);
        EXPECT_EQ(after.Examples, before.Examples);
        EXPECT_EQ(after.RuleLength, before.RuleLength);
        break;
      case After::Emptied:
        EXPECT_EQ(s.p.Material.LearnCount(), row.Count);
        // This is what Take writes for a rule set without rules.
        EXPECT_EQ(after.Rules, "0:");
        break;
    }
    // The log may grow, but the text it had before must still stand at its beginning.
    EXPECT_EQ(s.LogText().substr(0, logBefore.size()), logBefore);
    if (row.Check) row.Check(s);
    if (ended) continue;

    // 3 - The program goes on: learning, testing and saving give their boxes
    // and leave the rules whole; a refused material keeps its rules as well.
    std::filesystem::remove_all(s.File("m.rls"));
    s.ui.ClearEvents();
    // Taken again because the learning run below may replace the rules; a refused material is
    // compared against this state.
    const Snapshot beforeLater = Take(s.p);
    try {
      // The order matters: testing and saving use the rules that learning has just made, or the
      // old ones if learning was refused. Row::Later lists the boxes in this same order.
      s.Learn();
      TestRulesBClick(s.p, s.ui);
      SaveRulesBClick(s.p, s.ui);
    } catch (const ProgramEnd&) {
      ADD_FAILURE() << "the program ended";
      continue;
    }
    // A run that ended in an error must not leave the program believing that it is still learning.
    EXPECT_FALSE(LearningActive(s.p));
    const auto later = s.ui.Errors();
    EXPECT_EQ(later.size(), row.Later.size());
    for (size_t i = 0; i < std::min(later.size(), row.Later.size()); ++i)
      EXPECT_EQ(later[i].substr(0, row.Later[i].size()), row.Later[i]) << "later box " << i + 1;
    if (row.Outcome == After::Refused) {
      EXPECT_EQ(Take(s.p).Rules, beforeLater.Rules);
    }
    // Saving works in the end for every row. The stem is the one now held, so a row that loaded x
    // writes x.rls and one that stayed with m writes m.rls.
    EXPECT_EQ(s.ui.Lines(Memo::Memo2).back(), "Rules saved in " + s.p.Material.Stem + ".rls");
  }
}

// A folder the program may not write into. File modes do not stop root.
TEST(BadInput, AFolderWithoutWritePermission) {
  if (::geteuid() == 0) GTEST_SKIP() << "running as root: file modes do not stop writes";
  Session s;
  // The material must be written before the folder is closed, and the folder is opened again at
  // the end so that it can be cleared away.
  WriteBase(s);
  ::chmod(s.dir.Path().c_str(), 0555);
  // Reading needs no write permission, so the examples come in; it is the run log that cannot be
  // created. Hence the single box, 40 examples and a learning button that stays off.
  s.Load({"nam:m.nam"});
  EXPECT_EQ(s.ui.Errors(), std::vector<std::string>{"Error in LoadNamesBClick!"});
  EXPECT_FALSE(s.ui.Enabled(Button::LearnRulesB));
  EXPECT_EQ(s.p.Material.LearnCount(), 40);
  // The events were not cleared, so the box of the save is the last one in the list, behind the
  // box of the load.
  SaveRulesBClick(s.p, s.ui);
  EXPECT_EQ(s.ui.Errors().back(), "Error in SaveRuleSetBin!");
  ::chmod(s.dir.Path().c_str(), 0755);
}
