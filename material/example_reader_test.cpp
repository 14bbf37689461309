/*
 * Checks how the text of an example file becomes table rows, message boxes and an error count. A
 * names text is read first, since it fixes the features the lines are parsed against. Examples
 * then come from a string, a file or a failing stream, and the returned count, the recorded boxes
 * and the stored rows are compared. The last test reads the same texts under several splits and
 * demands the outcome of one thread. In a row a symbolic value is its place in the names text,
 * from 1, and 0 stands for an unknown name.
 */
#include "material/example_reader.h"

#include <gtest/gtest.h>

#include <sstream>

#include "base/guard.h"
#include "base/heap.h"
#include "base/recording_ui.h"
#include "base/test_support.h"
#include "material/names_reader.h"

using testing_support::FailingBuf;
using testing_support::FixedLocale;

namespace {

// The class comes first, then features 1 to 3. '?' is an ordinary value of windy, number 3. The
// outlook of 22 characters cannot be found from a feature field, which is cut to 20 before the
// lookup.
const char kNames[] =
    "play, dont_play.\n"
    "outlook: sunny, overcast, rain, sunnysunnysunnysunnyXY.\n"
    "temperature: continuous, 0, 100, 10.\n"
    "windy: true, false, ?.\n";

// An ASSERT cannot stand in a function that returns a value, so EXPECT reports a names text with
// errors and the caller goes on with the material.
TMaterial MaterialOf(const std::string& names) {
  TMaterial m;
  RecordingUi ui;
  std::istringstream in(names);
  EXPECT_EQ(ReadNamesFrom(m, in, FixedLocale(), ui), 0);
  return m;
}

// Reads with the default split, under which a text below 1 MiB is a single piece. The count
// returned is that of this text alone, as a reading from a stream starts ErrorCount at 0.
int32_t Read(TMaterial& m, ExampleKind kind, const std::string& text, RecordingUi& ui,
             char separator = '.') {
  std::istringstream in(text);
  return ReadExamplesFrom(m, kind, in, FixedLocale(separator), ui);
}

// Examples are numbered from 1, but column 0 is the class, which stands last in the line.
std::vector<double> Row(const ExampleTable& t, int32_t e) {
  std::vector<double> v;
  v.reserve(t.Width());
  for (int f = 0; f < t.Width(); ++f) v.push_back(t.Value(e, f));
  return v;
}

// Must match the reader's box to the letter; the name is the one looked up, without blanks and
// already cut.
std::string NotFound(const std::string& name) {
  return "Attribute name " + name + " not in NAM-file!";
}

// One line and what reading it alone leaves. ErrorCount stands apart from Errors because a missing
// field is counted without a box. Values is not looked at when Stored is false.
struct LineCase {
  const char* Title;
  std::string Line;
  bool Stored;
  std::vector<double> Values;  // class, outlook, temperature, windy
  std::vector<std::string> Errors;
  int32_t ErrorCount;
  char Separator = '.';
};

// Several results follow from the order of the steps. The comment test sees the line with its
// blanks, so " #sunny" passes it and is looked up as "#sunny". Fields are cut at ',' before
// numbers are converted, so 12,5 is two fields even where ',' is the decimal separator. The class
// is looked up even when a feature is missing: in "sunny,85,true" the rest, "true", is no class,
// and with the missing field that makes 2 errors.
const LineCase kLineCases[] = {
    {"plain", "sunny,85,false,dont_play", true, {2, 1, 85, 2}, {}, 0},
    {"blanks removed", " sunny , 8 5 ,false,  play ", true, {1, 1, 85, 2}, {}, 0},
    {"too short: skipped", "a,b", false, {}, {}, 0},
    {"comment: skipped", "#sunny,85,false,play", false, {}, {}, 0},
    {"a blank before '#' is no comment",
     " #sunny,85,false,play",
     true,
     {1, 0, 85, 2},
     {NotFound("#sunny")},
     1},
    {"too few fields: counted without a message", "sunny,85,play", false, {}, {}, 1},
    {"too few fields, last one no class", "sunny,85,true", false, {}, {NotFound("true")}, 2},
    {"one field too many goes into the class",
     "sunny,85,false,play,x",
     true,
     {0, 1, 85, 2},
     {NotFound("play,x")},
     1},
    {"a symbolic field of 22 characters is cut to 20",
     "sunnysunnysunnysunnyXY,85,false,play",
     true,
     {1, 0, 85, 2},
     {NotFound("sunnysunnysunnysunny")},
     1},
    {"a continuous field longer than 20 characters is read whole (cut, it read as 9.91...)",
     "rain,9.912896710209257e-06,true,play",
     true,
     {1, 3, 9.912896710209257e-06, 1},
     {},
     0},
    {"leading zeros beyond 20 characters (cut, they read as 0)",
     "rain,0000000000000000000085.5,true,play",
     true,
     {1, 3, 85.5, 1},
     {},
     0},
    {"a class field longer than 25 characters is looked up by its first 25",
     "sunny,85,false,play" + std::string(30, 'x'),
     true,
     {0, 1, 85, 2},
     {NotFound("play" + std::string(21, 'x'))},
     1},
    {"a '.' is part of the class",
     "sunny,85,false,play.",
     true,
     {0, 1, 85, 2},
     {NotFound("play.")},
     1},
    {"'?' as a symbolic value", "rain,0,?,play", true, {1, 3, 0, 3}, {}, 0},
    {"'?' as a continuous value",
     "rain,?,true,play",
     false,
     {},
     {"Converting error during processing line rain,?,true,play"},
     1},
    {"above Max: reported and kept",
     "rain, 100.5,true,play",
     true,
     {1, 3, 100.5, 1},
     {"Out of Min-Max range error of feature 2: rain, 100.5,true,play"},
     1},
    {"below Min: reported and kept",
     "rain,-1e1,true,play",
     true,
     {1, 3, -10, 1},
     {"Out of Min-Max range error of feature 2: rain,-1e1,true,play"},
     1},
    {"Min and Max are in range", "rain,100,true,play", true, {1, 3, 100, 1}, {}, 0},
    {"a decimal comma splits the field",
     "rain,12,5,true,play",
     true,
     {0, 3, 12, 0},
     {NotFound("5"), NotFound("true,play")},
     2},
    {"the locale's separator",
     "rain,12,5,true,play",
     true,
     {0, 3, 12, 0},
     {NotFound("5"), NotFound("true,play")},
     2,
     ','},
    {"a '.' in a decimal comma locale", "rain,12.5,true,play", true, {1, 3, 12.5, 1}, {}, 0, ','},
    {"the locale's own separator when it is no ','",
     "rain,12;5,true,play",
     true,
     {1, 3, 12.5, 1},
     {},
     0,
     ';'},
    {"a tab is not removed",
     "rain,\t1,true,play",
     false,
     {},
     {"Converting error during processing line rain,\t1,true,play"},
     1},
};

}  // namespace

