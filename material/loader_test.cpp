/*
 * Clicks the load dialog's buttons without a window and checks what is left in the material, the
 * edits, the memo and the error boxes. A test writes small names and example files into a
 * temporary directory, queues the path that the file dialog will hand out, and calls the handler.
 * A names file carries the load on to the example files that share its stem. One TMaterial often
 * goes through several clicks, so later checks depend on what earlier clicks left in it.
 */
#include "material/loader.h"

#include <gtest/gtest.h>

#include "base/guard.h"
#include "base/recording_ui.h"
#include "base/test_support.h"

using testing_support::FixedLocale;
using testing_support::TempDir;
using testing_support::WriteFile;

namespace {

std::vector<std::string> Memo1(const RecordingUi& ui) {
  return ui.Lines(Memo::LoaderMemo1);
}

// A names file good/bad with one continuous feature, and its examples.
void WriteAge(const TempDir& dir, const std::string& stem, int learn, int test) {
  WriteFile(dir.File(stem + ".nam"), "good, bad.\nage: continuous, 0, 120, 10.\n");
  std::string dat, tes;
  // A count of 0 gives an empty file, while a negative count leaves that file unwritten: -1 for
  // learn makes a stem without a learning file.
  for (int i = 0; i < learn; ++i) dat += "30,good\n";
  for (int i = 0; i < test; ++i) tes += "60,bad\n";
  if (learn >= 0) WriteFile(dir.File(stem + ".dat"), dat);
  if (test >= 0) WriteFile(dir.File(stem + ".tes"), tes);
}

}  // namespace

TEST(Loader, ANamesFileReadsItsLearningAndTestFiles) {
  TempDir dir;
  WriteAge(dir, "age", 3, 2);
  TMaterial m;
  RecordingUi ui;
  LoaderFormCreate(ui);
  EXPECT_FALSE(ui.GetText(Edit::LoaderEdit1).empty());
  ui.QueueFile(FileDialog::LoaderOpenDialog1, dir.File("age.nam"));
  NamNameBClick(m, FixedLocale(), ui);
  EXPECT_EQ(ui.LastFilterIndex(), 1);
  EXPECT_TRUE(ui.Errors().empty());
  EXPECT_EQ(Memo1(ui),
            (std::vector<std::string>{"Names:", "Classes: good, bad, ", "age: continuous, ", "",
                                      "3 dat-elements readed.", "2 tes-elements readed."}));
  EXPECT_EQ(m.NamFile, dir.File("age.nam"));
  EXPECT_EQ(m.Stem, dir.File("age"));
  EXPECT_EQ(m.DatFile, dir.File("age.dat"));
  EXPECT_EQ(m.TesFile, dir.File("age.tes"));
  EXPECT_EQ(ui.GetText(Edit::NamNameE), m.NamFile);
  EXPECT_EQ(ui.GetText(Edit::DatNameE), m.DatFile);
  EXPECT_EQ(ui.GetText(Edit::TesNameE), m.TesFile);
  for (Button b : {Button::DatMatB, Button::TesMatB, Button::TranslateToAnn})
    EXPECT_TRUE(ui.Enabled(b)) << ControlName(b);

  // LoadMaterial returns what the tables hold; the memo keeps the first load.
  ui.LoaderScript = [&] {
    ui.QueueFile(FileDialog::LoaderOpenDialog1, dir.File("age.nam"));
    NamNameBClick(m, FixedLocale(), ui);
  };
  const LoadCounts counts = LoadMaterial(m, ui);
  // Still 3 and 2 after the second load of the same files: reading replaces the examples instead
  // of adding to them, which would give 6 and 4.
  EXPECT_EQ(counts.LearnCount, 3);
  EXPECT_EQ(counts.TestCount, 2);
  // Six lines from the load before the dialog and six from the one inside it, so index 6 is where
  // the second block starts.
  EXPECT_EQ(Memo1(ui).size(), 12u);
  EXPECT_EQ(Memo1(ui)[6], "Names:");
}

TEST(Loader, CancelOnNamChangesNothingButNamFile) {
  TempDir dir;
  WriteAge(dir, "age", 3, 2);
  TMaterial m;
  RecordingUi ui;
  // Queued paths are handed out one per dialog; once none is left, the dialog answers with an
  // empty name, which is how a cancel is played.
  ui.QueueFile(FileDialog::LoaderOpenDialog1, dir.File("age.nam"));
  NamNameBClick(m, FixedLocale(), ui);
  ui.ClearEvents();
  NamNameBClick(m, FixedLocale(), ui);  // cancelled: ""
  // The empty answer lands in NamFile, while the stem, the features and the examples of the good
  // load stay.
  EXPECT_EQ(m.NamFile, "");
  EXPECT_EQ(m.Stem, dir.File("age"));
  EXPECT_EQ(m.FeatureCount, 1);
  EXPECT_EQ(m.LearnCount(), 3);
  EXPECT_EQ(ui.Events(), std::vector<std::string>{"choose 1: "});
  // Cancelling Dat or Tes changes nothing at all.
  DatMatBClick(m, FixedLocale(), ui);
  TesMatBClick(m, FixedLocale(), ui);
  EXPECT_EQ(ui.Events(), (std::vector<std::string>{"choose 1: ", "choose 2: ", "choose 3: "}));
  EXPECT_EQ(m.DatFile, dir.File("age.dat"));
}

