// The extension geseco._geseco: learning from a table of columns that Python
// holds, through the importer's transform and the core's Learn, and the rule
// set as values, the coding of further cases, the report and the exports in
// the columns' own names. The estimator on top lives in geseco/__init__.py.

#include <pybind11/numpy.h>
#include <pybind11/pybind11.h>
#include <pybind11/stl.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "base/learn_settings.h"
#include "base/number_format.h"
#include "learner/rule.h"
#include "material/discretise.h"
#include "material/material.h"
#include "program/cross_validation.h"
#include "program/import_table.h"
#include "program/import_transform.h"
#include "program/importer.h"
#include "program/learn.h"
#include "program/quiet_load.h"
#include "ruleset/evaluation.h"
#include "ruleset/rule_conditions.h"
#include "ruleset/rule_export.h"
#include "ruleset/rule_report.h"
#include "ruleset/rule_set.h"

namespace py = pybind11;

namespace {

// The name the material's files and messages go by: there is no file.
const char* const FrameStem = "X";

// Bad input, as scikit-learn users expect it: a ValueError.
[[noreturn]] void Refuse(const std::string& why) {
  // pybind11 turns this into a Python ValueError. Marking it noreturn lets callers use it as the
  // last branch of a function that must return a value, as Export does in its handler.
  throw py::value_error(why);
}

// ---------------------------------------------------------------- the columns

// One column as Python hands it over: numbers (NaN where missing), or codes
// into its values (-1 where missing), the values declared when the column
// lists them itself (a categorical column, whose order then holds).
struct FrameColumn {
  std::string Name;
  bool Numeric = false;
  // Numbers is filled when Numeric is set, Codes and Values otherwise, so a reader has to test
  // Numeric before it indexes either.
  std::vector<double> Numbers;
  std::vector<int64_t> Codes;
  std::vector<std::string> Values;
  bool Declared = false;
};

// A table built column by column from Python. The first column fixes the number of rows and later
// ones must match it. The same type carries the features, the single column of classes given to
// Fit, and the cases to be decided or reported.
class Frame {
 public:
  // The array is converted to double if it has another type, and its numbers are copied, so the
  // frame does not depend on the Python array afterwards. The one-dimensional view throws when the
  // array has another number of dimensions.
  void AddNumbers(const std::string& name, const py::array_t<double, py::array::forcecast>& data) {
    FrameColumn c;
    c.Name = name;
    c.Numeric = true;
    const auto v = data.unchecked<1>();
    c.Numbers.resize(static_cast<size_t>(v.shape(0)));
    for (py::ssize_t i = 0; i < v.shape(0); ++i) c.Numbers[static_cast<size_t>(i)] = v(i);
    // The size is taken before the column is moved. Written as an argument beside the move it
    // could be read from a column already emptied, since the order in which arguments are
    // evaluated is not fixed.
    const size_t rows = c.Numbers.size();
    Add(std::move(c), rows);
  }

  void AddSymbols(const std::string& name, const py::array_t<int64_t, py::array::forcecast>& codes,
                  std::vector<std::string> values, bool declared) {
    FrameColumn c;
    c.Name = name;
    c.Values = std::move(values);
    c.Declared = declared;
    const auto v = codes.unchecked<1>();
    c.Codes.resize(static_cast<size_t>(v.shape(0)));
    for (py::ssize_t i = 0; i < v.shape(0); ++i) {
      const int64_t code = v(i);
      // Checking the codes here is what lets CellOf and CellValue index Values with no test of
      // their own beyond the sign. With three values the codes -1 to 2 pass and 3 is refused.
      if (code < -1 || code >= static_cast<int64_t>(c.Values.size()))
        Refuse("column " + importing::InQuotes(name) + ": a code outside its values");
      c.Codes[static_cast<size_t>(i)] = code;
    }
    const size_t rows = c.Codes.size();
    Add(std::move(c), rows);
  }

  size_t Rows() const { return rows_; }
  const std::vector<FrameColumn>& Columns() const { return columns_; }

 private:
  void Add(FrameColumn c, size_t rows) {
    // The test is skipped for the first column, which sets the count itself. A column that is
    // refused leaves the frame as it was.
    if (!columns_.empty() && rows != rows_)
      Refuse("column " + importing::InQuotes(c.Name) + " has " + std::to_string(rows) +
             " rows, the others " + std::to_string(rows_));
    rows_ = rows;
    columns_.push_back(std::move(c));
  }

