#include "program/import_transform.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <random>
#include <set>
#include <unordered_set>
#include <utility>

#include "base/number_format.h"
#include "learner/rule.h"
#include "material/material.h"
#include "program/binning.h"

namespace importing {

namespace {

// Replaces what the dialect cannot hold in a name or value: blanks and tabs
// (removed by the readers), ',' and ':' (which split lines), a leading '#'
// (a comment) or '.', control characters; empty text; text beyond `limit`.
std::string Clean(const std::string& original, size_t limit) {
  std::string s;
  for (char c : original) {
    const auto u = static_cast<unsigned char>(c);
    s += (u < 32 || c == ' ' || c == ',' || c == ':' || u == 127) ? '_' : c;
  }
  if (s.empty()) s = "_";
  if (s[0] == '#' || s[0] == '.') s[0] = '_';
  if (s.size() > limit) s.resize(limit);
  return s;
}

// Short unique names for one list: each cleaned, and made unique with "~N".
class NameList {
 public:
  explicit NameList(size_t limit) : limit_(limit) {}

  std::string Add(const std::string& original) {
    std::string s = Clean(original, limit_);
    for (int n = 2; used_.count(s) > 0; ++n) {
      const std::string suffix = "~" + std::to_string(n);
      s = Clean(original, limit_ - suffix.size()) + suffix;
    }
    used_.insert(s);
    return s;
  }
  bool Has(const std::string& s) const { return used_.count(s) > 0; }

