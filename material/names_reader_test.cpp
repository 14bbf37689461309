/*
 * Feeds names files, mostly as strings, through the reader and compares the feature table, the
 * returned error count and the boxes shown. ReadText wraps a string in a stream for ReadNamesFrom;
 * the tests of failing opens go through ReadNames with real paths. The error count and the bounds
 * of a feature live in TMaterial and can outlast a reading, so tests that reuse one material
 * depend on the order of their readings. Single declarations are covered by a table of cases,
 * limits and failures by tests of their own.
 */
#include "material/names_reader.h"

#include <gtest/gtest.h>

#include <memory>
#include <sstream>

#include "base/guard.h"
#include "base/recording_ui.h"
#include "base/test_support.h"

using testing_support::FailingBuf;
using testing_support::FixedLocale;

namespace {

// The last line gets its line ending too, so the text never stops in the middle of a line.
std::string Join(const std::vector<std::string>& lines) {
  std::string s;
  for (const auto& l : lines) s += l + "\r\n";
  return s;
}

// The separator is the decimal sign of the locale, not the one used in the text.
int32_t ReadText(TMaterial& m, const std::string& text, RecordingUi& ui, char separator = '.') {
  std::istringstream in(text);
  return ReadNamesFrom(m, in, FixedLocale(separator), ui);
}

// Values is used from index 1, hence the + 1; an NValues of 0 gives an empty list.
std::vector<std::string> ValuesOf(const TFeature& f) {
  return {f.Values.begin() + 1, f.Values.begin() + 1 + f.NValues};
}

std::string FaultyContinuous(int n) {
  return "Nam-bestand line " + std::to_string(n) +
         ": in case of a continuous feature add also Min, Max, NFeatures."
         "Example:                           age: continuous, 0, 120, 10.";
}

// One names text and what a single entry of the table must hold after reading it. A case without
// Errors must read with no box at all.
struct NamesCase {
  const char* Title;
  std::vector<std::string> Lines;
  int Entry;  // the entry looked at
  std::string Name;
  char Kind;
  std::vector<std::string> Values;  // 1..NValues
  int32_t FeatureCount;
  std::vector<std::string> Errors = {};
  char Separator = '.';
};

// One letter longer than MaxNameLength, so that the cut to 25 shows. Both strings have to stand
// above the case table, which copies them while it is initialised in the order of declaration.
const std::string k26 = "abcdefghijklmnopqrstuvwxyz";
const std::string k25 = k26.substr(0, 25);

// FeatureCount leaves out the class line, so a text with no taken line ends at 0 - 1 = -1. A
// continuous line with good bounds keeps one value, but a faulty one returns before that step and
// keeps the number of its pieces: continuous, 0, 120, 0 stays at four. The last piece ends at its
// first '.', so 2.5. becomes 2, and without a '.' it becomes empty.
const NamesCase kNamesCases[] = {
    {"bare class line", {"good, bad."}, 0, "Classes", 's', {"good", "bad"}, 0},
    {"comment skipped", {"# weather data", "yes, no."}, 0, "Classes", 's', {"yes", "no"}, 0},
    {"named class line", {"class: yes, no."}, 0, "class", 's', {"yes", "no"}, 0},
    {"symbolic feature",
     {"good, bad.", "outlook: sunny, overcast, rain."},
     1,
     "outlook",
     's',
     {"sunny", "overcast", "rain"},
     1},
    {"blanks removed",
     {"good, bad.", "light: light blue, dark."},
     1,
     "light",
     's',
     {"lightblue", "dark"},
     1},
    {"tabs kept", {"good, bad.", "t: a\tb, c."}, 1, "t", 's', {"a\tb", "c"}, 1},
    {"last value ends at its first '.'",
     {"good, bad.", "ratio: 1.5, 2.5."},
     1,
     "ratio",
     's',
     {"1.5", "2"},
     1},
    {"no '.', leading '.' and empty lines skipped",
     {"good, bad.", "x: a, b", ".x: a, b.", "", "size: small, , large."},
     1,
     "size",
     's',
     {"small", "", "large"},
     1},
    {"last piece without '.' is empty",
     {"good, bad.", "x: a, b.c, d"},
     1,
     "x",
     's',
     {"a", "b.c", ""},
     1},
    {"'|' is no comment", {"good, bad.", "| x: a."}, 1, "|x", 's', {"a"}, 1},
    {"a blank before '#' is no comment", {"good, bad.", " #x: a."}, 1, "#x", 's', {"a"}, 1},
    {"a later line without ':' is a feature named Classes",
     {"good, bad.", "a, b."},
     1,
     "Classes",
     's',
     {"a", "b"},
     1},
    {"Continuous with a capital is symbolic",
     {"good, bad.", "age: Continuous, 0, 120, 10."},
     1,
     "age",
     's',
     {"Continuous", "0", "120", "10"},
     1},
    {"continuous",
     {"good, bad.", "age: continuous, 0, 120, 10."},
     1,
     "age",
     'i',
     {"continuous"},
     1},
    {"names and values cut to 25",
     {"good, bad.", k26 + ": " + k26 + ", b."},
     1,
     k25,
     's',
     {k25, "b"},
     1},
    {"continuous without bounds",
     {"good, bad.", "outlook: sunny, rain.", "age: continuous."},
     2,
     "age",
     'i',
     {"continuous"},
     2,
     {FaultyContinuous(3)}},
    {"interval count 0",
     {"good, bad.", "age: continuous, 0, 120, 0."},
     1,
     "age",
     'i',
     {"continuous", "0", "120", "0"},
     1,
     {FaultyContinuous(2)}},
    {"Min above Max",
     {"good, bad.", "age: continuous, 100, 0, 4."},
     1,
     "age",
     'i',
     {"continuous", "100", "0", "4"},
     1,
     {FaultyContinuous(2)}},
    {"Min equal to Max",
     {"good, bad.", "age: continuous, 2.5, 25e-1, 4."},
     1,
     "age",
     'i',
     {"continuous", "2.5", "25e-1", "4"},
     1,
     {FaultyContinuous(2)}},
    {"decimal comma locale: a '.' number converts",
     {"good, bad.", "age: continuous, 0.5, 120, 10."},
     1,
     "age",
     'i',
     {"continuous"},
     1,
     {},
     ','},
    {"no usable line", {"x: a", "# c."}, 0, "", '?', {}, -1},
};

}  // namespace