  std::vector<FrameColumn> columns_;
  size_t rows_ = 0;
};

// The cell of row i as a reader would give it.
importing::Cell CellOf(const FrameColumn& c, size_t i) {
  if (c.Numeric) {
    const double v = c.Numbers[i];
    // NaN has to be tested before the finite check, because NaN is not finite either and a missing
    // number would then be refused as infinite. The second member of the cell marks it as missing.
    if (std::isnan(v)) return {"", true};
    if (!std::isfinite(v))
      Refuse("column " + importing::InQuotes(c.Name) + ": an infinite number, in row " +
             std::to_string(i + 1));
    // The point written here has to agree with the decimal separator Fit sets in the import
    // options, or the importer would read the number differently.
    return {importing::NumberText(v, '.'), false};
  }
  const int64_t code = c.Codes[i];
  if (code < 0) return {"", true};
  return {c.Values[static_cast<size_t>(code)], false};
}

// The features and the class as the importer's table of text cells: what its
// CSV reader gives for the same data written with a header row, the class
// last.
importing::Table TableOf(const Frame& features, const FrameColumn& classes) {
  // The columns go in frame order with the class appended last, so a feature has the same index in
  // the table as in the frame. FillsOf and CodingOf both rely on that when they use one index for
  // both.
  importing::Table t;
  t.DeclaringFile = FrameStem;
  t.Learn.File = FrameStem;
  for (const FrameColumn& c : features.Columns()) {
    importing::Column column;
    column.Name = c.Name;
    column.Numeric = c.Numeric;
    column.Declared = c.Declared;
    // Values of an undeclared column are not passed on as a list; the importer then sees them just
    // through the cells.
    if (c.Declared) column.Values = c.Values;
    t.Columns.push_back(std::move(column));
  }
  importing::Column classColumn;
  classColumn.Name = "class";
  classColumn.Declared = classes.Declared;
  if (classes.Declared) classColumn.Values = classes.Values;
  t.Columns.push_back(std::move(classColumn));
  t.Class = static_cast<int>(t.Columns.size()) - 1;
  t.Learn.Rows.resize(features.Rows());
  for (size_t i = 0; i < features.Rows(); ++i) {
    importing::Row& row = t.Learn.Rows[i];
    row.Line = static_cast<long long>(i) + 1;
    row.Cells.reserve(t.Columns.size());
    for (const FrameColumn& c : features.Columns()) row.Cells.push_back(CellOf(c, i));
    // Indexing the classes by the features' row is valid because Fit has compared the two row
    // counts before it calls this.
    row.Cells.push_back(CellOf(classes, i));
  }
  return t;
}

// ---------------------------------------------------------------- coding cases

// How one feature's cells become the material's value numbers, as the
// import and the load made them of the learning examples.
struct FeatureCoding {
  // State writes these as integers and FromState casts them back, so the order of the enumerators
  // is part of the pickled format.
  enum class Kind { Intervals, Ranges, Symbols };
  int Column = 0;    // into the frame's columns
  std::string Name;  // the column's own name
  Kind Coded = Kind::Symbols;
  std::vector<double> Cuts;         // Ranges: the cut points
  std::vector<int32_t> RangeValue;  // Ranges: the value number of each range
  std::vector<std::string> Values;  // Symbols and Ranges: the own names, by value number - 1
  bool Fills = false;               // whether a missing value is filled
  std::string Fill;                 // with this text (a number, or a symbol's own name)

  std::unordered_map<std::string, int32_t> ValueOf;  // Symbols: own name -> value number

