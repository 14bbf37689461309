/*
 * Loads a material, and on request its examples, original names and rules, into a QuietLoad, from
 * files or from texts in memory. The readers report through a CorePort; after them the loader asks
 * whether a box was shown and turns it into the error of the file at hand. The order is fixed
 * (names, examples, fitness check, cut into intervals, original names, rules) because later steps
 * work on tables that earlier ones filled. The first error ends the load, and the two entry points
 * differ only in setting `texts`.
 */
#include "program/quiet_load.h"

#include <filesystem>
#include <sstream>

#include "base/atomic_file.h"
#include "base/core_port.h"
#include "base/guard.h"
#include "base/locale_info.h"
#include "base/number_format.h"
#include "base/run_log.h"
#include "base/text_file.h"
#include "material/discretise.h"
#include "material/example_reader.h"
#include "material/names_reader.h"
#include "program/material_check.h"
#include "ruleset/rule_file.h"

namespace {

bool Readable(const std::string& path) {
  InputFile file;
  return file.Open(path);
}

struct Loader {
  CorePort ui;
  LocaleInfo locale;
  QuietLoad result;
  // The material's texts in memory; none: its files.
  const MaterialTexts* texts = nullptr;

  bool Stop(const std::string& file, int64_t line, const std::string& why) {
    result.Error.File = file;
    result.Error.Line = line;
    result.Error.Reason = why;
    return false;
  }
  // True means that no box was shown and the load goes on; a shown box becomes the reason, without
  // a line number.
  bool StopOnBox(const std::string& file) { return ui.Shown() ? Stop(file, 0, ui.Box()) : true; }

  bool MaterialReadable(const std::string& path) const {
    return texts != nullptr || Readable(path);
  }
  bool TestThere(const std::string& tes) const {
    return texts != nullptr || std::filesystem::exists(tes);
  }
  void Names(TMaterial& m, const std::string& nam) {
    if (texts == nullptr) {
      ReadNames(m, nam, locale, ui);
      return;
    }
    std::istringstream in(texts->Nam);
    m.NamesReadWithoutError = ReadNamesFrom(m, in, locale, ui) == 0;
  }
  void Examples(TMaterial& m, ExampleKind kind, const std::string& path) {
    if (texts == nullptr) {
      (kind == ExampleKind::Learn ? ReadDat : ReadTes)(m, path, locale, ui);
      return;
    }
    std::istringstream in(kind == ExampleKind::Learn ? texts->Dat : texts->Tes);
    ReadExamplesFrom(m, kind, in, locale, ui);
  }
  bool OriginalNamesOf(const TMaterial& m, const std::string& map);

