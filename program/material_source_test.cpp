/*
 * Compares two ways to the same material: an importer's input read in memory, and the same input
 * imported to files whose stem is then read. ExpectTheSameAsThroughFiles runs both and
 * ExpectSameMaterial compares the outcomes, errors included, so that a load both ways refuse is
 * compared too. A table of ARFF, CSV and C4.5 inputs and the data sets, when present, feed this
 * comparison. The remaining tests look at ReadMaterial directly: its error values, the original
 * names, a stem with and without its test file, and which extensions count as an import.
 */
#include "program/material_source.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "base/test_support.h"

using testing_support::FolderEntries;
using testing_support::TempDir;
using testing_support::WriteFile;

namespace {

// Every part of the material a learning or a test depends on, field by field.
void ExpectSameMaterial(const LoadedMaterial& memory, const LoadedMaterial& files) {
  EXPECT_EQ(memory.Error.Text(), files.Error.Text());
  EXPECT_EQ(memory.HaveTest, files.HaveTest);
  const TMaterial& a = *memory.Material;
  const TMaterial& b = *files.Material;
  // An ASSERT leaves the function at once: the loop below indexes both materials by this one
  // count.
  ASSERT_EQ(a.FeatureCount, b.FeatureCount);
  EXPECT_EQ(a.ClassCount, b.ClassCount);
  // Index 0 is compared as well as 1 to FeatureCount. The bound by MaxFeatures keeps the index in
  // range should a refused load leave a larger count.
  for (int f = 0; f <= std::min(a.FeatureCount, MaxFeatures); ++f) {
    SCOPED_TRACE("feature " + std::to_string(f));
    const TFeature& x = a.Features[f];
    const TFeature& y = b.Features[f];
    EXPECT_EQ(x.Name, y.Name);
    EXPECT_EQ(x.Kind, y.Kind);
    EXPECT_EQ(x.NValues, y.NValues);
    EXPECT_EQ(x.Values, y.Values);
    EXPECT_EQ(x.Min, y.Min);
    EXPECT_EQ(x.Max, y.Max);
    EXPECT_EQ(x.NFeatures, y.NFeatures);
    EXPECT_EQ(memory.Names.Feature(a, f), files.Names.Feature(b, f));
    for (int32_t v = 1; v <= std::min(x.NValues, MaxValues); ++v)
      EXPECT_EQ(memory.Names.Value(a, f, v), files.Names.Value(b, f, v));
  }
  for (auto [x, y] : {std::pair{&a.LearnExamples, &b.LearnExamples},
                      std::pair{&a.TestExamples, &b.TestExamples}}) {
    ASSERT_EQ(x->Count(), y->Count());
    ASSERT_EQ(x->Width(), y->Width());
    EXPECT_EQ(x->AsRead, y->AsRead);
    // Examples are numbered from 1, while the features of an example run from 0 to Width() - 1.
    for (int32_t e = 1; e <= x->Count(); ++e)
      for (int f = 0; f < x->Width(); ++f)
        ASSERT_EQ(x->Value(e, f), y->Value(e, f)) << "example " << e << ", feature " << f;
  }
  EXPECT_EQ(a.ClassFraction, b.ClassFraction);
  EXPECT_EQ(a.ConditionBits, b.ConditionBits);
  EXPECT_EQ(a.RuleLength, b.RuleLength);
  EXPECT_EQ(a.NamesReadWithoutError, b.NamesReadWithoutError);
  EXPECT_EQ(a.DatFile, b.DatFile);
  EXPECT_EQ(a.TesFile, b.TesFile);
  EXPECT_EQ(memory.Summary, files.Summary);
}

// `input` (and the test input, when given) of `dir` read in memory, which must
// leave the folder as it was; then imported to files beside it and their stem
// read, the original names from the import and from the map beside the stem.
void ExpectTheSameAsThroughFiles(const TempDir& dir, const std::string& input,
                                 const ImportOptions& options, MaterialParts parts) {
  // Set on the function's own copy of parts, so that the original names are asked for on both
  // sides and their comparison means something.
  parts.WithOriginalNames = true;
  const std::vector<std::string> before = FolderEntries(dir.Path());
  // The reading in memory has to come first: the import below writes files into this folder, and
  // the listing would no longer show what the reading itself did.
  const LoadedMaterial memory = ReadMaterial(input, options, parts);
  EXPECT_EQ(FolderEntries(dir.Path()), before) << "written in memory";

  ImportOptions o = options;
  o.Inputs = {input};
  if (!parts.TestInput.empty()) o.Inputs.push_back(parts.TestInput);
  o.OutStem = input.substr(0, input.rfind('.'));
  const ImportResult imported = ImportMaterial(o);
  ASSERT_EQ(imported.Error, "");
  // Now a stem, so the import options are left at their defaults and parts.TestInput has no
  // effect; test examples come from the written STEM.tes.
  LoadedMaterial files = ReadMaterial(o.OutStem, {}, parts);
  // Reading a stem yields no summary, so the one of the import to files is put in its place.
  files.Summary = imported.Summary;
  ExpectSameMaterial(memory, files);
}

struct SourceCase {
  const char* Title;
  // Name and text of the files to write; a null text stands for the generated wide table.
  std::vector<std::pair<const char*, const char*>> Files;
  const char* Input;
  const char* TestInput;  // "": none
  void (*Adjust)(ImportOptions&);
  bool TestWhenPresent;
  bool Loads;  // whether the material loads, or the load refuses it
};

void Keep(ImportOptions&) {}

// Each attribute but the class has one '?' among the eight examples, and 'light rain' has a blank
// that the importer replaces in the name.
const char* const kArff =
    "% symbolic, numeric and missing values\n@relation r\n"
    "@attribute outlook {sunny, overcast, 'light rain'}\n@attribute temp real\n"
    "@attribute humidity integer\n@attribute windy {yes, no}\n@attribute play {p, q}\n@data\n"
    "sunny,85.5,85,no,q\novercast,?,90,yes,p\n'light rain',70.25,?,no,p\n?,68,80,?,p\n"
    "sunny,72,95,no,q\novercast,64,65,yes,p\n'light rain',75.125,80,no,p\nsunny,69,70,yes,q\n";

// Numbers on both sides of the learning range: temp 60 and 90 against 64 to 85.5, humidity 60 and
// 99 against 65 to 95.
const char* const kArffTest =
    "@relation r\n@attribute outlook {sunny, overcast, 'light rain'}\n@attribute temp real\n"
    "@attribute humidity integer\n@attribute windy {yes, no}\n@attribute play {p, q}\n@data\n"
    "sunny,90,60,yes,q\n?,60,99,no,p\n";

// 24 examples of three classes, two numeric features and a symbolic one.
std::string ThreeClassCsv(char separator) {
  std::string csv = std::string("a") + separator + "b" + separator + "kind" + separator + "c\n";
  for (int i = 0; i < 24; ++i) {
    const std::string a = std::to_string(i % 7) + "." + std::to_string(i % 3);
    // Empty for i = 0, 5, 10, 15 and 20, so five of the 24 examples have a missing value;
    // otherwise it falls from 97 at i = 1 to 31 at i = 23.
    const std::string b = i % 5 == 0 ? "" : std::to_string(100 - 3 * i);
    const char* kind = i % 4 == 0 ? "x" : i % 4 == 1 ? "y" : "z z";
    const char* cls = i < 10 ? "low" : i < 18 ? "mid" : "high";
    csv += a + separator + b + separator + kind + separator + cls + "\n";
  }
  return csv;
}

TEST(MaterialSource, AnImportInMemoryIsTheMaterialOfTheWrittenFiles) {
  // The cases keep c_str() pointers into these strings, which therefore must stay alive and
  // unchanged while the cases are used.
  static const std::string csvSemicolon = ThreeClassCsv(';');
  static const std::string csvTab = ThreeClassCsv('\t');
  static const std::string csvComma = ThreeClassCsv(',');
  // Covers a comment after '|', an ignored column, a value list over two lines and a discrete
  // feature whose values the names file does not list.
  const char* const names =
      "good, bad.   | the classes\nage: continuous.\nid: ignore.\ncolour: red, dark blue,\n"
      "  green.\nsize: discrete 3.\n";
  const char* const data =
      "30, 1, red, S, good\n?, 2, dark blue, M, bad.\n45.5, 3, ?, L, good\n"
      "52, 4, green, M, bad\n";
  const char* const test = "20, 5, green, M, bad\n61.5, 6, red, S, good\n";
  const SourceCase cases[] = {
      {"ARFF with symbolic, numeric and missing values",
       {{"w.arff", kArff}},
       "w.arff",
       "",
       Keep,
       true,
       true},
      {"ARFF with a test file, the most frequent value",
       {{"w.arff", kArff}, {"w-test.arff", kArffTest}},
       "w.arff",
       "w-test.arff",
       [](ImportOptions& o) { o.Missing = MissingPolicy::Mode; },
       true,
       true},
      {"ARFF with a test file left unread",
       {{"w.arff", kArff}, {"w-test.arff", kArffTest}},
       "w.arff",
       "w-test.arff",
       Keep,
       false,
       true},
      {"CSV, ';' detected, examples with a missing value dropped",
       {{"t.csv", csvSemicolon.c_str()}},
       "t.csv",
       "",
       [](ImportOptions& o) { o.Missing = MissingPolicy::Drop; },
       true,
       true},
      {"CSV, tab detected, the class not last",
       {{"t.csv", csvTab.c_str()}},
       "t.csv",
       "",
       [](ImportOptions& o) { o.ClassName = "kind"; },
       true,
       true},
      {"CSV with the extension in capitals, a test split",
       {{"T.CSV", csvComma.c_str()}},
       "T.CSV",
       "",
       [](ImportOptions& o) {
         // The split is drawn anew by the import in memory and by the one to files, and must come
         // out alike.
         o.TestFraction = 0.3;
         o.SplitSeed = 5;
       },
       true,
       true},
      {"C4.5 names, data and test",
       {{"u.names", names}, {"u.data", data}, {"u.test", test}},
       "u.names",
       "",
       [](ImportOptions& o) { o.Intervals = 4; },
       true,
       true},
      {"C4.5 taken by its data file",
       {{"u.names", names}, {"u.data", data}, {"u.test", test}},
       "u.data",
       "",
       Keep,
       true,
       true},
      {"C4.5, equal-width bins",
       {{"u.names", names}, {"u.data", data}, {"u.test", test}},
       "u.names",
       "",
       [](ImportOptions& o) {
         o.Bins = Binning::Width;
         o.Intervals = 3;
       },
       true,
       true},
      {"CSV, equal-frequency bins and a test split",
       {{"t.csv", csvComma.c_str()}},
       "t.csv",
       "",
       [](ImportOptions& o) {
         o.Bins = Binning::Frequency;
         o.Intervals = 4;
         o.TestFraction = 0.25;
       },
       true,
       true},
      {"CSV, MDL bins",
       {{"t.csv", csvComma.c_str()}},
       "t.csv",
       "",
       [](ImportOptions& o) { o.Bins = Binning::Mdl; },
       true,
       true},
      {"CSV without a test file or a split: an empty test file",
       {{"s.csv", "x,c\n1,a\n2,b\n"}},
       "s.csv",
       "",
       Keep,
       true,
       true},
      {"CSV with more values than the material holds: the load refuses it",
       {{"wide.csv", nullptr}},
       "wide.csv",
       "",
       [](ImportOptions& o) { o.TestFraction = 0.5; },
       true,
       false},
  };
  // 300 different values, v0 to v299, in one symbolic column, with the classes b and a in turn.
  std::string wide = "wide,c\n";
  for (int i = 0; i < 300; ++i) wide += "v" + std::to_string(i) + "," + (i % 2 ? "a" : "b") + "\n";
  for (const SourceCase& c : cases) {
    SCOPED_TRACE(c.Title);
    // A folder for each case, as the comparison leaves the imported files in it.
    TempDir dir;
    for (const auto& [name, text] : c.Files) WriteFile(dir.File(name), text ? text : wide);
    ImportOptions o;
    c.Adjust(o);
    MaterialParts parts;
    parts.TestWhenPresent = c.TestWhenPresent;
    // Left empty when there is none: ReadMaterial takes a non-empty TestInput as a second input.
    if (*c.TestInput != '\0') parts.TestInput = dir.File(c.TestInput);
    // Checked apart from the comparison, which would also pass if both ways failed with the same
    // error.
    EXPECT_EQ(ReadMaterial(dir.File(c.Input), o, parts).Ok(), c.Loads);
    ExpectTheSameAsThroughFiles(dir, dir.File(c.Input), o, parts);
  }
}

TEST(MaterialSource, EveryDataSetsArffCopyReadsInMemoryAsThroughFiles) {
  if (!testing_support::HaveDatasets()) GTEST_SKIP() << testing_support::NoDatasets();
  int read = 0;
  for (const std::string& name : testing_support::DatasetNames()) {
    const std::string arff = testing_support::DatasetsDir() + "/" + name + "/arff/" + name;
    if (!std::filesystem::exists(arff + "-train.arff")) continue;
    SCOPED_TRACE(name);
    TempDir dir;
    // Copied because the comparison imports to files beside its input, which would otherwise land
    // in the data set's own folder.
    std::filesystem::copy_file(arff + "-train.arff", dir.File("train.arff"));
    std::filesystem::copy_file(arff + "-test.arff", dir.File("test.arff"));
    MaterialParts parts;
    parts.TestInput = dir.File("test.arff");
    const LoadedMaterial memory = ReadMaterial(dir.File("train.arff"), {}, parts);
    ASSERT_TRUE(memory.Ok()) << memory.Error.Text();
    EXPECT_GT(memory.Material->TestCount(), 0);
    ExpectTheSameAsThroughFiles(dir, dir.File("train.arff"), {}, parts);
    ++read;
  }
  // Fails when no data set has an ARFF copy, since the loop would then have compared nothing.
  EXPECT_GT(read, 0);
}

TEST(MaterialSource, AFaultOfTheImportOrOfTheStemIsOneErrorValue) {
  TempDir dir;
  WriteFile(dir.File("bad.csv"), "x,y,c\n1,2,a\n1,2\n");
  const LoadedMaterial bad = ReadMaterial(dir.File("bad.csv"), {});
  EXPECT_EQ(bad.Error.File, dir.File("bad.csv"));
  EXPECT_EQ(bad.Error.Line, 3);
  EXPECT_EQ(bad.Error.Reason, "2 fields, 3 columns in the header");
  EXPECT_TRUE(bad.Summary.empty());
  ImportOptions badOptions;
  badOptions.Intervals = 0;
  // The file is still the faulty one, yet the option is named: options are checked before the
  // rows.
  EXPECT_EQ(ReadMaterial(dir.File("bad.csv"), badOptions).Error.Text(),
            "import: --intervals must lie between 1 and 255");
  EXPECT_EQ(FolderEntries(dir.Path()), std::vector<std::string>{"bad.csv"});

  const LoadedMaterial none = ReadMaterial(dir.File("none"), {});
  EXPECT_EQ(none.Error.File, dir.File("none.nam"));
  EXPECT_EQ(none.Error.Reason, "cannot be read");
}

TEST(MaterialSource, TheOriginalNamesComeFromTheImportOrTheMapBesideTheStemWhenAsked) {
  TempDir dir;
  WriteFile(dir.File("w.arff"), kArff);
  MaterialParts parts;
  parts.WithOriginalNames = true;
  const LoadedMaterial memory = ReadMaterial(dir.File("w.arff"), {}, parts);
  ASSERT_TRUE(memory.Ok()) << memory.Error.Text();
  const TMaterial& m = *memory.Material;
  // Values count from 1, so index 3 is the third declared value, 'light rain'.
  ASSERT_EQ(m.Features[1].Values[3], "light_rain");
  EXPECT_EQ(memory.Names.Value(m, 1, 3), "light rain");
  EXPECT_TRUE(ReadMaterial(dir.File("w.arff"), {}).Names.Empty());

  // A map beside a stem that does not fit it fails the load that asks for it.
  ImportOptions o;
  o.Inputs = {dir.File("w.arff")};
  o.OutStem = dir.File("w");
  ASSERT_EQ(ImportMaterial(o).Error, "");
  WriteFile(dir.File("w.map.csv"), "kind,feature,name,original\nvalue,outlook,rain,x\n");
  const LoadedMaterial bad = ReadMaterial(dir.File("w"), {}, parts);
  EXPECT_EQ(bad.Error.Text(),
            dir.File("w.map.csv") + ":2: 'rain' is no value of outlook of the material");
  // Without WithOriginalNames the same map does not stop the load.
  EXPECT_TRUE(ReadMaterial(dir.File("w"), {}).Ok());
}

TEST(MaterialSource, AStemReadsWithItsClassFractionsAndItsTestFileAsAsked) {
  const std::string iris = testing_support::ExamplesDir() + "/iris/iris";
  for (bool test : {true, false}) {
    MaterialParts parts;
    parts.TestWhenPresent = test;
    const LoadedMaterial m = ReadMaterial(iris, {}, parts);
    ASSERT_TRUE(m.Ok()) << m.Error.Text();
    EXPECT_EQ(m.HaveTest, test);
    EXPECT_EQ(m.Material->TestCount() > 0, test);
    for (int c = 1; c <= 3; ++c) EXPECT_DOUBLE_EQ(m.Material->ClassFraction[c], 1.0 / 3);
    EXPECT_GT(m.Material->RuleLength, 0);
    EXPECT_TRUE(m.Summary.empty());
  }
}

TEST(MaterialSource, AnImportInputIsKnownByItsExtension) {
  for (const char* input : {"x.arff", "x.ARFF", "dir/x.csv", "x.Csv", "x.names", "x.data"})
    EXPECT_TRUE(IsImportInput(input)) << input;
  // x.arff.bak ends in another extension, dir.csv/x has its dot in the folder name, and x.test is
  // not an input by itself though it is read beside x.names.
  for (const char* input : {"x", "x.nam", "x.dat", "x.test", "x.arff.bak", "dir.csv/x", "x.tsv"})
    EXPECT_FALSE(IsImportInput(input)) << input;
}

}  // namespace
