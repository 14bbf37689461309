// The CSV reader: a header row of column names, the separator detected from it
// unless given, then one row per example; a column is numeric when every value
// it holds is a number, with '.' or (when ',' does not separate the fields)
// ',' as the decimal separator. The cells of ImportOptions::NaValues are
// missing values, unless quoted.

#include <algorithm>

#include "base/number_format.h"
#include "program/import_table.h"

namespace importing {

namespace {

char DetectSeparator(const std::string& header) {
  char best = 0;
  size_t bestCount = 0;
  for (char c : {',', ';', '\t', '|'}) {
    size_t count = 0;
    bool quoted = false;
    for (char h : header) {
      if (h == '"') quoted = !quoted;
      if (!quoted && h == c) ++count;
    }
    if (count > bestCount) {
      best = c;
      bestCount = count;
    }
  }
  return best;
}

void ReadCsv(const std::string& path, char& separator, const std::vector<std::string>& naValues,
             std::vector<Column>& columns, Examples& ex, bool declareColumns) {
  const std::vector<std::string> lines = ReadLines(path);
  ex.File = path;
  size_t l = 0;
  while (l < lines.size() && Trim(lines[l]).empty()) ++l;
  if (l == lines.size()) throw ImportFault(path, 0, "is empty");
  const long long headerLine = static_cast<long long>(l) + 1;
  if (separator == 0) separator = DetectSeparator(lines[l]);
  if (separator == 0)
    throw ImportFault(path, headerLine,
                      "the header row has a single column (no ',', ';', tab or '|'; see --sep)");
  std::vector<Column> mine;
  for (const Field& f : SplitFields(lines[l], separator, false, false, path, headerLine)) {
    Column c;
    c.Name = f.Text;
    if (c.Name.empty())
      throw ImportFault(
          path, headerLine,
          "column " + FormatInt(static_cast<int64_t>(mine.size() + 1)) + " has no name");
    mine.push_back(std::move(c));
  }
  for (++l; l < lines.size(); ++l) {
    if (Trim(lines[l]).empty()) continue;
    const long long lineNo = static_cast<long long>(l) + 1;
    const std::vector<Field> fields = SplitFields(lines[l], separator, false, false, path, lineNo);
    if (fields.size() != mine.size())
      throw ImportFault(path, lineNo,
                        FormatInt(static_cast<int64_t>(fields.size())) + " fields, " +
                            FormatInt(static_cast<int64_t>(mine.size())) +
                            " columns in the header");
    Row row;
    row.Line = lineNo;
    for (const Field& f : fields)
      row.Cells.push_back({f.Text, !f.Quoted && std::find(naValues.begin(), naValues.end(),
                                                          f.Text) != naValues.end()});
    ex.Rows.push_back(std::move(row));
  }
  if (declareColumns) {
    columns = std::move(mine);
    return;
  }
  bool same = mine.size() == columns.size();
  for (size_t i = 0; same && i < mine.size(); ++i) same = mine[i].Name == columns[i].Name;
  if (!same)
    throw ImportFault(path, headerLine, "its columns differ from those of the learning file");
}

// The cells of a column that are not numbers with one decimal separator:
// how many, and the first few different ones.
struct NotNumbers {
  long long Count = 0;
  std::vector<std::string> First;

  void Add(const std::string& text) {
    ++Count;
    if (First.size() < 3 && std::find(First.begin(), First.end(), text) == First.end())
      First.push_back(text);
  }
};

// A CSV column is numeric when every value it holds is a number.
void TypeCsvColumns(Table& t, char separator) {
  const bool commaAllowed = separator != ',';
  for (size_t c = 0; c < t.Columns.size(); ++c) {
    long long present = 0;
    NotNumbers dot, comma;
    for (const Examples* ex : {&t.Learn, &t.Test})
      for (const Row& r : ex->Rows) {
        const Cell& cell = r.Cells[c];
        if (cell.Missing) continue;
        ++present;
        double v = 0;
        if (!ParseNumber(cell.Text, false, v)) dot.Add(cell.Text);
        if (commaAllowed && !ParseNumber(cell.Text, true, v)) comma.Add(cell.Text);
      }
    Column& col = t.Columns[c];
    const bool byDot = dot.Count == 0;
    col.Numeric = present > 0 && (byDot || (commaAllowed && comma.Count == 0));
    if (col.Numeric && !byDot)
      for (Examples* ex : {&t.Learn, &t.Test})
        for (Row& r : ex->Rows)
          std::replace(r.Cells[c].Text.begin(), r.Cells[c].Text.end(), ',', '.');
    // Why a column of some numbers is symbolic: its cells that are none by
    // the separator that reads more of them.
    const NotNumbers& fewer = commaAllowed && comma.Count < dot.Count ? comma : dot;
    if (!col.Numeric && fewer.Count < present) {
      col.NotNumbers = fewer.Count;
      col.FirstNotNumbers = fewer.First;
    }
  }
}

}  // namespace

Table ReadCsvTable(const ImportOptions& o) {
  Table t;
  const std::string& first = o.Inputs[0];
  char separator = o.Separator;
  ReadCsv(first, separator, o.NaValues, t.Columns, t.Learn, true);
  if (o.Inputs.size() == 2) ReadCsv(o.Inputs[1], separator, o.NaValues, t.Columns, t.Test, false);
  t.HasTest = o.Inputs.size() == 2;
  t.DeclaringFile = first;
  if (t.Columns.empty()) throw ImportFault(first, 0, "declares no attribute");
  TypeCsvColumns(t, separator);
  TakeClassColumn(t, o);
  return t;
}

}  // namespace importing
