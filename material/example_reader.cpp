#include "material/example_reader.h"

#include <algorithm>
#include <string_view>

#include "base/conversions.h"
#include "base/guard.h"
#include "base/locale_info.h"
#include "base/number_format.h"
#include "base/text_file.h"
#include "base/user_interface.h"
#include "material/names_reader.h"

namespace {

const char* BoxText(ExampleKind kind) {
  return kind == ExampleKind::Learn ? "ReadDat" : "ReadTes";
}

int32_t Limit(ExampleKind kind) {
  return kind == ExampleKind::Learn ? MaxLearnExamples : MaxTestExamples;
}

ExampleTable& TableOf(TMaterial& m, ExampleKind kind) {
  return kind == ExampleKind::Learn ? m.LearnExamples : m.TestExamples;
}

// A line is taken when it is longer than FeatureCount characters (as read)
// and is no comment.
bool IsTaken(const std::string& line, int32_t featureCount) {
  return static_cast<int64_t>(line.size()) > featureCount && !line.empty() && line[0] != '#';
}

// ValueOrd of a field: a name the feature has is found in place, without the
// copies ValueOrd makes (a name of at most MaxNameLength characters is looked
// up as it is); any other goes through ValueOrd, which reports it.
double ValueOf(TMaterial& m, int32_t entry, std::string_view name, UserInterface& ui) {
  if (name.size() <= static_cast<size_t>(MaxNameLength) && entry >= 0 && entry <= MaxFeatures) {
    const TFeature& f = m.Features[entry];
    const int32_t n = std::min<int32_t>(f.NValues, MaxValues);
    const auto values = f.Values.begin();
    // Names of other lengths or first characters are passed over without
    // comparing the rest.
    for (int32_t v = 1; v <= n; ++v) {
      const std::string& value = values[v];
      if (value.size() == name.size() && (name.empty() || value[0] == name[0]) && value == name)
        return v;
    }
  }
  return ValueOrd(m, entry, std::string(name), ui);
}

// The lines of an example file into its table.
void ReadLines(TMaterial& m, ExampleKind kind, std::istream& in, const LocaleInfo& locale,
               UserInterface& ui);

int32_t ReadFile(TMaterial& m, ExampleKind kind, const std::string& path, const LocaleInfo& locale,
                 UserInterface& ui) {
  InputFile file;
  if (!file.Open(path)) {
    // The table keeps its examples; the error adds to the earlier count.
    return RunReading(m, [&] {
      ui.ShowError(BoxText(kind));
      CountError(m, ui);
    });
  }
  return ReadExamplesFrom(m, kind, file.Stream(), locale, ui);
}

}  // namespace

int32_t ReadDat(TMaterial& m, const std::string& path, const LocaleInfo& locale,
                UserInterface& ui) {
  return ReadFile(m, ExampleKind::Learn, path, locale, ui);
}

int32_t ReadTes(TMaterial& m, const std::string& path, const LocaleInfo& locale,
                UserInterface& ui) {
  return ReadFile(m, ExampleKind::Test, path, locale, ui);
}

int32_t ReadExamplesFrom(TMaterial& m, ExampleKind kind, std::istream& in, const LocaleInfo& locale,
                         UserInterface& ui) {
  // A reading stopped after too many errors keeps the examples stored before.
  return RunReading(m, [&] { ReadLines(m, kind, in, locale, ui); });
}

namespace {

void ReadLines(TMaterial& m, ExampleKind kind, std::istream& in, const LocaleInfo& locale,
               UserInterface& ui) {
  if (!Guard(ui, BoxText(kind), [&] {
        // 1 - The old records go; an example holds the class and the features.
        m.ErrorCount = 0;
        ExampleTable& table = TableOf(m, kind);
        const int width = (m.FeatureCount < 0 ? 0 : m.FeatureCount) + 1;
        table.Clear(width);
        std::vector<double> buffer(width, 0.0);
        // 2 - Line after line until the end, a full table or too many errors.
        LineReader reader(in, true);
        std::string line;
        while (m.ErrorCount <= MaxErrors && table.Count() < Limit(kind) && reader.Next(line)) {
          if (!IsTaken(line, m.FeatureCount)) continue;
          const TakeResult r = TakeExample(m, line, buffer, locale, ui);
          if (r.Taken) table.Append(buffer.data());
          if (r.FieldMissing) CountError(m, ui);
        }
      }))
    CountError(m, ui);
}

}  // namespace

TakeResult TakeExample(TMaterial& m, const std::string& line, std::vector<double>& buffer,
                       const LocaleInfo& locale, UserInterface& ui) {
  TakeResult result;
  const int32_t featureCount = m.FeatureCount < 0 ? 0 : m.FeatureCount;
  if (featureCount > MaxFeatures || buffer.size() < static_cast<size_t>(featureCount) + 1)
    Fail("the example buffer does not fit the material");
  const char separator = locale.DecimalSeparator;
  auto convertingError = [&] {
    ui.ShowError("Converting error during processing line " + line);
    CountError(m, ui);
    result.Taken = false;
    return result;
  };
  // 1 - Blanks out; the rest is cut field by field. A line without blanks
  // is read as it is.
  std::string withoutBlanks;
  const std::string* source = &line;
  if (line.find(' ') != std::string::npos) {
    withoutBlanks = line;
    DeleteBlancs(withoutBlanks, ui);
    source = &withoutBlanks;
  }
  const std::string& rest = *source;
  size_t start = 0;
  // 2 - The feature fields, each ended by a ','.
  for (int32_t i = 1; i <= featureCount; ++i) {
    const size_t comma = rest.find(',', start);
    if (comma == std::string::npos) {
      result.FieldMissing = true;
      result.Taken = false;
      continue;
    }
    // A symbolic field is looked up by its first MaxFieldLength characters; a
    // number is read whole, as a cut one would be another number.
    const TFeature& f = m.Features[i];
    const size_t length = comma - start;
    if (f.Kind == 's') {
      const std::string_view field(rest.data() + start, std::min<size_t>(length, MaxFieldLength));
      start = comma + 1;
      buffer[i] = ValueOf(m, i, field, ui);
      continue;
    }
    const std::string field = rest.substr(start, length);
    start = comma + 1;
    double value = 0;
    if (!TryStrToMaterialFloat(field, separator, value)) return convertingError();
    buffer[i] = value;
    if (value < f.Min || value > f.Max) {
      ui.ShowError("Out of Min-Max range error of feature " + FormatInt(i) + ": " + line);
      CountError(m, ui);
    }
  }
  // 3 - The class field is all the rest of the line.
  const TFeature& classes = m.Features[0];
  if (classes.Kind == 's') {
    buffer[0] = ValueOf(m, 0, std::string_view(rest).substr(start), ui);
    return result;
  }
  const std::string classField = rest.substr(start);
  double value = 0;
  if (!TryStrToMaterialFloat(classField, separator, value)) return convertingError();
  buffer[0] = value;
  if (value < classes.Min || value > classes.Max) {
    ui.ShowError("Out of Min-Max range error in line " + classField);
    CountError(m, ui);
  }
  return result;
}
