#include "program/case_classification.h"

#include <memory>
#include <vector>

#include "base/core_port.h"
#include "base/guard.h"
#include "base/locale_info.h"
#include "base/number_format.h"
#include "base/run_log.h"
#include "base/text_file.h"
#include "material/discretise.h"
#include "material/example_reader.h"
#include "material/material.h"
#include "material/names_reader.h"
#include "program/quiet_load.h"
#include "ruleset/evaluation.h"
#include "ruleset/rule_file.h"
#include "ruleset/rule_set.h"

namespace {

struct Classifier {
  CorePort ui;
  LocaleInfo locale;
  CaseClassification result;

  bool Stop(const std::string& file, int64_t line, const std::string& why) {
    result.Error.File = file;
    result.Error.Line = line;
    result.Error.Reason = why;
    return false;
  }

  bool ClassifyFile(const TMaterial& m, const TRuleSet& set, const std::string& casesFile);
};

bool Classifier::ClassifyFile(const TMaterial& m, const TRuleSet& set,
                              const std::string& casesFile) {
  locale.DecimalSeparator = '.';
  // 1 - Each rule's counts on the learning examples it decides.
  const Evaluation learned = Evaluate(set, m, m.LearnExamples);
  auto isDefault = [&](int32_t r) {
    for (int32_t p = 1; p <= m.ConditionBits; ++p)
      if (set.RuleSet[r].Bits[p] == '0') return false;
    return true;
  };

  // 2 - The cases, line by line. A missing or unknown class is read as the
  // first class: the reader then takes the features as in a test file.
  // The reader counts its errors in the material: it reads into a copy of the
  // feature table.
  auto scratch = std::make_unique<TMaterial>();
  scratch->Features = m.Features;
  scratch->FeatureCount = m.FeatureCount;
  scratch->ClassCount = m.ClassCount;
  InputFile file;
  if (!file.Open(casesFile)) return Stop(casesFile, 0, "cannot be read");
  std::string& csv = result.Csv;
  csv = "line,class,rule,precision\n";
  LineReader reader(file.Stream(), true);
  std::vector<double> buffer(static_cast<size_t>(m.FeatureCount) + 1, 0.0);
  std::string line;
  int64_t number = 0;
  while (reader.Next(line)) {
    ++number;
    if (line.find_first_not_of(" \t\r") == std::string::npos || line[0] == '#') continue;
    size_t cut = 0;
    for (int32_t f = 1; f <= m.FeatureCount; ++f) {
      cut = line.find(',', cut);
      if (cut == std::string::npos)
        return Stop(casesFile, number,
                    "the case has fewer than " + FormatInt(m.FeatureCount) + " feature fields");
      ++cut;
    }
    std::string classField = line.substr(cut);
    DeleteBlancs(classField, ui);
    const std::string given = line;
    if (classField.empty() || classField == "?")
      line = line.substr(0, cut) + m.Features[0].Values[1];
    ui.Reset();
    scratch->ErrorCount = 0;
    try {
      TakeExample(*scratch, line, buffer, locale, ui);
    } catch (const ReadingStopped&) {
    } catch (const Failure& failure) {
      ui.ShowError(failure.what());
    }
    if (ui.Shown()) {
      // The reader's text quotes the line it read: quote the case as given.
      std::string why = ui.Box();
      if (const size_t at = why.find(line); at != std::string::npos)
        why.replace(at, line.size(), given);
      return Stop(casesFile, number, why);
    }
    for (int32_t f = 1; f <= m.FeatureCount; ++f)
      if (m.Features[f].Kind != 's') buffer[f] = IntervalNumber(m.Features[f], buffer[f]);

    const auto [r, c] =
        DecidingRule(m, set, TExample{buffer.data(), static_cast<int>(buffer.size())});
    csv += FormatInt(number) + ",";
    if (r == 0) {
      csv += ",none,\n";
      continue;
    }
    csv += m.Features[0].Values[c] + "," + (isDefault(r) ? std::string("default") : FormatInt(r)) +
           ",";
    const int32_t matched = learned.RuleMatch[static_cast<size_t>(r - 1)];
    if (matched > 0)
      csv += FormatFixed(
          static_cast<long double>(learned.RuleOK[static_cast<size_t>(r - 1)]) / matched, 4, '.');
    csv += "\n";
  }
  return true;
}

}  // namespace

CaseClassification ClassifyCases(const std::string& stem, const std::string& rulesFile,
                                 const std::string& casesFile) {
  QuietLoadParts parts;
  parts.RulesFile = rulesFile;
  const QuietLoad load = LoadQuietly(stem, parts);
  if (!load.Ok()) {
    CaseClassification failed;
    failed.Error = load.Error;
    return failed;
  }
  return ClassifyCaseFile(*load.Material, *load.Rules, casesFile);
}

CaseClassification ClassifyCaseFile(const TMaterial& m, const TRuleSet& rules,
                                    const std::string& casesFile) {
  Classifier classifier;
  classifier.ClassifyFile(m, rules, casesFile);
  if (!classifier.result.Ok()) classifier.result.Csv.clear();
  return classifier.result;
}
