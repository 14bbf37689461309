/*
 * Turns a table of examples into the texts of a material (names, learning examples, test examples
 * and name map) with a summary for the user, and puts them on the disk. The three entry points
 * share the Import template: it checks the options, obtains the table, has ToDialect transform it,
 * and hands the finished Dialect to the text builders, which only read it. What is thrown in there
 * comes back as ImportedText::Error, with the texts empty. ImportMaterial starts on the files only
 * once the texts exist, and finishes an interrupted earlier replacement before it begins its own.
 */
#include "program/importer.h"

#include <algorithm>
#include <cstdint>
#include <exception>
#include <memory>
#include <stdexcept>
#include <unordered_map>
#include <utility>

#include "base/atomic_file.h"
#include "base/csv.h"
#include "base/number_format.h"
#include "learner/rule.h"
#include "material/material.h"
#include "program/import_table.h"
#include "program/import_transform.h"

namespace {

using importing::Counts;
using importing::Dialect;
using importing::Examples;
using importing::Feature;
using importing::FieldNumberText;
using importing::ImportFault;
using importing::MapEntry;
using importing::Row;

// What no input can mend.
void CheckOptions(const ImportOptions& o) {
  if (o.OutStem.empty()) throw ImportFault("import", 0, "no output stem");
  if (o.Intervals < 1 || o.Intervals > MaxValues)
    throw ImportFault("import", 0, "--intervals must lie between 1 and 255");
  if (o.DecimalSeparator == ',' || o.DecimalSeparator == ' ' || o.DecimalSeparator == '\0')
    throw ImportFault("import", 0,
                      "the decimal separator cannot be ',' or a blank: they split the fields");
  // Written as a negated range so that a NaN, for which both comparisons are false, is refused
  // too.
  if (!(o.TestFraction >= 0 && o.TestFraction < 1))
    throw ImportFault("import", 0, "--test-fraction must lie in [0, 1)");
  // 0 means that the class is not binned, so it passes; 1 is refused, since a single range would
  // leave one class.
  if (o.ClassBins != 0 && (o.ClassBins < 2 || o.ClassBins > MaxClasses))
    throw ImportFault("import", 0, "--class-bins must lie between 2 and " + FormatInt(MaxClasses));
}

std::string PolicyName(MissingPolicy p) {
  switch (p) {
    case MissingPolicy::Drop: return "drop";
    case MissingPolicy::Mode: return "mode";
    case MissingPolicy::Value: return "value";
  }
  // Reached only by a value outside the three enumerators.
  return "";
}

// The values a feature has in the rules: its intervals or its names.
int64_t WrittenValues(const Feature& f, const ImportOptions& o) {
  // A continuous feature is one number in an example but takes o.Intervals positions in a rule. A
  // binned one counts its names in Order, as a symbolic one does.
  return f.Continuous && !f.Binned ? o.Intervals : static_cast<int64_t>(f.Order.size());
}

// ---------------------------------------------------------------- the texts

std::string NamText(const Dialect& d, const ImportOptions& o) {
  // The lines follow d.Features, the same order in which ExamplesText writes the fields; the two
  // must stay in step, since an example's fields carry no names.
  std::string nam = "# imported from " + d.Rows.DeclaringFile + "\n";
  const std::vector<std::string>& classes = d.Classes.Order;
  for (size_t i = 0; i < classes.size(); ++i)
    nam += classes[i] + (i + 1 < classes.size() ? ", " : ".\n");
  for (const Feature& f : d.Features) {
    nam += f.Name + ": ";
    // A binned feature takes the other branch and is declared by its list of names, so the word
    // "continuous" does not appear for it.
    if (f.Continuous && !f.Binned) {
      // The bounds go through the same FieldNumberText as the cells, so a smallest value that had
      // to be rounded reads the same here and in its example.
      nam += "continuous, " + FieldNumberText(f.Min, o.DecimalSeparator) + ", " +
             FieldNumberText(f.Max, o.DecimalSeparator) + ", " + std::to_string(o.Intervals) +
             ".\n";
    } else {
      for (size_t i = 0; i < f.Order.size(); ++i)
        nam += f.Order[i] + (i + 1 < f.Order.size() ? ", " : ".\n");
    }
  }
  return nam;
}

// Each value's written name, looked up once per cell.
using WrittenNames = std::unordered_map<std::string, const std::string*>;

// The map points into f.Written instead of copying the names, so the feature must outlive it and
// keep its entries.
WrittenNames Lookup(const Feature& f) {
  WrittenNames names;
  names.reserve(f.Written.size());
  for (const auto& [original, written] : f.Written) names.emplace(original, &written);
  return names;
}

// A cell without an entry throws instead of leaving a hole in the line; Import's second handler
// turns that into a failed result.
const std::string& WrittenOf(const WrittenNames& names, const std::string& cell) {
  const auto it = names.find(cell);
  if (it == names.end()) throw std::out_of_range("a value without its written name");
  return *it->second;
}

// Writes one line per row with the class last, wherever its column stood in the input. No cell is
// tested for a missing value, because the transform has filled or dropped them before.
std::string ExamplesText(const Dialect& d, const Examples& ex, const ImportOptions& o) {
  // Every feature gets an entry, the continuous ones too, so that index k serves both this vector
  // and d.Features.
  std::vector<WrittenNames> written;
  for (const Feature& f : d.Features) written.push_back(Lookup(f));
  const WrittenNames classes = Lookup(d.Classes);
  std::string text;
  for (const Row& r : ex.Rows) {
    for (size_t k = 0; k < d.Features.size(); ++k) {
      const Feature& f = d.Features[k];
      const std::string& cell = r.Cells[f.Column].Text;
      if (f.Continuous) {
        double v = 0;
        importing::ParseNumber(cell, false, v);
        if (f.Binned) {
          // upper_bound finds the first cut greater than v, so a value equal to a cut belongs to
          // the range above it: with one cut at 4, 3.9 gives range 0 and 4 gives range 1. The cuts
          // must ascend, and Ranges needs one entry more than Cuts.
          const auto range = std::upper_bound(f.Cuts.begin(), f.Cuts.end(), v) - f.Cuts.begin();
          text += f.Ranges[static_cast<size_t>(range)];
        } else {
          text += FieldNumberText(v, o.DecimalSeparator);
        }
      } else {
        text += WrittenOf(written[k], cell);
      }
      text += ',';
    }
    // The class is looked up by name even when ClassBins made ranges of it, so Classes.Written
    // must have an entry for each class cell.
    text += WrittenOf(classes, r.Cells[d.Rows.Class].Text);
    text += '\n';
  }
  return text;
}

// The header is written even when nothing was replaced. The kind is one of three fixed words and
// goes in as it is; the other fields may hold commas, so an original a,b comes out in quotes.
std::string MapText(const Dialect& d) {
  std::string text = "kind,feature,name,original\n";
  for (const MapEntry& e : d.Map)
    text += e.Kind + "," + CsvField(e.Feature) + "," + CsvField(e.Name) + "," +
            CsvField(e.Original) + "\n";
  return text;
}

// ---------------------------------------------------------------- the summary

// For a CSV column of numbers that is symbolic for some of its cells: which
// cells, each quoted and cut to 80 characters; else nothing.
std::string WhySymbolic(const Dialect& d, const std::string& feature) {
  // The name must be the written name of one of d.Features, since the result is used without a
  // test for the end. Summary passes names it took from that same list.
  const auto f = std::find_if(d.Features.begin(), d.Features.end(),
                              [&](const Feature& x) { return x.Name == feature; });
  const importing::Column& col = d.Rows.Columns[f->Column];
  if (col.FirstNotNumbers.empty()) return "";
  std::string s = "; " + FormatInt(col.NotNumbers) + " of its cells " +
                  (col.NotNumbers == 1 ? "is not a number" : "are not numbers") +
                  ", which makes it symbolic: ";
  // NotNumbers counts cells while FirstNotNumbers holds texts, so the count may exceed the texts
  // shown. Each text is cut before it is quoted, which keeps the closing quote.
  for (size_t i = 0; i < col.FirstNotNumbers.size(); ++i)
    s += (i == 0 ? "" : ", ") + importing::InQuotes(col.FirstNotNumbers[i].substr(0, 80));
  return s + " (--na-values names the missing values)";
}

std::vector<std::string> Summary(const Dialect& d, const ImportOptions& o) {
  std::vector<std::string> summary;
  const Counts& learnCounts = d.LearnCounts;
  const Counts& testCounts = d.TestCounts;
  // Counts of zero are left out, so a file without losses gives just its name, its examples and
  // its source.
  auto fileLine = [&](const char* what, const std::string& written, const std::string& from,
                      const Counts& c) {
    std::string s =
        std::string(what) + " " + written + ": " + FormatInt(c.Written) + " examples from " + from;
    if (c.DroppedNoClass > 0) s += ", " + FormatInt(c.DroppedNoClass) + " dropped without a class";
    if (c.DroppedMissing > 0)
      s += ", " + FormatInt(c.DroppedMissing) + " dropped for a missing value";
    if (c.Filled > 0)
      s += ", " + FormatInt(c.Filled) + " missing values filled (" + PolicyName(o.Missing) + ")";
    summary.push_back(s);
  };
  fileLine("learning file", o.OutStem + ".dat", d.Rows.Learn.File, learnCounts);
  fileLine("test file", o.OutStem + ".tes", d.Rows.HasTest ? d.Rows.Test.File : "none", testCounts);
  const std::vector<Feature>& features = d.Features;
  const std::vector<std::string>& ignored = d.Ignored;
  int continuous = 0, binned = 0;
  for (const Feature& f : features) {
    // Each bool adds 0 or 1. A feature raises at most one of the two counters, so the symbolic
    // ones are what remains after subtracting both.
    continuous += f.Continuous && !f.Binned;
    binned += f.Binned;
  }
  std::string kept = "features: " + FormatInt(static_cast<int64_t>(features.size())) + " kept (" +
                     FormatInt(static_cast<int64_t>(features.size()) - continuous - binned) +
                     " symbolic, " + FormatInt(continuous) + " continuous";
  if (binned > 0) kept += ", " + FormatInt(binned) + " binned";
  kept += "), " + FormatInt(static_cast<int64_t>(ignored.size())) + " ignored";
  for (size_t i = 0; i < ignored.size(); ++i) kept += (i == 0 ? ": " : ", ") + ignored[i];
  summary.push_back(kept);
  if (o.ClassBins > 0)
    summary.push_back("classes: " + FormatInt(static_cast<int64_t>(d.Classes.Order.size())) +
                      " ranges of " + d.Rows.Columns[d.Rows.Class].Name +
                      " of about as many learning examples each");
  for (const Feature& f : features)
    if (f.Filled > 0) {
      // at() throws if the transform noted no fill text for a column with filled cells, and the
      // import then fails as a whole.
      const std::string& fill = d.FillText.at(f.Column);
      // A number is filled with the median under the policy "value" too, so this line can say
      // "median" while the file's line says "(value)".
      summary.push_back("  " + f.Name + ": " + FormatInt(f.Filled) +
                        " missing values filled with " +
                        (f.Continuous ? "the median " + fill : importing::InQuotes(fill)));
    }
  for (const Feature& f : features)
    if (f.Rounded > 0)
      summary.push_back("  " + f.Name + ": " + FormatInt(f.Rounded) + " numbers rounded to the " +
                        FormatInt(MaxFieldLength) + " characters of a field");
  // A rule has one position for each value of each feature and one for each class.
  int64_t conditionBits = 0;
  std::vector<std::pair<int64_t, std::string>> widths;
  for (const Feature& f : features) {
    const int64_t n = WrittenValues(f, o);
    conditionBits += n;
    widths.emplace_back(n, f.Name);
  }
  const auto classCount = static_cast<int64_t>(d.Classes.Order.size());
  summary.push_back("rule length: " + FormatInt(conditionBits) + " condition positions + " +
                    FormatInt(classCount) + " classes = " + FormatInt(conditionBits + classCount));
  if (!d.Map.empty())
    summary.push_back(FormatInt(static_cast<int64_t>(d.Map.size())) + " names replaced; see " +
                      o.OutStem + ".map.csv");
  // Sorting through the reverse iterators puts the largest count first, with equal counts in
  // descending order of name. The warnings below and widest() both rely on it.
  std::sort(widths.rbegin(), widths.rend());
  auto widest = [&](size_t n) {
    std::string s;
    for (size_t i = 0; i < std::min(n, widths.size()); ++i)
      s += (i == 0 ? "" : ", ") + widths[i].second + " (" + FormatInt(widths[i].first) + ")";
    return s;
  };
  const auto featureCount = static_cast<int64_t>(features.size());
  // Passing a limit only adds a line here; the import still succeeds and its texts are kept.
  if (featureCount > MaxFeatures)
    summary.push_back("warning: " + FormatInt(featureCount) + " features, more than " +
                      FormatInt(MaxFeatures) + ": drop " + FormatInt(featureCount - MaxFeatures) +
                      " of them");
  for (const auto& [n, name] : widths)
    if (n > MaxValues)
      summary.push_back("warning: feature " + name + " has " + FormatInt(n) +
                        " values, more than " + FormatInt(MaxValues) + ": drop it or merge values" +
                        WhySymbolic(d, name));
  if (classCount > MaxClasses)
    summary.push_back("warning: " + FormatInt(classCount) + " classes, more than " +
                      FormatInt(MaxClasses));
  // Features that each stay within MaxValues can still pass this limit together, so the sum is
  // tested separately and the three widest are named.
  if (conditionBits + classCount > MaxRuleLength)
    summary.push_back("warning: rules of " + FormatInt(conditionBits + classCount) +
                      " positions, more than " + FormatInt(MaxRuleLength) +
                      ": drop features with many values, such as " + widest(3));
  for (const Examples* ex : {&d.Rows.Learn, &d.Rows.Test})
    if (ex->Weighted > 0)
      summary.push_back("warning: " + FormatInt(ex->Weighted) + " examples of " + ex->File +
                        " have an instance weight, which the material cannot hold: each counts "
                        "as one example");
  if (learnCounts.Written == 0)
    summary.push_back("warning: no learning examples; nothing can be learned");
  if (testCounts.Written == 0)
    summary.push_back(
        "warning: no test examples; the material loads only with some (see --test-fraction)");
  if (learnCounts.Written > MaxLearnExamples)
    summary.push_back("warning: " + FormatInt(learnCounts.Written) +
                      " learning examples, more than " + FormatInt(MaxLearnExamples) +
                      ": drop examples or move them to the test file");
  if (testCounts.Written > MaxTestExamples)
    summary.push_back("warning: " + FormatInt(testCounts.Written) + " test examples, more than " +
                      FormatInt(MaxTestExamples) + " are read: drop examples");
  return summary;
}

// "FILE:LINE: reason", or "FILE: reason" without a line.
std::string FaultText(const CoreError& e) {
  // With a line this gives "u.data:2: 2 fields, 3 expected", without one "s.arff: has no @data
  // section".
  return e.File + ":" + (e.Line > 0 ? std::to_string(e.Line) + ":" : std::string()) + " " +
         e.Reason;
}

// The import of the table `read` gives, with the options checked first.
template <class ReadTable>
ImportedText Import(const ImportOptions& o, ReadTable&& read, Dialect* dialect) {
  ImportedText result;
  try {
    CheckOptions(o);
    // read() is called inside the try block, so a reader's fault is caught here as well, and only
    // after the options have passed.
    Dialect d = importing::ToDialect(read(), o);
    result.Nam = NamText(d, o);
    result.Dat = ExamplesText(d, d.Rows.Learn, o);
    result.Tes = ExamplesText(d, d.Rows.Test, o);
    result.Map = MapText(d);
    result.Summary = Summary(d, o);
    // Handed over last: if any step above throws, the caller's dialect stays as it was. d is not
    // to be used after this.
    if (dialect != nullptr) *dialect = std::move(d);
  } catch (const ImportFault& e) {
    // Drops the texts already built, so a failure late in the sequence leaves no partial result
    // beside the error.
    result = ImportedText{};
    result.Error.File = e.File;
    result.Error.Line = e.Line;
    result.Error.Reason = e.Reason;
  } catch (const std::exception& e) {
    result = ImportedText{};
    // Other exceptions carry no file or line, so the general name is given with their message.
    result.Error.File = "import";
    result.Error.Reason = e.what();
  }
  return result;
}

}  // namespace