  // Has to run again whenever Values changes, as CodingOf and FromState do once the names are in
  // place. Values {"red", "blue"} give red 1 and blue 2; if a name occurs twice, the first place
  // is kept.
  void Index() {
    ValueOf.clear();
    for (size_t v = 0; v < Values.size(); ++v)
      ValueOf.emplace(Values[v], static_cast<int32_t>(v) + 1);
  }
};

// What is needed to turn further cases into the material's value numbers. Features stand in the
// order of the material's features, one place lower: Features[0] here is feature 1 there, as the
// material keeps the class at 0.
struct Coding {
  std::vector<FeatureCoding> Features;
  std::vector<std::string> Classes;  // the classes' own names, by class number - 1
  MissingPolicy Missing = MissingPolicy::Value;
};

// The 1-based place of a written value in its list, which is its value number. A value that is not
// found means that the importer's own lists disagree, not that the input is bad, hence a
// logic_error instead of Refuse.
int32_t PlaceIn(const std::vector<std::string>& order, const std::string& written) {
  const auto at = std::find(order.begin(), order.end(), written);
  if (at == order.end()) throw std::logic_error("a written value missing from its list");
  return static_cast<int32_t>(at - order.begin()) + 1;
}

// The own name of each written value, by value number.
std::vector<std::string> OwnNames(const importing::Feature& f) {
  // Written leads from own name to written name, and Order gives the written names their numbers;
  // joining the two gives own names by number. With Order {"a_b", "c"} and "a b" written as "a_b",
  // names[0] becomes "a b".
  std::vector<std::string> names(f.Order.size());
  for (const auto& [own, written] : f.Written)
    names[static_cast<size_t>(PlaceIn(f.Order, written) - 1)] = own;
  return names;
}

// What fills a missing value of each feature column's cases, from the table
// before the import (none under Drop). A number's is the lower median, taken
// from the column's numbers, which its cells hold exactly.
std::vector<std::string> FillsOf(const Frame& frame, const importing::Table& table,
                                 MissingPolicy missing) {
  // One entry for each table column, the class included, whose entry stays empty. Under Drop every
  // entry stays empty, and CodingOf then leaves Fills unset so that none of them is used.
  std::vector<std::string> fills(table.Columns.size());
  if (missing == MissingPolicy::Drop) return fills;
  for (size_t c = 0; c < frame.Columns().size(); ++c) {
    const FrameColumn& column = frame.Columns()[c];
    if (!column.Numeric) {
      fills[c] = importing::FillText(table, static_cast<int>(c), missing);
      continue;
    }
    std::vector<double> v;
    v.reserve(column.Numbers.size());
    for (double x : column.Numbers)
      if (!std::isnan(x)) v.push_back(x);
    // A column with no number at all has no median, and nth_element must not be given a middle
    // element of an empty range, so the importer's own text is taken.
    if (v.empty()) {
      fills[c] = importing::FillText(table, static_cast<int>(c), missing);
      continue;
    }
    // (n - 1) / 2 picks the lower of the two middle numbers when n is even: for 1, 2, 3, 10 it is
    // index 1, the number 2. The fill is thus a number that occurs in the column. nth_element puts
    // it in place without sorting the rest.
    const auto mid = v.begin() + static_cast<std::ptrdiff_t>((v.size() - 1) / 2);
    std::nth_element(v.begin(), mid, v.end());
    fills[c] = importing::NumberText(*mid, '.');
  }
  return fills;
}

// Joins what the importer decided for each feature with the frame's own names and the fills. The
// importer may leave columns out, so a feature is tied to its column by f.Column and not by its
// position in the list.
Coding CodingOf(const importing::Dialect& d, const Frame& frame,
                const std::vector<std::string>& fills, MissingPolicy missing) {
  Coding coding;
  coding.Missing = missing;
  for (const importing::Feature& f : d.Features) {
    FeatureCoding c;
    c.Column = f.Column;
    c.Name = frame.Columns()[static_cast<size_t>(f.Column)].Name;
    // A continuous feature that was not binned keeps no values here: its intervals are read from
    // the loaded material's feature when a case is coded. A binned one needs its cuts, and the
    // rest are symbols, the default of Coded.
    if (f.Continuous && !f.Binned) {
      c.Coded = FeatureCoding::Kind::Intervals;
    } else if (f.Binned) {
      c.Coded = FeatureCoding::Kind::Ranges;
      c.Cuts = f.Cuts;
      // Ranges go by position along the number line, whereas value numbers go by position in
      // Order, and the two need not agree. If Ranges is r1, r2, r3 and Order is r2, r1, r3,
      // RangeValue becomes 2, 1, 3.
      for (const std::string& range : f.Ranges) c.RangeValue.push_back(PlaceIn(f.Order, range));
      c.Values = OwnNames(f);
    } else {
      c.Values = OwnNames(f);
    }
    c.Fills = missing != MissingPolicy::Drop;
    c.Fill = fills[static_cast<size_t>(f.Column)];
    c.Index();
    coding.Features.push_back(std::move(c));
  }
  coding.Classes = OwnNames(d.Classes);
  return coding;
}

// The value number of a number: its interval or its range.
int32_t NumberValue(const FeatureCoding& c, const TFeature& f, double x) {
  if (c.Coded == FeatureCoding::Kind::Intervals) return IntervalNumber(f, x);
  // upper_bound counts the cuts at or below x, so a number equal to a cut falls in the range above
  // it. With cuts 2.5 and 5, the number 2 gives 0, 2.5 gives 1 and 7 gives 2. The result can equal
  // the number of cuts, so RangeValue needs one entry more than Cuts.
  const auto range = std::upper_bound(c.Cuts.begin(), c.Cuts.end(), x) - c.Cuts.begin();
  return c.RangeValue[static_cast<size_t>(range)];
}

// Value 0 where a case's value is none of the feature's: a rule then matches
// it only when it leaves the feature out.
int32_t CellValue(const FeatureCoding& c, const TFeature& f, const FrameColumn& column, size_t i) {
  if (c.Coded == FeatureCoding::Kind::Symbols) {
    // A column must have the kind it had at fitting: codes and numbers sit in different vectors,
    // and the wrong one would be empty here.
    if (column.Numeric)
      Refuse("column " + importing::InQuotes(column.Name) +
             " was symbolic when the model was fitted");
    const int64_t code = column.Codes[i];
    if (code < 0) {
      // Under Drop there is nothing to fill with, so a case with a missing value is still decided,
      // with value 0 for this feature.
      if (!c.Fills) return 0;
      const auto it = c.ValueOf.find(c.Fill);
      return it == c.ValueOf.end() ? 0 : it->second;
    }
    // The value is looked up by name and not by code, because the new frame may list its values in
    // another order or have others. A name the model does not know gives 0.
    const auto it = c.ValueOf.find(column.Values[static_cast<size_t>(code)]);
    return it == c.ValueOf.end() ? 0 : it->second;
  }
  if (!column.Numeric)
    Refuse("column " + importing::InQuotes(column.Name) + " was numeric when the model was fitted");
  double x = column.Numbers[i];
  if (std::isnan(x)) {
    if (!c.Fills) return 0;
    // The fill was written by NumberText or FillText as text, and x, which is NaN here, is
    // replaced by the number read from it. It then takes the same way to its interval or range as
    // a given number.
    importing::ParseNumber(c.Fill, false, x);
  } else if (!std::isfinite(x)) {
    Refuse("column " + importing::InQuotes(column.Name) + ": an infinite number, in row " +
           std::to_string(i + 1));
  }
  return NumberValue(c, f, x);
}

// ---------------------------------------------------------------- the model

struct LearnFigures {
  // Figures hands these to Python, and State stores that same dict, so a field added here has to
  // be added to Figures and read back in FromState to survive pickling.
  int32_t Covered = 0;
  int32_t ToCover = 0;
  std::vector<GenerationFigures> Trace;
  std::vector<FittedSetting> Fitted;
  std::vector<std::string> Summary;
};

// Follows a run for Ctrl-C: every tenth of a second the learning thread takes
// the interpreter's lock and asks whether a signal came.
class InterruptWatch : public LearnProgress {
 public:
  void GenerationDone(int32_t, double, double) override {
    const auto now = std::chrono::steady_clock::now();
    // Generations can be very short; the pause keeps the learning from taking the interpreter's
    // lock after each of them.
    if (now - last_ < std::chrono::milliseconds(100)) return;
    last_ = now;
    py::gil_scoped_acquire gil;
    // This runs Python's pending signal handlers. A non-zero result means a handler raised, as the
    // one for Ctrl-C does, and the exception stays set until Fit throws it on. Python handles
    // signals on its main thread alone, so a fit called from another thread does not notice them
    // here.
    if (PyErr_CheckSignals() != 0) {
      interrupted_ = true;
      Cancel.store(true);
    }
  }
  bool Interrupted() const { return interrupted_; }

  // Fit gives the address of this flag to Learn, so the watch has to outlive the run. It is atomic
  // because it may be read on another thread than the one that sets it.
  std::atomic<bool> Cancel{false};

