// The ARFF reader: @attribute lines (nominal lists, numeric types, string and
// date types left out on request), then the @data rows, dense only.

#include <algorithm>

#include "base/number_format.h"
#include "program/import_table.h"

namespace importing {

namespace {

// The name at the start of `rest` (quoted or up to a blank); `rest` keeps what follows.
std::string TakeArffName(std::string& rest, const std::string& file, long long lineNo) {
  // Given ` 'my age' {1,2}`, this returns my age and leaves ` {1,2}`; the caller trims again
  // before it looks at the type.
  rest = Trim(rest);
  if (rest.empty()) throw ImportFault(file, lineNo, "an attribute without a name");
  std::string name;
  if (rest[0] == '\'' || rest[0] == '"') {
    const char q = rest[0];
    size_t i = 1;
    for (; i < rest.size() && rest[i] != q; ++i) {
      // The escaped character is stepped over, so the quote in 'it\'s' cannot end the name.
      if (rest[i] == '\\' && i + 1 < rest.size()) ++i;
      name += rest[i];
    }
    if (i >= rest.size()) throw ImportFault(file, lineNo, "a quoted name is not closed");
    rest = rest.substr(i + 1);
  } else {
    // A brace ends the name as a blank does: `size{s,m}` splits into size and {s,m}.
    const size_t end = rest.find_first_of(" \t{");
    name = rest.substr(0, end);
    rest = end == std::string::npos ? "" : rest.substr(end);
  }
  return name;
}

// A data line without the comment ARFF allows after its values: from a '%'
// outside quotes to the end of the line.
std::string WithoutComment(const std::string& line) {
  // The quote character now open, or 0 outside quotes. A '%' counts only while this is 0, so
  // `'5%',a % note` becomes `'5%',a`.
  char quote = 0;
  for (size_t i = 0; i < line.size(); ++i) {
    const char c = line[i];
    if (quote != 0) {
      if (c == '\\')
        ++i;
      else if (c == quote)
        quote = 0;
    } else if (c == '\'' || c == '"') {
      quote = c;
    } else if (c == '%') {
      return Trim(line.substr(0, i));
    }
  }
  return line;
}

// Attributes gather in `mine` and reach `columns` only after the whole file is read, or are
// compared with them when `declareColumns` is false. Rows go straight into `ex`, so a fault part
// way leaves the earlier ones there.
void ReadArff(const std::string& path, std::vector<Column>& columns, Examples& ex,
              bool dropUnusable, bool declareColumns) {
  const std::vector<std::string> lines = ReadLines(path);
  ex.File = path;
  std::vector<Column> mine;
  std::vector<bool> unusable;
  bool data = false;
  for (size_t l = 0; l < lines.size(); ++l) {
    const long long lineNo = static_cast<long long>(l) + 1;
    const std::string line = Trim(lines[l]);
    if (line.empty() || line[0] == '%') continue;
    if (!data) {
      const std::string lower = Lower(line);
      // Keywords are matched as prefixes of the lower-cased line, so @DATA works too; names and
      // values are taken from `line`, which keeps its case.
      if (lower.rfind("@relation", 0) == 0) continue;
      if (lower.rfind("@data", 0) == 0) {
        data = true;
        continue;
      }
      if (lower.rfind("@end", 0) == 0) continue;
      if (lower.rfind("@attribute", 0) != 0)
        throw ImportFault(path, lineNo, "neither @relation, @attribute nor @data");
      std::string rest = line.substr(10);
      Column c;
      c.Name = TakeArffName(rest, path, lineNo);
      rest = Trim(rest);
      const std::string type = Lower(rest);
      bool bad = false;
      if (!rest.empty() && rest[0] == '{') {
        const size_t close = rest.rfind('}');
        if (close == std::string::npos)
          throw ImportFault(path, lineNo, "attribute " + c.Name + ": the value list is not closed");
        c.Declared = true;
        for (const Field& f :
             SplitFields(rest.substr(1, close - 1), ',', true, true, path, lineNo)) {
          // An empty unquoted piece is no value, so `{a,,b}` declares just a and b; a quoted empty
          // text is kept.
          if (f.Text.empty() && !f.Quoted) continue;
          c.Values.push_back(f.Text);
        }
      } else if (type == "numeric" || type == "real" || type == "integer") {
        c.Numeric = true;
      } else if (type.rfind("string", 0) == 0 || type.rfind("date", 0) == 0 ||
                 type.rfind("relational", 0) == 0) {
        bad = true;
        if (!dropUnusable)
          throw ImportFault(path, lineNo,
                            "attribute " + c.Name + " is of type " +
                                type.substr(0, type.find(' ')) +
                                ", which cannot be learned from (--drop-unusable leaves it out)");
        // The column stays in the list, marked, because each data row still has a field for it and
        // the field count is checked below.
        c.Ignored = true;
      } else {
        throw ImportFault(path, lineNo, "attribute " + c.Name + ": unknown type " + InQuotes(rest));
      }
      unusable.push_back(bad);
      mine.push_back(std::move(c));
      continue;
    }
    if (line[0] == '{') throw ImportFault(path, lineNo, "sparse data rows are not read");
    if (mine.empty()) throw ImportFault(path, lineNo, "data before any @attribute");
    std::vector<Field> fields = SplitFields(WithoutComment(line), ',', true, true, path, lineNo);
    // A weight in braces after the last value is left out, and counted.
    bool weighted = false;
    // With two attributes, `1,b,{5}` splits into three fields; unless the weight is removed, the
    // row fails the count check below.
    if (fields.size() == mine.size() + 1 && !fields.back().Quoted &&
        fields.back().Text.rfind('{', 0) == 0) {
      fields.pop_back();
      weighted = true;
    }
    // The weight may also follow the last value after a blank: the field `b {5}` is cut to b.
    if (fields.size() == mine.size() && !fields.back().Quoted) {
      const size_t brace = fields.back().Text.find(" {");
      if (brace != std::string::npos) {
        fields.back().Text = Trim(fields.back().Text.substr(0, brace));
        weighted = true;
      }
    }
    ex.Weighted += weighted;
    if (fields.size() != mine.size())
      throw ImportFault(path, lineNo,
                        FormatInt(static_cast<int64_t>(fields.size())) + " values, " +
                            FormatInt(static_cast<int64_t>(mine.size())) + " attributes");
    Row row;
    row.Line = lineNo;
    // A bare ? is a missing value; a quoted one is an ordinary value with that text.
    for (const Field& f : fields) row.Cells.push_back({f.Text, !f.Quoted && f.Text == "?"});
    ex.Rows.push_back(std::move(row));
  }
  if (!data) throw ImportFault(path, 0, "has no @data section");
  if (declareColumns) {
    columns = std::move(mine);
  } else {
    // Columns are compared by position, in name, numeric mark and ignored mark. Value lists take
    // no part in this test: with a,b from the learning file and b,c here, the list becomes a,b,c,
    // and a and b keep their positions.
    bool same = mine.size() == columns.size();
    for (size_t i = 0; same && i < mine.size(); ++i)
      same = mine[i].Name == columns[i].Name && mine[i].Numeric == columns[i].Numeric &&
             mine[i].Ignored == columns[i].Ignored;
    if (!same) throw ImportFault(path, 0, "its attributes differ from those of the learning file");
    // Both files must list the same values; the learning file's order counts.
    for (size_t i = 0; i < mine.size(); ++i)
      for (const std::string& v : mine[i].Values)
        if (std::find(columns[i].Values.begin(), columns[i].Values.end(), v) ==
            columns[i].Values.end())
          columns[i].Values.push_back(v);
  }
}

}  // namespace

bool IsArff(const std::string& input) {
  const std::string lower = Lower(input);
  // The length test keeps a bare `.arff` from counting as an ARFF file.
  return lower.size() > 5 && lower.compare(lower.size() - 5, 5, ".arff") == 0;
}

Table ReadArffTable(const ImportOptions& o) {
  Table t;
  const std::string& first = o.Inputs[0];
  // The learning file has to come first: it fills t.Columns, which the second call compares with
  // and may extend.
  ReadArff(first, t.Columns, t.Learn, o.DropUnusable, true);
  if (o.Inputs.size() == 2) ReadArff(o.Inputs[1], t.Columns, t.Test, o.DropUnusable, false);
  t.HasTest = o.Inputs.size() == 2;
  t.DeclaringFile = first;
  if (t.Columns.empty()) throw ImportFault(first, 0, "declares no attribute");
  // The class is picked last, when the value lists also hold what the test file added.
  TakeClassColumn(t, o);
  return t;
}

}  // namespace importing