TEST(ReadNames, LinesAndWhatTheyDeclare) {
  for (const NamesCase& c : kNamesCases) {
    SCOPED_TRACE(c.Title);
    // A new material for each case, because Min, Max and NFeatures are not reset by a reading and
    // would leak into the next one.
    TMaterial m;
    RecordingUi ui;
    const int32_t result = ReadText(m, Join(c.Lines), ui, c.Separator);
    EXPECT_EQ(ui.Errors(), c.Errors);
    // The returned count and the boxes must agree: one box per counted error.
    EXPECT_EQ(result, static_cast<int32_t>(c.Errors.size()));
    EXPECT_EQ(m.FeatureCount, c.FeatureCount);
    EXPECT_EQ(m.ClassCount, m.Features[0].NValues);
    const TFeature& f = m.Features[c.Entry];
    EXPECT_EQ(f.Name, c.Name);
    EXPECT_EQ(f.Kind, c.Kind);
    EXPECT_EQ(ValuesOf(f), c.Values);
  }
}

TEST(ReadNames, ContinuousBoundsAndCounts) {
  TMaterial m;
  RecordingUi ui;
  // The last value 10.0. is cut at its first '.' and gives the whole number 10; 120.25 is followed
  // by a comma and keeps its fraction.
  ASSERT_EQ(ReadText(m,
                     Join({"good, bad.", "outlook: sunny, overcast, rain.",
                           "age: continuous, -1.5e1, 120.25, 10.0.", "windy: true, false."}),
                     ui),
            0);
  const TFeature& age = m.Features[2];
  EXPECT_EQ(age.Min, -15.0);
  EXPECT_EQ(age.Max, 120.25);
  EXPECT_EQ(age.NFeatures, 10);
  // The line has four pieces, but once the bounds are taken the feature counts as one value until
  // the discretisation.
  EXPECT_EQ(age.NValues, 1);
  EXPECT_EQ(age.Values[2], "-1.5e1");  // the value names stay as read
  EXPECT_EQ(m.FeatureCount, 3);
  EXPECT_EQ(m.ClassCount, 2);
  EXPECT_EQ(m.AnnInputCount, 3 + 1 + 2);
}

TEST(ReadNames, BoundsNotConvertedKeepTheirEarlierValues) {
  TMaterial m;
  RecordingUi ui;
  ASSERT_EQ(ReadText(m, Join({"good, bad.", "age: continuous, 1, 99, 7."}), ui), 0);
  // Min converts and becomes 5, then x stops the line: Max keeps 99 and the interval count keeps
  // 7, as the 3 is never looked at.
  EXPECT_EQ(ReadText(m, Join({"good, bad.", "age: continuous, 5, x, 3."}), ui), 1);
  const TFeature& age = m.Features[1];
  EXPECT_EQ(age.Min, 5.0);
  EXPECT_EQ(age.Max, 99.0);
  EXPECT_EQ(age.NFeatures, 7);
  EXPECT_EQ(age.NValues, 4);  // the number of values of the line
}