 private:
  size_t limit_;
  std::set<std::string> used_;
};

// The written names of a symbolic list, with the dialect's order rules: the
// last value of a names line ends at its first '.', and a first value
// "continuous" would declare a continuous feature.
void OrderForNamesLine(std::vector<std::string>& order, NameList& names,
                       std::map<std::string, std::string>& written) {
  if (order.empty()) return;
  if (order.back().find('.') != std::string::npos) {
    const auto plain = std::find_if(order.rbegin(), order.rend(), [](const std::string& v) {
      return v.find('.') == std::string::npos;
    });
    if (plain != order.rend()) {
      std::iter_swap(plain, order.rbegin());
    } else {
      std::string& last = order.back();
      std::string replaced = last;
      std::replace(replaced.begin(), replaced.end(), '.', '_');
      replaced = names.Add(replaced);
      for (auto& [orig, w] : written)
        if (w == last) w = replaced;
      last = replaced;
    }
  }
  if (order.front() == "continuous") {
    if (order.size() > 1) {
      std::swap(order[0], order[1]);
      if (order.back().find('.') != std::string::npos) std::swap(order[0], order.back());
    } else {
      const std::string replaced = names.Add("continuous_");
      for (auto& [orig, w] : written)
        if (w == order[0]) w = replaced;
      order[0] = replaced;
    }
  }
}

// The lower median: a value the feature has.
double Median(std::vector<double> v) {
  if (v.empty()) return 0;
  const size_t mid = (v.size() - 1) / 2;
  std::nth_element(v.begin(), v.begin() + static_cast<std::ptrdiff_t>(mid), v.end());
  return v[mid];
}

// A fair draw below n from the split's generator (see ImportOptions::SplitSeed).
uint64_t Below(std::mt19937_64& g, uint64_t n) {
  const uint64_t limit = UINT64_MAX - UINT64_MAX % n;
  uint64_t x = 0;
  do x = g();
  while (x >= limit);
  return x % n;
}

// The columns of the features, in order; the ignored ones' names go to `ignored`.
std::vector<int> FeatureColumns(const Table& t, std::vector<std::string>& ignored) {
  std::vector<int> featureColumns;
  for (int c = 0; c < static_cast<int>(t.Columns.size()); ++c) {
    if (c == t.Class) continue;
    if (t.Columns[c].Ignored)
      ignored.push_back(t.Columns[c].Name);
    else
      featureColumns.push_back(c);
  }
  if (featureColumns.empty())
    throw ImportFault(t.DeclaringFile, 0, "declares no feature besides the class");
  return featureColumns;
}

// Every cell that is there against its column: a number, or a declared value.
void CheckCells(const Table& t) {
  for (const Examples* ex : {&t.Learn, &t.Test})
    for (const Row& r : ex->Rows)
      for (int c = 0; c < static_cast<int>(t.Columns.size()); ++c) {
        const Column& col = t.Columns[c];
        const Cell& cell = r.Cells[c];
        if (cell.Missing || col.Ignored) continue;
        double v = 0;
        if (col.Numeric && !ParseNumber(cell.Text, false, v))
          throw ImportFault(ex->File, r.Line,
                            col.Name + ": " + InQuotes(cell.Text) + " is not a number");
        if (!col.Numeric && col.Declared &&
            std::find(col.Values.begin(), col.Values.end(), cell.Text) == col.Values.end())
          throw ImportFault(ex->File, r.Line,
                            (c == t.Class ? "class " : col.Name + ": value ") +
                                InQuotes(cell.Text) + " is not declared");
      }
}

// Examples without a class cannot be learned from nor tested; by the policy,
// those with a missing value go too.
void DropRows(Dialect& d, const std::vector<int>& featureColumns, const ImportOptions& o) {
  Table& t = d.Rows;
  auto dropRows = [](Examples& ex, Counts& counts, auto&& drop, long long Counts::*field) {
    std::vector<Row> kept;
    kept.reserve(ex.Rows.size());
    for (Row& r : ex.Rows) {
      if (drop(r))
        ++(counts.*field);
      else
        kept.push_back(std::move(r));
    }
    ex.Rows = std::move(kept);
  };
  auto noClass = [&](const Row& r) { return r.Cells[t.Class].Missing; };
  dropRows(t.Learn, d.LearnCounts, noClass, &Counts::DroppedNoClass);
  dropRows(t.Test, d.TestCounts, noClass, &Counts::DroppedNoClass);
  if (o.Missing == MissingPolicy::Drop) {
    auto anyMissing = [&](const Row& r) {
      return std::any_of(featureColumns.begin(), featureColumns.end(),
                         [&](int c) { return r.Cells[c].Missing; });
    };
    dropRows(t.Learn, d.LearnCounts, anyMissing, &Counts::DroppedMissing);
    dropRows(t.Test, d.TestCounts, anyMissing, &Counts::DroppedMissing);
  }
}

// A numeric class: ranges of about as many learning examples each with
// --class-bins, else the names of its values while they are few enough to be
// the classes of a material.
void ClassOfNumbers(Table& t, const ImportOptions& o) {
  Column& cls = t.Columns[t.Class];
  if (o.ClassBins > 0 && !t.ClassNumeric)
    throw ImportFault(
        "import", 0, "--class-bins is for a numeric class; the class " + cls.Name + " is symbolic");
  if (!t.ClassNumeric) return;
  if (o.ClassBins == 0) {
    std::set<std::string> values;
    for (const Examples* ex : {&t.Learn, &t.Test})
      for (const Row& r : ex->Rows) values.insert(r.Cells[t.Class].Text);
    if (values.size() > static_cast<size_t>(MaxClasses))
      throw ImportFault(t.DeclaringFile, 0,
                        "the class " + cls.Name + " is numeric, with " +
                            FormatInt(static_cast<int64_t>(values.size())) +
                            " different values: more than the " + FormatInt(MaxClasses) +
                            " classes a material holds (--class-bins N makes N ranges of it "
                            "the classes)");
    return;
  }
  auto valueOf = [&](const Examples& ex, const Row& r) {
    double v = 0;
    if (!ParseNumber(r.Cells[t.Class].Text, false, v))
      throw ImportFault(ex.File, r.Line,
                        "class: " + InQuotes(r.Cells[t.Class].Text) + " is not a number");
    return v;
  };
  std::vector<double> learnValues;
  for (const Row& r : t.Learn.Rows) learnValues.push_back(valueOf(t.Learn, r));
  const std::vector<double> cuts = FrequencyCuts(learnValues, o.ClassBins);
  cls.Values = RangeNames(cuts, o.DecimalSeparator);
  cls.Declared = true;
  for (Examples* ex : {&t.Learn, &t.Test})
    for (Row& r : ex->Rows) {
      const double v = valueOf(*ex, r);
      r.Cells[t.Class].Text = cls.Values[static_cast<size_t>(
          std::upper_bound(cuts.begin(), cuts.end(), v) - cuts.begin())];
    }
}

// The split of a single file, stratified by class and drawn from the seed
// (the draw is described at ImportOptions::SplitSeed).
void SplitOffTest(Table& t, const ImportOptions& o) {
  std::map<std::string, std::vector<size_t>> byClass;
  std::vector<std::string> classOrder;
  for (size_t i = 0; i < t.Learn.Rows.size(); ++i) {
    const std::string& cls = t.Learn.Rows[i].Cells[t.Class].Text;
    if (byClass[cls].empty()) classOrder.push_back(cls);
    byClass[cls].push_back(i);
  }
  std::mt19937_64 g(o.SplitSeed);
  std::vector<bool> toTest(t.Learn.Rows.size(), false);
  for (const std::string& cls : classOrder) {
    std::vector<size_t>& rows = byClass[cls];
    for (size_t i = rows.size(); i > 1; --i) std::swap(rows[i - 1], rows[Below(g, i)]);
    const auto take =
        static_cast<size_t>(std::llround(static_cast<double>(rows.size()) * o.TestFraction));
    for (size_t k = 0; k < take; ++k) toTest[rows[k]] = true;
  }
  Examples learn{t.Learn.File, {}, t.Learn.Weighted};
  t.Test.File = t.Learn.File;
  for (size_t i = 0; i < t.Learn.Rows.size(); ++i)
    (toTest[i] ? t.Test.Rows : learn.Rows).push_back(std::move(t.Learn.Rows[i]));
  t.Learn = std::move(learn);
  t.HasTest = true;
}

// Each number of a continuous feature as a field of the material holds it,
// before the medians and the bounds are taken of them; binned features write
// no number.
void RoundToFields(Dialect& d, const ImportOptions& o) {
  if (o.Bins != Binning::None) return;
  for (Feature& f : d.Features) {
    if (!f.Continuous) continue;
    for (Examples* ex : {&d.Rows.Learn, &d.Rows.Test})
      for (Row& r : ex->Rows) {
        Cell& cell = r.Cells[f.Column];
        if (cell.Missing) continue;
        double v = 0;
        ParseNumber(cell.Text, false, v);
        bool rounded = false;
        const std::string text = FieldNumberText(v, '.', &rounded);
        if (!rounded) continue;
        cell.Text = text;
        ++f.Rounded;
      }
  }
}

// Fills the missing values from the learning examples: a number with the
// median, a symbol by the policy.
void FillMissing(Dialect& d, const ImportOptions& o) {
  Table& t = d.Rows;
  for (Feature& f : d.Features) {
    bool anyMissing = false;
    for (const Examples* ex : {&t.Learn, &t.Test})
      for (const Row& r : ex->Rows) anyMissing = anyMissing || r.Cells[f.Column].Missing;
    if (anyMissing) d.FillText[f.Column] = FillText(t, f.Column, o.Missing);
  }
  for (auto [ex, counts] : {std::pair{&t.Learn, &d.LearnCounts}, std::pair{&t.Test, &d.TestCounts}})
    for (Row& r : ex->Rows)
      for (Feature& f : d.Features) {
        Cell& cell = r.Cells[f.Column];
        if (!cell.Missing) continue;
        cell = {d.FillText[f.Column], false};
        ++counts->Filled;
        ++f.Filled;
      }
}

// The written names of a symbolic list: the declared values, then the others
// in the order they first come, learning examples first.
void CollectSymbols(Feature& f, const Column& col, const Table& t, size_t limit) {
  NameList names(limit);
  std::vector<std::string> originals = col.Values;
  std::unordered_set<std::string> seen(originals.begin(), originals.end());
  for (const Examples* ex : {&t.Learn, &t.Test})
    for (const Row& r : ex->Rows)
      if (seen.insert(r.Cells[f.Column].Text).second) originals.push_back(r.Cells[f.Column].Text);
  for (const std::string& v : originals) {
    const std::string w = names.Add(v);
    f.Written[v] = w;
    f.Order.push_back(w);
  }
  OrderForNamesLine(f.Order, names, f.Written);
}

// The bounds of a continuous feature over both files, and, when binned, its
// cut points and the written names of its ranges.
void BoundOrBin(Feature& f, const Table& t, const ImportOptions& o, std::vector<MapEntry>& map) {
  std::vector<double> learnValues;
  std::vector<std::pair<double, int>> withClass;
  bool any = false;
  for (const Examples* ex : {&t.Learn, &t.Test})
    for (const Row& r : ex->Rows) {
      double v = 0;
      ParseNumber(r.Cells[f.Column].Text, false, v);
      if (!any || v < f.Min) f.Min = v;
      if (!any || v > f.Max) f.Max = v;
      any = true;
      if (ex == &t.Learn) learnValues.push_back(v);
    }
  if (!any) f.Min = 0;
  if (!(f.Max > f.Min)) f.Max = f.Min + 1;  // one value: a range the discretisation can divide
  if (o.Bins == Binning::None) return;
  f.Binned = true;
  if (o.Bins == Binning::Width) {
    f.Cuts = WidthCuts(f.Min, f.Max, o.Intervals);
  } else if (o.Bins == Binning::Frequency) {
    f.Cuts = FrequencyCuts(learnValues, o.Intervals);
  } else {
    std::map<std::string, int> classNumber;
    for (const Row& r : t.Learn.Rows) {
      double v = 0;
      ParseNumber(r.Cells[f.Column].Text, false, v);
      const auto it =
          classNumber.emplace(r.Cells[t.Class].Text, static_cast<int>(classNumber.size())).first;
      withClass.emplace_back(v, it->second);
    }
    f.Cuts = MdlCuts(std::move(withClass), static_cast<int>(classNumber.size()));
  }
  const std::vector<std::string> ranges = RangeNames(f.Cuts, o.DecimalSeparator);
  NameList names(MaxFieldLength);
  for (const std::string& r : ranges) {
    const std::string w = names.Add(r);
    f.Written[r] = w;
    f.Order.push_back(w);
  }
  OrderForNamesLine(f.Order, names, f.Written);
  for (const std::string& r : ranges) {
    f.Ranges.push_back(f.Written[r]);
    if (f.Written[r] != r) map.push_back({"value", f.Name, f.Written[r], r});
  }
}

}  // namespace

std::string FillText(const Table& t, int column, MissingPolicy policy) {
  std::string missingValue = "missing";
  const Column& col = t.Columns[column];
  if (col.Numeric) {
    std::vector<double> values;
    for (const Row& r : t.Learn.Rows)
      if (!r.Cells[column].Missing) {
        double v = 0;
        ParseNumber(r.Cells[column].Text, false, v);
        values.push_back(v);
      }
    return NumberText(Median(values), '.');
  }
  if (policy != MissingPolicy::Mode) return missingValue;
  std::map<std::string, long long> count;
  for (const Row& r : t.Learn.Rows)
    if (!r.Cells[column].Missing) ++count[r.Cells[column].Text];
  std::string best;
  long long bestCount = 0;
  auto consider = [&](const std::string& v) {
    const auto it = count.find(v);
    if (it != count.end() && it->second > bestCount) {
      best = v;
      bestCount = it->second;
    }
  };
  for (const std::string& v : col.Values) consider(v);
  for (const Row& r : t.Learn.Rows)
    if (!r.Cells[column].Missing) consider(r.Cells[column].Text);
  return bestCount > 0 ? best : missingValue;
}

Dialect ToDialect(Table t, const ImportOptions& o) {
  if (o.TestFraction > 0 && t.HasTest)
    throw ImportFault("import", 0,
                      "--test-fraction splits a single learning file; there is a test file");
  Dialect d;
  // 1 - The features, and every cell checked against its column.
  const std::vector<int> featureColumns = FeatureColumns(t, d.Ignored);
  CheckCells(t);
  d.Rows = std::move(t);
  // 2 - The examples dropped, a numeric class made names, then the split of a
  // single file.
  DropRows(d, featureColumns, o);
  ClassOfNumbers(d.Rows, o);
  if (o.TestFraction > 0) SplitOffTest(d.Rows, o);
  // 3 - The numbers as the fields hold them, and the missing values filled.
  for (int c : featureColumns) {
    Feature f;
    f.Column = c;
    f.Continuous = d.Rows.Columns[c].Numeric;
    d.Features.push_back(std::move(f));
  }
  RoundToFields(d, o);
  FillMissing(d, o);
  // 4 - The names of the features, their values, and the bounds or ranges of
  // the numbers; the map lists the features and the ranges feature by
  // feature, then the symbolic values, then the classes.
  NameList featureNames(MaxNameLength);
  for (Feature& f : d.Features) {
    const Column& col = d.Rows.Columns[f.Column];
    f.Name = featureNames.Add(col.Name);
    if (f.Name != col.Name) d.Map.push_back({"feature", col.Name, f.Name, col.Name});
    if (f.Continuous)
      BoundOrBin(f, d.Rows, o, d.Map);
    else
      CollectSymbols(f, col, d.Rows, MaxFieldLength);
  }
  for (const Feature& f : d.Features)
    if (!f.Continuous)
      for (const auto& [orig, w] : f.Written)
        if (w != orig) d.Map.push_back({"value", f.Name, w, orig});
  // 5 - The class list.
  d.Classes.Column = d.Rows.Class;
  CollectSymbols(d.Classes, d.Rows.Columns[d.Rows.Class], d.Rows, MaxNameLength);
  for (const auto& [orig, w] : d.Classes.Written)
    if (w != orig) d.Map.push_back({"class", "", w, orig});
  d.LearnCounts.Written = static_cast<long long>(d.Rows.Learn.Rows.size());
  d.TestCounts.Written = static_cast<long long>(d.Rows.Test.Rows.size());
  return d;
}

}  // namespace importing
