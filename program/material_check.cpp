/*
 * Judges whether material can be learned from and answers with the first reason found, or an empty
 * string. One check works on the material as read and predicts the sizes it will have once cut;
 * another compares the feature table with the layout kept in the material. MaterialNotReady asks
 * them in that order, while CheckRanges reports by raising a Failure instead of returning text.
 */
#include "program/material_check.h"

#include <string>

#include "base/guard.h"
#include "base/number_format.h"
#include "learner/rule.h"
#include "material/discretise.h"
#include "material/material.h"

namespace {

// The number of values feature f will have once discretised.
int64_t ValuesAfterDiscretising(const TFeature& f) {
  // Kind 's' already has its list of values; another kind gets one value per interval, so
  // NFeatures = 10 counts as 10.
  return f.Kind == 's' ? f.NValues : f.NFeatures;
}

}  // namespace

std::string MaterialUnfit(const TMaterial& m) {
  if (!m.NamesReadWithoutError) return "the names file read last has errors; read a correct one";
  // Entry 0 of Features is the class line and FeatureCount is the index of the last feature, so
  // below 0 not even a class line was read, and 0 means a class line alone.
  if (m.FeatureCount < 0) return NoClassNoFeature;
  if (m.FeatureCount < 1) return "the names file declares no feature";
  if (m.Features[0].Kind != 's') return "its class line is not a list of class names";
  // A learning file read with errors leaves no file name; the test file of
  // that load was not read at all.
  const bool learnFits = m.LearnExamples.Width() == m.FeatureCount + 1;
  const bool testFits = m.TestExamples.Width() == m.FeatureCount + 1;
  // Asked before the two width messages below, because either width can be off in this case and
  // the remedy is to read both files.
  if ((!learnFits || !testFits) && m.DatFile.empty() && m.LearnCount() > 0)
    return "the learning file read last has errors, so the test examples were not read; read "
           "both again";
  if (!learnFits) return "the learning examples were read for another names file; read them again";
  if (m.TestExamples.Width() != m.FeatureCount + 1)
    return "the test examples were read for another names file; read them again";
  if (m.ClassCount > MaxClasses)
    return "it declares " + FormatInt(m.ClassCount) + " classes, more than " +
           FormatInt(MaxClasses);
  // Features of 3 and 10 values with 2 classes give 13 condition bits and a rule length of 15.
  int64_t conditionBits = 0;
  for (int f = 1; f <= m.FeatureCount; ++f) {
    const TFeature& feature = m.Features[f];
    const int64_t n = ValuesAfterDiscretising(feature);
    if (n < 1) return "feature " + feature.Name + " has no values";
    if (n > MaxValues)
      return "feature " + feature.Name + " has " + FormatInt(n) + " values, more than " +
             FormatInt(MaxValues);
    conditionBits += n;
  }
  const int64_t ruleLength = conditionBits + m.ClassCount;
  if (ruleLength > MaxRuleLength)
    return "its rules would be " + FormatInt(ruleLength) + " positions long, more than " +
           FormatInt(MaxRuleLength);
  return "";
}

std::string RuleLayoutMismatch(const TMaterial& m) {
  if (m.RuleLength < 1) return "it was not loaded successfully; load it again";
  const char* const changed = "it has changed since it was last loaded; load it again";
  // The bounds come first because the loop below indexes Features up to FeatureCount.
  if (m.FeatureCount < 1 || m.FeatureCount > MaxFeatures || m.ClassCount < 1 ||
      m.ClassCount > MaxClasses)
    return changed;
  int64_t conditionBits = 0;
  for (int f = 1; f <= m.FeatureCount; ++f) {
    // NValues is taken for every kind here, unlike in MaterialUnfit: the sum must reproduce the
    // stored ConditionBits, not predict a new one.
    const int32_t n = m.Features[f].NValues;
    if (n < 1 || n > MaxValues) return changed;
    conditionBits += n;
  }
  if (m.RuleLength > MaxRuleLength || conditionBits != m.ConditionBits ||
      m.ConditionBits + m.ClassCount != m.RuleLength ||
      m.LearnExamples.Width() != m.FeatureCount + 1 || m.TestExamples.Width() != m.FeatureCount + 1)
    return changed;
  return "";
}

std::string MaterialNotReady(const TMaterial& m) {
  const std::string unfit = MaterialUnfit(m);
  // The layout is compared only for fit material, so the more specific reason wins.
  return unfit.empty() ? RuleLayoutMismatch(m) : unfit;
}

void CheckRanges(const TMaterial& m) {
  // Only examples still as read will be converted; without them an empty range divides nothing and
  // is let pass.
  const bool examplesToConvert = (m.LearnExamples.AsRead && m.LearnCount() > 0) ||
                                 (m.TestExamples.AsRead && m.TestCount() > 0);
  for (int f = 1; f <= m.FeatureCount; ++f) {
    const TFeature& feature = m.Features[f];
    if (feature.Kind == 's') continue;
    if (examplesToConvert && feature.Max - feature.Min == 0)
      Fail("feature " + FormatInt(f) + " has an empty range (division by zero)");
    // The name itself is dropped; the call is made for the Failure it raises when an interval's
    // name cannot be written.
    for (int32_t j = 1; j <= feature.NFeatures; ++j) IntervalName(feature, j);
  }
}
