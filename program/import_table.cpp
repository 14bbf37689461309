#include "program/import_table.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <iterator>
#include <sstream>

#include "base/conversions.h"
#include "base/core_error.h"
#include "base/text_file.h"
#include "material/material.h"

namespace importing {

ImportFault::ImportFault(const std::string& file, long long line, const std::string& reason)
    : std::runtime_error(file + ":" + (line > 0 ? std::to_string(line) + ":" : std::string()) +
                         " " + reason),
      File(file),
      Line(line),
      Reason(reason) {}

// ---------------------------------------------------------------- text helpers

std::string Trim(const std::string& s) {
  const size_t b = s.find_first_not_of(" \t\r\n");
  if (b == std::string::npos) return "";
  const size_t e = s.find_last_not_of(" \t\r\n");
  return s.substr(b, e - b + 1);
}

std::string Lower(std::string s) {
  for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

std::string InQuotes(const std::string& s) {
  return QuoteValue(s);
}

std::vector<std::string> ReadLines(const std::string& path) {
  InputFile file;
  if (!file.Open(path)) throw ImportFault(path, 0, "cannot be read");
  std::string text;
  try {
    text.assign(std::istreambuf_iterator<char>(file.Stream()), std::istreambuf_iterator<char>());
  } catch (const std::exception&) {
    throw ImportFault(path, 0, "cannot be read");
  }
  // A file whose lines all end in a lone CR, as old spreadsheets write them;
  // with any LF in it a lone CR is a stray one, dropped as the readers do.
  if (text.find('\n') == std::string::npos) std::replace(text.begin(), text.end(), '\r', '\n');
  std::istringstream in(std::move(text));
  LineReader reader(in, true);
  std::vector<std::string> lines;
  std::string line;
  while (reader.Next(line)) {
    if (lines.empty() && line.rfind("\xEF\xBB\xBF", 0) == 0) line.erase(0, 3);  // a UTF-8 mark
    lines.push_back(line);
  }
  return lines;
}

bool ParseNumber(std::string text, bool commaDecimal, double& value) {
  if (commaDecimal) std::replace(text.begin(), text.end(), ',', '.');
  const char* first = text.data();
  const char* last = first + text.size();
  if (first != last && *first == '+') {
    ++first;
    if (first != last && *first == '-') return false;
  }
  if (first == last ||
      !(std::isdigit(static_cast<unsigned char>(*first)) || *first == '-' || *first == '.'))
    return false;
  const auto res = std::from_chars(first, last, value);
  return res.ec == std::errc() && res.ptr == last && std::isfinite(value);
}

namespace {

// A number in decimal: its sign, its significant digits (no trailing zero)
// and the exponent of the first digit.
struct Decimal {
  bool Negative = false;
  std::string Digits;
  int Exponent = 0;
};

// The decimal of `value` in `digits` significant digits, rounded to the
// nearest; 0 digits: the fewest that read back as `value`.
Decimal DecimalOf(double value, int digits) {
  char text[64];
  const auto scientific = std::chars_format::scientific;
  const char* end =
      digits == 0 ? std::to_chars(text, text + sizeof text, value, scientific).ptr
                  : std::to_chars(text, text + sizeof text, value, scientific, digits - 1).ptr;
  Decimal d;
  const char* c = text;
  if (*c == '-') {
    d.Negative = true;
    ++c;
  }
  for (; *c != 'e'; ++c)
    if (*c != '.') d.Digits += *c;
  int exponent = 0;
  std::from_chars(c + 1 + (c[1] == '+'), end, exponent);
  d.Exponent = exponent;
  while (d.Digits.size() > 1 && d.Digits.back() == '0') d.Digits.pop_back();
  return d;
}

// A text of `d` in at most MaxFieldLength characters that the material
// readers take, the plainest that fits: fixed, scientific with the exponent
// unpadded, fixed without the 0 before the point, or the digits as a whole
// number with an exponent; empty when none fits.
std::string FieldForm(const Decimal& d) {
  const std::string& digits = d.Digits;
  const int n = static_cast<int>(digits.size());
  const int x = d.Exponent;
  const std::string sign = d.Negative ? "-" : "";
  std::vector<std::string> forms;
  // A fixed form longer than a field is not made at all.
  const auto zeros = [](int count) { return std::string(static_cast<size_t>(count), '0'); };
  if (x >= MaxFieldLength || x <= -MaxFieldLength)
    forms.push_back("");
  else if (x >= n - 1)
    forms.push_back(digits + zeros(x - (n - 1)));
  else if (x >= 0)
    forms.push_back(digits.substr(0, static_cast<size_t>(x) + 1) + "." +
                    digits.substr(static_cast<size_t>(x) + 1));
  else
    forms.push_back("0." + zeros(-x - 1) + digits);
  forms.push_back(digits.substr(0, 1) + (n > 1 ? "." + digits.substr(1) : "") + "e" +
                  std::to_string(x));
  if (x < 0 && !forms[0].empty()) forms.push_back(forms[0].substr(1));
  forms.push_back(digits + "e" + std::to_string(x - (n - 1)));
  for (const std::string& form : forms)
    if (!form.empty() && sign.size() + form.size() <= static_cast<size_t>(MaxFieldLength))
      return sign + form;
  return "";
}

}  // namespace

std::string FieldNumberText(double value, char separator, bool* rounded) {
  if (rounded != nullptr) *rounded = false;
  std::string text = NumberText(value, '.');
  if (text.size() > static_cast<size_t>(MaxFieldLength)) {
    // 1 - The fewest digits that read back as the value, in a form that fits.
    const Decimal exact = DecimalOf(value, 0);
    text = FieldForm(exact);
    // 2 - Else the most digits that fit, rounded to the nearest; toward zero
    // where the nearest lies beyond the greatest double.
    double back = value;
    for (int digits = static_cast<int>(exact.Digits.size()) - 1; text.empty() && digits > 0;
         --digits) {
      text = FieldForm(DecimalOf(value, digits));
      if (!text.empty() && !TryStrToFloat(text, '.', back)) {
        Decimal cut = exact;
        cut.Digits.resize(static_cast<size_t>(digits));
        while (cut.Digits.size() > 1 && cut.Digits.back() == '0') cut.Digits.pop_back();
        text = FieldForm(cut);
      }
    }
    TryStrToFloat(text, '.', back);
    if (rounded != nullptr) *rounded = back != value;
  }
  std::replace(text.begin(), text.end(), '.', separator);
  return text;
}

std::vector<Field> SplitFields(const std::string& line, char separator, bool singleQuotes,
                               bool backslash, const std::string& file, long long lineNo) {
  std::vector<Field> fields;
  Field current;
  std::string pending;  // unquoted text of the current field
  char quote = 0;
  auto finish = [&] {
    current.Text += Trim(pending);
    if (!current.Quoted) current.Text = Trim(current.Text);
    fields.push_back(current);
    current = Field{};
    pending.clear();
  };
  for (size_t i = 0; i < line.size(); ++i) {
    const char c = line[i];
    if (quote != 0) {
      if (backslash && c == '\\' && i + 1 < line.size()) {
        current.Text += line[++i];
      } else if (c == quote) {
        if (i + 1 < line.size() && line[i + 1] == quote) {
          current.Text += c;
          ++i;
        } else {
          quote = 0;
        }
      } else {
        current.Text += c;
      }
    } else if (c == separator) {
      finish();
    } else if ((c == '"' || (singleQuotes && c == '\'')) && Trim(pending).empty()) {
      quote = c;
      current.Quoted = true;
      pending.clear();
    } else if (backslash && c == '\\' && i + 1 < line.size()) {
      pending += line[++i];
    } else {
      pending += c;
    }
  }
  if (quote != 0) throw ImportFault(file, lineNo, "a quoted value is not closed");
  finish();
  return fields;
}

// ---------------------------------------------------------------- the readers

void TakeClassColumn(Table& t, const ImportOptions& o) {
  const std::string& first = o.Inputs[0];
  if (o.ClassName.empty()) {
    t.Class = static_cast<int>(t.Columns.size()) - 1;
  } else {
    for (size_t c = 0; c < t.Columns.size(); ++c)
      if (t.Columns[c].Name == o.ClassName) t.Class = static_cast<int>(c);
    if (t.Class < 0) throw ImportFault(first, 0, "has no column " + InQuotes(o.ClassName));
  }
  Column& cls = t.Columns[t.Class];
  if (cls.Ignored) throw ImportFault(first, 0, "the class " + cls.Name + " is of an unusable type");
  // A numeric class is read as the names of its values (or its ranges, see
  // ImportOptions::ClassBins).
  t.ClassNumeric = cls.Numeric;
  cls.Numeric = false;
}

Table ReadTable(const ImportOptions& o) {
  if (o.Inputs.empty() || o.Inputs.size() > 2)
    throw ImportFault("import", 0, "one or two input files are needed");
  const std::string& first = o.Inputs[0];
  if (IsC45(first)) return ReadC45Table(o);
  if (IsArff(first)) return ReadArffTable(o);
  return ReadCsvTable(o);
}

}  // namespace importing
