#include "material/names_reader.h"

#include <algorithm>

#include "base/conversions.h"
#include "base/guard.h"
#include "base/locale_info.h"
#include "base/number_format.h"
#include "base/text_file.h"
#include "base/user_interface.h"

namespace {

const char kFaultyContinuous[] =
    ": in case of a continuous feature add also Min, Max, NFeatures."
    "Example:                           age: continuous, 0, 120, 10.";

std::string Cut(const std::string& text, size_t length) {
  return text.size() > length ? text.substr(0, length) : text;
}

// A line is taken when its first '.' stands at position 2 or later and it is
// no comment; both tests look at the line as read, blanks included.
bool IsTaken(const std::string& line) {
  const size_t dot = line.find('.');
  return dot != std::string::npos && dot >= 1 && line[0] != '#';
}

std::string LinePrefix(int32_t entry) {
  return "Nam-bestand line " + FormatInt(int64_t{entry} + 1);
}

enum class Bounds { Taken, Faulty, TooManyIntervals };

// The three numbers of a "continuous" line, each stored as soon as it has
// converted; at the first that does not, the later ones keep their earlier
// values. A Min that is not below Max leaves no range to cut.
Bounds TakeBounds(TFeature& f, const LocaleInfo& locale) {
  double value = 0;
  if (!TryStrToMaterialFloat(f.Values[2], locale.DecimalSeparator, value)) return Bounds::Faulty;
  f.Min = value;
  if (!TryStrToMaterialFloat(f.Values[3], locale.DecimalSeparator, value)) return Bounds::Faulty;
  f.Max = value;
  if (!(f.Min < f.Max)) return Bounds::Faulty;
  int32_t intervals = 0;
  // An interval count of 0 or less would leave the feature without values.
  if (!TryStrToInt(f.Values[4], intervals) || intervals <= 0) return Bounds::Faulty;
  // The intervals become the feature's values, and the table holds MaxValues.
  if (intervals > MaxValues) return Bounds::TooManyIntervals;
  f.NFeatures = intervals;
  return Bounds::Taken;
}

// The lines of a names file into the feature table.
void ReadLines(TMaterial& m, std::istream& in, const LocaleInfo& locale, UserInterface& ui);

}  // namespace

int32_t ReadNames(TMaterial& m, const std::string& path, const LocaleInfo& locale,
                  UserInterface& ui) {
  InputFile file;
  m.NamesReadWithoutError = false;
  if (!file.Open(path)) {
    // The error adds to the count the previous reading left.
    return RunReading(m, [&] {
      Nulstellen(m, ui);
      ui.ShowError("ReadNames");
      CountError(m, ui);
    });
  }
  const int32_t errors = ReadNamesFrom(m, file.Stream(), locale, ui);
  m.NamesReadWithoutError = errors == 0;
  return errors;
}

int32_t ReadNamesFrom(TMaterial& m, std::istream& in, const LocaleInfo& locale, UserInterface& ui) {
  // A reading stopped after too many errors leaves the table as far as it was
  // filled: FeatureCount the entries taken, ClassCount 0.
  return RunReading(m, [&] { ReadLines(m, in, locale, ui); });
}

namespace {

void ReadLines(TMaterial& m, std::istream& in, const LocaleInfo& locale, UserInterface& ui) {
  // 1 - A fresh feature table.
  Nulstellen(m, ui);
  if (!Guard(ui, "ReadNames", [&] {
        m.ErrorCount = 0;
        m.FeatureCount = 0;
        LineReader reader(in, true);
        std::string line;
        bool tableFull = false;
        // 2 - Every taken line fills the next entry; entry 0 is the class line.
        while (m.ErrorCount <= MaxErrors && reader.Next(line)) {
          if (!IsTaken(line) || tableFull) continue;
          if (m.FeatureCount > MaxFeatures) {
            ui.ShowError(LinePrefix(m.FeatureCount) + ": more than " + FormatInt(MaxFeatures) +
                         " features; this line and the following ones are ignored.");
            tableFull = true;
            CountError(m, ui);
            continue;
          }
          if (line.find(':') == std::string::npos) line.insert(0, "Classes:");
          TakeFeatureAndValue(m, m.FeatureCount, line, locale, ui);
          ++m.FeatureCount;
        }
        // 3 - The counts without the class attribute.
        m.ClassCount = m.Features[0].NValues;
        --m.FeatureCount;
        m.AnnInputCount = CalculateNofAnnInput(m, ui);
      }))
    CountError(m, ui);
}

}  // namespace