 private:
  std::chrono::steady_clock::time_point last_ = std::chrono::steady_clock::now();
  bool interrupted_ = false;
};

// A rule list together with the material it was learnt on and the coding of its columns. The three
// must agree, since rule bits, value numbers and names are matched by position. Fit and FromState
// are the two ways to a usable model: both fill the coding and the texts, call Load, and then set
// the rules. After that the methods just read it, apart from the cached evaluation.
class Model {
 public:
  // Learns from the frame's features and classes.
  static std::unique_ptr<Model> Fit(const Frame& features, const Frame& classes,
                                    const ImportOptions& import, const py::dict& given,
                                    bool useDefault, int threads);
  // Rebuilds a fitted model from its state().
  static std::unique_ptr<Model> FromState(const py::dict& state);
  py::dict State() const;

  // The deciding rule (0: none) and the class it predicts (0: none) of
  // every row of the frame.
  std::pair<py::array_t<int32_t>, py::array_t<int32_t>> Decide(const Frame& cases) const;
  py::list Rules() const;
  // Learning examples by the rule that decides them (row 0: none) and class.
  py::array_t<int64_t> ClassCounts() const;
  std::string Export(const std::string& target) const;
  std::string Report(const Frame& cases, const py::array_t<int32_t, py::array::forcecast>& classes,
                     const std::string& format) const;
  std::string RuleText() const;
  py::dict Figures() const;
  int32_t ClassCount() const { return m_->ClassCount; }
  std::vector<std::string> ClassNames() const { return coding_.Classes; }

 private:
  // Loads the material from the import's texts and gives it the columns' own names.
  void Load();
  // The material as the report reads it: the learning examples, and the cases
  // as test examples.
  std::unique_ptr<TMaterial> WithTest(const Frame& cases,
                                      const std::vector<int32_t>& classes) const;
  void CodeRow(const Frame& cases, size_t i, std::vector<double>& row) const;
  // The rule list decided on the learning examples, counted once.
  const Evaluation& LearnEvaluation() const {
    // Counted on first use and kept, which holds good because neither the rules nor the material
    // change once the model is built. Rules and ClassCounts share it.
    if (!learnEvaluation_) learnEvaluation_ = Evaluate(*rules_, *m_, m_->LearnExamples);
    return *learnEvaluation_;
  }

