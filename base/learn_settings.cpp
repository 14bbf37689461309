/*
 * Keeps the table of learning settings that can be named, and turns texts into checked values and
 * back. A text is looked up in the table, read according to its row's type, stored in a copy,
 * checked, and only then taken over. Further functions hand the values to a run and fit two of
 * them to the size of the data.
 */
#include "base/learn_settings.h"

#include <algorithm>
#include <charconv>
#include <cmath>

#include "base/conversions.h"
#include "base/number_format.h"

namespace {

constexpr int MaxThreads = 4096;

// The second column steers the reading: "N" is a whole number, "X" a real one, and anything else
// is a list of names split at '|', which must stand in the order of their enum. The range column
// is only wording for messages; the bounds themselves are tested in CheckLearnSettings, so the two
// must change together.
const LearnSettingInfo kInfos[] = {
    {"seed", "N", "random seed", "a whole number of 32 bits", Edit::RandomSeedE},
    {"pop", "N", "population size", "2..1500", Edit::NPopElementsE},
    {"maxgen", "N", "maximum generations", "1..2147483647", Edit::MaxGenerationsE},
    {"patience", "N", "patience factor", "1..2147483647", Edit::PatientFactorE},
    {"bitchance", "X", "BitString 1 chance", "0..1", Edit::BitStringChanceE},
    {"minfit", "X", "rule threshold (minimum fitness)", "0..100", Edit::RuleRelThresholdE},
    {"mincover", "N", "minimum covering", "0..2147483647", Edit::MinCoveringE},
    {"init", "random|covering",
     "how a search's first rules are made: random, or from an uncovered example (default random)",
     "random|covering", NoWindowEdit},
    {"discretise", "width|frequency|mdl",
     "how continuous features are cut: the names' equal intervals, ranges of as many learning "
     "examples, or the entropy cuts of their classes (default width)",
     "width|frequency|mdl", NoWindowEdit},
    {"fitness", "plain|laplace",
     "the fitness rules are bred by: OK/(Match+1) or (OK+1)/(Match+classes) (default plain)",
     "plain|laplace", NoWindowEdit},
    {"covershare", "X",
     "each search's minimum covering as this share of the uncovered learning examples, instead "
     "of --mincover (default 0: off)",
     "0..1", NoWindowEdit},
    {"prune", "X",
     "hold back this share of the learning examples and prune the rules where they do not help "
     "(default 0: off)",
     "0..0.9", NoWindowEdit},
    {"vote", "N",
     "learn this many rule lists from successive seeds; a case takes the class most of them "
     "predict (default 1: one list)",
     "1..100", NoWindowEdit},
};

// These two bounds are repeated as text in the rows of vote and prune.
constexpr int32_t MostVoters = 100;
constexpr double MostPruneShare = 0.9;

CoreError Fault(const std::string& field, const std::string& reason) {
  CoreError error;
  error.Field = field;
  error.Reason = reason;
  return error;
}

// Gives a pointer into the static table, or nullptr for an unknown name.
const LearnSettingInfo* Find(const std::string& name) {
  for (const LearnSettingInfo& info : kInfos)
    if (name == info.Name) return &info;
  return nullptr;
}

// The name must have a row in the table, since the result of Find is used unchecked. That is why
// coveringweight and threads, which have none, build their faults directly.
CoreError OutOfRange(const std::string& name) {
  return Fault(name, std::string("must lie in ") + Find(name)->Range);
}

// The names of a choice's values, in the order of its enum.
std::vector<std::string> ChoiceNames(const LearnSettingInfo& info) {
  std::vector<std::string> names;
  const std::string range = info.Type;
  for (size_t start = 0;;) {
    const size_t bar = range.find('|', start);
    // For "width|frequency|mdl" the bars stand at 5 and 15, so the names start at 0, 6 and 16. For
    // the last one bar is npos, and substr cuts the oversized length at the end of the text.
    names.push_back(range.substr(start, bar - start));
    if (bar == std::string::npos) return names;
    start = bar + 1;
  }
}

bool IsChoice(const LearnSettingInfo& info) {
  return std::string(info.Type) != "N" && std::string(info.Type) != "X";
}

}  // namespace

