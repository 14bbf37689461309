#include "program/case_classification.h"

#include <algorithm>
#include <vector>

#include "base/conversions.h"
#include "base/csv.h"
#include "base/guard.h"
#include "base/number_format.h"
#include "base/text_file.h"
#include "material/discretise.h"
#include "material/material.h"
#include "program/quiet_load.h"
#include "ruleset/evaluation.h"
#include "ruleset/rule_set.h"

namespace {

std::string WithoutBlanks(std::string text) {
  std::erase(text, ' ');
  return text;
}

std::string Trimmed(const std::string& text) {
  const size_t first = text.find_first_not_of(" \t");
  if (first == std::string::npos) return "";
  return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

bool Missing(const std::string& field) {
  return field.empty() || field == "?";
}

// The number of the first value of `f` named `field`, compared as the
// program's readers compare names (cut to MaxNameLength); 0 for none.
int32_t MaterialValue(const TFeature& f, const std::string& field) {
  const std::string wanted = field.substr(0, MaxNameLength);
  for (int32_t v = 1; v <= std::min<int32_t>(f.NValues, MaxValues); ++v)
    if (f.Values[v] == wanted) return v;
  return 0;
}

std::string NotInNames(const std::string& field) {
  return "Attribute name " + field.substr(0, MaxNameLength) + " not in NAM-file!";
}

// Reads cases as the test file's reader reads examples (blanks left out, a
// feature's field cut to MaxFieldLength), but with the original names, the
// missing values and the numbers beyond Min-Max the classification takes.
struct CaseReader {
  const TMaterial& m;
  const OriginalNames& names;

  // The case of `line` into values[0..FeatureCount]: the class number (0:
  // none given), then each feature's value or interval number, 0 for a
  // missing value. Gives "" or why the case cannot be read.
  std::string Read(const std::string& line, std::vector<double>& values) const;
};

std::string CaseReader::Read(const std::string& line, std::vector<double>& values) const {
  // 1 - The fields as given; the class field is all the rest of the line.
  std::vector<std::string> given;
  size_t start = 0;
  for (int32_t f = 1; f <= m.FeatureCount; ++f) {
    const size_t comma = line.find(',', start);
    if (comma == std::string::npos)
      return "the case has fewer than " + FormatInt(m.FeatureCount) + " feature fields";
    given.push_back(line.substr(start, comma - start));
    start = comma + 1;
  }
  given.push_back(line.substr(start));
  // 2 - The features: an original name first, then the material's.
  for (int32_t f = 1; f <= m.FeatureCount; ++f) {
    const TFeature& feature = m.Features[f];
    const std::string field = WithoutBlanks(given[f - 1]).substr(0, MaxFieldLength);
    values[f] = 0;
    if (feature.Kind == 's') {
      int32_t v = names.ValueWithOriginal(f, Trimmed(given[f - 1]));
      if (v == 0) v = MaterialValue(feature, field);
      if (v == 0 && !Missing(field)) return NotInNames(field);
      values[f] = v;
      continue;
    }
    if (Missing(field)) continue;
    double x = 0;
    if (!TryStrToMaterialFloat(field, '.', x))
      return "Converting error during processing line " + line;
    values[f] = IntervalNumber(feature, x);
  }
  // 3 - The class, which only has to be one.
  const std::string field = WithoutBlanks(given.back());
  values[0] = 0;
  if (Missing(field) || m.Features[0].Kind != 's') return "";
  int32_t c = names.ValueWithOriginal(0, Trimmed(given.back()));
  if (c == 0) c = MaterialValue(m.Features[0], field);
  if (c == 0) return NotInNames(field);
  values[0] = c;
  return "";
}

std::string Figure(long double x) {
  return FormatFixed(x, 4, '.');
}

struct Classifier {
  CaseClassification result;

  bool Stop(const std::string& file, int64_t line, const std::string& why) {
    result.Error.File = file;
    result.Error.Line = line;
    result.Error.Reason = why;
    return false;
  }

  bool ClassifyFile(const TMaterial& m, const TRuleSet& set, const std::string& casesFile,
                    const OriginalNames& names);
};

bool Classifier::ClassifyFile(const TMaterial& m, const TRuleSet& set, const std::string& casesFile,
                              const OriginalNames& names) {
  // 1 - Each rule's counts on the learning examples it decides.
  const Evaluation learned = Evaluate(set, m, m.LearnExamples);
  const std::vector<std::vector<double>> probability =
      RuleClassProbabilities(set, m, m.LearnExamples);
  auto isDefault = [&](int32_t r) {
    for (int32_t p = 1; p <= m.ConditionBits; ++p)
      if (set.RuleSet[r].Bits[p] == '0') return false;
    return true;
  };

  // 2 - The cases, line by line; a case that cannot be read says why in its
  // row, and the rest go on.
  InputFile file;
  if (!file.Open(casesFile)) return Stop(casesFile, 0, "cannot be read");
  std::string& csv = result.Csv;
  csv = "line,class,rule,precision,probability,error\n";
  const CaseReader reader{m, names};
  std::vector<double> buffer(static_cast<size_t>(m.FeatureCount) + 1, 0.0);
  std::string line;
  int64_t number = 0;
  try {
    LineReader lines(file.Stream(), true);
    while (lines.Next(line)) {
      ++number;
      if (line.find_first_not_of(" \t\r") == std::string::npos || line[0] == '#') continue;
      std::string why;
      try {
        why = reader.Read(line, buffer);
      } catch (const Failure& failure) {
        why = failure.what();
      }
      csv += FormatInt(number) + ",";
      if (!why.empty()) {
        ++result.Unread;
        csv += ",,,," + CsvField(why) + "\n";
        continue;
      }
      const auto [r, c] =
          DecidingRule(m, set, TExample{buffer.data(), static_cast<int>(buffer.size())});
      if (r == 0) {
        csv += ",none,,,\n";
        continue;
      }
      csv += CsvField(names.Class(m, c)) + "," +
             (isDefault(r) ? std::string("default") : FormatInt(r)) + ",";
      const int32_t matched = learned.RuleMatch[static_cast<size_t>(r - 1)];
      if (matched > 0)
        csv +=
            Figure(static_cast<long double>(learned.RuleOK[static_cast<size_t>(r - 1)]) / matched);
      csv += "," + Figure(probability[static_cast<size_t>(r)][static_cast<size_t>(c)]) + ",\n";
    }
  } catch (const Failure&) {
    return Stop(casesFile, number + 1, "cannot be read");
  }
  return true;
}

}  // namespace

CaseClassification ClassifyCases(const std::string& stem, const std::string& rulesFile,
                                 const std::string& casesFile) {
  QuietLoadParts parts;
  parts.RulesFile = rulesFile;
  parts.WithOriginalNames = true;
  const QuietLoad load = LoadQuietly(stem, parts);
  if (!load.Ok()) {
    CaseClassification failed;
    failed.Error = load.Error;
    return failed;
  }
  return ClassifyCaseFile(*load.Material, *load.Rules, casesFile, load.Names);
}

CaseClassification ClassifyCaseFile(const TMaterial& m, const TRuleSet& rules,
                                    const std::string& casesFile, const OriginalNames& names) {
  Classifier classifier;
  classifier.ClassifyFile(m, rules, casesFile, names);
  if (!classifier.result.Ok()) {
    classifier.result.Csv.clear();
    classifier.result.Unread = 0;
  }
  return classifier.result;
}