TEST(ReadNames, EveryLineEndingVariantReadsTheSame) {
  const std::vector<std::string> lines = {"# comment.", "good, bad.", "", "outlook: sunny, rain.",
                                          "age: continuous, 0, 120, 10."};
  for (const auto& variant : testing_support::LineEndingVariants()) {
    SCOPED_TRACE(variant.Name);
    TMaterial m;
    RecordingUi ui;
    EXPECT_EQ(ReadText(m, variant.Join(lines), ui), 0);
    EXPECT_EQ(m.FeatureCount, 2);
    EXPECT_EQ(ValuesOf(m.Features[0]), (std::vector<std::string>{"good", "bad"}));
    EXPECT_EQ(ValuesOf(m.Features[1]), (std::vector<std::string>{"sunny", "rain"}));
    EXPECT_EQ(m.Features[2].NFeatures, 10);
  }
  // Ctrl-Z ends the file: a taken line behind it is not read.
  TMaterial m;
  RecordingUi ui;
  ReadText(m,
           "good, bad.\r\n\x1a"
           "x: a, b.\r\n",
           ui);
  // The class line alone was taken; reading on past the Ctrl-Z would give 1.
  EXPECT_EQ(m.FeatureCount, 0);
}

TEST(ReadNames, TheSixthErrorStopsTheReading) {
  TMaterial m;
  RecordingUi ui;
  std::vector<std::string> lines = {"good, bad."};
  // Seven faulty lines for a limit of six, so the last one must not be reached.
  for (int i = 0; i < 7; ++i) lines.push_back("age: continuous.");
  EXPECT_EQ(ReadText(m, Join(lines), ui), 6);
  EXPECT_FALSE(ui.Ended());
  ASSERT_EQ(ui.Errors().size(), 6u);
  EXPECT_EQ(ui.Errors().back(), FaultyContinuous(7));
  // The table as far as it was filled: the class line and five features.
  EXPECT_EQ(m.FeatureCount, 6);
  // ClassCount is set after the last line, a step the stopped reading never gets to. For the same
  // reason FeatureCount above still includes the class line.
  EXPECT_EQ(m.ClassCount, 0);
  // The next reading starts a fresh count.
  RecordingUi ui2;
  // The count of 6 left in the material is set back to 0 at the start, so this single error gives
  // 1 and the reading runs to its end.
  EXPECT_EQ(ReadText(m, Join({"good, bad.", "age: continuous."}), ui2), 1);
  EXPECT_EQ(m.FeatureCount, 1);
}

TEST(ReadNames, MaterialBeyondTheTablesIsReportedAndCut) {
  {
    // 101 features: the 102nd taken line is reported once, the surplus ignored.
    std::vector<std::string> lines = {"good, bad."};
    for (int i = 1; i <= 103; ++i) lines.push_back("f" + std::to_string(i) + ": a, b.");
    TMaterial m;
    RecordingUi ui;
    EXPECT_EQ(ReadText(m, Join(lines), ui), 1);
    EXPECT_EQ(ui.Errors(),
              std::vector<std::string>{"Nam-bestand line 102: more than 100 features; this line "
                                       "and the following ones are ignored."});
    // The full table counts 101 entries with the class line, and 100 after that one is taken off.
    EXPECT_EQ(m.FeatureCount, 100);
    EXPECT_EQ(m.Features[100].Name, "f100");
  }
  {
    // 300 values: the first 255 kept.
    std::string line = "v:";
    for (int i = 1; i <= 300; ++i) line += (i > 1 ? "," : "") + std::to_string(i);
    TMaterial m;
    RecordingUi ui;
    EXPECT_EQ(ReadText(m, Join({"good, bad.", line + "."}), ui), 1);
    EXPECT_EQ(ui.Errors(), std::vector<std::string>{"Nam-bestand line 2: more than 255 values; "
                                                    "the values after the 255th are ignored."});
    // The surplus values are counted while the line is split, then the number is set back to the
    // table's limit, so that loops up to NValues stay inside Values.
    EXPECT_EQ(m.Features[1].NValues, 255);
    EXPECT_EQ(m.Features[1].Values[255], "255");
  }
  {
    TMaterial m;
    RecordingUi ui;
    EXPECT_EQ(ReadText(m, Join({"good, bad.", "age: continuous, 0, 1, 256."}), ui), 1);
    EXPECT_EQ(ui.Errors(), std::vector<std::string>{"Nam-bestand line 2: more than 255 "
                                                    "intervals; a feature holds at most 255 "
                                                    "values."});
    // The count is refused before it is stored, so the initial 0 stays; Min and Max were already
    // taken by then.
    EXPECT_EQ(m.Features[1].NFeatures, 0);
  }
}