bool LearnSettings::AnyLearnerOption() const {
  // The defaults are written out here, while SetLearnSetting and LearnerOptionText take them from
  // a fresh LearnSettings; a changed default has to be changed here as well.
  return Init != RuleStart::Random || Discretise != CutKind::Width ||
         Fitness != FitnessKind::Plain || CoverShare != 0 || Prune != 0 || Vote != 1;
}

bool IsLearnSetting(const std::string& name) {
  return Find(name) != nullptr;
}

const std::vector<LearnSettingInfo>& LearnSettingInfos() {
  // Built on the first call and kept, so the reference stays usable afterwards.
  static const std::vector<LearnSettingInfo> infos(std::begin(kInfos), std::end(kInfos));
  return infos;
}

CoreError CheckLearnSettings(const LearnSettings& s) {
  // The real-number ranges are written as a negated "inside" test because comparisons with NaN are
  // false: NaN is refused here, while "below 0 or above 1" would let it through. Only the first
  // fault in this order is reported.
  if (!(s.BitChance >= 0 && s.BitChance <= 1)) return OutOfRange("bitchance");
  if (!PopSizeFits(s.PopSize)) return OutOfRange("pop");
  if (s.MaxGenerations < 1) return OutOfRange("maxgen");
  if (s.Patience < 1) return OutOfRange("patience");
  if (!std::isfinite(s.CoveringWeight)) return Fault("coveringweight", "must be a finite number");
  if (!(s.MinFitness >= 0 && s.MinFitness <= 100)) return OutOfRange("minfit");
  if (s.MinCovering < 0) return OutOfRange("mincover");
  if (s.Threads < 0 || s.Threads > MaxThreads)
    return Fault("threads", "must lie in 0.." + FormatInt(MaxThreads));
  if (!(s.CoverShare >= 0 && s.CoverShare <= 1)) return OutOfRange("covershare");
  if (!(s.Prune >= 0 && s.Prune <= MostPruneShare)) return OutOfRange("prune");
  if (s.Vote < 1 || s.Vote > MostVoters) return OutOfRange("vote");
  return {};
}

CoreError SetLearnSetting(LearnSettings& s, const std::string& name, const std::string& text) {
  const LearnSettingInfo* info = Find(name);
  if (info == nullptr) return Fault(name, "no such learning setting");
  // Work goes on in a copy, so the caller's settings stay as they were on every return with a
  // fault.
  LearnSettings changed = s;
  // Empty text puts a setting without a window edit back to its default. One with a window edit
  // goes on to the number conversion, which refuses empty text.
  if (info->WindowEdit == NoWindowEdit && text.empty()) {
    const LearnSettings off;
    if (name == "init") changed.Init = off.Init;
    if (name == "discretise") changed.Discretise = off.Discretise;
    if (name == "fitness") changed.Fitness = off.Fitness;
    if (name == "covershare") changed.CoverShare = off.CoverShare;
    if (name == "prune") changed.Prune = off.Prune;
    if (name == "vote") changed.Vote = off.Vote;
  } else if (IsChoice(*info)) {
    const std::vector<std::string> names = ChoiceNames(*info);
    const auto it = std::find(names.begin(), names.end(), text);
    if (it == names.end()) {
      std::string list;
      for (const std::string& n : names) list += (list.empty() ? "" : ", ") + n;
      return Fault(name, "\"" + text + "\" is none of " + list);
    }
    // The position in the list is the enum value: "mdl" is third and becomes CutKind 2.
    const int index = static_cast<int>(it - names.begin());
    if (name == "init") changed.Init = static_cast<RuleStart>(index);
    if (name == "discretise") changed.Discretise = static_cast<CutKind>(index);
    if (name == "fitness") changed.Fitness = static_cast<FitnessKind>(index);
  } else if (info->Type[0] == 'N') {
    int32_t value = 0;
    if (!TryStrToInt(text, value)) return Fault(name, "\"" + text + "\" is not a whole number");
    if (name == "seed") changed.Seed = value;
    if (name == "pop") changed.PopSize = value;
    if (name == "maxgen") changed.MaxGenerations = value;
    if (name == "patience") changed.Patience = value;
    if (name == "mincover") changed.MinCovering = value;
    if (name == "vote") changed.Vote = value;
  } else {
    double value = 0;
    // The separator is fixed, so a setting reads the same under every locale.
    if (!TryStrToFloat(text, '.', value)) return Fault(name, "\"" + text + "\" is not a number");
    if (name == "bitchance") changed.BitChance = value;
    if (name == "minfit") changed.MinFitness = value;
    if (name == "covershare") changed.CoverShare = value;
    if (name == "prune") changed.Prune = value;
  }
  CoreError error = CheckLearnSettings(changed);
  // A fault reported for another setting does not reject this one, so settings can be given one
  // after another.
  if (error.Failed() && error.Field == name) return error;
  s = changed;
  return {};
}