  // The import's two texts are kept after loading because State pickles them in place of the
  // material, which Load then rebuilds from them.
  std::string nam_, dat_;
  Coding coding_;
  std::unique_ptr<TMaterial> m_;
  std::unique_ptr<TRuleSet> rules_;
  LearnFigures figures_;
  mutable std::optional<Evaluation> learnEvaluation_;
};

// A number as Python writes it back; a choice's name as it is.
std::string SettingText(const py::handle& value) {
  // Settings go through text so that one parser checks them. repr gives a Python float the
  // shortest text that reads back as the same number, 0.1 as "0.1"; a string would gain quotes
  // from repr, so it is passed as it is.
  if (py::isinstance<py::str>(value)) return py::cast<std::string>(value);
  return py::str(py::repr(value));
}

std::unique_ptr<Model> Model::Fit(const Frame& features, const Frame& classes,
                                  const ImportOptions& import, const py::dict& given,
                                  bool useDefault, int threads) {
  if (classes.Columns().size() != 1) Refuse("one column of classes is needed");
  if (classes.Rows() != features.Rows())
    Refuse("X has " + std::to_string(features.Rows()) + " rows, y " +
           std::to_string(classes.Rows()));
  // 1 - The settings, each checked as the command line checks its option.
  LearnSettings settings;
  // The names are collected because FitSettings is given them along with the settings, to tell
  // what the caller set from what was left at its default.
  std::vector<std::string> givenNames;
  for (const auto& [name, value] : given) {
    const std::string setting = py::str(name);
    const CoreError bad = SetLearnSetting(settings, setting, SettingText(value));
    if (bad.Failed()) Refuse(bad.Text());
    givenNames.push_back(setting);
  }
  settings.UseDefault = useDefault;
  settings.Threads = threads;
  // The settings are checked as a whole only when all of them are in place, including the two that
  // come as arguments of their own.
  if (const CoreError bad = CheckLearnSettings(settings); bad.Failed()) Refuse(bad.Text());

  // 2 - The import of the table, as of the same data in a CSV file.
  auto model = std::make_unique<Model>();
  importing::Table table = TableOf(features, classes.Columns()[0]);
  ImportOptions o = import;
  o.OutStem = FrameStem;
  o.DecimalSeparator = '.';
  // The fills have to be worked out before the import, because the table is moved into ImportTable
  // on the next lines and must not be read after that.
  const std::vector<std::string> fills = FillsOf(features, table, o.Missing);
  importing::Dialect dialect;
  ImportedText text = ImportTable(std::move(table), o, &dialect);
  if (text.Error.Failed()) Refuse(text.Error.Text());
  // From here on just the features, the classes and the counts of the dialect are read, so its
  // copy of the rows is given up before the material is loaded and takes memory of its own.
  dialect.Rows = importing::Table();
  model->coding_ = CodingOf(dialect, features, fills, o.Missing);
  model->nam_ = std::move(text.Nam);
  model->dat_ = std::move(text.Dat);
  model->figures_.Summary = std::move(text.Summary);

  // 3 - The program's limits, each named by what to drop.
  const auto featureCount = static_cast<int64_t>(dialect.Features.size());
  // The limits are tested before Load, while the importer's lists still lead back to the frame's
  // columns, so that a message can name the column and say how many to drop.
  if (featureCount > MaxFeatures)
    Refuse(std::to_string(featureCount) + " features, more than " + std::to_string(MaxFeatures) +
           ": drop " + std::to_string(featureCount - MaxFeatures) + " of its columns");
  int64_t positions = 0;
  for (const importing::Feature& f : dialect.Features) {
    // An unbinned continuous feature takes one value for each interval asked for; the others take
    // one for each entry in Order.
    const int64_t values =
        f.Continuous && !f.Binned ? o.Intervals : static_cast<int64_t>(f.Order.size());
    positions += values;
    if (values > MaxValues)
      Refuse("column " +
             importing::InQuotes(features.Columns()[static_cast<size_t>(f.Column)].Name) + " has " +
             std::to_string(values) + " values, more than " + std::to_string(MaxValues) +
             ": drop it or merge values");
  }
  const auto classCount = static_cast<int64_t>(dialect.Classes.Order.size());
  if (classCount > MaxClasses)
    Refuse("y has " + std::to_string(classCount) + " classes, more than " +
           std::to_string(MaxClasses) + ": merge classes or drop their examples");
  // A rule has one position for each value of each feature and one for each class. Two continuous
  // features at 5 intervals, a symbolic one of 3 values and 3 classes make 5 + 5 + 3 + 3 = 16.
  if (positions + classCount > MaxRuleLength)
    Refuse("rules of " + std::to_string(positions + classCount) + " positions, more than " +
           std::to_string(MaxRuleLength) +
           ": drop columns with many values, or use fewer intervals");
  if (dialect.LearnCounts.Written > MaxLearnExamples)
    Refuse(std::to_string(dialect.LearnCounts.Written) + " examples, more than " +
           std::to_string(MaxLearnExamples) + ": drop examples");
  if (dialect.LearnCounts.Written == 0)
    Refuse(
        "no example is left to learn from (missing='drop' left out every row with a missing "
        "value)");

  // 4 - The material as the load leaves it, and the learning run.
  model->Load();
  TMaterial& m = *model->m_;
  // This has to wait for the load, because it depends on the number of examples and features that
  // the import left.
  model->figures_.Fitted = FitSettings(settings, m.LearnCount(), m.FeatureCount, givenNames);
  InterruptWatch watch;
  LearnExtras extras;
  extras.Cancel = &watch.Cancel;
  LearnResult learnt;
  {
    // The lock is released so that other Python threads can go on and GenerationDone can take it
    // for its check. Nothing in this block may touch a Python object. The block ends before the
    // result is tested, so the lock is held again when an exception is thrown.
    py::gil_scoped_release unlocked;
    learnt = Learn(m, settings, &watch, extras);
  }
  // Takes up the exception the signal handler left set, so the caller sees KeyboardInterrupt and
  // not a failed run. It is tested before the result, because an interrupted run is to end this
  // way whatever Learn returned.
  if (watch.Interrupted()) throw py::error_already_set();
  if (!learnt.Ok()) throw std::runtime_error(learnt.Error.Text());
  model->rules_ = std::move(learnt.Rules);
  model->figures_.Covered = learnt.Covered;
  model->figures_.ToCover = learnt.ToCover;
  model->figures_.Trace = std::move(learnt.Trace);
  return model;
}

// Needs the texts and the complete coding, so both Fit and FromState fill these first. Going
// through the same load gives a restored model the material that its rules were learnt on.
void Model::Load() {
  QuietLoadParts parts;
  parts.TestWhenPresent = false;
  QuietLoad load = LoadQuietlyFrom(FrameStem, {nam_, dat_, "", ""}, parts);
  if (!load.Ok()) Refuse(load.Error.Text());
  m_ = std::move(load.Material);
  CountClassFractions(*m_);
  // The names that the material's files could not hold are the columns' own
  // again: the rules are read in them.
  for (size_t i = 0; i < coding_.Features.size(); ++i) {
    // Index 0 of the material's features is the class and value numbers start at 1, hence both
    // offsets. An unbinned continuous feature has no Values in its coding, so just its name is
    // replaced.
    const FeatureCoding& c = coding_.Features[i];
    TFeature& f = m_->Features[i + 1];
    f.Name = c.Name;
    for (size_t v = 0; v < c.Values.size(); ++v) f.Values[v + 1] = c.Values[v];
  }
  for (size_t c = 0; c < coding_.Classes.size(); ++c)
    m_->Features[0].Values[c + 1] = coding_.Classes[c];
}

// Fills entries 1 to the number of features, so the row must have one entry more than that. Entry
// 0, the class, is left to the caller: Decide keeps it at 0 and WithTest sets it afterwards.
void Model::CodeRow(const Frame& cases, size_t i, std::vector<double>& row) const {
  for (size_t k = 0; k < coding_.Features.size(); ++k) {
    const FeatureCoding& c = coding_.Features[k];
    row[k + 1] =
        CellValue(c, m_->Features[k + 1], cases.Columns()[static_cast<size_t>(c.Column)], i);
  }
}

std::pair<py::array_t<int32_t>, py::array_t<int32_t>> Model::Decide(const Frame& cases) const {
  // Columns are matched by position, not by name. The second test is needed because the import may
  // have left columns out: a model using columns 0 and 4 has two features, so a frame of three
  // columns passes the first test and fails the second. The last feature stands for the highest
  // column, which holds as long as the features are in column order.
  if (cases.Columns().size() < coding_.Features.size() ||
      (!coding_.Features.empty() &&
       static_cast<size_t>(coding_.Features.back().Column) >= cases.Columns().size()))
    Refuse("X has " + std::to_string(cases.Columns().size()) +
           " columns, the model was fitted on more");
  const auto n = static_cast<py::ssize_t>(cases.Rows());
  py::array_t<int32_t> rules(n), classes(n);
  auto r = rules.mutable_unchecked<1>();
  auto p = classes.mutable_unchecked<1>();
  // One buffer serves all rows, since CodeRow overwrites each feature's entry and the example
  // passed on merely points into it.
  std::vector<double> row(static_cast<size_t>(m_->FeatureCount) + 1, 0.0);
  for (py::ssize_t i = 0; i < n; ++i) {
    CodeRow(cases, static_cast<size_t>(i), row);
    const auto [rule, predicted] =
        DecidingRule(*m_, *rules_, TExample{row.data(), static_cast<int>(row.size())});
    r(i) = rule;
    p(i) = predicted;
  }
  return {rules, classes};
}

py::dict FiguresDict(const RuleFigures& f) {
  py::dict d;
  d["matched"] = f.Matched;
  d["correct"] = f.Correct;
  // A figure that is not defined becomes None, so that Python can tell it from 0. The casts give
  // both branches of the choice the same type.
  d["precision"] = f.Precision ? py::object(py::float_(*f.Precision)) : py::object(py::none());
  d["coverage"] = f.Coverage ? py::object(py::float_(*f.Coverage)) : py::object(py::none());
  d["lift"] = f.Lift ? py::object(py::float_(*f.Lift)) : py::object(py::none());
  return d;
}

py::list Model::Rules() const {
  const TMaterial& m = *m_;
  const RuleDescriber describer(m);
  // The figures are indexed by rule number, like RuleSet, so rule r reads entry r in both with no
  // offset.
  const std::vector<RuleFigures> learning = RuleFiguresOn(m, *rules_, LearnEvaluation());
  py::list rules;
  for (int32_t r = 1; r <= rules_->RuleSetCount; ++r) {
    const TRuleSetEntry& entry = rules_->RuleSet[static_cast<size_t>(r)];
    const RuleConditions described = describer.Describe(entry.Bits);
    // The lines run parallel to the described conditions, and the loop below pairs them by index.
    const std::vector<std::string> lines = ReportLines(m, described);
    py::list conditions;
    for (size_t i = 0; i < described.Conditions.size(); ++i) {
      const FeatureCondition& c = described.Conditions[i];
      py::dict condition;
      condition["feature"] = m.Features[c.Feature].Name;
      condition["continuous"] = c.Continuous;
      py::list values, ranges;
      // Value numbers become names here, which are the columns' own because Load put them back
      // into the material.
      for (int32_t v : c.Values) values.append(m.Features[c.Feature].Values[v]);
      for (const RawRange& range : c.Ranges) ranges.append(py::make_tuple(range.Lo, range.Hi));
      condition["values"] = values;
      condition["ranges"] = ranges;
      condition["text"] = lines[i];
      conditions.append(condition);
    }
    py::dict rule;
    rule["number"] = r;
    rule["bits"] = BitsText(entry.Bits, m.RuleLength);
    // The key is spelt this way because class is a reserved word in Python and could not serve as
    // an attribute or argument name.
    rule["klass"] = described.Class;
    rule["default"] = described.Default();
    rule["never_fires"] = described.NeverFires();
    rule["conditions"] = conditions;
    rule["ok"] = entry.OK;
    rule["match"] = entry.Match;
    rule["learn"] = FiguresDict(learning[static_cast<size_t>(r)]);
    rules.append(rule);
  }
  return rules;
}

py::array_t<int64_t> Model::ClassCounts() const {
  const TMaterial& m = *m_;
  const Evaluation& e = LearnEvaluation();
  const auto rows = static_cast<py::ssize_t>(rules_->RuleSetCount) + 1;
  const auto columns = static_cast<py::ssize_t>(m.ClassCount);
  py::array_t<int64_t> counts({rows, columns});
  auto c = counts.mutable_unchecked<2>();
  // A new numpy array made this way is not cleared, so it must be zeroed before counting.
  for (py::ssize_t i = 0; i < rows; ++i)
    for (py::ssize_t j = 0; j < columns; ++j) c(i, j) = 0;
  for (int32_t i = 1; i <= e.Examples; ++i) {
    const int32_t actual = RoundHalfEven(m.LearnExamples.Value(i, 0));
    // The evaluation is indexed from 0 and the examples from 1, hence the offset. An undecided
    // example has rule 0 and lands in the first row. Examples whose class is outside 1..ClassCount
    // are left out, so the table may sum to less than the number of examples.
    if (actual >= 1 && actual <= m.ClassCount)
      ++c(e.Decided[static_cast<size_t>(i - 1)], actual - 1);
  }
  return counts;
}

std::string Model::Export(const std::string& target) const {
  const std::optional<ExportTarget> to = ExportTargetNamed(target);
  if (!to) Refuse("no export to " + target + ": sql, python or pmml");
  // An exporter's failure is passed on as a ValueError that carries its message. Refuse does not
  // return, so no path falls off the end.
  try {
    return ExportRules(*m_, *rules_, *to);
  } catch (const std::exception& e) {
    Refuse(std::string("the rules cannot be exported: ") + e.what());
  }
}

std::unique_ptr<TMaterial> Model::WithTest(const Frame& cases,
                                           const std::vector<int32_t>& classes) const {
  // A new material is built so that the model's own, which later calls read again, gains no test
  // examples. The bit layout and class fractions are copied and not counted anew, so the rules'
  // bits keep their meaning.
  auto m = std::make_unique<TMaterial>();
  m->Features = m_->Features;
  m->FeatureCount = m_->FeatureCount;
  m->ClassCount = m_->ClassCount;
  m->NamesReadWithoutError = m_->NamesReadWithoutError;
  m->ConditionBits = m_->ConditionBits;
  m->RuleLength = m_->RuleLength;
  m->ClassFraction = m_->ClassFraction;
  m->LearnExamples.Clear(m_->LearnExamples.Width());
  for (int32_t e = 1; e <= m_->LearnCount(); ++e)
    m->LearnExamples.Append(m_->LearnExamples[e].Values);
  m->LearnExamples.AsRead = false;
  m->TestExamples.Clear(m_->LearnExamples.Width());
  std::vector<double> row(static_cast<size_t>(m_->FeatureCount) + 1, 0.0);
  for (size_t i = 0; i < cases.Rows(); ++i) {
    CodeRow(cases, i, row);
    row[0] = classes[i];
    m->TestExamples.Append(row.data());
  }
  m->TestExamples.AsRead = false;
  return m;
}

std::string Model::Report(const Frame& cases,
                          const py::array_t<int32_t, py::array::forcecast>& classes,
                          const std::string& format) const {
  const std::optional<ReportFormat> as = ReportFormatNamed(format);
  if (!as) Refuse("no report format " + format + ": text, csv or json");
  const auto c = classes.unchecked<1>();
  // Tested before the copy below, because the unchecked view reads past its end without an error.
  if (static_cast<size_t>(c.shape(0)) != cases.Rows()) Refuse("X and y differ in their rows");
  std::vector<int32_t> numbers(cases.Rows());
  for (size_t i = 0; i < numbers.size(); ++i) numbers[i] = c(static_cast<py::ssize_t>(i));
  const std::unique_ptr<TMaterial> m = WithTest(cases, numbers);
  return RuleReport(*m, *rules_, FrameStem, true, *as);
}

std::string Model::RuleText() const {
  std::string report = RuleReport(*m_, *rules_, FrameStem, false, ReportFormat::Text);
  // The rules, without the header and the note that there is no test.
  const size_t from = report.find("\nR1 ");
  const size_t to = report.rfind("\nNo test examples");
  if (from == std::string::npos || to == std::string::npos || to <= from) return report;
  return report.substr(from + 1, to - from - 1);
}

py::dict Model::Figures() const {
  py::dict d;
  d["covered"] = figures_.Covered;
  d["to_cover"] = figures_.ToCover;
  py::list trace;
  // The order within these tuples, and in the fitted ones below, is what FromState reads back by
  // position.
  for (const GenerationFigures& g : figures_.Trace)
    trace.append(py::make_tuple(g.Rule, g.Generation, g.MaxFit, g.AvgFit));
  d["trace"] = trace;
  py::dict fitted;
  for (const FittedSetting& f : figures_.Fitted)
    fitted[py::str(f.Name)] = py::make_tuple(f.Value, f.Why);
  d["fitted"] = fitted;
  d["summary"] = figures_.Summary;
  d["default_class"] = rules_->DefaultClass;
  d["default_share"] = rules_->DefaultP;
  return d;
}

// ---------------------------------------------------------------- pickling

py::dict Model::State() const {
  py::dict s;
  // To be raised when the layout of this dict or of its tuples changes, since FromState reads them
  // by key and position and refuses any number but this one.
  s["version"] = 1;
  // Bytes keep the texts as they are; a Python str would require them to be valid UTF-8.
  s["nam"] = py::bytes(nam_);
  s["dat"] = py::bytes(dat_);
  s["missing"] = static_cast<int>(coding_.Missing);
  py::list features;
  for (const FeatureCoding& c : coding_.Features)
    features.append(py::make_tuple(c.Column, py::bytes(c.Name), static_cast<int>(c.Coded), c.Cuts,
                                   c.RangeValue, py::cast(c.Values), c.Fills, c.Fill));
  s["features"] = features;
  s["classes"] = coding_.Classes;
  py::list rules;
  // Entry 0 of RuleSet is not a rule, so the loop starts at 1. Each rule goes out as a text of 0s
  // and 1s as long as the material's rules.
  for (int32_t r = 1; r <= rules_->RuleSetCount; ++r) {
    const TRuleSetEntry& e = rules_->RuleSet[static_cast<size_t>(r)];
    rules.append(py::make_tuple(BitsText(e.Bits, m_->RuleLength), e.OK, e.Match));
  }
  s["rules"] = rules;
  s["default_class"] = rules_->DefaultClass;
  s["default_share"] = rules_->DefaultP;
  s["covered"] = rules_->CoveredCount;
  py::dict figures = Figures();
  s["figures"] = figures;
  return s;
}

std::unique_ptr<Model> Model::FromState(const py::dict& s) {
  if (!s.contains("version") || s["version"].cast<int>() != 1)
    Refuse("the state is of another version of geseco");
  auto model = std::make_unique<Model>();
  model->nam_ = s["nam"].cast<std::string>();
  model->dat_ = s["dat"].cast<std::string>();
  model->coding_.Missing = static_cast<MissingPolicy>(s["missing"].cast<int>());
  for (const py::handle item : s["features"]) {
    const auto t = item.cast<py::tuple>();
    FeatureCoding c;
    c.Column = t[0].cast<int>();
    c.Name = t[1].cast<std::string>();
    c.Coded = static_cast<FeatureCoding::Kind>(t[2].cast<int>());
    c.Cuts = t[3].cast<std::vector<double>>();
    c.RangeValue = t[4].cast<std::vector<int32_t>>();
    c.Values = t[5].cast<std::vector<std::string>>();
    c.Fills = t[6].cast<bool>();
    c.Fill = t[7].cast<std::string>();
    // The lookup by name is not part of the state and has to be rebuilt from Values, or every
    // symbol would be coded as 0.
    c.Index();
    model->coding_.Features.push_back(std::move(c));
  }
  model->coding_.Classes = s["classes"].cast<std::vector<std::string>>();
  // The class names and all features must be in the coding by now, since Load writes them into the
  // material. The rules come after it because their length is checked against what it loaded.
  model->Load();
  const TMaterial& m = *model->m_;
  model->rules_ = std::make_unique<TRuleSet>();
  TRuleSet& rules = *model->rules_;
  const auto list = s["rules"].cast<py::list>();
  // Tested before the loop, which writes into the rule set's entries by number without a bound of
  // its own.
  if (list.size() > static_cast<size_t>(MaxRules)) Refuse("the state holds too many rules");
  for (const py::handle item : list) {
    const auto t = item.cast<py::tuple>();
    const auto bits = t[0].cast<std::string>();
    if (bits.size() != static_cast<size_t>(m.RuleLength) ||
        bits.find_first_not_of("01") != std::string::npos)
      Refuse("the state holds a rule that does not fit its material");
    TRuleSetEntry& e = rules.RuleSet[static_cast<size_t>(++rules.RuleSetCount)];
    // Bits are numbered from 1, as rules are, so the text's first character goes to position 1.
    std::copy(bits.begin(), bits.end(), e.Bits.begin() + 1);
    e.OK = t[1].cast<int32_t>();
    e.Match = t[2].cast<int32_t>();
  }
  rules.DefaultClass = s["default_class"].cast<int32_t>();
  rules.DefaultP = s["default_share"].cast<double>();
  rules.CoveredCount = s["covered"].cast<int32_t>();
  // The layout is not stored: it follows from the material, which the load has just rebuilt.
  rules.Layout = RuleLayout(m);
  const auto figures = s["figures"].cast<py::dict>();
  model->figures_.Covered = figures["covered"].cast<int32_t>();
  model->figures_.ToCover = figures["to_cover"].cast<int32_t>();
  for (const py::handle g : figures["trace"]) {
    const auto t = g.cast<py::tuple>();
    model->figures_.Trace.push_back(
        {t[0].cast<int32_t>(), t[1].cast<int32_t>(), t[2].cast<double>(), t[3].cast<double>()});
  }
  for (const auto& [name, value] : figures["fitted"].cast<py::dict>()) {
    const auto t = value.cast<py::tuple>();
    model->figures_.Fitted.push_back(
        {name.cast<std::string>(), t[0].cast<std::string>(), t[1].cast<std::string>()});
  }
  model->figures_.Summary = figures["summary"].cast<std::vector<std::string>>();
  return model;
}

// ---------------------------------------------------------------- the folds

std::vector<int> Folds(const std::vector<int>& classes, int folds, uint64_t seed, int repeat) {
  if (folds < 2) Refuse("n_splits must be at least 2");
  if (repeat < 0) Refuse("repeat must not be negative");
  // Seed and repeat together give the seed of the deal, so repeats draw different folds and the
  // same arguments give the same folds again.
  return AssignFolds(classes, folds, FoldSeed(seed, repeat));
}

ImportOptions ImportOptionsOf(int intervals, const std::string& binning,
                              const std::string& missing) {
  ImportOptions o;
  // The upper bound is the limit on a feature's values, as each interval becomes one value of its
  // feature.
  if (intervals < 1 || intervals > MaxValues)
    Refuse("intervals must lie in 1.." + std::to_string(MaxValues));
  o.Intervals = intervals;
  if (binning == "none")
    o.Bins = Binning::None;
  else if (binning == "width")
    o.Bins = Binning::Width;
  else if (binning == "frequency")
    o.Bins = Binning::Frequency;
  else if (binning == "mdl")
    o.Bins = Binning::Mdl;
  else
    Refuse("binning must be None, 'width', 'frequency' or 'mdl', not '" + binning + "'");
  if (missing == "value")
    o.Missing = MissingPolicy::Value;
  else if (missing == "mode")
    o.Missing = MissingPolicy::Mode;
  else if (missing == "drop")
    o.Missing = MissingPolicy::Drop;
  else
    Refuse("missing must be 'value', 'mode' or 'drop', not '" + missing + "'");
  return o;
}

}  // namespace