TEST(Loader, ANamesFileWithoutALearningFileKeepsTheEarlierExamples) {
  TempDir dir;
  WriteAge(dir, "first", 3, 2);
  // No second.dat is written, but second.tes has four lines, so the tables end up holding 3
  // examples of the first stem and 4 of the second.
  WriteAge(dir, "second", -1, 4);
  TMaterial m;
  RecordingUi ui;
  ui.QueueFile(FileDialog::LoaderOpenDialog1, dir.File("first.nam"));
  ui.QueueFile(FileDialog::LoaderOpenDialog1, dir.File("second.nam"));
  NamNameBClick(m, FixedLocale(), ui);
  NamNameBClick(m, FixedLocale(), ui);
  EXPECT_TRUE(ui.Errors().empty());
  EXPECT_EQ(m.Stem, dir.File("second"));
  EXPECT_EQ(m.LearnCount(), 3);
  EXPECT_EQ(m.DatFile, dir.File("first.dat"));
  EXPECT_EQ(ui.GetText(Edit::DatNameE), dir.File("first.dat"));
  EXPECT_EQ(m.TestCount(), 4);
  EXPECT_EQ(Memo1(ui).back(), "4 tes-elements readed.");
}

TEST(Loader, ReadingErrors) {
  TempDir dir;
  WriteAge(dir, "age", 3, 2);
  WriteFile(dir.File("age.dat"), "30,good\nx,good\n40,bad\n");
  TMaterial m;
  RecordingUi ui;
  ui.QueueFile(FileDialog::LoaderOpenDialog1, dir.File("age.nam"));
  ui.LoaderScript = [&] { NamNameBClick(m, FixedLocale(), ui); };
  const LoadCounts counts = LoadMaterial(m, ui);
  // The faulty line's box, then the reading's; the test file is not read.
  EXPECT_EQ(ui.Errors(), (std::vector<std::string>{"Converting error during processing line x,good",
                                                   "Error reading " + dir.File("age.dat")}));
  // The faulty line is left out and reading goes on: the rows 30 and 40 remain.
  EXPECT_EQ(counts.LearnCount, 2);
  EXPECT_EQ(counts.TestCount, 0);
  EXPECT_EQ(m.DatFile, "");
  EXPECT_EQ(m.TesFile, "");
  EXPECT_EQ(Memo1(ui).back(), "");  // no count line

  // A names file with errors: its box, NamFile emptied, the rest unchanged.
  WriteFile(dir.File("bad.nam"), "good, bad.\nage: continuous.\n");
  // This learning file has one line; LearnCount staying 2 further down shows that it was not read
  // after the faulty names file.
  WriteFile(dir.File("bad.dat"), "30,good\n");
  RecordingUi ui2;
  ui2.QueueFile(FileDialog::LoaderOpenDialog1, dir.File("bad.nam"));
  NamNameBClick(m, FixedLocale(), ui2);
  EXPECT_EQ(ui2.Errors().back(), "Error reading " + dir.File("bad.nam"));
  EXPECT_EQ(m.NamFile, "");
  EXPECT_EQ(m.Stem, dir.File("age"));
  EXPECT_EQ(m.LearnCount(), 2);
  EXPECT_FALSE(ui2.Enabled(Button::TranslateToAnn));

  // The Dat button with a faulty file empties DatFile and its edit.
  RecordingUi ui3;
  ui3.SetText(Edit::DatNameE, "shown");
  ui3.QueueFile(FileDialog::LoaderOpenDialog1, dir.File("bad.nam"));
  DatMatBClick(m, FixedLocale(), ui3);
  EXPECT_EQ(ui3.Errors().back(), "Error reading " + dir.File("bad.nam"));
  EXPECT_EQ(ui3.GetText(Edit::DatNameE), "");
  EXPECT_EQ(m.DatFile, "");

  // The Tes button with a good file.
  ui3.QueueFile(FileDialog::LoaderOpenDialog1, dir.File("age.tes"));
  TesMatBClick(m, FixedLocale(), ui3);
  EXPECT_EQ(ui3.LastFilterIndex(), 3);
  EXPECT_EQ(m.TesFile, dir.File("age.tes"));
  EXPECT_EQ(ui3.GetText(Edit::TesNameE), m.TesFile);
  EXPECT_EQ(Memo1(ui3).back(), "2 tes-elements readed.");
}