  bool Load(const std::string& stem, const QuietLoadParts& parts);
};

bool Loader::OriginalNamesOf(const TMaterial& m, const std::string& map) {
  std::string text;
  if (texts != nullptr) {
    if (texts->Map.empty()) return true;
    text = texts->Map;
  } else {
    if (!std::filesystem::exists(map)) return true;
    if (!ReadWholeFile(map, text)) return Stop(map, 0, "cannot be read");
  }
  OriginalNamesRead read = ReadOriginalNames(m, text, map);
  if (read.Error.Failed()) {
    result.Error = std::move(read.Error);
    return false;
  }
  result.Names = std::move(read.Names);
  return true;
}

// On false, result.Error is set and the material stays as far as it was filled; the entry points
// drop the return value.
bool Loader::Load(const std::string& stem, const QuietLoadParts& parts) {
  TMaterial& m = *result.Material;
  locale.DecimalSeparator = '.';
  const std::string nam = stem + ".nam", dat = stem + ".dat", tes = stem + ".tes";
  CompleteReplacement(ReplacementJournal(nam));
  if (!MaterialReadable(nam)) return Stop(nam, 0, "cannot be read");
  Names(m, nam);
  if (!StopOnBox(nam)) return false;
  // A negative count has to be caught before it sets the table width below: 2 features give a
  // width of 3.
  if (m.FeatureCount < 0) return Stop(nam, 0, NoClassNoFeature);
  // Tables of the material's width, also for the examples not read.
  m.LearnExamples.Clear(m.FeatureCount + 1);
  m.TestExamples.Clear(m.FeatureCount + 1);
  if (parts.Learn) {
    if (!MaterialReadable(dat)) return Stop(dat, 0, "cannot be read");
    Examples(m, ExampleKind::Learn, dat);
    if (!StopOnBox(dat)) return false;
    // A file without examples need not make the reader show a box, so the count is checked apart.
    if (m.LearnCount() == 0) return Stop(dat, 0, "holds no learning example");
    m.DatFile = dat;
  }
  // A missing test file is passed over; one that exists but cannot be opened ends the load.
  if (parts.TestWhenPresent && TestThere(tes)) {
    if (!MaterialReadable(tes)) return Stop(tes, 0, "cannot be read");
    Examples(m, ExampleKind::Test, tes);
    if (!StopOnBox(tes)) return false;
    m.TesFile = tes;
    result.HaveTest = true;
  }
  const std::string unfit = MaterialUnfit(m);
  if (!unfit.empty()) return Stop(nam, 0, unfit);
  // Without the cut the load ends here, so original names and rules are not read even when `parts`
  // asks for them.
  if (!parts.Cut) return true;
  // Fail leaves the lambda by an exception, which Guard turns into a box for the StopOnBox below.
  // A continuous feature with Min 4 and Max 4 has no width to divide.
  Guard(ui, "the features cannot be cut into intervals", [&] {
    for (int f = 1; f <= m.FeatureCount; ++f)
      if (m.Features[f].Kind != 's' && m.Features[f].Max - m.Features[f].Min == 0)
        Fail("feature " + FormatInt(f) + " has an empty range");
    DiscretiseMaterial(m);
  });
  if (!StopOnBox(nam)) return false;
  if (parts.WithOriginalNames && !OriginalNamesOf(m, stem + ".map.csv")) return false;
  if (parts.RulesFile.empty()) return true;
  if (!Readable(parts.RulesFile)) return Stop(parts.RulesFile, 0, "cannot be read");
  RunLog closedLog;
  ReadRuleSetBin(*result.Rules, m, parts.RulesFile, closedLog, ui);
  if (!StopOnBox(parts.RulesFile)) return false;
  if (result.Rules->RuleSetCount < 1) return Stop(parts.RulesFile, 0, "holds no rule");
  // The program warns of a line that is no whole rule of this material and
  // takes it; here it ends the reading.
  InputFile file;
  if (!file.Open(parts.RulesFile)) return Stop(parts.RulesFile, 0, "cannot be read");
  LineReader reader(file.Stream(), false);
  std::string line;
  const auto length = static_cast<size_t>(m.RuleLength);
  // Line n is taken to be rule n. With a RuleLength of 7, "1011110  R1: 1/2" passes because a
  // blank follows position 7, while "101111" is too short and "10111101" runs on.
  for (int64_t n = 1; n <= result.Rules->RuleSetCount && reader.Next(line, length + 1); ++n) {
    const size_t full = reader.LastLength();
    if (full < length || (full > length && line[length] != ' '))
      return Stop(parts.RulesFile, n,
                  "no rule of this material, whose rules have " + FormatInt(m.RuleLength) +
                      " positions followed by a blank");
    // The window reads any other character as a '1' and the readable rules
    // as a '0'; the two would disagree on such a rule.
    const size_t other = line.find_first_not_of("01");
    // An index of `length` or more is the blank after the rule or the result for no match, so only
    // the rule's own positions count: "10x1110" gives index 2 and is reported as position 3.
    if (other < length)
      return Stop(parts.RulesFile, n,
                  "position " + FormatInt(static_cast<int64_t>(other) + 1) + " is '" +
                      std::string(1, line[other]) + "', not 0 or 1");
  }
  // The window takes the first MaxRules rules of a longer file and warns; here
  // the file is refused.
  if (result.Rules->RuleSetCount == MaxRules && reader.Next(line, length + 1))
    return Stop(parts.RulesFile, MaxRules + 1,
                "more than " + FormatInt(MaxRules) + " rules, the most a rule set holds");
  result.Rules->Layout = RuleLayout(m);
  return true;
}

}  // namespace

QuietLoad LoadQuietly(const std::string& stem, const QuietLoadParts& parts) {
  Loader loader;
  loader.Load(stem, parts);
  // The move must be written out: a member of a local is not moved on return by itself, and the
  // unique_ptrs forbid a copy.
  return std::move(loader.result);
}

QuietLoad LoadQuietlyFrom(const std::string& stem, const MaterialTexts& texts,
                          const QuietLoadParts& parts) {
  Loader loader;
  loader.texts = &texts;
  loader.Load(stem, parts);
  return std::move(loader.result);
}
