/*
 * Keeps the originals of a material's names and fills them from the text of a CSV map. A lookup by
 * number tries the stored originals first and falls back on the material's own name, so only names
 * that differ need an entry. ReadOriginalNames turns the names in each row into numbers within the
 * material, then stores the original under those numbers. The first bad row ends the reading and
 * discards what earlier rows stored.
 */
#include "ruleset/original_names.h"

#include <set>
#include <vector>

#include "base/csv.h"

// The reference points into this object or into m, so it must not outlive either.
const std::string& OriginalNames::Feature(const TMaterial& m, int32_t f) const {
  const auto it = features_.find(f);
  return it != features_.end() ? it->second : m.Features[f].Name;
}

const std::string& OriginalNames::Value(const TMaterial& m, int32_t f, int32_t v) const {
  const auto it = values_.find({f, v});
  return it != values_.end() ? it->second : m.Features[f].Values[v];
}

int32_t OriginalNames::ValueWithOriginal(int32_t f, const std::string& name) const {
  const auto it = byOriginal_.find({f, name});
  return it != byOriginal_.end() ? it->second : 0;
}

void OriginalNames::SetFeature(int32_t f, std::string original) {
  features_[f] = std::move(original);
}

void OriginalNames::SetValue(int32_t f, int32_t v, std::string original) {
  // The index copies `original` before the next line moves it away; in the other order the key
  // would be built from a moved-from string.
  byOriginal_[{f, original}] = v;
  values_[{f, v}] = std::move(original);
}

namespace {

// The number of the feature named `name` in m, or 0.
int32_t FeatureNamed(const TMaterial& m, const std::string& name) {
  for (int32_t f = 1; f <= m.FeatureCount; ++f)
    if (m.Features[f].Name == name) return f;
  return 0;
}

// The first value of entry f named `name`, as a reader takes it, or 0.
int32_t ValueNamed(const TMaterial& m, int32_t f, const std::string& name) {
  for (int32_t v = 1; v <= m.Features[f].NValues; ++v)
    if (m.Features[f].Values[v] == name) return v;
  return 0;
}

}  // namespace

OriginalNamesRead ReadOriginalNames(const TMaterial& m, const std::string& mapText,
                                    const std::string& file) {
  OriginalNamesRead read;
  // Drops the names stored so far, so a failed read never hands back half a map.
  auto fail = [&](int64_t line, const std::string& why) {
    read.Names = OriginalNames();
    read.Error = {file, line, "", why};
    return read;
  };
  const CsvText csv = ReadCsvText(mapText);
  if (csv.BadLine > 0) return fail(csv.BadLine, "a quoted field does not close where it should");
  if (csv.Records.empty() ||
      csv.Records[0].Fields != std::vector<std::string>{"kind", "feature", "name", "original"})
    return fail(1, "the header is not kind,feature,name,original");
  std::set<std::pair<int32_t, int32_t>> given;  // (feature, value); value 0: its name
  for (size_t i = 1; i < csv.Records.size(); ++i) {
    const CsvRecord& row = csv.Records[i];
    if (row.Fields.size() != 4)
      return fail(row.Line, "a row has " + std::to_string(row.Fields.size()) + " fields, not 4");
    const std::string &kind = row.Fields[0], &feature = row.Fields[1], &name = row.Fields[2],
                      &original = row.Fields[3];
    int32_t f = 0, v = 0;
    if (kind == "feature") {
      f = FeatureNamed(m, name);
      if (f == 0) return fail(row.Line, "'" + name + "' is no feature of the material");
    } else if (kind == "value" || kind == "class") {
      if (kind == "value") {
        f = FeatureNamed(m, feature);
        if (f == 0) return fail(row.Line, "'" + feature + "' is no feature of the material");
      }
      // For a class row f is still 0, the entry whose values are the classes.
      v = ValueNamed(m, f, name);
      if (v == 0)
        return fail(row.Line, "'" + name + "' is no " +
                                  (f == 0 ? std::string("class") : "value of " + feature) +
                                  " of the material");
    } else {
      return fail(row.Line, "the kind '" + kind + "' is none of feature, value, class");
    }
    // Feature rows use the key (f, 0) and class rows (0, v), so the kinds cannot clash. The check
    // precedes the skip below, so a row c1,c1 followed by c1,x is refused too.
    if (!given.emplace(f, v).second) return fail(row.Line, "'" + name + "' has a second original");
    // An original equal to the material's name gets no entry, so Empty() can stay true and
    // ValueWithOriginal gives 0 for it.
    if (original == name) continue;
    if (v == 0)
      read.Names.SetFeature(f, original);
    else
      read.Names.SetValue(f, v, original);
  }
  return read;
}
