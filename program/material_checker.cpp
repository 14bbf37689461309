/*
 * Checks the names, learning and test files of one stem and lists what is wrong by file, line and
 * field. A first pass turns the names file into a table of attributes, and the example files are
 * then compared with that table, so the order matters. Last, the program's own loader reads the
 * same stem into a scratch material, and its complaints are listed only when the earlier passes
 * found nothing. The passes share one problem list, which is handed to the caller at the end.
 */
#include "program/material_checker.h"

#include <algorithm>
#include <cstdint>
#include <exception>
#include <memory>
#include <utility>

#include "base/atomic_file.h"
#include "base/conversions.h"
#include "base/core_error.h"
#include "base/core_port.h"
#include "base/guard.h"
#include "base/locale_info.h"
#include "base/number_format.h"
#include "base/text_file.h"
#include "learner/rule.h"
#include "material/loader.h"
#include "material/material.h"
#include "program/material_check.h"

namespace {

// One entry of the names file. Bounded is set only when Min, Max and NFeatures all passed, so
// examples are not measured against faulty bounds.
struct Attribute {
  std::string Name;
  bool Continuous = false;
  std::vector<std::string> Values;  // symbolic: the names as the reader cuts them
  double Min = 0, Max = 0;
  bool Bounded = false;
};

// Blanks inside a name go too, so "New York" becomes "NewYork"; tabs stay.
std::string WithoutBlanks(std::string s) {
  s.erase(std::remove(s.begin(), s.end(), ' '), s.end());
  return s;
}

std::string Cut(const std::string& s, size_t n) {
  return s.size() > n ? s.substr(0, n) : s;
}

// The loader dialog's port for the check: the names file dialog picks the
// stem's names file once, and every box is kept.
class CheckPort : public CorePort {
 public:
  explicit CheckPort(std::string namesFile) : namesFile_(std::move(namesFile)) {}

  void ShowErrorWithReason(const std::string& text, const std::string& reason) override {
    boxes_.push_back(text);
    CorePort::ShowErrorWithReason(text, reason);
  }
  std::string ChooseFile(FileDialog dialog, int) override {
    if (dialog != FileDialog::LoaderOpenDialog1) return {};
    // The name is moved out by the first call, so a second request gets an empty name instead of
    // the same file again.
    return std::exchange(namesFile_, std::string());
  }
  const std::vector<std::string>& Boxes() const { return boxes_; }

 private:
  std::string namesFile_;
  std::vector<std::string> boxes_;
};

// Serves one Run(): the attribute table and the sums are not reset, and the problem list is moved
// out at the end.
class Checker {
 public:
  Checker(const std::string& stem, char separator) : stem_(stem), separator_(separator) {}

  std::vector<MaterialProblem> Run() {
    // Comes before the first file is opened, so that every pass reads the files as this call
    // leaves them.
    CompleteReplacement(ReplacementJournal(stem_ + ".nam"));
    if (Names()) {
      Examples(stem_ + ".dat", MaxLearnExamples, "learning");
      Examples(stem_ + ".tes", MaxTestExamples, "test");
    }
    // Runs even when the names file failed, and must come last because it looks at the problems
    // already listed.
    Load();
    return std::move(problems_);
  }

 private:
  void Problem(const std::string& file, long long line, const std::string& field,
               const std::string& text) {
    problems_.push_back({file, line, field, text});
  }

  // Opens `path` and hands every line to `take` with its number; false when
  // the file cannot be read.
  template <class Take>
  bool EachLine(const std::string& path, Take take) {
    InputFile file;
    if (!file.Open(path)) {
      Problem(path, 0, "", "cannot be read");
      return false;
    }
    try {
      LineReader reader(file.Stream(), true);
      std::string line;
      // Skipped lines are numbered as well, so the number matches the one an editor shows.
      for (long long n = 1; reader.Next(line); ++n) take(line, n);
    } catch (const std::exception&) {
      // Problems found on the lines before the failure stay in the list.
      Problem(path, 0, "", "the reading failed part way");
      return false;
    }
    return true;
  }

