/*
 * Runs the importer on small inputs and compares the files, errors and summary lines it gives with
 * literal texts. Most tests go through ImportInto, which writes the inputs to a temporary folder,
 * sets the options and calls ImportMaterial with the stem "out" in the same folder. Other tests
 * check how numbers fit a field, load the written material into a program session and learn from
 * it, or compare a table in memory with the same data in a CSV file. Cases that share the stem
 * each get a folder of their own, so no output of one can pass for that of another.
 */
#include "program/importer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "base/conversions.h"
#include "base/test_support.h"
#include "material/material.h"
#include "program/import_table.h"
#include "program/import_transform.h"
#include "program/material_checker.h"
#include "program/program_test_support.h"

using testing_support::FolderEntries;
using testing_support::ReadFile;
using testing_support::TempDir;
using testing_support::WriteFile;

namespace {

// Holds bare pointers, so a text built at run time, such as csv.c_str() below, must stay alive
// until ImportInto has written it.
struct InputFile {
  const char* Name;
  const char* Text;
};

// One row of the format table: what goes into the folder, how the options are set, and the four
// texts expected back. The first line of Nam names the input and that of Map is a fixed header,
// which is why both are compared without it.
struct ImportCase {
  const char* Title;
  std::vector<InputFile> Files;
  // In the order of the options: the learning file, then a test file if there is one. A C4.5 case
  // gives only its .names file, and the .data and .test beside it are found from that.
  std::vector<std::string> Inputs;  // names of Files given as inputs
  // A plain function pointer, so only a lambda without captures fits here.
  void (*Adjust)(ImportOptions&);
  const char* Nam;  // without the first comment line
  const char* Dat;
  const char* Tes;
  const char* Map;  // without the header line
};

// Leaves the default options, which show in the expected texts: 10 intervals, and "missing" for a
// symbol that is not there.
void Keep(ImportOptions&) {}

// Returns the result without checking it, so the tests of failures can use it as well. A caller
// that has already written its inputs passes an empty file list.
ImportResult ImportInto(const TempDir& dir, const std::vector<InputFile>& files,
                        const std::vector<std::string>& inputs, void (*adjust)(ImportOptions&)) {
  for (const InputFile& f : files) WriteFile(dir.File(f.Name), f.Text);
  ImportOptions o;
  for (const std::string& i : inputs) o.Inputs.push_back(dir.File(i));
  o.OutStem = dir.File("out");
  // Runs last, so that it can override anything set above and can look at the inputs; one test
  // sets a split only when there is a single input.
  adjust(o);
  return ImportMaterial(o);
}

// Text without a line end comes back whole, since npos + 1 wraps round to 0.
std::string WithoutFirstLine(const std::string& text) {
  return text.substr(text.find('\n') + 1);
}

// Follows each format from input to the exact output. In the first case the ages 30 and 45.5 have
// the lower median 30, which fills the "?", while the bounds 20 and 45.5 take in the test file's
// 20 as well. "missing" joins the values of colour, where a cell was filled with it, but not those
// of size, where none was.
TEST(Importer, WritesTheDialectFromEachFormat) {
  // Some expectations take working out. Under Mode, a and b occur once each in column t, so the
  // first met, a, fills the gap. Under Drop, b and c vanish from the values of y together with
  // their rows. The two long names are cut to 25 characters, the second ending in "~2" to stay
  // distinct within the same length, and "continuous" is moved from the front of its list, where
  // it would announce a numeric feature. The classes 1 to 6 in two ranges split at 4, three
  // examples in each.
  const ImportCase cases[] = {
      {"C4.5 with comments, ?, ignore, discrete and unbounded continuous",
       {{"uci.names",
         "| a UCI-style names file\n"
         "good, bad.   | the classes\n\n"
         "age:      continuous.\n"
         "id:       ignore.\n"
         "colour:   red, dark blue,\n"
         "          green.\n"
         "size:     discrete 3.\n"},
        {"uci.data",
         "30, 1, red, S, good\n?, 2, dark blue, M, bad.\n| a comment line\n"
         "45.5, 3, ?, L, good\n"},
        {"uci.test", "20, 4, green, M, bad\n"}},
       {"uci.names"},
       Keep,
       "good, bad.\nage: continuous, 20, 45.5, 10.\ncolour: red, dark_blue, green, missing.\n"
       "size: S, M, L.\n",
       "30,red,S,good\n30,dark_blue,M,bad\n45.5,missing,L,good\n",
       "20,green,M,bad\n",
       "value,colour,dark_blue,dark blue\n"},
      {"C4.5 with a named class line and escaped characters",
       {{"n.names", "outcome: yes, no.\nx: a\\,b, c.\n"}, {"n.data", "a\\,b, yes\nc, no\n"}},
       {"n.names"},
       Keep,
       "yes, no.\nx: a_b, c.\n",
       "a_b,yes\nc,no\n",
       "",
       "value,x,a_b,\"a,b\"\n"},
      {"ARFF learning and test files, quoted names, a class not last",
       {{"a.arff",
         "% comment\n@relation r\n@attribute 'the colour' {'light red', blue}\n"
         "@attribute kind {x,y}\n@attribute w REAL\n@data\n'light red',x,1e3\nblue,y,?\n"
         "blue,x,-2\n"},
        {"b.arff",
         "@relation r\n@attribute 'the colour' {'light red', blue}\n@attribute kind {x,y}\n"
         "@attribute w numeric\n@data\nblue, y, 0.25\n"}},
       {"a.arff", "b.arff"},
       [](ImportOptions& o) {
         // The class is the middle column here, yet it is written last on each line. The missing w
         // becomes -2, the lower median of 1000 and -2, and the 4 intervals end the line of w.
         o.ClassName = "kind";
         o.Intervals = 4;
       },
       "x, y.\nthe_colour: light_red, blue.\nw: continuous, -2, 1000, 4.\n",
       "light_red,1000,x\nblue,-2,y\nblue,-2,x\n",
       "blue,0.25,y\n",
       "feature,the colour,the_colour,the colour\nvalue,the_colour,light_red,light red\n"},
      {"ARFF with a comment after the values of a data line, and a quoted %",
       {{"c.arff",
         "@relation r\n@attribute n {'5%', b}\n@attribute c {p,q}\n@data\n"
         "'5%',p % the first\nb,q%the second\n"}},
       {"c.arff"},
       Keep,
       "p, q.\nn: 5%, b.\n",
       "5%,p\nb,q\n",
       "",
       ""},
      {"ARFF with a string attribute left out",
       {{"g.arff",
         "@relation r\n@attribute note string\n@attribute n integer\n@attribute c {p,q}\n"
         "@data\n'any text, with a comma',+7,p\n\"more\",8,'q'\n"}},
       {"g.arff"},
       [](ImportOptions& o) { o.DropUnusable = true; },
       "p, q.\nn: continuous, 7, 8, 10.\n",
       "7,p\n8,q\n",
       "",
       ""},
      {"CSV with ';', decimal commas, empty fields and the most frequent value",
       {{"d.csv", "h;t;play\n1,5;a;yes\n;a;no\n2;b;yes\n3;;no\n"}},
       {"d.csv"},
       [](ImportOptions& o) { o.Missing = MissingPolicy::Mode; },
       "yes, no.\nh: continuous, 1.5, 3, 10.\nt: a, b.\n",
       "1.5,a,yes\n2,a,no\n2,b,yes\n3,a,no\n",
       "",
       ""},
      {"CSV, examples with a missing value dropped, a numeric class as names",
       {{"e.csv", "x,y,c\n1,a,0\n,b,1\n2,?,1\n3,c,\n4,d,1\n"}},
       {"e.csv"},
       [](ImportOptions& o) { o.Missing = MissingPolicy::Drop; },
       "0, 1.\nx: continuous, 1, 4, 10.\ny: a, d.\n",
       "1,a,0\n4,d,1\n",
       "",
       ""},
      {"names the dialect cannot hold",
       {{"f.csv",
         "a name that is far too long to keep,a name that is far too long too,c\n"
         "continuous,v.1,x:y\nother,v.2,x:y\n"}},
       {"f.csv"},
       Keep,
       "x_y.\na_name_that_is_far_too_lo: other, continuous.\na_name_that_is_far_too_~2: v.1, "
       "v_2.\n",
       "continuous,v.1,x_y\nother,v_2,x_y\n",
       "",
       "feature,a name that is far too long to keep,a_name_that_is_far_too_lo,a name that is far "
       "too long to keep\n"
       "feature,a name that is far too long too,a_name_that_is_far_too_~2,a name that is far too "
       "long too\n"
       "value,a_name_that_is_far_too_~2,v_2,v.2\n"
       "class,,x_y,x:y\n"},
      {"CSV numbers longer than the 20 characters of a field (the reader cut them)",
       {{"r.csv", "x,c\n-5.240707458162173e-05,a\n9.912896710209257e-06,b\n1,a\n"}},
       {"r.csv"},
       Keep,
       "a, b.\nx: continuous, -5.24070745816217e-5, 1, 10.\n",
       "-5.24070745816217e-5,a\n9.912896710209257e-6,b\n1,a\n",
       "",
       ""},
      {"CSV with NA, null and N/A as missing numbers (a symbolic column before), a quoted NA a "
       "value",
       {{"na.csv", "x,y,c\n1,\"NA\",a\nNA,b,b\n3,NA,a\nnull,b,b\nN/A,b,a\n"}},
       {"na.csv"},
       Keep,
       "a, b.\nx: continuous, 1, 3, 10.\ny: NA, b, missing.\n",
       "1,NA,a\n1,b,b\n3,missing,a\n1,b,b\n1,b,a\n",
       "",
       ""},
      {"CSV with missing values of its own, the empty field a value",
       {{"na.csv", "x,y,c\n1,,a\n-,b,b\n"}},
       {"na.csv"},
       [](ImportOptions& o) { o.NaValues = {"-"}; },
       "a, b.\nx: continuous, 1, 2, 10.\ny: _, b.\n",
       "1,_,a\n1,b,b\n",
       "",
       "value,y,_,\n"},
      {"ARFF numeric class in ranges of equal frequency",
       {{"n.arff",
         "@relation r\n@attribute x {a,b}\n@attribute y numeric\n@data\na,1\nb,2\na,3\nb,4\n"
         "a,5\nb,6\n"}},
       {"n.arff"},
       [](ImportOptions& o) { o.ClassBins = 2; },
       "<4, >=4.\nx: a, b.\n",
       "a,<4\nb,<4\na,<4\nb,>=4\na,>=4\nb,>=4\n",
       "",
       ""},
  };
  for (const ImportCase& c : cases) {
    SCOPED_TRACE(c.Title);
    TempDir dir;
    const ImportResult r = ImportInto(dir, c.Files, c.Inputs, c.Adjust);
    // A failed import has written no files to compare, so the test ends here.
    ASSERT_EQ(r.Error, "");
    EXPECT_EQ(WithoutFirstLine(ReadFile(dir.File("out.nam"))), c.Nam);
    EXPECT_EQ(ReadFile(dir.File("out.dat")), c.Dat);
    EXPECT_EQ(ReadFile(dir.File("out.tes")), c.Tes);
    EXPECT_EQ(WithoutFirstLine(ReadFile(dir.File("out.map.csv"))), c.Map);
  }
}

// The same lines, joined in each variant's way, must give the same names and examples in all three
// formats.
TEST(Importer, EveryLineEndingVariantReadsTheSame) {
  // Besides the readers' variants: lone CRs ending every line, as old
  // spreadsheets write them (read before as one header row and no example).
  std::vector<testing_support::LineEndingVariant> variants = testing_support::LineEndingVariants();
  variants.push_back({"LoneCRLineEnds", [](const std::vector<std::string>& l) {
                        std::string s;
                        for (const auto& x : l) s += x + "\r";
                        return s;
                      }});
  // The lines are kept apart so that each variant can join them itself. The empty line in the CSV
  // data must not become an example: only two are expected.
  const struct {
    const char* Title;
    std::vector<std::pair<std::string, std::vector<std::string>>> Files;  // the first is the input
  } formats[] = {
      {"CSV", {{"l.csv", {"x,y,c", "1,a,p", "", "2.5,b,q"}}}},
      {"ARFF",
       {{"l.arff",
         {"@relation r", "@attribute x numeric", "@attribute y {a,b}", "@attribute c {p,q}",
          "@data", "1,a,p", "2.5,b,q"}}}},
      {"C4.5",
       {{"l.names", {"p, q.", "x: continuous.", "y: a, b."}},
        {"l.data", {"1, a, p", "2.5, b, q"}}}},
  };
  for (const auto& format : formats)
    for (const auto& variant : variants) {
      SCOPED_TRACE(std::string(format.Title) + " " + variant.Name);
      TempDir dir;
      // Written here because the joined text exists only at run time; ImportInto then gets an
      // empty file list and only the input's name.
      for (const auto& [name, lines] : format.Files) WriteFile(dir.File(name), variant.Join(lines));
      const ImportResult r = ImportInto(dir, {}, {format.Files[0].first}, Keep);
      // Goes on with the next variant instead of ending the test, so one failure does not hide the
      // others.
      if (!r.Error.empty()) {
        ADD_FAILURE() << r.Error;
        continue;
      }
      // One expectation serves all three formats, since they describe the same two examples.
      EXPECT_EQ(WithoutFirstLine(ReadFile(dir.File("out.nam"))),
                "p, q.\nx: continuous, 1, 2.5, 10.\ny: a, b.\n");
      EXPECT_EQ(ReadFile(dir.File("out.dat")), "1,a,p\n2.5,b,q\n");
    }
}

// A field holds 20 characters, and each case sits near that limit. -0.012345678901234568 takes 21,
// and leaving out the 0 before the point saves the one needed. -5.240707458162173e-5 also takes 21
// but has nothing to spare, so it loses a digit and counts as rounded. 1.2345678901234567e20 takes
// 21 with its point and 19 as the whole number 12345678901234567e4.
TEST(Importer, ANumberFitsAFieldExactlyWhereItCanElseNearest) {
  const struct {
    double Value;
    const char* Text;
    bool Rounded;
  } cases[] = {
      {0.5, "0.5", false},
      {-1234.5, "-1234.5", false},
      {9.912896710209257e-06, "9.912896710209257e-6", false},  // unpadded exponent
      {-0.012345678901234568, "-.012345678901234568", false},  // no 0 before the point
      {1.2345678901234567e+20, "12345678901234567e4", false},  // the digits as a whole number
      {-5.240707458162173e-05, "-5.24070745816217e-5", true},  // 15 digits, the nearest
      {2.2250738585072014e-308, "2.2250738585072e-308", true},
      // The nearest 16 and 15 digits lie beyond the doubles: toward zero.
      {DBL_MAX, "1797693134862315e293", true},
      {-DBL_MAX, "-179769313486231e294", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Text);
    // Starts as the opposite of what is expected, so a call that leaves the flag alone fails.
    bool rounded = !c.Rounded;
    EXPECT_EQ(importing::FieldNumberText(c.Value, '.', &rounded), c.Text);
    EXPECT_EQ(rounded, c.Rounded);
  }
  // The separator takes the place of the point, and the flag's pointer may be left out.
  EXPECT_EQ(importing::FieldNumberText(-5.240707458162173e-05, ';'), "-5;24070745816217e-5");
  // Any double: at most 20 characters that the material readers take, the
  // same double unless rounded, and a rounded one fits as it is.
  // Any bit pattern, and numbers as data hold them.
  std::mt19937_64 g(26);
  std::uniform_real_distribution<double> unit(-1, 1);
  for (int i = 0; i < 40000; ++i) {
    const uint64_t bits = g();
    double v = 0;
    // Copying the bytes turns the bits into a double without breaking the aliasing rules.
    std::memcpy(&v, &bits, sizeof v);
    // Every second round replaces the raw bits by a number between -1 and 1 times a power of ten:
    // i % 13 runs from 0 to 12, so the exponent runs from -6 to 6.
    if (i % 2 == 1) v = unit(g) * std::pow(10.0, static_cast<double>(i % 13) - 6);
    // Raw bits can also spell an infinity or a NaN, for which there is no number text to check.
    if (!std::isfinite(v)) continue;
    bool rounded = false;
    const std::string text = importing::FieldNumberText(v, '.', &rounded);
    SCOPED_TRACE(text);
    EXPECT_LE(text.size(), static_cast<size_t>(MaxFieldLength));
    double back = 0;
    // Without a number read back, the comparisons below would mean nothing, so the test stops.
    ASSERT_TRUE(TryStrToFloat(text, '.', back));
    // Checks the flag both ways: an unrounded text must give the very same double, and a rounded
    // one must give a different double.
    EXPECT_EQ(back != v, rounded);
    // Starts as true, so the check passes only if the call clears it. It shows that a number
    // rounded once is not changed by a second import.
    bool again = true;
    importing::FieldNumberText(back, '.', &again);
    EXPECT_FALSE(again);
  }
}

// What the input holds that the material cannot: a line of the summary, and
// material that checks clean all the same.
TEST(Importer, TheSummarySaysWhatTheMaterialCannotHold) {
  // Each count leaves something out on purpose. In the first case two numbers are too long for a
  // field and the two 1s are not. In the second, two of the three rows of w.arff carry a weight,
  // while the one in v.arff belongs to that file's own warning.
  const struct {
    const char* Title;
    std::vector<InputFile> Files;
    std::vector<std::string> Inputs;
    std::string Line;  // DIR: the folder
  } cases[] = {
      {"numbers longer than a field",
       {{"r.csv", "x,c\n-5.240707458162173e-05,a\n1.2345678901234567e-10,b\n1,a\n1,b\n"}},
       {"r.csv"},
       "  x: 2 numbers rounded to the 20 characters of a field"},
      {"ARFF instance weights (left out without a word before)",
       {{"w.arff",
         "@relation r\n@attribute x {p,q}\n@attribute c {a,b}\n@data\np,a,{2}\nq,b {0.5}\nq,b\n"},
        {"v.arff", "@relation r\n@attribute x {p,q}\n@attribute c {a,b}\n@data\np,a,{3}\n"}},
       {"w.arff", "v.arff"},
       "warning: 2 examples of DIR/w.arff have an instance weight, which the material cannot hold: "
       "each counts as one example"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Title);
    TempDir dir;
    const ImportResult r = ImportInto(dir, c.Files, c.Inputs, [](ImportOptions& o) {
      // Material needs test examples to load, so a single input gives up half of its rows. With
      // two inputs the second is the test file already.
      if (o.Inputs.size() == 1) o.TestFraction = 0.5;
    });
    ASSERT_EQ(r.Error, "");
    // The folder's path is known only at run time, so DIR is replaced in a copy of the expected
    // line.
    std::string line = c.Line;
    if (const size_t at = line.find("DIR"); at != std::string::npos)
      line.replace(at, 3, dir.Path());
    EXPECT_NE(std::find(r.Summary.begin(), r.Summary.end(), line), r.Summary.end())
        << testing::PrintToString(r.Summary);
    EXPECT_TRUE(CheckMaterial(dir.File("out"), '.').empty());
  }
}

// The third row has no class and goes first, so its "?" is not counted and its 2 has no part in
// the median. That leaves 1 and 3 for x, with the lower median 1. The rule length is 10 intervals
// plus the 2 values of y, then 2 classes: 14.
TEST(Importer, TheSummaryCountsWhatWasWrittenDroppedAndFilled) {
  TempDir dir;
  const ImportResult r =
      ImportInto(dir, {{"s.csv", "x,y,c\n1,a,p\n,b,q\n2,?,\n3,b,q\n"}}, {"s.csv"}, Keep);
  ASSERT_EQ(r.Error, "");
  const std::vector<std::string> expected = {
      "learning file " + dir.File("out.dat") + ": 3 examples from " + dir.File("s.csv") +
          ", 1 dropped without a class, 1 missing values filled (value)",
      "test file " + dir.File("out.tes") + ": 0 examples from none",
      "features: 2 kept (1 symbolic, 1 continuous), 0 ignored",
      "  x: 1 missing values filled with the median 1",
      "rule length: 12 condition positions + 2 classes = 14",
      "warning: no test examples; the material loads only with some (see --test-fraction)",
  };
  // Compares the whole list, so a line too many or in another place fails as well.
  EXPECT_EQ(r.Summary, expected);
}

TEST(Importer, WarnsWhenTheMaterialPassesTheProgramsLimits) {
  TempDir dir;
  // price: numbers but for a few cells, which the warning shows.
  const std::string longText(100, 'x');
  std::string csv = "wide,price,c\n";
  // Every row gives wide a new value, 300 in all. Rows 7 and 9 share "n.a." and row 8 holds the
  // long text, so price has 297 numbers and two other texts: 299 values.
  for (int i = 0; i < 300; ++i) {
    const std::string price = i == 7 || i == 9 ? "n.a." : i == 8 ? longText : std::to_string(i);
    csv += "v" + std::to_string(i) + "," + price + "," + (i % 2 ? "a" : "b") + "\n";
  }
  // The rows are split in halves, yet all 300 values are expected in the warning: those found only
  // among the test examples count too.
  const ImportResult r = ImportInto(dir, {{"w.csv", csv.c_str()}}, {"w.csv"},
                                    [](ImportOptions& o) { o.TestFraction = 0.5; });
  ASSERT_EQ(r.Error, "");
  // Looks for a single line, so the test does not depend on the rest of the summary.
  const auto has = [&](const std::string& line) {
    return std::find(r.Summary.begin(), r.Summary.end(), line) != r.Summary.end();
  };
  EXPECT_TRUE(has("warning: feature wide has 300 values, more than 255: drop it or merge values"));
  // Three cells but two texts, since "n.a." occurs twice and is shown once. The text of 100
  // characters appears cut to 80.
  EXPECT_TRUE(
      has("warning: feature price has 299 values, more than 255: drop it or merge values; "
          "3 of its cells are not numbers, which makes it symbolic: 'n.a.', '" +
          longText.substr(0, 80) + "' (--na-values names the missing values)"));
}

// The fraction applies to each class by itself: of 30 a and 10 b, a fifth is 6 and 2 for the test
// file, which leaves 24 and 8 to learn from.
TEST(Importer, ASingleFileIsSplitByClassFromTheSeed) {
  std::string csv = "x,c\n";
  for (int i = 0; i < 40; ++i) csv += std::to_string(i) + "," + (i < 30 ? "a" : "b") + "\n";
  // Imports in a fresh folder at each call, with the default seed. The two texts hold no path, so
  // two calls can be compared directly.
  auto split = [&] {
    TempDir dir;
    const ImportResult r = ImportInto(dir, {{"p.csv", csv.c_str()}}, {"p.csv"},
                                      [](ImportOptions& o) { o.TestFraction = 0.2; });
    EXPECT_EQ(r.Error, "");
    return std::pair{ReadFile(dir.File("out.dat")), ReadFile(dir.File("out.tes"))};
  };
  const auto [dat, tes] = split();
  // A second import must draw the same rows in the same order.
  EXPECT_EQ(split(), std::pair(dat, tes));
  // Counts the places where the text occurs. The comma and the line end in the pattern tie it to
  // the class field at the end of a line.
  const auto count = [](const std::string& text, const std::string& end) {
    size_t n = 0;
    for (size_t at = 0; (at = text.find(end, at)) != std::string::npos; ++at) ++n;
    return n;
  };
  EXPECT_EQ(count(tes, ",a\n"), 6u);
  EXPECT_EQ(count(tes, ",b\n"), 2u);
  EXPECT_EQ(count(dat, ",a\n"), 24u);
  EXPECT_EQ(count(dat, ",b\n"), 8u);
}

// With one class only, the seed alone decides which quarter of the 40 rows is drawn. Both seeds
// are fixed, so the outcome does not vary from run to run.
TEST(Importer, ADifferentSeedDrawsAnotherSplit) {
  std::string csv = "x,c\n";
  for (int i = 0; i < 40; ++i) csv += std::to_string(i) + ",a\n";
  std::vector<std::string> tests;
  for (uint64_t seed : {1u, 2u}) {
    TempDir dir;
    WriteFile(dir.File("p.csv"), csv);
    ImportOptions o;
    o.Inputs = {dir.File("p.csv")};
    o.OutStem = dir.File("out");
    o.TestFraction = 0.25;
    o.SplitSeed = seed;
    ASSERT_EQ(ImportMaterial(o).Error, "");
    // Each x is a different number, so the test file shows exactly which rows were drawn.
    tests.push_back(ReadFile(dir.File("out.tes")));
  }
  EXPECT_NE(tests[0], tests[1]);
}

TEST(Importer, BadInputsAreNamedByFileAndLineAndNothingIsWritten) {
  // The classes are 0, 3, 6 and so on up to 300: 101 different numbers, one more than a material
  // holds.
  std::string numericClass = "@relation cpu\n@attribute x {a,b}\n@attribute class numeric\n@data\n";
  for (int i = 0; i < 101; ++i) numericClass += "a," + std::to_string(i * 3) + "\n";
  const struct {
    const char* Title;
    std::vector<InputFile> Files;
    std::vector<std::string> Inputs;
    std::string Error;  // after the folder
  } cases[] = {
      {"C4.5 data line with a field too few",
       {{"u.names", "a, b.\nx: continuous.\ny: p, q.\n"}, {"u.data", "1, p, a\n2, b\n"}},
       {"u.names"},
       "u.data:2: 2 fields, 3 expected"},
      {"C4.5 value not declared",
       {{"u.names", "a, b.\ny: p, q.\n"}, {"u.data", "p, a\nr, b\n"}},
       {"u.names"},
       "u.data:2: y: value 'r' is not declared"},
      {"C4.5 class not declared",
       {{"u.names", "a, b.\ny: p, q.\n"}, {"u.data", "p, c\n"}},
       {"u.names"},
       "u.data:1: class 'c' is not declared"},
      {"C4.5 number that is none",
       {{"u.names", "a, b.\nx: continuous.\n"}, {"u.data", "1, a\n1,5x, b\n"}},
       {"u.names"},
       "u.data:2: 3 fields, 2 expected"},
      {"C4.5 continuous field with text",
       {{"u.names", "a, b.\nx: continuous.\n"}, {"u.data", "1, a\nlots, b\n"}},
       {"u.names"},
       "u.data:2: x: 'lots' is not a number"},
      {"C4.5 names line without a colon",
       {{"u.names", "a, b.\nx continuous.\n"}, {"u.data", "1, a\n"}},
       {"u.names"},
       "u.names:2: not an attribute (name: values.)"},
      {"ARFF string attribute",
       {{"s.arff", "@relation r\n@attribute t string\n@attribute c {a,b}\n@data\n'x',a\n"}},
       {"s.arff"},
       "s.arff:2: attribute t is of type string, which cannot be learned from (--drop-unusable "
       "leaves it out)"},
      {"ARFF row with a value too many",
       {{"s.arff", "@relation r\n@attribute c {a,b}\n@data\na\na,b\n"}},
       {"s.arff"},
       "s.arff:5: 2 values, 1 attributes"},
      {"ARFF unclosed quote",
       {{"s.arff", "@relation r\n@attribute x {a,b}\n@attribute c {a,b}\n@data\n'a,b\n"}},
       {"s.arff"},
       "s.arff:5: a quoted value is not closed"},
      {"ARFF without data",
       {{"s.arff", "@relation r\n@attribute c {a,b}\n"}},
       {"s.arff"},
       "s.arff: has no @data section"},
      {"ARFF sparse rows",
       {{"s.arff", "@relation r\n@attribute c {a,b}\n@data\n{0 a}\n"}},
       {"s.arff"},
       "s.arff:4: sparse data rows are not read"},
      {"ARFF test file with other attributes",
       {{"s.arff", "@relation r\n@attribute c {a,b}\n@data\na\n"},
        {"t.arff", "@relation r\n@attribute k {a,b}\n@data\na\n"}},
       {"s.arff", "t.arff"},
       "t.arff: its attributes differ from those of the learning file"},
      {"ARFF without attributes",
       {{"s.arff", "@relation r\n@data\n"}},
       {"s.arff"},
       "s.arff: declares no attribute"},
      {"ARFF numeric class of more values than a material's classes (imported before)",
       {{"n.arff", numericClass.c_str()}},
       {"n.arff"},
       "n.arff: the class class is numeric, with 101 different values: more than the 100 classes "
       "a material holds (--class-bins N makes N ranges of it the classes)"},
      {"C4.5 with a class and no feature",
       {{"u.names", "a, b.\n"}, {"u.data", "a\n"}},
       {"u.names"},
       "u.names: declares no feature besides the class"},
      {"CSV row with too few fields",
       {{"c.csv", "x,y,c\n1,2,a\n1,2\n"}},
       {"c.csv"},
       "c.csv:3: 2 fields, 3 columns in the header"},
      {"CSV single column",
       {{"c.csv", "x\n1\n"}},
       {"c.csv"},
       "c.csv:1: the header row has a single column (no ',', ';', tab or '|'; see --sep)"},
      {"CSV unknown class column", {{"c.csv", "x,y\n1,a\n"}}, {"c.csv"}, ""},
      {"an input that is not there", {}, {"none.csv"}, "none.csv: cannot be read"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Title);
    TempDir dir;
    // An empty Error marks the one case that needs an option set, a class column that does not
    // exist; its message is put together below.
    const bool unknownClass = c.Error.empty();
    // The plus turns the lambda into a function pointer, which gives both branches of the
    // conditional the same type.
    const ImportResult r =
        ImportInto(dir, c.Files, c.Inputs,
                   unknownClass ? +[](ImportOptions& o) { o.ClassName = "nope"; } : &Keep);
    // The expected message begins with the file's name, so joining the folder to the whole message
    // gives the full path in front.
    const std::string expected =
        unknownClass ? dir.File("c.csv") + ": has no column 'nope'" : dir.File(c.Error);
    EXPECT_EQ(r.Error, expected);
    EXPECT_TRUE(r.Summary.empty());
    std::vector<std::string> inputs;
    for (const InputFile& f : c.Files) inputs.push_back(f.Name);
    std::sort(inputs.begin(), inputs.end());
    // Only the inputs may be left in the folder: no output, but also no temporary file and no
    // journal.
    EXPECT_EQ(FolderEntries(dir.Path()), inputs);
  }
}

// One set of options is used throughout, and each bad value is mended before the next is set,
// since only the first fault is reported.
TEST(Importer, OptionsOutsideTheirRangeAreRefused) {
  TempDir dir;
  WriteFile(dir.File("c.csv"), "x,c\n1,a\n");
  ImportOptions o;
  o.Inputs = {dir.File("c.csv")};
  o.OutStem = dir.File("out");
  o.DecimalSeparator = ',';
  EXPECT_EQ(ImportMaterial(o).Error,
            "import: the decimal separator cannot be ',' or a blank: they split the fields");
  o.DecimalSeparator = '.';
  // One above the largest number allowed.
  o.Intervals = 256;
  EXPECT_EQ(ImportMaterial(o).Error, "import: --intervals must lie between 1 and 255");
  o.Intervals = 10;
  o.ClassBins = 1;
  EXPECT_EQ(ImportMaterial(o).Error, "import: --class-bins must lie between 2 and 100");
  // 2 lies within the range, so this passes the check of the options and fails only when the class
  // column turns out to be symbolic.
  o.ClassBins = 2;
  EXPECT_EQ(ImportMaterial(o).Error,
            "import: --class-bins is for a numeric class; the class c is symbolic");
  // Holds after all four refused imports: nothing but the input is there.
  EXPECT_EQ(FolderEntries(dir.Path()), std::vector<std::string>{"c.csv"});
}

// Learns briefly from material that was loaded without a box.
void LearnBriefly(program_testing::Session<>& s, const std::string& name) {
  // The small settings keep the run short. What counts is that learning raises no error and that
  // the material has a rule length, not how good the rules are.
  s.Set(Edit::NPopElementsE, "20");
  s.Set(Edit::MaxGenerationsE, "2");
  s.Learn();
  EXPECT_TRUE(s.ui.Errors().empty()) << name;
  EXPECT_GT(s.p.Material.RuleLength, 0) << name;
}

// Compares each data set in the program's own form with its ARFF copy after import. Without the
// data sets the test is skipped, not failed.
TEST(Importer, EveryDataSetsArffCopyImportsLoadsAndLearnsWithItsCounts) {
  if (!testing_support::HaveDatasets()) GTEST_SKIP() << testing_support::NoDatasets();
  for (const std::string& name : testing_support::DatasetNames()) {
    const std::string arff = testing_support::DatasetsDir() + "/" + name + "/arff/" + name;
    // A data set without an ARFF copy is passed over.
    if (!std::filesystem::exists(arff + "-train.arff")) continue;
    program_testing::Session<> original;
    original.LoadDataset(name);
    ASSERT_TRUE(original.ui.Errors().empty()) << name;

    // A second session, so that both materials are in memory when their counts are compared. The
    // import writes into this session's folder.
    program_testing::Session<> imported;
    ImportOptions o;
    o.Inputs = {arff + "-train.arff", arff + "-test.arff"};
    o.OutStem = imported.File(name);
    const ImportResult r = ImportMaterial(o);
    ASSERT_EQ(r.Error, "") << name;
    // Checks the written files by themselves first, so a fault in them shows apart from one in
    // loading.
    EXPECT_TRUE(CheckMaterial(o.OutStem, '.').empty()) << name;
    imported.Load(o.OutStem + ".nam");
    ASSERT_TRUE(imported.ui.Errors().empty()) << name;
    const TMaterial& a = original.p.Material;
    const TMaterial& b = imported.p.Material;
    // A dropped example, or a feature or class lost or added on the way, would show in these
    // counts. The names and values are not compared.
    EXPECT_EQ(b.LearnCount(), a.LearnCount()) << name;
    EXPECT_EQ(b.TestCount(), a.TestCount()) << name;
    EXPECT_EQ(b.FeatureCount, a.FeatureCount) << name;
    EXPECT_EQ(b.ClassCount, a.ClassCount) << name;
    LearnBriefly(imported, name);
  }
}

TEST(Importer, BinnedMaterialLoadsAndLearns) {
  for (Binning bins : {Binning::Width, Binning::Frequency, Binning::Mdl}) {
    program_testing::Session<> s;
    const std::string iris = testing_support::ExamplesDir() + "/iris/iris";
    // The example's files are copied under the endings .data and .test, where the import looks for
    // them beside iris.names. The second also supplies the test examples that loading needs.
    std::filesystem::copy_file(iris + ".dat", s.File("iris.data"));
    std::filesystem::copy_file(iris + ".tes", s.File("iris.test"));
    WriteFile(s.File("iris.names"),
              "Iris-setosa, Iris-versicolor, Iris-virginica.\n"
              "sl: continuous.\nsw: continuous.\npl: continuous.\npw: continuous.\n");
    ImportOptions o;
    o.Inputs = {s.File("iris.names")};
    o.OutStem = s.File("binned");
    o.Intervals = 4;
    o.Bins = bins;
    ASSERT_EQ(ImportMaterial(o).Error, "");
    // All four features are declared continuous in the input, so the word would be left in the
    // names file if any of them had kept its numbers.
    const std::string nam = ReadFile(s.File("binned.nam"));
    EXPECT_EQ(nam.find("continuous"), std::string::npos) << nam;
    s.Load(o.OutStem + ".nam");
    ASSERT_TRUE(s.ui.Errors().empty()) << nam;
    LearnBriefly(s, nam);
  }
}

// A front end's table in memory imports as the same data in a CSV file does,
// under every missing-value policy, binned or not; the dialect it hands back
// codes further cases, and FillText gives what fills their missing values.
TEST(Importer, ATableInMemoryImportsAsTheSameFileDoes) {
  // The same five examples as in rows below. They include an empty cell in each feature, a column
  // name with a blank in it, and a number of 17 digits that must come through unchanged.
  const char* csv =
      "size,colour name,c\n1.5,red,p\n,dark blue,q\n0.1,,p\n2,red,q\n0.30000000000000004,red,p\n";
  importing::Table table;
  // Differs from the CSV file's path on purpose: only the first line of Nam and the summary may
  // show where the data came from.
  table.DeclaringFile = "frame";
  table.Columns.resize(3);
  table.Columns[0].Name = "size";
  // Set by hand, since no reader looks at the cells to find out which column holds numbers.
  table.Columns[0].Numeric = true;
  table.Columns[1].Name = "colour name";
  table.Columns[2].Name = "c";
  table.Class = 2;
  const std::vector<std::vector<std::string>> rows = {{"1.5", "red", "p"},
                                                      {"", "dark blue", "q"},
                                                      {"0.1", "", "p"},
                                                      {"2", "red", "q"},
                                                      {"0.30000000000000004", "red", "p"}};
  for (size_t i = 0; i < rows.size(); ++i) {
    importing::Row row;
    row.Line = static_cast<long long>(i) + 2;
    // The second member marks the cell as missing. An empty text is flagged here just as the CSV
    // reader takes an empty field.
    for (const std::string& text : rows[i]) row.Cells.push_back({text, text.empty()});
    table.Learn.Rows.push_back(row);
  }
  table.Learn.File = "frame";
  TempDir dir;
  WriteFile(dir.File("s.csv"), csv);
  for (MissingPolicy missing : {MissingPolicy::Value, MissingPolicy::Mode, MissingPolicy::Drop})
    for (Binning bins : {Binning::None, Binning::Mdl}) {
      ImportOptions o;
      o.Inputs = {dir.File("s.csv")};
      o.OutStem = dir.File("out");
      o.Missing = missing;
      o.Bins = bins;
      const ImportedText file = ImportInMemory(o);
      importing::Dialect dialect;
      // The table is passed by value, so each of the six rounds starts from the same unfilled
      // cells.
      const ImportedText memory = ImportTable(table, o, &dialect);
      ASSERT_FALSE(memory.Error.Failed()) << memory.Error.Text();
      EXPECT_EQ(WithoutFirstLine(memory.Nam), WithoutFirstLine(file.Nam));
      EXPECT_EQ(memory.Dat, file.Dat);
      EXPECT_EQ(memory.Tes, file.Tes);
      EXPECT_EQ(memory.Map, file.Map);
      // Only the number of lines is compared, as some of them name the source.
      EXPECT_EQ(memory.Summary.size(), file.Summary.size());
      ASSERT_EQ(dialect.Features.size(), 2u);
      // The only row with "dark blue" has no size, so under Drop it goes and takes the value with
      // it.
      EXPECT_EQ(dialect.Features[1].Written.count("dark blue"), missing != MissingPolicy::Drop);
      EXPECT_EQ(dialect.Features[0].Binned, bins != Binning::None);
    }
  // The sizes in order are 0.1, 0.30000000000000004, 1.5 and 2. Of the two in the middle the lower
  // is taken, as it was written. The table still has its gaps, because the imports worked on
  // copies.
  EXPECT_EQ(importing::FillText(table, 0, MissingPolicy::Value), "0.30000000000000004");
  // "red" occurs three times and "dark blue" once; the empty cell does not count as a value.
  EXPECT_EQ(importing::FillText(table, 1, MissingPolicy::Mode), "red");
  EXPECT_EQ(importing::FillText(table, 1, MissingPolicy::Value), "missing");
  importing::Table empty = table;
  // Without rows there is nothing to be most frequent, so Mode falls back to "missing".
  empty.Learn.Rows.clear();
  EXPECT_EQ(importing::FillText(empty, 1, MissingPolicy::Mode), "missing");
  // An import that fails hands back no dialect and names the table.
  importing::Table bare = table;
  // With both features ignored only the class is left, and that cannot be imported.
  bare.Columns[0].Ignored = bare.Columns[1].Ignored = true;
  ImportOptions o;
  // The stem must not be empty even though nothing is written, since the options are checked
  // first. Inputs may stay empty for a table in memory.
  o.OutStem = "out";
  const ImportedText failed = ImportTable(bare, o);
  EXPECT_EQ(failed.Error.File, "frame");
  EXPECT_EQ(failed.Nam, "");
}

}  // namespace