TEST(ReadNames, OpenAndReadFailures) {
  testing_support::TempDir dir;
  TMaterial m;
  RecordingUi ui;
  // Leaves an ErrorCount of 1 in the material, the starting point for the two failed opens.
  ASSERT_EQ(ReadText(m, Join({"good, bad.", "age: continuous."}), ui), 1);
  // An open failure adds to the count left by the previous reading and leaves
  // an empty table.
  EXPECT_EQ(ReadNames(m, dir.File("missing.nam"), FixedLocale(), ui), 2);
  // A directory cannot be opened as a names file and counts as a third error.
  EXPECT_EQ(ReadNames(m, dir.Path(), FixedLocale(), ui), 3);
  EXPECT_EQ(ui.Errors().back(), "ReadNames");
  // An open failure resets the table and never runs the final step that takes off the class line,
  // so this is 0 and not -1.
  EXPECT_EQ(m.FeatureCount, 0);
  EXPECT_EQ(m.Features[0].NValues, 0);

  // A read failure keeps what was taken; ClassCount stays 0.
  RecordingUi ui2;
  // The stream breaks off inside the third line, so the unfinished win is not taken.
  FailingBuf buf("good, bad.\r\noutlook: sunny, rain.\r\nwin");
  std::istream in(&buf);
  // An open stream starts a fresh count, so the three errors before are gone and the read failure
  // is the single one.
  EXPECT_EQ(ReadNamesFrom(m, in, FixedLocale(), ui2), 1);
  EXPECT_EQ(ui2.Errors(), std::vector<std::string>{"ReadNames"});
  // Two entries, the class line and outlook: the failure comes before the class line is taken off
  // the count.
  EXPECT_EQ(m.FeatureCount, 2);
  EXPECT_EQ(m.ClassCount, 0);
  EXPECT_EQ(m.Features[1].Name, "outlook");

  testing_support::WriteFile(dir.File("w.nam"), "yes, no.\nwindy: TRUE, FALSE.\n");
  RecordingUi ui3;
  EXPECT_EQ(ReadNames(m, dir.File("w.nam"), FixedLocale(), ui3), 0);
  EXPECT_EQ(m.FeatureCount, 1);
  EXPECT_TRUE(ui3.Errors().empty());
}

TEST(ValueOrd, ExactCaseSensitiveFirstMatch) {
  TMaterial m;
  RecordingUi ui;
  ReadText(m, Join({"good, bad.", "outlook: sunny, rain, sunny, " + k26 + "."}), ui);
  EXPECT_EQ(ValueOrd(m, 1, "rain", ui), 2);
  EXPECT_EQ(ValueOrd(m, 1, "sunny", ui), 1);      // listed twice: the first wins
  // The stored name lost its z at 25 letters, and the wanted name is cut the same way before
  // comparing, so different long names with the same first 25 letters match.
  EXPECT_EQ(ValueOrd(m, 1, k26 + "xyz", ui), 4);  // both cut to 25
  EXPECT_EQ(ValueOrd(m, 0, "bad", ui), 2);
  EXPECT_TRUE(ui.Errors().empty());
  EXPECT_EQ(m.ErrorCount, 0);

  EXPECT_EQ(ValueOrd(m, 1, "Sunny", ui), 0);
  // Blanks were removed from the stored values but are not removed from the wanted name, so a
  // trailing blank is enough to miss.
  EXPECT_EQ(ValueOrd(m, 1, "rain ", ui), 0);
  EXPECT_EQ(ValueOrd(m, 1, k26 + "!", ui), 4);
  EXPECT_EQ(ui.Errors(), (std::vector<std::string>{"Attribute name Sunny not in NAM-file!",
                                                   "Attribute name rain  not in NAM-file!"}));
  EXPECT_EQ(m.ErrorCount, 2);
  // An entry outside the table is a failure of its own, not counted.
  EXPECT_EQ(ValueOrd(m, 101, "x", ui), 0);
  EXPECT_EQ(ui.Errors().back(), "ValueOrd");
  EXPECT_EQ(m.ErrorCount, 2);
}

TEST(DeleteBlancs, RemovesBlanksOnly) {
  RecordingUi ui;
  // Blanks at the start, in a pair and at the end all go, while the tab is kept because it is
  // another character.
  std::string text = " a b\tc  d ";
  DeleteBlancs(text, ui);
  EXPECT_EQ(text, "ab\tcd");
}
