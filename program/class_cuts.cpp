/*
 * Turns a material's continuous features into symbolic ranges whose cut points come from the
 * learning examples alone. For each feature the cuts are computed from the learning table, named,
 * and then applied to both tables, so test examples get the same ranges without influencing them.
 * The tables must still hold the numbers as read, which is why CutForLearning does this before
 * DiscretiseMaterial.
 */
#include "program/class_cuts.h"

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "base/number_format.h"
#include "material/discretise.h"
#include "program/binning.h"
#include "program/material_check.h"

namespace {

// The cut points of feature f from the learning examples.
std::vector<double> CutsOf(const TMaterial& m, int f, CutKind kind) {
  const ExampleTable& learn = m.LearnExamples;
  if (kind == CutKind::Frequency) {
    std::vector<double> values;
    values.reserve(static_cast<size_t>(learn.Count()));
    for (int32_t e = 1; e <= learn.Count(); ++e) values.push_back(learn.Value(e, f));
    return FrequencyCuts(std::move(values), m.Features[f].NFeatures);
  }
  // An example whose class is none of the material's says nothing of the cuts.
  std::vector<std::pair<double, int>> withClass;
  withClass.reserve(static_cast<size_t>(learn.Count()));
  for (int32_t e = 1; e <= learn.Count(); ++e) {
    const int32_t c = ValueNumber(learn.Value(e, 0));
    if (c >= 1 && c <= m.ClassCount) withClass.emplace_back(learn.Value(e, f), c - 1);
  }
  return MdlCuts(std::move(withClass), m.ClassCount);
}

void ToRanges(ExampleTable& table, int f, const std::vector<double>& cuts) {
  for (int32_t e = 1; e <= table.Count(); ++e) {
    const double x = table.Value(e, f);
    // Counts the cuts not above x, so a number equal to a cut belongs to the range above it: with
    // cuts 2.5 and 5, 2.4 gives 1, 2.5 gives 2 and 7 gives 3.
    const auto below = std::upper_bound(cuts.begin(), cuts.end(), x) - cuts.begin();
    table.SetValue(e, f, static_cast<double>(below + 1));
  }
}

}  // namespace

void CutByClasses(TMaterial& m, CutKind kind) {
  if (kind == CutKind::Width || !m.LearnExamples.AsRead) return;
  for (int f = 1; f <= m.FeatureCount; ++f) {
    TFeature& feature = m.Features[f];
    if (feature.Kind == 's') continue;
    std::vector<double> cuts = CutsOf(m, f, kind);
    // n cuts make n + 1 ranges, so MaxValues - 1 cuts are the most that fit; the last range then
    // covers everything from the last kept cut on.
    if (cuts.size() + 1 > static_cast<size_t>(MaxValues)) cuts.resize(MaxValues - 1);
    const std::vector<std::string> names = RangeNames(cuts, '.');
    feature.Kind = 's';
    feature.NValues = static_cast<int32_t>(names.size());
    for (size_t j = 0; j < names.size(); ++j)
      feature.Values[j + 1] = names[j].substr(0, MaxNameLength);
    ToRanges(m.LearnExamples, f, cuts);
    if (m.TestExamples.AsRead) ToRanges(m.TestExamples, f, cuts);
  }
}

void CutForLearning(TMaterial& m, CutKind kind) {
  CheckRanges(m);
  CutByClasses(m, kind);
  DiscretiseMaterial(m);
}