TEST(Loader, TheStemIsThePathWithoutItsLastFourCharacters) {
  TempDir dir;
  WriteFile(dir.File("data.names"), "good, bad.\nage: continuous, 0, 120, 10.\n");
  // data.names without its last four characters is data.n, so the companions are sought as
  // data.n.dat and data.n.tes, not as data.dat.
  WriteFile(dir.File("data.n.dat"), "30,good\n");
  WriteFile(dir.File("data.n.tes"), "30,good\n40,bad\n");
  TMaterial m;
  RecordingUi ui;
  ui.QueueFile(FileDialog::LoaderOpenDialog1, dir.File("data.names"));
  NamNameBClick(m, FixedLocale(), ui);
  EXPECT_EQ(m.Stem, dir.File("data.n"));
  EXPECT_EQ(m.LearnCount(), 1);
  EXPECT_EQ(m.TestCount(), 2);
}

TEST(Loader, Exist) {
  TempDir dir;
  RecordingUi ui;
  WriteFile(dir.File("a.nam"), "");
  EXPECT_TRUE(Exist(dir.File("a.nam"), ui));
  EXPECT_FALSE(Exist("", ui));
  EXPECT_FALSE(Exist(dir.File("b.nam"), ui));
  // A directory is refused although the path is there.
  EXPECT_FALSE(Exist(dir.Path(), ui));
  EXPECT_TRUE(ui.Errors().empty());
}

TEST(Loader, TheSixthErrorStopsThatReadingAndKeepsNoExamples) {
  TempDir dir;
  WriteAge(dir, "age", 3, 2);
  TMaterial m;
  RecordingUi first;
  first.QueueFile(FileDialog::LoaderOpenDialog1, dir.File("age.nam"));
  // Fills both tables first, so that the zero counts below prove they were emptied and not just
  // never filled.
  NamNameBClick(m, FixedLocale(), first);
  ASSERT_EQ(m.LearnCount(), 3);
  std::string tes = "60,bad\n";
  // One good line, then seven faulty ones: the sixth error ends the reading, so the seventh faulty
  // line gets no box.
  for (int i = 0; i < 7; ++i) tes += "x,good\n";
  WriteFile(dir.File("bad.tes"), tes);
  RecordingUi ui;
  ui.QueueFile(FileDialog::LoaderOpenDialog1, dir.File("bad.tes"));
  TesMatBClick(m, FixedLocale(), ui);
  EXPECT_FALSE(ui.Ended());
  std::vector<std::string> boxes(6, "Converting error during processing line x,good");
  boxes.push_back("Reading " + dir.File("bad.tes") + " stopped after too many errors.");
  EXPECT_EQ(ui.Errors(), boxes);
  // The learning examples go too, although the faulty file was a test file.
  EXPECT_EQ(m.LearnCount(), 0);
  EXPECT_EQ(m.TestCount(), 0);
  EXPECT_EQ(m.TesFile, "");
  EXPECT_EQ(ui.GetText(Edit::TesNameE), "");
  // The same names file reads its own files again.
  RecordingUi again;
  again.QueueFile(FileDialog::LoaderOpenDialog1, dir.File("age.nam"));
  NamNameBClick(m, FixedLocale(), again);
  EXPECT_TRUE(again.Errors().empty());
  EXPECT_EQ(m.LearnCount(), 3);
  EXPECT_EQ(m.TestCount(), 2);
}

TEST(Loader, AFailureInOneStepDoesNotStopTheNext) {
  // A file dialog that fails once.
  struct FailingDialogUi : RecordingUi {
    std::string ChooseFile(FileDialog dialog, int filterIndex) override {
      // The base call comes first so that the request is still recorded; Fail then leaves by an
      // exception, so there is no file name to return.
      RecordingUi::ChooseFile(dialog, filterIndex);
      Fail("the dialog failed");
    }
  };
  TempDir dir;
  WriteAge(dir, "age", 3, 2);
  TMaterial m;
  RecordingUi first;
  first.QueueFile(FileDialog::LoaderOpenDialog1, dir.File("age.nam"));
  NamNameBClick(m, FixedLocale(), first);
  // New file sizes, 4 and 5 instead of 3 and 2, tell a fresh reading from examples left over from
  // the first load.
  WriteAge(dir, "age", 4, 5);
  FailingDialogUi ui;
  NamNameBClick(m, FixedLocale(), ui);
  // One box for the names step alone: its failure is caught there, and the two later steps still
  // run.
  EXPECT_EQ(ui.Errors(), std::vector<std::string>{"DatMatClick load names"});
  // The steps of the learning and test file ran with the stem held before.
  EXPECT_EQ(m.LearnCount(), 4);
  EXPECT_EQ(m.TestCount(), 5);
  DatMatBClick(m, FixedLocale(), ui);
  EXPECT_EQ(ui.Errors().back(), "DatMatClick");
}
