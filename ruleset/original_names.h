#pragma once

// The names the person gave the features, their values and the classes, where
// the material's files hold shorter ones: the importer replaces a name the
// files cannot hold and lists it in OUTSTEM.map.csv beside its original. What
// the program writes for the person (the rule report, the exports, the
// classified cases) names everything by these; the material keeps its own.

#include <cstdint>
#include <map>
#include <string>
#include <utility>

#include "base/core_error.h"
#include "material/material.h"

class OriginalNames {
 public:
  // Every name as the material holds it.
  OriginalNames() = default;

  // The name of feature f (1..FeatureCount) of m.
  const std::string& Feature(const TMaterial& m, int32_t f) const;
  // Value v of feature f; f = 0: class v.
  const std::string& Value(const TMaterial& m, int32_t f, int32_t v) const;
  const std::string& Class(const TMaterial& m, int32_t c) const { return Value(m, 0, c); }
  // The value of feature f (0: the classes) whose original is `name` and
  // differs from the material's, or 0.
  int32_t ValueWithOriginal(int32_t f, const std::string& name) const;
  // True when every name is the material's.
  bool Empty() const { return features_.empty() && values_.empty(); }

  void SetFeature(int32_t f, std::string original);
  void SetValue(int32_t f, int32_t v, std::string original);

 private:
  std::map<int32_t, std::string> features_;
  std::map<std::pair<int32_t, int32_t>, std::string> values_;
  std::map<std::pair<int32_t, std::string>, int32_t> byOriginal_;
};

struct OriginalNamesRead {
  OriginalNames Names;
  // Not failed when the map was read; else its file, line and what is wrong,
  // and Names holds none.
  CoreError Error;
};

// The originals of the names of m from the text of an importer's map (the
// header kind,feature,name,original, then one row per replaced name: kind
// "feature" with the original as feature; "value" with the feature's name
// in m; "class" with an empty feature). `file` names the map in an error: a
// text that is no such map, a row that names no feature, value or class of
// m, or one name given two originals.
OriginalNamesRead ReadOriginalNames(const TMaterial& m, const std::string& mapText,
                                    const std::string& file);