TEST(ReadExamples, LinesAndWhatTheyStore) {
  for (const LineCase& c : kLineCases) {
    SCOPED_TRACE(c.Title);
    TMaterial m = MaterialOf(kNames);
    RecordingUi ui;
    EXPECT_EQ(Read(m, ExampleKind::Learn, c.Line + "\r\n", ui, c.Separator), c.ErrorCount);
    EXPECT_EQ(ui.Errors(), c.Errors);
    // ASSERT leaves the test here, as there may be no row 1 to compare.
    ASSERT_EQ(m.LearnCount(), c.Stored ? 1 : 0);
    if (c.Stored) {
      EXPECT_EQ(Row(m.LearnExamples, 1), c.Values);
    }
  }
}

// A class out of range is stored, and its box quotes the class field without blanks: " 1 1" reads
// as 11, above the Max of 10. "x" is no number, so its line is dropped and three lines leave two
// rows.
TEST(ReadExamples, AContinuousClassIsANumber) {
  TMaterial m = MaterialOf("class: continuous, 0, 10, 5.\nwindy: true, false.\n");
  RecordingUi ui;
  EXPECT_EQ(Read(m, ExampleKind::Test, "true,3.5\nfalse, 1 1\nfalse,x\n", ui), 2);
  EXPECT_EQ(ui.Errors(), (std::vector<std::string>{"Out of Min-Max range error in line 11",
                                                   "Converting error during processing line "
                                                   "false,x"}));
  ASSERT_EQ(m.TestCount(), 2);
  EXPECT_EQ(Row(m.TestExamples, 1), (std::vector<double>{3.5, 1}));
  EXPECT_EQ(Row(m.TestExamples, 2), (std::vector<double>{11, 2}));
}

