#include "program/case_classification.h"

#include <memory>
#include <vector>

#include "base/guard.h"
#include "base/locale_info.h"
#include "base/number_format.h"
#include "base/run_log.h"
#include "base/text_file.h"
#include "base/user_interface.h"
#include "learner/fitness.h"
#include "material/discretise.h"
#include "material/example_reader.h"
#include "material/material.h"
#include "material/names_reader.h"
#include "program/material_check.h"
#include "ruleset/rule_file.h"
#include "ruleset/rule_set.h"

namespace {

// A UserInterface without a window: it keeps the first box, with its reason,
// and drops every Memo line.
class FirstBox : public UserInterface {
 public:
  void ShowError(const std::string& text) override { ShowErrorWithReason(text, ""); }
  void ShowErrorWithReason(const std::string& text, const std::string& reason) override {
    if (shown_) return;
    shown_ = true;
    box_ = reason.empty() ? text : text + ": " + reason;
  }
  void AddLine(Memo, const std::string&) override {}
  void ClearMemo(Memo) override {}
  void SetText(Edit, const std::string&) override {}
  std::string GetText(Edit) override { return {}; }
  void SetEnabled(Button, bool) override {}
  bool IsChecked(CheckBox) override { return false; }
  void SetChecked(CheckBox, bool) override {}
  std::string ChooseFile(FileDialog, int) override { return {}; }
  void ShowLoaderDialog() override {}
  void EndProgram() override {}

  bool Shown() const { return shown_; }
  const std::string& Box() const { return box_; }
  void Reset() {
    shown_ = false;
    box_.clear();
  }

 private:
  bool shown_ = false;
  std::string box_;
};

struct Classifier {
  FirstBox ui;
  LocaleInfo locale;
  std::unique_ptr<TMaterial> material = std::make_unique<TMaterial>();
  std::unique_ptr<TRuleSet> rules = std::make_unique<TRuleSet>();
  CaseClassification result;

  bool Stop(const std::string& file, int64_t line, const std::string& why) {
    result.ErrorFile = file;
    result.ErrorLine = line;
    result.Error = why;
    return false;
  }
  bool StopOnBox(const std::string& file, int64_t line = 0) {
    return ui.Shown() ? Stop(file, line, ui.Box()) : true;
  }

  bool LoadMaterial(const std::string& stem);
  bool LoadRules(const std::string& rulesFile);
  bool ClassifyFile(const std::string& casesFile);
};

bool Readable(const std::string& path) {
  InputFile file;
  return file.Open(path);
}

// The names and the learning examples, the continuous features cut into
// their intervals as the load command cuts them.
bool Classifier::LoadMaterial(const std::string& stem) {
  TMaterial& m = *material;
  locale.DecimalSeparator = '.';
  const std::string nam = stem + ".nam", dat = stem + ".dat";
  if (!Readable(nam)) return Stop(nam, 0, "cannot be read");
  ReadNames(m, nam, locale, ui);
  if (!StopOnBox(nam)) return false;
  if (m.FeatureCount < 0) return Stop(nam, 0, NoClassNoFeature);
  if (!Readable(dat)) return Stop(dat, 0, "cannot be read");
  ReadDat(m, dat, locale, ui);
  if (!StopOnBox(dat)) return false;
  if (m.LearnCount() == 0) return Stop(dat, 0, "holds no learning example");
  // No test examples: an empty table of the material's width.
  m.DatFile = dat;
  m.TestExamples.Clear(m.FeatureCount + 1);
  const std::string unfit = MaterialUnfit(m);
  if (!unfit.empty()) return Stop(nam, 0, unfit);
  Guard(ui, "the features cannot be cut into intervals", [&] {
    int32_t conditionBits = 0;
    for (int f = 1; f <= m.FeatureCount; ++f) {
      if (m.Features[f].Kind != 's' && m.Features[f].Max - m.Features[f].Min == 0)
        Fail("feature " + FormatInt(f) + " has an empty range");
      DiscretiseFeature(m, f);
      conditionBits += m.Features[f].NValues;
    }
    m.LearnExamples.AsRead = false;
    m.ConditionBits = conditionBits;
    m.RuleLength = m.ClassCount + m.ConditionBits;
  });
  return StopOnBox(nam);
}

bool Classifier::LoadRules(const std::string& rulesFile) {
  if (!Readable(rulesFile)) return Stop(rulesFile, 0, "cannot be read");
  RunLog closedLog;
  ReadRuleSetBin(*rules, *material, rulesFile, closedLog, ui);
  if (!StopOnBox(rulesFile)) return false;
  if (rules->RuleSetCount < 1) return Stop(rulesFile, 0, "holds no rule");
  return true;
}

// The first rule that matches e (0: none) and the class it predicts.
std::pair<int32_t, int32_t> FirstMatch(const TMaterial& m, const TRuleSet& rules, TExample e) {
  for (int32_t r = 1; r <= rules.RuleSetCount; ++r) {
    const int32_t c = ApplyRule(m, rules.RuleSet[r].Bits, e);
    if (c > 0) return {r, c};
  }
  return {0, 0};
}

bool Classifier::ClassifyFile(const std::string& casesFile) {
  TMaterial& m = *material;
  const TRuleSet& set = *rules;
  // 1 - Each rule's counts on the learning examples it decides.
  std::vector<int32_t> ok(set.RuleSetCount + 1, 0), matched(set.RuleSetCount + 1, 0);
  for (int32_t e = 1; e <= m.LearnCount(); ++e) {
    const auto [r, c] = FirstMatch(m, set, m.LearnExamples[e]);
    if (r == 0) continue;
    ++matched[r];
    if (RoundHalfEven(m.LearnExamples.Value(e, 0)) == c) ++ok[r];
  }
  auto isDefault = [&](int32_t r) {
    for (int32_t p = 1; p <= m.ConditionBits; ++p)
      if (set.RuleSet[r].Bits[p] == '0') return false;
    return true;
  };

  // 2 - The cases, line by line. A missing or unknown class is read as the
  // first class: the reader then takes the features as in a test file.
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
    m.ErrorCount = 0;
    try {
      TakeExample(m, line, buffer, locale, ui);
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
        FirstMatch(m, set, TExample{buffer.data(), static_cast<int>(buffer.size())});
    csv += FormatInt(number) + ",";
    if (r == 0) {
      csv += ",none,\n";
      continue;
    }
    csv += m.Features[0].Values[c] + "," + (isDefault(r) ? std::string("default") : FormatInt(r)) +
           ",";
    if (matched[r] > 0) csv += FormatFixed(static_cast<long double>(ok[r]) / matched[r], 4, '.');
    csv += "\n";
  }
  return true;
}

}  // namespace

CaseClassification ClassifyCases(const std::string& stem, const std::string& rulesFile,
                                 const std::string& casesFile) {
  Classifier classifier;
  if (classifier.LoadMaterial(stem) && classifier.LoadRules(rulesFile))
    classifier.ClassifyFile(casesFile);
  if (!classifier.result.Ok()) classifier.result.Csv.clear();
  return classifier.result;
}