void TakeFeatureAndValue(TMaterial& m, int32_t entry, std::string line, const LocaleInfo& locale,
                         UserInterface& ui) {
  if (!Guard(ui, "Error in TakeFeatureAndValue!", [&] {
        if (entry < 0 || entry > MaxFeatures) Fail("no feature entry " + FormatInt(entry));
        TFeature& f = m.Features[entry];
        // 1 - Blanks out, the name before the first ':'.
        DeleteBlancs(line, ui);
        const size_t colon = line.find(':');
        if (colon == std::string::npos) Fail("a names line without ':'");
        f.Name = Cut(line.substr(0, colon), MaxNameLength);
        // 2 - The values: every piece before a ',', then the last one up to its
        // first '.'. Values beyond the table are counted but not kept.
        int32_t count = 0;
        size_t start = colon + 1;
        auto store = [&](size_t end) {
          ++count;
          if (count <= MaxValues)
            f.Values[count] = Cut(line.substr(start, end - start), MaxNameLength);
        };
        for (size_t comma; (comma = line.find(',', start)) != std::string::npos; start = comma + 1)
          store(comma);
        const size_t dot = line.find('.', start);
        if (dot == std::string::npos) {
          ++count;
          if (count <= MaxValues) f.Values[count].clear();
        } else {
          store(dot);
        }
        if (count > MaxValues) {
          ui.ShowError(LinePrefix(entry) + ": more than " + FormatInt(MaxValues) +
                       " values; the values after the " + FormatInt(MaxValues) + "th are ignored.");
          count = MaxValues;
          CountError(m, ui);
        }
        f.NValues = count;
        // 3 - The kind; a continuous feature carries its bounds and interval count.
        if (f.Values[1] == "continuous") {
          f.Kind = 'i';
          switch (TakeBounds(f, locale)) {
            case Bounds::Taken: break;
            case Bounds::Faulty:
              ui.ShowError(LinePrefix(entry) + kFaultyContinuous);
              CountError(m, ui);
              return;
            case Bounds::TooManyIntervals:
              ui.ShowError(LinePrefix(entry) + ": more than " + FormatInt(MaxValues) +
                           " intervals; a feature holds at most " + FormatInt(MaxValues) +
                           " values.");
              CountError(m, ui);
              return;
          }
          f.NValues = 1;
        } else {
          f.Kind = 's';
        }
      }))
    CountError(m, ui);
}

int32_t ValueOrd(TMaterial& m, int32_t entry, const std::string& name, UserInterface& ui) {
  int32_t result = 0;
  Guard(ui, "ValueOrd", [&] {
    if (entry < 0 || entry > MaxFeatures) Fail("no feature entry " + FormatInt(entry));
    const TFeature& f = m.Features[entry];
    const std::string wanted = Cut(name, MaxNameLength);
    const int32_t n = std::min<int32_t>(f.NValues, MaxValues);
    for (int32_t v = 1; v <= n; ++v)
      if (f.Values[v] == wanted) {
        result = v;
        return;
      }
    ui.ShowError("Attribute name " + wanted + " not in NAM-file!");
    CountError(m, ui);
  });
  return result;
}

void DeleteBlancs(std::string& text, UserInterface& ui) {
  Guard(ui, "DeleteBlancs",
        [&] { text.erase(std::remove(text.begin(), text.end(), ' '), text.end()); });
}