  bool Names() {
    const std::string path = stem_ + ".nam";
    const bool read = EachLine(path, [&](const std::string& raw, long long n) {
      const size_t dot = raw.find('.');
      // A line without a period, or starting with one or with '#', is no entry and takes no index.
      // A period at 1 or later also means raw[0] exists.
      if (dot == std::string::npos || dot < 1 || raw[0] == '#') return;
      // The first accepted line is the class line at index 0, so features count from 1.
      const bool isClass = attributes_.empty();
      const auto entry = static_cast<int64_t>(attributes_.size());
      // "good, bad." becomes "Classes:good,bad.". The prefix ensures that a colon is found below,
      // and colon + 1 is a valid start.
      std::string line = WithoutBlanks(raw.find(':') == std::string::npos ? "Classes:" + raw : raw);
      Attribute a;
      const size_t colon = line.find(':');
      a.Name = Cut(line.substr(0, colon), MaxNameLength);
      std::vector<std::string> values;
      size_t start = colon + 1;
      for (size_t comma; (comma = line.find(',', start)) != std::string::npos; start = comma + 1)
        values.push_back(Cut(line.substr(start, comma - start), MaxNameLength));
      // The closing period is sought only after the last comma, so decimals in earlier values
      // survive: "w: continuous, 0.5, 2.5, 4." gives 0.5, 2.5 and 4. Without a period there, the
      // last value is empty.
      const size_t end = line.find('.', start);
      values.push_back(
          end == std::string::npos ? "" : Cut(line.substr(start, end - start), MaxNameLength));
      const std::string what = isClass ? "class line" : "feature " + a.Name;
      // The entry is still added after this report, since the columns of the example lines are
      // counted by the table's size.
      if (entry > MaxFeatures)
        Problem(path, n, "",
                "feature " + FormatInt(entry) + " (" + a.Name + ") is beyond the " +
                    FormatInt(MaxFeatures) + " features the program holds");
      if (!isClass && values[0] == "continuous") {
        a.Continuous = true;
        const char* const fields[] = {"Min", "Max", "NFeatures"};
        double bound[2] = {0, 0};
        bool ok = values.size() >= 4;
        if (!ok)
          Problem(path, n, what,
                  "a continuous feature needs Min, Max and NFeatures, as in "
                  "\"age: continuous, 0, 120, 10.\"");
        // The first bad bound clears ok and ends the loop, so Max is not tried after a faulty Min.
        for (int i = 0; ok && i < 2; ++i)
          if (!TryStrToMaterialFloat(values[static_cast<size_t>(i) + 1], separator_, bound[i])) {
            Problem(path, n, what + ", " + fields[i],
                    QuoteValue(values[static_cast<size_t>(i) + 1]) + " is not a number");
            ok = false;
          }
        // Written as a negation so that a NaN bound is refused along with equal or reversed ones.
        if (ok && !(bound[0] < bound[1])) {
          Problem(path, n, what, "Min is not below Max");
          ok = false;
        }
        int32_t intervals = 0;
        // Checked even when the bounds failed, so one line can show both faults.
        if (values.size() >= 4 && (!TryStrToInt(values[3], intervals) || intervals <= 0)) {
          Problem(path, n, what + ", NFeatures",
                  QuoteValue(values[3]) + " is no whole number above 0");
          ok = false;
        } else if (intervals > MaxValues) {
          Problem(path, n, what + ", NFeatures",
                  FormatInt(intervals) + " intervals, more than " + FormatInt(MaxValues));
          ok = false;
        }
        a.Min = bound[0];
        a.Max = bound[1];
        a.Bounded = ok;
        conditionBits_ += intervals;
      } else {
        if (values.size() > static_cast<size_t>(MaxValues))
          Problem(path, n, what,
                  FormatInt(static_cast<int64_t>(values.size())) + " values, more than " +
                      FormatInt(MaxValues));
        if (isClass && values.size() > static_cast<size_t>(MaxClasses))
          Problem(path, n, what,
                  FormatInt(static_cast<int64_t>(values.size())) + " classes, more than " +
                      FormatInt(MaxClasses));
        // The class line is left out here because its values are added once, when the rule length
        // is formed below.
        if (!isClass) conditionBits_ += static_cast<int64_t>(values.size());
        a.Values = std::move(values);
      }
      attributes_.push_back(std::move(a));
    });
    if (!read) return false;
    if (attributes_.empty()) {
      Problem(path, 0, "", NoClassNoFeature);
      return false;
    }
    if (attributes_.size() == 1) Problem(path, 0, "", "the names file declares no feature");
    const int64_t ruleLength = conditionBits_ + static_cast<int64_t>(attributes_[0].Values.size());
    if (ruleLength > MaxRuleLength)
      Problem(path, 0, "",
              "its rules would be " + FormatInt(ruleLength) + " positions long, more than " +
                  FormatInt(MaxRuleLength));
    // With a class line alone there is no column to compare, so Run() skips the example files.
    return attributes_.size() > 1;
  }

