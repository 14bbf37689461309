#pragma once

// Small hand-built material, rule strings and a run log read back, for the
// tests of the rule set.

#include <memory>
#include <string>
#include <vector>

#include "base/run_log.h"
#include "base/test_support.h"
#include "material/material.h"
#include "ruleset/rule_set.h"

namespace ruleset_testing {

// Symbolic features f1, f2, ... with the given numbers of values (named
// f1v1, f1v2, ...) and classes c1, c2, ...; no examples.
inline std::unique_ptr<TMaterial> MakeMaterial(const std::vector<int>& valueCounts,
                                               int classCount) {
  auto m = std::make_unique<TMaterial>();
  m->FeatureCount = static_cast<int32_t>(valueCounts.size());
  m->ClassCount = classCount;
  m->Features[0].Name = "class";
  m->Features[0].Kind = 's';
  m->Features[0].NValues = classCount;
  for (int c = 1; c <= classCount; ++c) m->Features[0].Values[c] = "c" + std::to_string(c);
  int bits = 0;
  for (int f = 1; f <= m->FeatureCount; ++f) {
    TFeature& feature = m->Features[f];
    feature.Name = "f" + std::to_string(f);
    feature.Kind = 's';
    feature.NValues = valueCounts[f - 1];
    for (int v = 1; v <= feature.NValues; ++v)
      feature.Values[v] = feature.Name + "v" + std::to_string(v);
    bits += feature.NValues;
  }
  m->ConditionBits = bits;
  m->RuleLength = bits + classCount;
  m->LearnExamples.Clear(m->FeatureCount + 1);
  m->TestExamples.Clear(m->FeatureCount + 1);
  return m;
}

// Appends an example: its class number, then one value number per feature.
inline void AddExample(ExampleTable& table, double cls, const std::vector<double>& values) {
  std::vector<double> row(table.Width(), 0.0);
  row[0] = cls;
  for (size_t i = 0; i < values.size() && i + 1 < row.size(); ++i) row[i + 1] = values[i];
  table.Append(row.data());
}

// A rule string whose positions 1.. hold `text`; the rest is filler 'x'.
inline RuleBits Bits(const std::string& text) {
  RuleBits bits;
  bits.fill('x');
  for (size_t i = 0; i < text.size(); ++i) bits[i + 1] = text[i];
  return bits;
}

inline void SetRule(TRuleSet& rules, int32_t n, const std::string& text, int32_t ok = 0,
                    int32_t match = 0) {
  rules.RuleSet[n].Bits = Bits(text);
  rules.RuleSet[n].OK = ok;
  rules.RuleSet[n].Match = match;
}

// The rules 1..RuleSetCount as text, positions 1..m.RuleLength each.
inline std::vector<std::string> RuleTexts(const TRuleSet& rules, const TMaterial& m) {
  std::vector<std::string> texts;
  for (int32_t r = 1; r <= rules.RuleSetCount; ++r)
    texts.push_back(std::string(rules.RuleSet[r].Bits.begin() + 1,
                                rules.RuleSet[r].Bits.begin() + 1 + m.RuleLength));
  return texts;
}

// A run log opened in a scratch folder, read back line by line.
class LogFile {
 public:
  LogFile() {
    Log.Open(Path());
    Log.LogOpen = true;
  }
  std::string Path() const { return dir_.File("run.log"); }
  std::vector<std::string> Lines() {
    Log.Flush();
    return testing_support::CrLfLines(testing_support::ReadFile(Path()));
  }
  std::string Text() {
    Log.Flush();
    return testing_support::ReadFile(Path());
  }
  const testing_support::TempDir& Dir() const { return dir_; }

 private:
  testing_support::TempDir dir_;  // outlives the log

 public:
  RunLog Log;
};

}  // namespace ruleset_testing