// The reverse of SetLearnSetting for settings without a window edit. A default gives empty text,
// which SetLearnSetting reads as the default again; an unknown name or one with a window edit
// gives empty text too.
std::string LearnerOptionText(const LearnSettings& s, const std::string& name) {
  const LearnSettingInfo* info = Find(name);
  if (info == nullptr || info->WindowEdit != NoWindowEdit) return "";
  const LearnSettings off;
  auto choice = [&](auto value, auto offValue) {
    return value == offValue ? std::string() : ChoiceNames(*info)[static_cast<size_t>(value)];
  };
  auto number = [](double value, double offValue) {
    if (value == offValue) return std::string();
    char text[32];
    // Without a format or precision, to_chars writes the shortest text that reads back as the same
    // double, 0.1 as "0.1"; 32 characters hold the longest such text.
    const auto end = std::to_chars(std::begin(text), std::end(text), value).ptr;
    return std::string(text, end);
  };
  if (name == "init") return choice(s.Init, off.Init);
  if (name == "discretise") return choice(s.Discretise, off.Discretise);
  if (name == "fitness") return choice(s.Fitness, off.Fitness);
  if (name == "covershare") return number(s.CoverShare, off.CoverShare);
  if (name == "prune") return number(s.Prune, off.Prune);
  // Whatever name is left is taken for vote, so a new row without a window edit needs its own line
  // above.
  return s.Vote == off.Vote ? std::string() : FormatInt(s.Vote);
}

// Copies only what TRunParameters receives here; the seed, the thread count and the learner
// options are not passed on and must reach the run another way.
TRunParameters RunParametersOf(const LearnSettings& s) {
  TRunParameters params;
  params.PopSize = s.PopSize;
  params.MaxGenerations = s.MaxGenerations;
  params.PatienceFactor = s.Patience;
  params.BitString1Chance = s.BitChance;
  params.RuleRelThreshold = s.MinFitness;
  params.CoveringWeight = s.CoveringWeight;
  params.MinCovering = s.MinCovering;
  params.UseDefault = s.UseDefault;
  return params;
}

// Replaces mincover and bitchance unless their names are in `given`, and returns a value and a
// reason for each one replaced. The results depend only on the counts, not on the earlier values
// of these settings.
std::vector<FittedSetting> FitSettings(LearnSettings& settings, int32_t learnCount,
                                       int32_t featureCount,
                                       const std::vector<std::string>& given) {
  constexpr int32_t ExamplesPerCovered = 50, LeastCovering = 2, ManyFeatures = 8;
  auto isGiven = [&](const char* name) {
    return std::find(given.begin(), given.end(), name) != given.end();
  };
  std::vector<FittedSetting> fitted;
  if (!isGiven("mincover")) {
    // Whole division rounds down before the lower bound applies: 1000 examples give 20, and 120
    // give 2, while 60 give 1, raised to 2.
    settings.MinCovering = std::max(learnCount / ExamplesPerCovered, LeastCovering);
    fitted.push_back(
        {"mincover", FormatInt(settings.MinCovering),
         "a fiftieth of the " + FormatInt(learnCount) + " learning examples, at least 2"});
  }
  if (!isGiven("bitchance")) {
    // Eight features still count as few and give 0.5; nine give 0.9. The texts below repeat these
    // numbers and the limit, so they must change along with them.
    const bool many = featureCount > ManyFeatures;
    settings.BitChance = many ? 0.9 : 0.5;
    fitted.push_back(
        {"bitchance", many ? "0.9" : "0.5",
         FormatInt(featureCount) + (many ? " features, more than 8" : " features, at most 8")});
  }
  return fitted;
}