// A CR left in a line would become part of the class name, and "play" would not be found.
TEST(ReadExamples, EveryLineEndingVariantReadsTheSame) {
  const std::vector<std::string> lines = {"# examples", "sunny,85,false,dont_play", "",
                                          "rain,0,?,play"};
  for (const auto& variant : testing_support::LineEndingVariants()) {
    SCOPED_TRACE(variant.Name);
    TMaterial m = MaterialOf(kNames);
    RecordingUi ui;
    EXPECT_EQ(Read(m, ExampleKind::Learn, variant.Join(lines), ui), 0);
    EXPECT_TRUE(ui.Errors().empty());
    ASSERT_EQ(m.LearnCount(), 2);
    EXPECT_EQ(Row(m.LearnExamples, 1), (std::vector<double>{2, 1, 85, 2}));
    EXPECT_EQ(Row(m.LearnExamples, 2), (std::vector<double>{1, 3, 0, 3}));
  }
}

TEST(ReadExamples, FullTablesStopSilently) {
  TMaterial m = MaterialOf(kNames);
  RecordingUi ui;
  std::string text;
  for (int i = 0; i < MaxLearnExamples + 1; ++i) text += "rain,1,true,play\n";
  EXPECT_EQ(Read(m, ExampleKind::Learn, text, ui), 0);
  EXPECT_EQ(m.LearnCount(), MaxLearnExamples);
  // Shortens the text to one line more than the test table takes. The lines are alike, 17
  // characters each, so the cut falls on a line end. MaxTestExamples must not exceed
  // MaxLearnExamples, or resize would pad the text with null characters.
  text.resize((MaxTestExamples + 1) * std::string("rain,1,true,play\n").size());
  EXPECT_EQ(Read(m, ExampleKind::Test, text, ui), 0);
  EXPECT_EQ(m.TestCount(), MaxTestExamples);
  EXPECT_TRUE(ui.Errors().empty());
}

TEST(ReadExamples, AFullTableOfTwentyFeaturesStaysSmall) {
  std::string names = "play, dont_play.\n";
  std::string line;
  for (int f = 1; f <= 20; ++f) {
    names += "f" + std::to_string(f) + ": continuous, 0, 100, 10.\n";
    line += std::to_string(f) + ",";
  }
  line += "play\n";
  TMaterial m = MaterialOf(names);
  std::string text;
  text.reserve(line.size() * MaxLearnExamples);
  for (int i = 0; i < MaxLearnExamples; ++i) text += line;
  std::istringstream in(std::move(text));
  RecordingUi ui;
  // Measured once the stream holds the text, so that its memory is in both figures and the
  // difference is what the reading leaves behind. The bound of 56 MiB, 58.7 million bytes, lies
  // between the exact table and a doubled one.
  const int64_t before = HeapInUse();
  EXPECT_EQ(ReadExamplesFrom(m, ExampleKind::Learn, in, FixedLocale(), ui), 0);
  const int64_t used = HeapInUse() - before;
  EXPECT_EQ(m.LearnCount(), MaxLearnExamples);
  EXPECT_EQ(m.LearnExamples.Value(MaxLearnExamples, 20), 20.0);
  // 300000 x 21 values of 8 bytes are 50.4 MB; a table grown by doubling would
  // hold 67 MB.
  EXPECT_LT(used, int64_t{56} << 20) << used;
}

TEST(ReadExamples, ANewReadingReplacesTheTable) {
  TMaterial m = MaterialOf(kNames);
  RecordingUi ui;
  Read(m, ExampleKind::Learn, "rain,1,true,play\nsunny,2,true,play\n", ui);
  // Both marks are changed between the readings, so that the checks below show the second reading
  // putting them back.
  m.LearnExamples.SetCovered(1, true);
  m.LearnExamples.AsRead = false;
  Read(m, ExampleKind::Learn, "overcast,3,false,dont_play\n", ui);
  ASSERT_EQ(m.LearnCount(), 1);
  EXPECT_EQ(Row(m.LearnExamples, 1), (std::vector<double>{2, 2, 3, 2}));
  EXPECT_FALSE(m.LearnExamples.Covered(1));
  EXPECT_TRUE(m.LearnExamples.AsRead);
  EXPECT_EQ(m.LearnExamples.Width(), 4);

  // Read with a smaller names file, the examples hold only its features.
  TMaterial small = MaterialOf("play, dont_play.\nwindy: true, false.\n");
  Read(small, ExampleKind::Learn, "true,play\n", ui);
  EXPECT_EQ(small.LearnExamples.Width(), 2);
  // Feature 3 lies beyond this table's width of 2 and must read as 0.
  EXPECT_EQ(small.LearnExamples[1].Value(3), 0.0);
}