  void Examples(const std::string& path, int32_t limit, const char* kind) {
    const size_t features = attributes_.size() - 1;
    long long taken = 0;
    long long beyond = 0;
    EachLine(path, [&](const std::string& raw, long long n) {
      // Each feature needs a comma after it, so with four features a line of four characters or
      // fewer cannot be an example and is passed over uncounted.
      if (raw.size() <= features || raw[0] == '#') return;
      // Lines past the limit are counted but not checked, and end up in one problem for the whole
      // file.
      if (taken >= limit) {
        ++beyond;
        return;
      }
      // Counted before its fields are looked at: a faulty line still keeps the "no examples"
      // problem away.
      ++taken;
      // The fields are taken from the left by index: a line of many fields
      // is read in one pass.
      const std::string line = WithoutBlanks(raw);
      size_t start = 0;
      for (size_t f = 1; f <= features; ++f) {
        const Attribute& a = attributes_[f];
        const auto where = [&] {
          return "field " + FormatInt(static_cast<int64_t>(f)) + " (" + a.Name + ")";
        };
        // The class comes last, so every feature must be followed by a comma. With four features,
        // "10,20" has none left at f = 2 and gives "too few fields: 2 of 5".
        const size_t comma = line.find(',', start);
        if (comma == std::string::npos) {
          Problem(path, n, "",
                  "too few fields: " + FormatInt(static_cast<int64_t>(f)) + " of " +
                      FormatInt(static_cast<int64_t>(features + 1)));
          return;
        }
        // As the reader takes it: a number whole, a symbol cut.
        const std::string field = a.Continuous
                                      ? line.substr(start, comma - start)
                                      : Cut(line.substr(start, comma - start), MaxFieldLength);
        start = comma + 1;
        if (!a.Continuous) {
          // An unknown symbol does not end the line, so several can be reported from one example;
          // a bad number below does end it.
          if (std::find(a.Values.begin(), a.Values.end(), field) == a.Values.end())
            Problem(path, n, where(), QuoteValue(field) + " is not a value of the names file");
          continue;
        }
        double value = 0;
        if (!TryStrToMaterialFloat(field, separator_, value)) {
          Problem(path, n, where(), QuoteValue(field) + " is not a number; the line is not read");
          return;
        }
        // Min and Max themselves are inside the range.
        if (a.Bounded && (value < a.Min || value > a.Max))
          Problem(path, n, where(), QuoteValue(field) + " lies outside Min-Max");
      }
      // Everything after the last feature's comma is the class, further commas included: with two
      // features, "a,b,good,x" has the class "good,x". It is cut only for the comparison, and the
      // message quotes it whole.
      const std::string rest = line.substr(start);
      const std::vector<std::string>& classes = attributes_[0].Values;
      if (std::find(classes.begin(), classes.end(), Cut(rest, MaxNameLength)) == classes.end())
        Problem(path, n, "class", QuoteValue(rest) + " is not a class of the names file");
    });
    if (beyond > 0)
      Problem(path, 0, "",
              FormatInt(beyond) + " " + kind + " examples beyond the " + FormatInt(limit) +
                  " the program holds are not read");
    if (taken == 0)
      Problem(path, 0, "",
              std::string("no ") + kind +
                  " examples: the material is loaded only with learning and test "
                  "examples");
  }

  // The load of the loader dialog, recorded: whatever it refuses that the
  // lines above did not show is listed as the box said it.
  void Load() {
    // A scratch material, dropped on return, so the check leaves the program's own material alone.
    auto m = std::make_unique<TMaterial>();
    CheckPort ui(stem_ + ".nam");
    LocaleInfo locale;
    // The loader must read numbers with the same separator as the passes above, or the two would
    // disagree about the same field.
    locale.DecimalSeparator = separator_;
    try {
      NamNameBClick(*m, locale, ui);
    } catch (const ProgramEnd&) {
      ui.ShowError("the reading stopped at its sixth error");
    }
    // The loader meets the same faults again, so its boxes would repeat problems already listed
    // with their lines.
    if (!problems_.empty()) return;
    for (const std::string& box : ui.Boxes()) Problem(stem_ + ".nam", 0, "", box);
    if (!ui.Boxes().empty()) return;
    // Asked only after a load without boxes, for limits that show in the finished material rather
    // than during reading.
    const std::string unfit = MaterialUnfit(*m);
    if (!unfit.empty()) Problem(stem_ + ".nam", 0, "", unfit);
  }

  std::string stem_;
  char separator_;
  std::vector<Attribute> attributes_;
  // Values of the symbolic features plus intervals of the continuous ones, gathered by Names() and
  // compared there with MaxRuleLength after adding the classes.
  int64_t conditionBits_ = 0;
  std::vector<MaterialProblem> problems_;
};

}  // namespace

// The stem is the path without its extension; an empty result means that no pass found a problem.
std::vector<MaterialProblem> CheckMaterial(const std::string& stem, char decimalSeparator) {
  return Checker(stem, decimalSeparator).Run();
}

std::string ProblemText(const MaterialProblem& p) {
  std::string s = p.File + ":";
  if (p.Line > 0) s += FormatInt(p.Line) + ":";
  if (!p.Field.empty()) s += " " + p.Field + ":";
  return s + " " + p.Text;
}
