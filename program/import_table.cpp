#include "program/import_table.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <iterator>
#include <sstream>

#include "base/text_file.h"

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
  return "'" + s + "'";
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

std::string NumberText(double value, char separator) {
  if (value == 0) value = 0;  // no "-0"
  char text[64];
  const auto end = std::to_chars(text, text + sizeof text, value).ptr;
  std::string s(text, end);
  std::replace(s.begin(), s.end(), '.', separator);
  return s;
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
  // A numeric class is read as the names of its values.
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