TEST(ReadExamples, OpenAndReadFailures) {
  testing_support::TempDir dir;
  TMaterial m = MaterialOf(kNames);
  RecordingUi ui;
  testing_support::WriteFile(dir.File("a.dat"), "rain,1,true,play\nsunny,2,x,play\n");
  EXPECT_EQ(ReadDat(m, dir.File("a.dat"), FixedLocale(), ui), 1);
  // An open failure adds to the earlier count and keeps the examples.
  EXPECT_EQ(ReadDat(m, dir.File("missing.dat"), FixedLocale(), ui), 2);
  // A directory counts as a file that cannot be opened; had it been opened, the count would have
  // started again at 0 and not reached 3.
  EXPECT_EQ(ReadTes(m, dir.Path(), FixedLocale(), ui), 3);
  EXPECT_EQ(ui.Errors(), (std::vector<std::string>{NotFound("x"), "ReadDat", "ReadTes"}));
  EXPECT_EQ(m.LearnCount(), 2);

  // A read failure keeps the examples stored so far.
  RecordingUi ui2;
  // The unfinished "rain,3" is dropped. Parsed as a line it would add a box for the unknown class
  // "3" and two errors, so the single box and the count of 1 show that it was left out.
  FailingBuf buf("rain,1,true,play\nsunny,2,false,play\nrain,3");
  std::istream in(&buf);
  EXPECT_EQ(ReadExamplesFrom(m, ExampleKind::Test, in, FixedLocale(), ui2), 1);
  EXPECT_EQ(ui2.Errors(), std::vector<std::string>{"ReadTes"});
  EXPECT_EQ(m.TestCount(), 2);

  testing_support::WriteFile(dir.File("a.tes"), "rain,1,true,play\n");
  RecordingUi ui3;
  // A reading that succeeds starts the count again at 0 and replaces the two test examples.
  EXPECT_EQ(ReadTes(m, dir.File("a.tes"), FixedLocale(), ui3), 0);
  EXPECT_EQ(m.TestCount(), 1);
}

TEST(ReadExamples, TheSixthErrorStopsTheReadingAtOnce) {
  TMaterial m = MaterialOf(kNames);
  RecordingUi ui;
  // Two stored examples, five missing fields without a message, then a line
  // with two unknown values: the first is the sixth error and ends the reading
  // there, without the second box and without the lines behind it.
  std::string text = "rain,1,true,play\nsunny,2,false,play\n";
  // Here windy is the missing field, and the rest, "play", is a valid class, so each line counts
  // once and shows nothing.
  for (int i = 0; i < 5; ++i) text += "sunny,85,play\n";
  text += "cloudy,3,maybe,play\nrain,1,true,play\n";
  EXPECT_EQ(Read(m, ExampleKind::Learn, text, ui), 6);
  EXPECT_FALSE(ui.Ended());
  // A box is shown before its error is counted, so the one for "cloudy" still appears although its
  // error is the one that stops the reading.
  EXPECT_EQ(ui.Errors(), std::vector<std::string>{NotFound("cloudy")});
  EXPECT_EQ(m.LearnCount(), 2);
  // A file that cannot be opened adds to that count and stops at once too.
  RecordingUi ui2;
  EXPECT_EQ(ReadDat(m, "/nonexistent/a.dat", FixedLocale(), ui2), 7);
  EXPECT_EQ(ui2.Errors(), std::vector<std::string>{"ReadDat"});
}

namespace {

// What a reading leaves: its count, its boxes and every row.
struct Outcome {
  int32_t Errors = 0;
  std::vector<std::string> Boxes;
  std::vector<std::vector<double>> Rows;