// Functions bound here run with the interpreter's lock held; Fit alone gives it up, during the
// learning.
PYBIND11_MODULE(_geseco, module) {
  module.doc() = "The core of geseco: see the package geseco for the estimator.";
  py::class_<Frame>(module, "Frame", "Columns of equal length, as the model reads them.")
      .def(py::init<>())
      .def("add_numbers", &Frame::AddNumbers, py::arg("name"), py::arg("numbers"),
           "A continuous column; NaN where a value is missing.")
      .def("add_symbols", &Frame::AddSymbols, py::arg("name"), py::arg("codes"), py::arg("values"),
           py::arg("declared"),
           "A symbolic column as codes into its values (-1 where missing); declared: the values "
           "are the column's own list, in its order, whether or not they occur.")
      .def_property_readonly("rows", &Frame::Rows);

  // No constructor is bound, so Python gets a model just through fit or by unpickling, and a model
  // without material or rules does not reach the methods.
  py::class_<Model>(module, "Model", "A fitted rule list with the coding of its columns.")
      .def_static(
          "fit",
          [](const Frame& features, const Frame& classes, int intervals, const std::string& binning,
             const std::string& missing, const py::dict& given, bool useDefault, int threads) {
            // The import options are checked while the arguments are built, so a bad one is
            // refused before Fit looks at the columns.
            return Model::Fit(features, classes, ImportOptionsOf(intervals, binning, missing),
                              given, useDefault, threads);
          },
          py::arg("features"), py::arg("classes"), py::arg("intervals"), py::arg("binning"),
          py::arg("missing"), py::arg("settings"), py::arg("use_default"), py::arg("threads"))
      .def(py::pickle([](const Model& m) { return m.State(); },
                      [](const py::dict& state) { return Model::FromState(state); }))
      .def("decide", &Model::Decide, py::arg("cases"))
      .def("rules", &Model::Rules)
      .def("class_counts", &Model::ClassCounts)
      .def("export", &Model::Export, py::arg("target"))
      .def("report", &Model::Report, py::arg("cases"), py::arg("classes"), py::arg("format"))
      .def("rule_text", &Model::RuleText)
      .def("figures", &Model::Figures)
      .def_property_readonly("class_count", &Model::ClassCount)
      .def_property_readonly("class_names", &Model::ClassNames);

  module.def("assign_folds", &Folds, py::arg("classes"), py::arg("folds"), py::arg("seed"),
             py::arg("repeat") = 0,
             "The fold (1..folds) of each example by its class number, as cross-validation "
             "deals them from the cv seed.");
}
