/*
 * Exports small materials into a temporary folder and compares the files byte for byte, along with
 * the messages a RecordingUi collects. Weather builds its material through the names and example
 * readers, while Continuous fills the fields by hand so that bounds and values can be chosen
 * freely. The last test calls NamReprToAnnRepr directly to see which vector entries it touches.
 */
#include "material/ann_export.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>

#include "base/recording_ui.h"
#include "base/test_support.h"
#include "material/example_reader.h"
#include "material/names_reader.h"

using testing_support::FixedLocale;
using testing_support::ReadFile;
using testing_support::TempDir;

namespace {

// outlook (sunny, overcast, rain), age (continuous, 0..120), classes good, bad.
TMaterial Weather(const std::string& learn, const std::string& test) {
  TMaterial m;
  // Messages from the readers go to this local object and are dropped, so a test's own RecordingUi
  // holds only what the export reports.
  RecordingUi ui;
  std::istringstream names(
      "good, bad.\noutlook: sunny, overcast, rain.\n"
      "age: continuous, 0, 120, 10.\n");
  ReadNamesFrom(m, names, FixedLocale(), ui);
  std::istringstream l(learn), t(test);
  ReadExamplesFrom(m, ExampleKind::Learn, l, FixedLocale(), ui);
  ReadExamplesFrom(m, ExampleKind::Test, t, FixedLocale(), ui);
  // Reading from streams is given no file names, so they are set here. The export returns at once
  // while NamFile is empty, and the other two appear in its messages.
  m.NamFile = "w.nam";
  m.DatFile = "w.dat";
  m.TesFile = "w.tes";
  return m;
}

// One continuous feature x with the given bounds and the values as read.
TMaterial Continuous(double min, double max, const std::vector<double>& values) {
  TMaterial m;
  m.NamFile = "x.nam";
  m.FeatureCount = 1;
  m.ClassCount = 1;
  m.Features[0].Kind = 's';
  m.Features[0].NValues = 1;
  TFeature& x = m.Features[1];
  x.Name = "x";
  // Any kind but 's' takes the export's path for continuous features.
  x.Kind = 'i';
  x.NValues = 1;
  x.Min = min;
  x.Max = max;
  m.LearnExamples.Clear(2);
  for (double v : values) {
    // Position 0 is the class and position 1 is x. The class is 1 throughout, so every exported
    // line ends with the output 1.0.
    const double row[2] = {1, v};
    m.LearnExamples.Append(row);
  }
  return m;
}

}  // namespace

TEST(AnnExport, TheWorkedExample) {
  TempDir dir;
  TMaterial m = Weather("overcast,30,bad\nsunny,120,good\n", "rain,0,bad\n");
  RecordingUi ui;
  TranslateToAnnClick(m, ui, dir.Path());
  EXPECT_TRUE(ui.Errors().empty());
  // Overcast is the second of three values, giving 0 1 0; 30 / 120 is 0.25; bad is the second
  // class, giving 0 1.
  EXPECT_EQ(ReadFile(dir.File("ann.lrn")),
            "0.0 1.0 0.0 0.2500 0.0 1.0 \r\n"
            "1.0 0.0 0.0 1.0000 1.0 0.0 \r\n");
  EXPECT_EQ(ReadFile(dir.File("ann.tst")), "0.0 0.0 1.0 0.0000 0.0 1.0 \r\n");
  EXPECT_EQ(ui.Lines(Memo::LoaderMemo1),
            (std::vector<std::string>{"w.dat translated to ANN-format (ann.lrn)",
                                      "w.tes translated to ANN-format (ann.tst)"}));
  // Three inputs for outlook and one for age; the export stores the count in the material.
  EXPECT_EQ(m.AnnInputCount, 4);
}

TEST(AnnExport, ContinuousInputsAreDividedByTheRangeAndRightAligned) {
  TempDir dir;
  // The number is not shifted by Min first: 150 in 100..200 gives 1.5.
  TMaterial m = Continuous(100, 200, {150, 25, 1250, -25, 0});
  RecordingUi ui;
  TranslateToAnnClick(m, ui, dir.Path());
  // Each value is divided by 200 - 100 = 100. 12.5000 and -0.2500 take seven characters, one more
  // than the padding width, and are written in full.
  EXPECT_EQ(ReadFile(dir.File("ann.lrn")),
            "1.5000 1.0 \r\n"
            "0.2500 1.0 \r\n"
            "12.5000 1.0 \r\n"
            "-0.2500 1.0 \r\n"
            "0.0000 1.0 \r\n");
}

TEST(AnnExport, NamesNotFoundGiveZeroInputsAndOutputs) {
  TempDir dir;
  // A value and a class name that were not found are stored as 0.
  TMaterial m = Weather("cloudy,60,bad\nrain,60,maybe\n", "");
  RecordingUi ui;
  TranslateToAnnClick(m, ui, dir.Path());
  // Cloudy leaves the three outlook inputs 0 while age still gives 60 / 120 = 0.5. In the second
  // line the unknown class leaves both outputs 0.
  EXPECT_EQ(ReadFile(dir.File("ann.lrn")),
            "0.0 0.0 0.0 0.5000 0.0 1.0 \r\n"
            "0.0 0.0 1.0 0.5000 0.0 0.0 \r\n");
  // An empty table gives an empty file, and an empty DatFile a line that
  // begins with the blank.
  EXPECT_EQ(ReadFile(dir.File("ann.tst")), "");
  m.DatFile.clear();
  TranslateToAnnClick(m, ui, dir.Path());
  // The recorder keeps the two lines of the first export, so the second export starts at index 2.
  EXPECT_EQ(ui.Lines(Memo::LoaderMemo1)[2], " translated to ANN-format (ann.lrn)");
}