ImportedText ImportInMemory(const ImportOptions& o) {
  return Import(
      o, [&] { return importing::ReadTable(o); }, nullptr);
}

ImportedText ImportTable(importing::Table table, const ImportOptions& o, Dialect* dialect) {
  // The lambda moves the table out, so it gives a full table only once; Import calls it at most
  // once.
  return Import(
      o, [&] { return std::move(table); }, dialect);
}

ImportResult ImportMaterial(const ImportOptions& o) {
  ImportedText text = ImportInMemory(o);
  ImportResult result;
  if (text.Error.Failed()) {
    result.Error = FaultText(text.Error);
    return result;
  }
  // Written whole, or none of them: every file is complete on the disk before
  // the first replaces its target, so a full disk or a failed write leaves
  // the old material as it was. The names file goes in place last.
  const std::string files[] = {o.OutStem + ".dat", o.OutStem + ".tes", o.OutStem + ".map.csv",
                               o.OutStem + ".nam"};
  // In the order of files above, since one index serves both arrays.
  const std::string* texts[] = {&text.Dat, &text.Tes, &text.Map, &text.Nam};
  const std::string journal = ReplacementJournal(files[3]);
  // Has to precede the clearing of temporaries: a replacement that was cut short still needs its
  // own to finish the remaining renames.
  CompleteReplacement(journal);
  for (const std::string& file : files) RemoveStaleTemporaries(file);
  std::vector<std::unique_ptr<AtomicFile>> out;
  // Declared outside the try block so that the handler can name the file that failed.
  size_t at = 0;
  try {
    for (; at < 4; ++at) {
      out.push_back(std::make_unique<AtomicFile>(files[at]));
      out.back()->Write(*texts[at]);
      out.back()->Prepare();
    }
    // The renames go through a journal: a kill among them leaves it, and the
    // next import or load finishes them before it reads a file.
    std::vector<AtomicFile*> all(out.size());
    // These pointers are borrowed from out, which must live until the commit is done. They keep
    // the order of files, with .nam at the end.
    std::transform(out.begin(), out.end(), all.begin(),
                   [](const auto& file) { return file.get(); });
    // The loop leaves the index at 4, one past the last file. Set back to 3, it makes a failed
    // commit come out under the .nam file.
    at = 3;
    CommitTogether(all, journal);
  } catch (const std::exception& e) {
    result.Error = FaultText({files[at], 0, "", std::string("cannot be written: ") + e.what()});
    return result;
  }
  result.Summary = std::move(text.Summary);
  return result;
}