  // Compares the boxes in order and the rows value by value, so a box out of place fails like a
  // wrong number.
  bool operator==(const Outcome&) const = default;
};

// Takes a buffer, not a string, so that one failing partway can be read too. The material and the
// boxes are new for each call, and nothing carries over from one split to the next.
Outcome ReadSplit(std::streambuf& text, ExampleKind kind, const ReadingSplit& split) {
  TMaterial m = MaterialOf(kNames);
  RecordingUi ui;
  std::istream in(&text);
  Outcome o;
  o.Errors = ReadExamplesFrom(m, kind, in, FixedLocale(), ui, split);
  o.Boxes = ui.Errors();
  const ExampleTable& t = kind == ExampleKind::Learn ? m.LearnExamples : m.TestExamples;
  for (int32_t e = 1; e <= t.Count(); ++e) o.Rows.push_back(Row(t, e));
  return o;
}

Outcome ReadSplit(const std::string& text, ExampleKind kind, const ReadingSplit& split) {
  std::stringbuf buf(text);
  return ReadSplit(buf, kind, split);
}

// `count` lines of the kinds of kLineCases, the error lines one in `every`.
std::string MixedLines(int count, int every) {
  // Three of the seven kinds store nothing: the comment, the empty line and "a,b", whose 3
  // characters are not more than the 3 features.
  const std::vector<std::string> good = {"sunny,85,false,dont_play\r\n",
                                         " rain , 1 2,true,play\n",
                                         "#overcast,3,true,play\n",
                                         "\n",
                                         "a,b\r\n",
                                         "overcast,1e1,?,play\r\r\n",
                                         "rain,0.5,true,play\n"};
  // These count 1, 1, 3 and 2 errors and show 0, 1, 3 and 2 boxes. Three bad lines so bring the
  // count to 5, and the first box of the fourth belongs to the sixth error.
  const std::vector<std::string> bad = {"sunny,85,play\n", "rain,?,true,play\n",
                                        "cloudy,101,maybe,play\n", "rain,12,5,true,play\r\n"};
  std::string text;
  // A bad line ends each group of `every` lines, the four kinds in turn. With every = 9 they stand
  // at i = 8, 17, 26 and 35, and the sixth error falls at 35. With `every` above `count` there are
  // none.
  for (int i = 0; i < count; ++i)
    text += i % every == every - 1 ? bad[i / every % bad.size()] : good[i % good.size()];
  return text;
}

}  // namespace

// Cut into small pieces parsed on several threads, a reading gives what one
// thread reading line after line gives: the rows, every box in order and the
// count, also when the sixth error falls in a later piece (nothing behind it
// shows) or within a line of two boxes, and when a line crosses a piece's end.
TEST(ReadExamples, SeveralThreadsReadAsOne) {
  // In the end character case the line before character 26 is taken though it has no line end, and
  // the twenty bad lines behind it must show nothing.
  const struct {
    const char* Title;
    std::string Text;
  } cases[] = {
      {"no errors", MixedLines(400, 1000)},
      {"five errors, spread", MixedLines(400, 80)},
      {"the sixth error stops the reading", MixedLines(400, 9)},
      {"an error on every line", MixedLines(60, 1)},
      {"a last line without line end", MixedLines(33, 5) + "sunny,85,false,play"},
      {"the end character", MixedLines(50, 1000) + "rain,1,true,play\x1a" + MixedLines(20, 1)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Title);
    // With one thread a round is a single piece, parsed in file order: the measure for the splits
    // below. 0 keeps the default piece size.
    const Outcome one = ReadSplit(c.Text, ExampleKind::Learn, {1, 0});
    // A round is four pieces a thread, here 8, 84 and 1600 bytes. At 8 bytes most lines span
    // several rounds, some of which hold no whole line and give no piece, so the start of a line
    // must be carried along.
    for (const ReadingSplit split :
         {ReadingSplit{2, 1}, ReadingSplit{3, 7}, ReadingSplit{4, 100}}) {
      SCOPED_TRACE(std::to_string(split.Threads) + " threads, pieces of " +
                   std::to_string(split.PieceBytes));
      EXPECT_EQ(ReadSplit(c.Text, ExampleKind::Learn, split), one);
    }
  }
  // The table fills in a later piece; the error behind the last row taken
  // does not show.
  std::string full;
  for (int i = 0; i < MaxTestExamples; ++i)
    full += i % 3 ? "rain,1,true,play\n" : "sunny,2,true,play\r\n";
  full += "cloudy,3,true,play\n";
  const Outcome one = ReadSplit(full, ExampleKind::Test, {1, 0});
  // The outcome of one thread is checked by itself, since two readings with the same mistake would
  // still be equal.
  EXPECT_EQ(one.Rows.size(), static_cast<size_t>(MaxTestExamples));
  EXPECT_TRUE(one.Boxes.empty());
  EXPECT_EQ(ReadSplit(full, ExampleKind::Test, {3, 4096}), one);
  // A failing read comes after the boxes of the lines read whole before it.
  const std::string failing = MixedLines(100, 40) + "rain,3";
  // A reading uses its buffer up, so each of the two needs its own.
  FailingBuf buf1(failing);
  FailingBuf buf2(failing);
  const Outcome before = ReadSplit(buf1, ExampleKind::Test, {1, 0});
  // The bad lines at i = 39 and 79 come first, one without a box and one with a converting error;
  // the failure is rethrown after the lines of its round are taken, so its box is the last.
  EXPECT_EQ(before.Boxes.back(), "ReadTes");
  EXPECT_EQ(ReadSplit(buf2, ExampleKind::Test, {3, 5}), before);
}