TEST(AnnExport, WhatIsNotExported) {
  TempDir dir;
  {
    // No names file read: nothing written.
    TMaterial m = Weather("overcast,30,bad\n", "");
    m.NamFile.clear();
    RecordingUi ui;
    TranslateToAnnClick(m, ui, dir.Path());
    EXPECT_FALSE(std::filesystem::exists(dir.File("ann.lrn")));
    EXPECT_TRUE(ui.Events().empty());
  }
  {
    // More inputs than the network format holds.
    TMaterial m = Weather("", "");
    // 100 inputs for outlook plus 1 for age make 101, one too many. The example tables are empty,
    // so the changed count meets no stored values.
    m.Features[1].NValues = 100;
    RecordingUi ui;
    TranslateToAnnClick(m, ui, dir.Path());
    EXPECT_EQ(ui.Errors(), std::vector<std::string>{
                               "The material needs 101 network inputs and 2 outputs; the network "
                               "format holds at most 100 inputs and 100 outputs. Nothing was "
                               "written."});
    EXPECT_FALSE(std::filesystem::exists(dir.File("ann.lrn")));
    // 99 + 1 = 100 is exactly the limit and is accepted. The error count below stays at 1 because
    // the same recorder still holds the first refusal.
    m.Features[1].NValues = 99;
    TranslateToAnnClick(m, ui, dir.Path());
    EXPECT_EQ(ui.Errors().size(), 1u);
    EXPECT_TRUE(std::filesystem::exists(dir.File("ann.lrn")));
    // The next block shares this folder and expects no ann.lrn, so the empty file must go.
    std::filesystem::remove(dir.File("ann.lrn"));
  }
  {
    // A continuous feature without a range.
    TMaterial m = Continuous(5, 5, {5, 5});
    RecordingUi ui;
    TranslateToAnnClick(m, ui, dir.Path());
    EXPECT_EQ(ui.Errors(), std::vector<std::string>{"Feature x has Max equal to Min, so its "
                                                    "network input cannot be computed. Nothing "
                                                    "was written."});
    EXPECT_FALSE(std::filesystem::exists(dir.File("ann.lrn")));
  }
  {
    // A file that cannot be created.
    TMaterial m = Weather("overcast,30,bad\n", "");
    RecordingUi ui;
    // The folder "missing" does not exist. The failure is reported under the name given to the
    // Guard in TranslateToAnnClick, and the "translated" line is not reached because it follows
    // the write.
    TranslateToAnnClick(m, ui, dir.File("missing"));
    EXPECT_EQ(ui.Errors(), std::vector<std::string>{"DatMatClick"});
    EXPECT_TRUE(ui.Lines(Memo::LoaderMemo1).empty());
  }
}

// A disk that fills while ann.tst is written: ann.lrn is the new one, ann.tst
// the earlier one byte for byte, and no temporary file is left.
TEST(AnnExport, ADiskThatFillsKeepsTheEarlierFile) {
  TempDir dir;
  std::string test;
  // Each exported line is 29 bytes, so 200 of them need 5800 and exceed the limit of 1000 below,
  // while the single learning example fits.
  for (int e = 0; e < 200; ++e) test += "rain,0,bad\n";
  TMaterial m = Weather("overcast,30,bad\n", test);
  testing_support::WriteFile(dir.File("ann.tst"), "the earlier export\r\n");
  RecordingUi ui;
  {
    // The inner block ends the limit before the results are checked.
    testing_support::FileSizeLimit limit(1000);
    TranslateToAnnClick(m, ui, dir.Path());
  }
  EXPECT_EQ(ui.Errors(), std::vector<std::string>{"DatMatClick"});
  EXPECT_EQ(ui.Lines(Memo::LoaderMemo1),
            std::vector<std::string>{"w.dat translated to ANN-format (ann.lrn)"});
  EXPECT_EQ(ReadFile(dir.File("ann.lrn")), "0.0 1.0 0.0 0.2500 0.0 1.0 \r\n");
  EXPECT_EQ(ReadFile(dir.File("ann.tst")), "the earlier export\r\n");
  EXPECT_EQ(testing_support::FolderEntries(dir.Path()),
            (std::vector<std::string>{"ann.lrn", "ann.tst"}));
}

TEST(AnnExport, NamReprToAnnReprStaysInsideItsVectors) {
  TMaterial m = Weather("overcast,30,bad\n", "");
  RecordingUi ui;
  AnnVector inputs, outputs;
  // 7 is a value the encoder would not write here, so any entry still 7 was left alone.
  inputs.fill(7);
  outputs.fill(7);
  NamReprToAnnRepr(m, 4, 2, m.LearnExamples[1], inputs, outputs, ui);
  EXPECT_TRUE(ui.Errors().empty());
  // Entry 0 and entry 5, just past the four inputs, keep their 7; the entries between are cleared
  // and then set from overcast and 30 / 120.
  EXPECT_EQ(std::vector<double>(inputs.begin(), inputs.begin() + 6),
            (std::vector<double>{7, 0, 1, 0, 0.25, 7}));
  EXPECT_EQ(std::vector<double>(outputs.begin(), outputs.begin() + 4),
            (std::vector<double>{7, 0, 1, 7}));
  // 101 is over the capacity of 100 and is refused before anything is written. In the next call 3
  // inputs hold outlook but not age, which needs entry 4. Each call adds one message.
  NamReprToAnnRepr(m, 101, 2, m.LearnExamples[1], inputs, outputs, ui);
  NamReprToAnnRepr(m, 3, 2, m.LearnExamples[1], inputs, outputs, ui);
  EXPECT_EQ(ui.Errors(), (std::vector<std::string>{"NamReprToAnnRepr", "NamReprToAnnRepr"}));
}
