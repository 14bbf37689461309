/*
 * Turns C4.5, ARFF or CSV files into the program's own names, learning and test files, plus a
 * table of the names it had to replace. A reader for each format fills one Table of columns and
 * rows; ImportMaterial then checks the cells, drops or fills missing values, may split off a test
 * set, bins numbers, makes names the dialect can hold, and writes four files. The steps depend on
 * their order: later ones parse numbers without looking at the result because the check has
 * passed. Faults are thrown as ImportFault and end up in the result's Error.
 */
#include "program/importer.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <random>
#include <set>
#include <stdexcept>
#include <utility>

#include "base/atomic_file.h"
#include "base/number_format.h"
#include "learner/rule.h"
#include "material/material.h"
#include "program/binning.h"

namespace {

// A fault of an input file, with its place.
struct ImportFault : std::runtime_error {
  ImportFault(const std::string& file, long long line, const std::string& text)
      : std::runtime_error(file + ":" + (line > 0 ? std::to_string(line) + ":" : std::string()) +
                           " " + text) {}
};

struct Cell {
  std::string Text;
  bool Missing = false;
};

// Line counts from 1 and is kept for messages, since blank and comment lines make it differ from
// the row's index. The readers refuse a row whose cells do not match the columns one to one, so a
// column index is valid in each row.
struct Row {
  long long Line = 0;
  std::vector<Cell> Cells;
};

struct Column {
  std::string Name;
  bool Numeric = false;
  // An ignored column keeps its place and its cells, so that the indices of the other columns
  // still fit the rows; it is left out when the features are chosen.
  bool Ignored = false;
  // Whether the file lists the values (C4.5 and ARFF nominal attributes).
  bool Declared = false;
  // In the order of the declaration, which is also the order in which they are later written.
  // Empty for a CSV column, whose values are gathered from the cells.
  std::vector<std::string> Values;
  // For a numeric column: the numbers of the cells, parsed once.
};

struct Examples {
  std::string File;
  std::vector<Row> Rows;
};

// Learn and Test share the one list of columns, so a cell index means the same in both. Class
// stays -1 until a reader or the class option has chosen a column.
struct Table {
  std::string DeclaringFile;
  std::vector<Column> Columns;
  int Class = -1;
  Examples Learn;
  Examples Test;
  bool HasTest = false;
};

// ---------------------------------------------------------------- text helpers

std::string Trim(const std::string& s) {
  const size_t b = s.find_first_not_of(" \t\r\n");
  if (b == std::string::npos) return "";
  const size_t e = s.find_last_not_of(" \t\r\n");
  return s.substr(b, e - b + 1);
}

std::string Lower(std::string s) {
  // The cast is needed because std::tolower is undefined for negative values, which a plain char
  // above 127 may have.
  for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

std::string Quoted(const std::string& s) {
  return "'" + s + "'";
}

// The lines of a file, each without its line end.
std::vector<std::string> ReadLines(const std::string& path) {
  std::error_code ec;
  if (!std::filesystem::is_regular_file(path, ec)) throw ImportFault(path, 0, "cannot be read");
  std::ifstream in(path, std::ios::binary);
  if (!in) throw ImportFault(path, 0, "cannot be read");
  std::vector<std::string> lines;
  std::string line;
  while (std::getline(in, line)) {
    // The file is opened in binary mode, so the '\r' of a Windows line end is still there.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    // Looked for on the first line alone. Left in place, the mark would become part of the first
    // column's name or hide the first keyword.
    if (lines.empty() && line.rfind("\xEF\xBB\xBF", 0) == 0) line.erase(0, 3);  // a UTF-8 mark
    lines.push_back(std::move(line));
  }
  // Reaching the end of the file sets the fail bit as well, so just the bad bit tells a real read
  // error.
  if (in.bad()) throw ImportFault(path, 0, "cannot be read");
  return lines;
}

// A number of an input file: '.' as the decimal separator, or ',' when
// `commaDecimal`.
bool ParseNumber(std::string text, bool commaDecimal, double& value) {
  // Only commas are changed, so with `commaDecimal` both "1,5" and "1.5" read as 1.5, while
  // "1.234,5" becomes "1.234.5" and is refused.
  if (commaDecimal) std::replace(text.begin(), text.end(), ',', '.');
  const char* first = text.data();
  const char* last = first + text.size();
  // std::from_chars does not take a leading '+', so it is skipped here. The test for '-' behind it
  // keeps "+-5" from passing as -5.
  if (first != last && *first == '+') {
    ++first;
    if (first != last && *first == '-') return false;
  }
  // Lets a number start with a digit, '-' or '.' only, which turns away words such as "inf" and
  // "nan" that std::from_chars would read.
  if (first == last ||
      !(std::isdigit(static_cast<unsigned char>(*first)) || *first == '-' || *first == '.'))
    return false;
  const auto res = std::from_chars(first, last, value);
  // The whole text must be used up: "12abc" stops at 'a' and is refused, although `value` has then
  // been set to 12. "-inf" gets past the first test and is caught by isfinite.
  return res.ec == std::errc() && res.ptr == last && std::isfinite(value);
}

// The shortest text that reads back as `value`, with `separator`.
std::string NumberText(double value, char separator) {
  if (value == 0) value = 0;  // no "-0"
  char text[64];
  // Without a precision std::to_chars gives the shortest text that reads back exactly, at most 24
  // characters for a double, so the buffer cannot run out.
  const auto end = std::to_chars(text, text + sizeof text, value).ptr;
  std::string s(text, end);
  std::replace(s.begin(), s.end(), '.', separator);
  return s;
}

// Splits at `separator` outside quotes (" and, with `singleQuotes`, '); a
// doubled quote inside quotes stands for itself, and with `backslash` a '\'
// escapes the next character. Unquoted blanks around a field are trimmed.
// A field that was quoted is marked so that a quoted '?' stays a value.
struct Field {
  std::string Text;
  bool Quoted = false;
};

// Walks the line once. While `quote` is set, characters go straight to the field's text; outside
// quotes they gather in `pending`, which is trimmed when the field ends. With ',' as separator,
// the line x, "a,b" ,? gives the three texts x and a,b and ?, of which just the second is marked
// as quoted.
std::vector<Field> SplitFields(const std::string& line, char separator, bool singleQuotes,
                               bool backslash, const std::string& file, long long lineNo) {
  std::vector<Field> fields;
  Field current;
  std::string pending;  // unquoted text of the current field
  char quote = 0;
  auto finish = [&] {
    // Text from inside quotes keeps its blanks; only the unquoted part is trimmed.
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
      // The separator is tested before the quotes, but not while a quote is open, so a quoted
      // separator is plain text. A quote character opens a quoted part only while nothing but
      // blanks precedes it: in 12" pipe it stays an ordinary character.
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
  // Lines are split one at a time, so a quoted value that runs over a line end is refused here as
  // well.
  if (quote != 0) throw ImportFault(file, lineNo, "a quoted value is not closed");
  // The last field has no separator behind it. A line that ends in a separator therefore gives an
  // empty last field: "a," has two.
  finish();
  return fields;
}

// ---------------------------------------------------------------- C4.5

// One statement of a C4.5 names file: the name before its ':' (none for the
// class list) and the values after it.
struct Statement {
  long long Line = 0;
  bool HasColon = false;
  std::string Name;
  std::vector<std::string> Values;
};

// Reads the file as one stream of characters, since a statement may run over several lines.
// `piece` holds the text since the last ',' or ':', `st` the statement so far. The line "sky:
// sunny, rain." sets the name at ':', adds "sunny" at ',' and "rain" at the final '.', which also
// closes the statement.
std::vector<Statement> NamesStatements(const std::string& path) {
  const std::vector<std::string> lines = ReadLines(path);
  std::vector<Statement> statements;
  Statement st;
  std::string piece;
  bool started = false;
  auto endPiece = [&] {
    st.Values.push_back(Trim(piece));
    piece.clear();
  };
  auto endStatement = [&] {
    endPiece();
    // A '.' with nothing before it would give a statement with one empty value and no name; it is
    // left out.
    if (!(st.Values.size() == 1 && st.Values[0].empty() && !st.HasColon)) statements.push_back(st);
    st = Statement{};
    started = false;
  };
  for (size_t l = 0; l < lines.size(); ++l) {
    const std::string& line = lines[l];
    for (size_t i = 0; i < line.size(); ++i) {
      const char c = line[i];
      // An escaped '|' does not get here, because the branch for '\' below steps over the
      // character it escapes.
      if (c == '|') break;  // a comment to the end of the line
      // Notes the line of the statement's first character, so that a message about a long value
      // list points to its start.
      if (!started && c != ' ' && c != '\t') {
        started = true;
        st.Line = static_cast<long long>(l) + 1;
      }
      // Must come before the tests for '.', ':' and ',', so that an escaped one becomes part of
      // the value.
      if (c == '\\' && i + 1 < line.size()) {
        piece += line[++i];
      } else if (c == '.' && (i + 1 == line.size() || line[i + 1] == ' ' || line[i + 1] == '\t' ||
                              line[i + 1] == '|')) {
        endStatement();
      } else if (c == ':' && !st.HasColon) {
        st.HasColon = true;
        st.Name = Trim(piece);
        piece.clear();
      } else if (c == ',') {
        endPiece();
      } else {
        piece += c;
      }
    }
    // A line end inside a statement counts as a blank: a value broken as "light" and "blue" over
    // two lines reads "light blue". At the edges of a value the blank is trimmed away.
    if (started) piece += ' ';
  }
  // The last statement of the file may lack its closing '.'.
  if (started && !Trim(piece).empty()) endStatement();
  return statements;
}

// The C4.5 stem of an input: X.names, X.data, X.test or X itself.
std::string C45Stem(const std::string& input) {
  // The name must be longer than the ending, so an input that is just ".names" does not shrink to
  // an empty stem.
  for (const char* ext : {".names", ".data", ".test"}) {
    const std::string e = ext;
    if (input.size() > e.size() && input.compare(input.size() - e.size(), e.size(), e) == 0)
      return input.substr(0, input.size() - e.size());
  }
  return input;
}

// Decided by whether the names file exists, not by the ending of the input, so X, X.data and
// X.names all lead to the same material.
bool IsC45(const std::string& input) {
  std::error_code ec;
  return std::filesystem::is_regular_file(C45Stem(input) + ".names", ec);
}

// The first statement lists the classes and each later one declares an attribute. The class column
// is nevertheless appended last, since the data lines carry the class as their last field.
void ReadC45Names(Table& t, const std::string& path, bool dropUnusable) {
  const std::vector<Statement> statements = NamesStatements(path);
  if (statements.empty()) throw ImportFault(path, 0, "declares no class list");
  Column classColumn;
  classColumn.Name = "class";
  classColumn.Declared = true;
  for (const std::string& v : statements[0].Values) {
    if (v.empty()) throw ImportFault(path, statements[0].Line, "an empty class name");
    classColumn.Values.push_back(v);
  }
  for (size_t s = 1; s < statements.size(); ++s) {
    const Statement& st = statements[s];
    if (!st.HasColon || st.Name.empty())
      throw ImportFault(path, st.Line, "not an attribute (name: values.)");
    Column c;
    c.Name = st.Name;
    const std::string first = Lower(st.Values.empty() ? "" : st.Values[0]);
    // The type words count only when they stand alone. A list such as "continuous, stepwise" is
    // taken as two ordinary values.
    if (st.Values.size() == 1 && first == "continuous") {
      c.Numeric = true;
    } else if (st.Values.size() == 1 && first == "ignore") {
      c.Ignored = true;
    } else if (st.Values.size() == 1 && first.rfind("discrete", 0) == 0) {
      // "discrete N" gives no values, so the column stays undeclared: its cells are not checked
      // against a list, and its values are gathered from the data.
      c.Declared = false;
    } else if (st.Values.size() == 1 &&
               (first == "label" || first == "date" || first == "time" || first == "timestamp")) {
      if (!dropUnusable)
        throw ImportFault(path, st.Line,
                          "attribute " + c.Name + " is of type " + first +
                              ", which cannot be learned from (--drop-unusable leaves it out)");
      // Treated like "ignore", so the data lines still have a field for it.
      c.Ignored = true;
    } else {
      c.Declared = true;
      for (const std::string& v : st.Values) {
        if (v.empty()) throw ImportFault(path, st.Line, "attribute " + c.Name + ": an empty value");
        c.Values.push_back(v);
      }
    }
    t.Columns.push_back(std::move(c));
  }
  t.Columns.push_back(std::move(classColumn));
  t.Class = static_cast<int>(t.Columns.size()) - 1;
  t.DeclaringFile = path;
}

// Needs the columns from the names file, for the number of fields and for the class names.
void ReadC45Data(const Table& t, Examples& ex) {
  const std::vector<std::string> lines = ReadLines(ex.File);
  const size_t width = t.Columns.size();
  const std::vector<std::string>& classes = t.Columns[t.Class].Values;
  for (size_t l = 0; l < lines.size(); ++l) {
    std::string line = lines[l];
    const size_t bar = line.find('|');
    if (bar != std::string::npos && (bar == 0 || line[bar - 1] != '\\')) line.resize(bar);
    // Tested after the comment is cut off, so a line that holds nothing but a comment is skipped
    // as well.
    if (Trim(line).empty()) continue;
    const long long lineNo = static_cast<long long>(l) + 1;
    std::vector<Field> fields = SplitFields(line, ',', false, true, ex.File, lineNo);
    if (fields.size() != width)
      throw ImportFault(ex.File, lineNo,
                        FormatInt(static_cast<int64_t>(fields.size())) + " fields, " +
                            FormatInt(static_cast<int64_t>(width)) + " expected");
    // A class ended by a '.', as some files write it.
    std::string& cls = fields.back().Text;
    // The '.' is removed only if the text with it is not a declared class: "yes." becomes "yes",
    // but a class really named "approx." stays whole. A lone "." is left as it is.
    if (cls.size() > 1 && cls.back() == '.' &&
        std::find(classes.begin(), classes.end(), cls) == classes.end())
      cls.pop_back();
    Row row;
    row.Line = lineNo;
    for (const Field& f : fields) row.Cells.push_back({f.Text, f.Text == "?"});
    ex.Rows.push_back(std::move(row));
  }
}

// ---------------------------------------------------------------- ARFF

bool IsArff(const std::string& input) {
  const std::string lower = Lower(input);
  return lower.size() > 5 && lower.compare(lower.size() - 5, 5, ".arff") == 0;
}

// The name at the start of `rest` (quoted or up to a blank); `rest` keeps what follows.
std::string TakeArffName(std::string& rest, const std::string& file, long long lineNo) {
  // Takes the name off the front of `rest`: from 'my attr' {a, b} it returns my attr and leaves
  // the value list. An unquoted name also ends at '{', so color{red, blue} works without a blank.
  rest = Trim(rest);
  if (rest.empty()) throw ImportFault(file, lineNo, "an attribute without a name");
  std::string name;
  if (rest[0] == '\'' || rest[0] == '"') {
    const char q = rest[0];
    size_t i = 1;
    for (; i < rest.size() && rest[i] != q; ++i) {
      if (rest[i] == '\\' && i + 1 < rest.size()) ++i;
      name += rest[i];
    }
    if (i >= rest.size()) throw ImportFault(file, lineNo, "a quoted name is not closed");
    rest = rest.substr(i + 1);
  } else {
    const size_t end = rest.find_first_of(" \t{");
    name = rest.substr(0, end);
    rest = end == std::string::npos ? "" : rest.substr(end);
  }
  return name;
}

// With `declareColumns` the file's attributes become the table's columns. Without it, for the test
// file, they are compared with the columns already there, which gain the values that only this
// file lists. Keywords and types are matched in lower case, while names and values keep their
// case.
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
      if (lower.rfind("@relation", 0) == 0) continue;
      if (lower.rfind("@data", 0) == 0) {
        data = true;
        continue;
      }
      if (lower.rfind("@end", 0) == 0) continue;
      if (lower.rfind("@attribute", 0) != 0)
        throw ImportFault(path, lineNo, "neither @relation, @attribute nor @data");
      // 10 is the length of "@attribute".
      std::string rest = line.substr(10);
      Column c;
      c.Name = TakeArffName(rest, path, lineNo);
      rest = Trim(rest);
      const std::string type = Lower(rest);
      bool bad = false;
      if (!rest.empty() && rest[0] == '{') {
        // Searches from the right, so a '}' inside a quoted value does not end the list early.
        const size_t close = rest.rfind('}');
        if (close == std::string::npos)
          throw ImportFault(path, lineNo, "attribute " + c.Name + ": the value list is not closed");
        c.Declared = true;
        for (const Field& f :
             SplitFields(rest.substr(1, close - 1), ',', true, true, path, lineNo)) {
          // Skips the gap a trailing ',' leaves, as in {a, b,}; a quoted empty text is kept as a
          // value.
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
        c.Ignored = true;
      } else {
        throw ImportFault(path, lineNo, "attribute " + c.Name + ": unknown type " + Quoted(rest));
      }
      unusable.push_back(bad);
      mine.push_back(std::move(c));
      continue;
    }
    if (line[0] == '{') throw ImportFault(path, lineNo, "sparse data rows are not read");
    if (mine.empty()) throw ImportFault(path, lineNo, "data before any @attribute");
    std::vector<Field> fields = SplitFields(line, ',', true, true, path, lineNo);
    // A weight in braces after the last value is left out.
    if (fields.size() == mine.size() + 1 && !fields.back().Quoted &&
        fields.back().Text.rfind('{', 0) == 0)
      fields.pop_back();
    // The weight can also stand behind the last value without a comma: "yes {5}" becomes "yes". A
    // quoted last field is left alone, since a brace may belong to its value.
    if (fields.size() == mine.size() && !fields.back().Quoted) {
      const size_t brace = fields.back().Text.find(" {");
      if (brace != std::string::npos)
        fields.back().Text = Trim(fields.back().Text.substr(0, brace));
    }
    if (fields.size() != mine.size())
      throw ImportFault(path, lineNo,
                        FormatInt(static_cast<int64_t>(fields.size())) + " values, " +
                            FormatInt(static_cast<int64_t>(mine.size())) + " attributes");
    Row row;
    row.Line = lineNo;
    // Only a bare ? is a missing value; a quoted one is an ordinary value.
    for (const Field& f : fields) row.Cells.push_back({f.Text, !f.Quoted && f.Text == "?"});
    ex.Rows.push_back(std::move(row));
  }
  if (!data) throw ImportFault(path, 0, "has no @data section");
  if (declareColumns) {
    columns = std::move(mine);
  } else {
    // Number, order, names and kinds of the attributes must agree, because the rows of both files
    // are read through the same column indices. Values known only to the test file are appended
    // behind the others, so the existing order does not change and the later cell check accepts
    // them.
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

// ---------------------------------------------------------------- CSV

char DetectSeparator(const std::string& header) {
  // The candidate seen most often outside quotes wins, and a tie goes to the earlier one in the
  // list. The header a;b;c,d has two ';' and one ',', so ';' is taken. A header with none of them
  // gives 0.
  char best = 0;
  size_t bestCount = 0;
  for (char c : {',', ';', '\t', '|'}) {
    size_t count = 0;
    bool quoted = false;
    for (char h : header) {
      // A doubled quote flips the state twice and so leaves it unchanged.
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

// `separator` goes in and out: 0 asks for detection from the header, and the result stays with the
// caller, so the test file is split the same way as the learning file.
void ReadCsv(const std::string& path, char& separator, std::vector<Column>& columns, Examples& ex,
             bool declareColumns) {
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
    // An empty field counts as missing, like ?, unless it was quoted; then it is a value with
    // empty text.
    for (const Field& f : fields)
      row.Cells.push_back({f.Text, !f.Quoted && (f.Text.empty() || f.Text == "?")});
    ex.Rows.push_back(std::move(row));
  }
  if (declareColumns) {
    columns = std::move(mine);
    return;
  }
  // Only the names are compared here. Whether a column holds numbers is settled afterwards, from
  // the cells of both files together.
  bool same = mine.size() == columns.size();
  for (size_t i = 0; same && i < mine.size(); ++i) same = mine[i].Name == columns[i].Name;
  if (!same)
    throw ImportFault(path, headerLine, "its columns differ from those of the learning file");
}

// A CSV column is numeric when every value it holds is a number.
void TypeCsvColumns(Table& t, char separator) {
  // Follows two readings of the column at once, with '.' and with ',' as the decimal separator;
  // each is given up at the first cell that does not fit. Both files are looked at, so one word in
  // the test file makes the column symbolic in both.
  for (size_t c = 0; c < t.Columns.size(); ++c) {
    bool any = false;
    bool dot = true;
    // In a file split at commas a decimal ',' could only come from a quoted field, and that
    // reading is not tried.
    bool comma = separator != ',';
    for (const Examples* ex : {&t.Learn, &t.Test})
      for (const Row& r : ex->Rows) {
        const Cell& cell = r.Cells[c];
        if (cell.Missing) continue;
        any = true;
        double v = 0;
        dot = dot && ParseNumber(cell.Text, false, v);
        comma = comma && ParseNumber(cell.Text, true, v);
      }
    // A column whose cells are all missing has shown no number and stays symbolic.
    t.Columns[c].Numeric = any && (dot || comma);
    // The column fits only with ',': "1,5" and "2" become "1.5" and "2". The rest of the import
    // can then parse with '.' alone.
    if (t.Columns[c].Numeric && !dot)
      for (Examples* ex : {&t.Learn, &t.Test})
        for (Row& r : ex->Rows)
          std::replace(r.Cells[c].Text.begin(), r.Cells[c].Text.end(), ',', '.');
  }
}

// ---------------------------------------------------------------- reading

Table ReadInputs(const ImportOptions& o, char& separator) {
  // Picks the reader, fills the table and settles the class. C4.5 is tried first and returns
  // early, because its names file already fixes the types and the class.
  if (o.Inputs.empty() || o.Inputs.size() > 2)
    throw ImportFault("import", 0, "one or two input files are needed");
  Table t;
  const std::string& first = o.Inputs[0];
  if (IsC45(first)) {
    const std::string stem = C45Stem(first);
    ReadC45Names(t, stem + ".names", o.DropUnusable);
    t.Learn.File = stem + ".data";
    ReadC45Data(t, t.Learn);
    std::string test = o.Inputs.size() == 2 ? o.Inputs[1] : stem + ".test";
    std::error_code ec;
    // A test file named by the caller must be readable, while the default STEM.test is read only
    // if it exists.
    if (o.Inputs.size() == 2 || std::filesystem::exists(test, ec)) {
      t.Test.File = test;
      ReadC45Data(t, t.Test);
      t.HasTest = true;
    }
    if (!o.ClassName.empty())
      throw ImportFault(stem + ".names", 0,
                        "--class is for ARFF and CSV files: a names file lists its classes first");
    return t;
  }
  const bool arff = IsArff(first);
  if (arff) {
    ReadArff(first, t.Columns, t.Learn, o.DropUnusable, true);
    if (o.Inputs.size() == 2) ReadArff(o.Inputs[1], t.Columns, t.Test, o.DropUnusable, false);
  } else {
    ReadCsv(first, separator, t.Columns, t.Learn, true);
    if (o.Inputs.size() == 2) ReadCsv(o.Inputs[1], separator, t.Columns, t.Test, false);
  }
  t.HasTest = o.Inputs.size() == 2;
  t.DeclaringFile = first;
  if (t.Columns.empty()) throw ImportFault(first, 0, "declares no attribute");
  // Must wait until both files are read, since it judges and rewrites the cells of both. ARFF
  // files declare their types themselves.
  if (!arff) TypeCsvColumns(t, separator);
  if (o.ClassName.empty()) {
    // Without a class option the last column is the class.
    t.Class = static_cast<int>(t.Columns.size()) - 1;
  } else {
    for (size_t c = 0; c < t.Columns.size(); ++c)
      if (t.Columns[c].Name == o.ClassName) t.Class = static_cast<int>(c);
    if (t.Class < 0) throw ImportFault(first, 0, "has no column " + Quoted(o.ClassName));
  }
  Column& cls = t.Columns[t.Class];
  if (cls.Ignored) throw ImportFault(first, 0, "the class " + cls.Name + " is of an unusable type");
  // A numeric class is read as the names of its values.
  cls.Numeric = false;
  return t;
}

// ---------------------------------------------------------------- names of the dialect

// Replaces what the dialect cannot hold in a name or value: blanks and tabs
// (removed by the readers), ',' and ':' (which split lines), a leading '#'
// (a comment) or '.', control characters; empty text; text beyond `limit`.
std::string Clean(const std::string& original, size_t limit) {
  // Works byte by byte and replaces one byte with one, so the length changes only for empty or
  // overlong text. "a, b:c" becomes "a__b_c" and ".5" becomes "_5". Bytes above 127 pass
  // unchanged.
  std::string s;
  for (char c : original) {
    const auto u = static_cast<unsigned char>(c);
    s += (u < 32 || c == ' ' || c == ',' || c == ':' || u == 127) ? '_' : c;
  }
  if (s.empty()) s = "_";
  if (s[0] == '#' || s[0] == '.') s[0] = '_';
  if (s.size() > limit) s.resize(limit);
  return s;
}

// Short unique names for one list: each cleaned, and made unique with "~N".
class NameList {
 public:
  explicit NameList(size_t limit) : limit_(limit) {}

  // Different originals can clean to the same text: "a b" and "a:b" both give "a_b", so the second
  // becomes "a_b~2". The base is cut shorter by the length of the suffix, which keeps the result
  // within the limit, and the search goes on until the name is free.
  std::string Add(const std::string& original) {
    std::string s = Clean(original, limit_);
    for (int n = 2; used_.count(s) > 0; ++n) {
      const std::string suffix = "~" + std::to_string(n);
      s = Clean(original, limit_ - suffix.size()) + suffix;
    }
    used_.insert(s);
    return s;
  }
  bool Has(const std::string& s) const { return used_.count(s) > 0; }

 private:
  size_t limit_;
  std::set<std::string> used_;
};

// One replaced name, a line of the map file. Feature holds the original name for a feature's own
// entry, the written name for a value, and is empty for a class.
struct MapEntry {
  std::string Kind, Feature, Name, Original;
};

std::string CsvQuoted(const std::string& s) {
  if (s.find_first_of(",\"\r\n") == std::string::npos) return s;
  std::string q = "\"";
  for (char c : s) q += c == '"' ? std::string("\"\"") : std::string(1, c);
  return q + "\"";
}

// ---------------------------------------------------------------- the material

struct Feature {
  int Column = -1;
  std::string Name;  // as written
  // Stays true when the feature is binned, since its cells must still be parsed as numbers.
  // Continuous without Binned means that the numbers themselves are written.
  bool Continuous = false;
  double Min = 0, Max = 0;
  std::vector<double> Cuts;  // binned: the ranges' cut points
  bool Binned = false;
  std::vector<std::string> Ranges;  // binned: the written name of each range
  // Symbolic: original value -> written value, and the written values in order.
  std::map<std::string, std::string> Written;
  // The order on the names line, which may differ from that of the cut points and from the sorted
  // keys of Written.
  std::vector<std::string> Order;
  long long Filled = 0;
};

struct Counts {
  long long Written = 0, DroppedMissing = 0, DroppedNoClass = 0, Filled = 0;
};

std::string PolicyName(MissingPolicy p) {
  switch (p) {
    case MissingPolicy::Drop: return "drop";
    case MissingPolicy::Mode: return "mode";
    case MissingPolicy::Value: return "value";
  }
  return "";
}

// The written names of a symbolic list, with the dialect's order rules: the
// last value of a names line ends at its first '.', and a first value
// "continuous" would declare a continuous feature.
void OrderForNamesLine(std::vector<std::string>& order, NameList& names,
                       std::map<std::string, std::string>& written) {
  // Reorders where it can and renames only where it must. From a, b, 1.5 the last value without a
  // '.' changes places with the last one, giving a, 1.5, b.
  if (order.empty()) return;
  if (order.back().find('.') != std::string::npos) {
    const auto plain = std::find_if(order.rbegin(), order.rend(), [](const std::string& v) {
      return v.find('.') == std::string::npos;
    });
    if (plain != order.rend()) {
      std::iter_swap(plain, order.rbegin());
    } else {
      // Each value contains a '.', so the last is renamed: 0.5, 1.5 becomes 0.5, 1_5. The map is
      // updated before `last` is overwritten, because the loop finds the entry by the old name;
      // the example lines then use the new one.
      std::string& last = order.back();
      std::string replaced = last;
      std::replace(replaced.begin(), replaced.end(), '.', '_');
      replaced = names.Add(replaced);
      for (auto& [orig, w] : written)
        if (w == last) w = replaced;
      last = replaced;
    }
  }
  if (order.front() == "continuous") {
    // With a second value to put in front, the word may stay as it is in a later place.
    if (order.size() > 1) {
      std::swap(order[0], order[1]);
      if (order.back().find('.') != std::string::npos) std::swap(order[0], order.back());
    } else {
      const std::string replaced = names.Add("continuous_");
      for (auto& [orig, w] : written)
        if (w == order[0]) w = replaced;
      order[0] = replaced;
    }
  }
}

// The lower median: a value the feature has.
double Median(std::vector<double> v) {
  // With an even count the lower of the two middle values is taken: for 4, 1, 3, 2 the index is (4
  // - 1) / 2 = 1, which gives 2. The list comes by value because nth_element reorders it. An empty
  // list gives 0.
  if (v.empty()) return 0;
  const size_t mid = (v.size() - 1) / 2;
  std::nth_element(v.begin(), v.begin() + static_cast<std::ptrdiff_t>(mid), v.end());
  return v[mid];
}

// A fair draw below n from the program's generator.
uint64_t Below(std::mt19937_64& g, uint64_t n) {
  // A plain remainder would favour small results, so draws from the last multiple of n upward are
  // thrown away. If the largest draw were 15 and n were 6, the limit would be 12, and 0 to 11
  // would hit each remainder twice. n must not be 0.
  const uint64_t limit = UINT64_MAX - UINT64_MAX % n;
  uint64_t x = 0;
  do x = g();
  while (x >= limit);
  return x % n;
}

}  // namespace

// n ascending cuts give n + 1 names, in the order of the ranges: the cuts 2 and 5 give "<2", "2~5"
// and ">=5". A value equal to a cut belongs to the range above it. No cuts leave one range, "all".
std::vector<std::string> RangeNames(const std::vector<double>& cuts, char separator) {
  std::vector<std::string> names;
  if (cuts.empty()) return {"all"};
  names.push_back("<" + NumberText(cuts.front(), separator));
  for (size_t i = 1; i < cuts.size(); ++i)
    names.push_back(NumberText(cuts[i - 1], separator) + "~" + NumberText(cuts[i], separator));
  names.push_back(">=" + NumberText(cuts.back(), separator));
  return names;
}

// Gives either a summary or an error: both handlers at the end clear the summary, so lines added
// before a fault do not remain. Limits of the program that the material exceeds are reported as
// warnings, after the files have been written.
ImportResult ImportMaterial(const ImportOptions& o) {
  ImportResult result;
  try {
    if (o.OutStem.empty()) throw ImportFault("import", 0, "no output stem");
    if (o.Intervals < 1 || o.Intervals > MaxValues)
      throw ImportFault("import", 0, "--intervals must lie between 1 and 255");
    if (o.DecimalSeparator == ',' || o.DecimalSeparator == ' ' || o.DecimalSeparator == '\0')
      throw ImportFault("import", 0,
                        "the decimal separator cannot be ',' or a blank: they split the fields");
    // Written as a negation so that a NaN, for which both comparisons are false, is refused too.
    if (!(o.TestFraction >= 0 && o.TestFraction < 1))
      throw ImportFault("import", 0, "--test-fraction must lie in [0, 1)");
    char separator = o.Separator;
    Table t = ReadInputs(o, separator);
    if (o.TestFraction > 0 && t.HasTest)
      throw ImportFault("import", 0,
                        "--test-fraction splits a single learning file; there is a test file");

    const int classColumn = t.Class;
    std::vector<int> featureColumns;
    std::vector<std::string> ignored;
    for (int c = 0; c < static_cast<int>(t.Columns.size()); ++c) {
      if (c == classColumn) continue;
      if (t.Columns[c].Ignored)
        ignored.push_back(t.Columns[c].Name);
      else
        featureColumns.push_back(c);
    }

    if (featureColumns.empty())
      throw ImportFault(t.DeclaringFile, 0, "declares no feature besides the class");

    // The checks of every cell against its column.
    for (const Examples* ex : {&t.Learn, &t.Test})
      for (const Row& r : ex->Rows)
        for (int c = 0; c < static_cast<int>(t.Columns.size()); ++c) {
          // After this loop each cell that is present in a numeric column is known to parse, which
          // is why the later calls of ParseNumber ignore their result. Undeclared columns accept
          // any text, and ignored ones are not looked at.
          const Column& col = t.Columns[c];
          const Cell& cell = r.Cells[c];
          if (cell.Missing || col.Ignored) continue;
          double v = 0;
          if (col.Numeric && !ParseNumber(cell.Text, false, v))
            throw ImportFault(ex->File, r.Line,
                              col.Name + ": " + Quoted(cell.Text) + " is not a number");
          if (!col.Numeric && col.Declared &&
              std::find(col.Values.begin(), col.Values.end(), cell.Text) == col.Values.end())
            throw ImportFault(ex->File, r.Line,
                              (c == classColumn ? "class " : col.Name + ": value ") +
                                  Quoted(cell.Text) + " is not declared");
        }

    Counts learnCounts, testCounts;
    // Examples without a class cannot be learned from nor tested.
    auto dropRows = [](Examples& ex, Counts& counts, auto&& drop, long long Counts::*field) {
      // Keeps the remaining rows in file order. The member pointer `field` chooses which counter
      // the dropped rows are added to.
      std::vector<Row> kept;
      kept.reserve(ex.Rows.size());
      for (Row& r : ex.Rows) {
        if (drop(r))
          ++(counts.*field);
        else
          kept.push_back(std::move(r));
      }
      ex.Rows = std::move(kept);
    };
    auto noClass = [&](const Row& r) { return r.Cells[classColumn].Missing; };
    // Runs before the check for missing features, so a row that lacks both is counted once, as a
    // row without a class.
    dropRows(t.Learn, learnCounts, noClass, &Counts::DroppedNoClass);
    dropRows(t.Test, testCounts, noClass, &Counts::DroppedNoClass);
    if (o.Missing == MissingPolicy::Drop) {
      auto anyMissing = [&](const Row& r) {
        return std::any_of(featureColumns.begin(), featureColumns.end(),
                           [&](int c) { return r.Cells[c].Missing; });
      };
      dropRows(t.Learn, learnCounts, anyMissing, &Counts::DroppedMissing);
      dropRows(t.Test, testCounts, anyMissing, &Counts::DroppedMissing);
    }

    // The split of a single file, stratified by class and drawn from the seed.
    if (o.TestFraction > 0) {
      std::map<std::string, std::vector<size_t>> byClass;
      std::vector<std::string> classOrder;
      for (size_t i = 0; i < t.Learn.Rows.size(); ++i) {
        const std::string& cls = t.Learn.Rows[i].Cells[classColumn].Text;
        // The lookup creates an empty list at a class's first row, which marks it as new. Going
        // through the classes in order of first appearance fixes which draws of the generator each
        // class gets.
        if (byClass[cls].empty()) classOrder.push_back(cls);
        byClass[cls].push_back(i);
      }
      std::mt19937_64 g(o.SplitSeed);
      std::vector<bool> toTest(t.Learn.Rows.size(), false);
      for (const std::string& cls : classOrder) {
        std::vector<size_t>& rows = byClass[cls];
        // Fisher-Yates from the end: position i - 1 changes places with one of the i positions up
        // to and including itself.
        for (size_t i = rows.size(); i > 1; --i) std::swap(rows[i - 1], rows[Below(g, i)]);
        // Rounded for each class on its own, halves upward: 50 rows at 0.3 give 15, 5 rows at 0.5
        // give 3. A class with a single row goes wholly to the test set from a fraction of 0.5 on.
        const auto take =
            static_cast<size_t>(std::llround(static_cast<double>(rows.size()) * o.TestFraction));
        for (size_t k = 0; k < take; ++k) toTest[rows[k]] = true;
      }
      Examples learn{t.Learn.File, {}};
      t.Test.File = t.Learn.File;
      // Goes through the rows in file order, so the shuffle decides which rows are tested but not
      // how either file is ordered.
      for (size_t i = 0; i < t.Learn.Rows.size(); ++i)
        (toTest[i] ? t.Test.Rows : learn.Rows).push_back(std::move(t.Learn.Rows[i]));
      t.Learn = std::move(learn);
      t.HasTest = true;
    }

    // Filling the missing values from the learning examples.
    std::vector<Feature> features;
    for (int c : featureColumns) {
      Feature f;
      f.Column = c;
      f.Continuous = t.Columns[c].Numeric;
      features.push_back(std::move(f));
    }
    std::map<int, std::string> fillText;
    const std::string missingValue = "missing";
    for (Feature& f : features) {
      const Column& col = t.Columns[f.Column];
      bool anyMissing = false;
      for (const Examples* ex : {&t.Learn, &t.Test})
        for (const Row& r : ex->Rows) anyMissing = anyMissing || r.Cells[f.Column].Missing;
      // A gap in either file asks for a fill text, but the text is worked out from the learning
      // rows alone, so the test examples do not influence it.
      if (!anyMissing) continue;
      // Numbers get the median whether the policy is Mode or Value. It is written with '.', since
      // the filled cell is parsed again like any other; without a single learning value it is 0.
      if (f.Continuous) {
        std::vector<double> values;
        for (const Row& r : t.Learn.Rows)
          if (!r.Cells[f.Column].Missing) {
            double v = 0;
            ParseNumber(r.Cells[f.Column].Text, false, v);
            values.push_back(v);
          }
        fillText[f.Column] = NumberText(Median(values), '.');
      } else if (o.Missing == MissingPolicy::Mode) {
        std::map<std::string, long long> count;
        for (const Row& r : t.Learn.Rows)
          if (!r.Cells[f.Column].Missing) ++count[r.Cells[f.Column].Text];
        std::string best;
        long long bestCount = 0;
        // Only a strictly higher count replaces the best so far, so a tie goes to the value
        // considered first: declared values in their order, then the others as they appear. If
        // blue and red both occur twice and blue is declared first, blue is taken.
        auto consider = [&](const std::string& v) {
          const auto it = count.find(v);
          if (it != count.end() && it->second > bestCount) {
            best = v;
            bestCount = it->second;
          }
        };
        for (const std::string& v : col.Values) consider(v);
        for (const Row& r : t.Learn.Rows)
          if (!r.Cells[f.Column].Missing) consider(r.Cells[f.Column].Text);
        // No learning row has a value for this feature, so there is no most frequent one.
        fillText[f.Column] = bestCount > 0 ? best : missingValue;
      } else {
        fillText[f.Column] = missingValue;
      }
    }
    // From here on no feature cell is missing in either file, and the steps below do not test for
    // it.
    for (auto [ex, counts] : {std::pair{&t.Learn, &learnCounts}, std::pair{&t.Test, &testCounts}})
      for (Row& r : ex->Rows)
        for (Feature& f : features) {
          Cell& cell = r.Cells[f.Column];
          if (!cell.Missing) continue;
          cell = {fillText[f.Column], false};
          ++counts->Filled;
          ++f.Filled;
        }

    // The values of every feature, and the bounds or ranges of the numbers.
    NameList featureNames(MaxNameLength);
    std::vector<MapEntry> map;
    // Declared values come first, in their order, then others as the rows bring them up, the fill
    // text among them if it is new. Each list has its own NameList, since values need to be unique
    // within their feature only.
    auto collectSymbols = [&](Feature& f, const Column& col, size_t limit) {
      NameList names(limit);
      std::vector<std::string> originals = col.Values;
      std::set<std::string> seen(originals.begin(), originals.end());
      for (const Examples* ex : {&t.Learn, &t.Test})
        for (const Row& r : ex->Rows)
          if (seen.insert(r.Cells[f.Column].Text).second)
            originals.push_back(r.Cells[f.Column].Text);
      for (const std::string& v : originals) {
        const std::string w = names.Add(v);
        f.Written[v] = w;
        f.Order.push_back(w);
      }
      OrderForNamesLine(f.Order, names, f.Written);
    };
    for (Feature& f : features) {
      const Column& col = t.Columns[f.Column];
      f.Name = featureNames.Add(col.Name);
      if (f.Name != col.Name) map.push_back({"feature", col.Name, f.Name, col.Name});
      if (!f.Continuous) {
        collectSymbols(f, col, MaxFieldLength);
        continue;
      }
      std::vector<double> learnValues;
      std::vector<std::pair<double, int>> withClass;
      bool any = false;
      for (const Examples* ex : {&t.Learn, &t.Test})
        for (const Row& r : ex->Rows) {
          double v = 0;
          ParseNumber(r.Cells[f.Column].Text, false, v);
          // The bounds cover both files, so a test value cannot lie outside the declared range.
          // The values handed to the frequency and class-based cuts come from the learning rows
          // alone.
          if (!any || v < f.Min) f.Min = v;
          if (!any || v > f.Max) f.Max = v;
          any = true;
          if (ex == &t.Learn) learnValues.push_back(v);
        }
      if (!any) f.Min = 0;
      if (!(f.Max > f.Min)) f.Max = f.Min + 1;  // one value: a range the discretisation can divide
      if (o.Bins == Binning::None) continue;
      f.Binned = true;
      if (o.Bins == Binning::Width) {
        f.Cuts = WidthCuts(f.Min, f.Max, o.Intervals);
      } else if (o.Bins == Binning::Frequency) {
        f.Cuts = FrequencyCuts(learnValues, o.Intervals);
      } else {
        std::map<std::string, int> classNumber;
        for (const Row& r : t.Learn.Rows) {
          double v = 0;
          ParseNumber(r.Cells[f.Column].Text, false, v);
          // The size is read before the insertion, so classes are numbered 0, 1, 2 as they first
          // appear. For a class already there, emplace inserts nothing and returns its old number.
          const auto it =
              classNumber.emplace(r.Cells[classColumn].Text, static_cast<int>(classNumber.size()))
                  .first;
          withClass.emplace_back(v, it->second);
        }
        f.Cuts = MdlCuts(std::move(withClass), static_cast<int>(classNumber.size()));
      }
      const std::vector<std::string> ranges = RangeNames(f.Cuts, o.DecimalSeparator);
      NameList names(MaxFieldLength);
      for (const std::string& r : ranges) {
        const std::string w = names.Add(r);
        f.Written[r] = w;
        f.Order.push_back(w);
      }
      OrderForNamesLine(f.Order, names, f.Written);
      // Must follow OrderForNamesLine, which may rename a range. Ranges stays in the order of the
      // cuts, so that the index of a range finds its name, whereas Order may have been rearranged.
      for (const std::string& r : ranges) {
        f.Ranges.push_back(f.Written[r]);
        if (f.Written[r] != r) map.push_back({"value", f.Name, f.Written[r], r});
      }
    }
    for (const Feature& f : features)
      if (!f.Continuous)
        for (const auto& [orig, w] : f.Written)
          if (w != orig) map.push_back({"value", f.Name, w, orig});

    Feature classes;
    classes.Column = classColumn;
    // The classes go through the same steps as a symbolic feature, but with the length limit for
    // names.
    collectSymbols(classes, t.Columns[classColumn], MaxNameLength);
    for (const auto& [orig, w] : classes.Written)
      if (w != orig) map.push_back({"class", "", w, orig});

    // The texts of the four files.
    std::string nam = "# imported from " + t.DeclaringFile + "\n";
    for (size_t i = 0; i < classes.Order.size(); ++i)
      nam += classes.Order[i] + (i + 1 < classes.Order.size() ? ", " : ".\n");
    // Counts the condition positions of a rule: one for each interval of a continuous feature and
    // one for each value of the others. A feature with 10 intervals and one with 3 values make 13.
    int64_t conditionBits = 0;
    std::vector<std::pair<int64_t, std::string>> widths;
    for (const Feature& f : features) {
      nam += f.Name + ": ";
      int64_t n = 0;
      if (f.Continuous && !f.Binned) {
        nam += "continuous, " + NumberText(f.Min, o.DecimalSeparator) + ", " +
               NumberText(f.Max, o.DecimalSeparator) + ", " + std::to_string(o.Intervals) + ".\n";
        n = o.Intervals;
      } else {
        for (size_t i = 0; i < f.Order.size(); ++i)
          nam += f.Order[i] + (i + 1 < f.Order.size() ? ", " : ".\n");
        n = static_cast<int64_t>(f.Order.size());
      }
      conditionBits += n;
      widths.emplace_back(n, f.Name);
    }
    auto examplesText = [&](const Examples& ex, Counts& counts) {
      std::string text;
      for (const Row& r : ex.Rows) {
        for (const Feature& f : features) {
          const std::string& cell = r.Cells[f.Column].Text;
          if (f.Continuous) {
            double v = 0;
            ParseNumber(cell, false, v);
            if (f.Binned) {
              // The number of cuts not above v is the index of its range. With the cuts 2 and 5, v
              // = 1 gives 0, v = 2 gives 1 and v = 5 gives 2, which agrees with the names "<2",
              // "2~5" and ">=5".
              const auto range = std::upper_bound(f.Cuts.begin(), f.Cuts.end(), v) - f.Cuts.begin();
              text += f.Ranges[static_cast<size_t>(range)];
            } else {
              text += NumberText(v, o.DecimalSeparator);
            }
          } else {
            // The value is sure to be in the map, since collectSymbols went through the cells of
            // both files after the gaps were filled.
            text += f.Written.at(cell);
          }
          text += ',';
        }
        text += classes.Written.at(r.Cells[classColumn].Text) + "\n";
        ++counts.Written;
      }
      return text;
    };
    const std::string dat = examplesText(t.Learn, learnCounts);
    const std::string tes = examplesText(t.Test, testCounts);
    std::string mapText = "kind,feature,name,original\n";
    for (const MapEntry& e : map)
      mapText += e.Kind + "," + CsvQuoted(e.Feature) + "," + CsvQuoted(e.Name) + "," +
                 CsvQuoted(e.Original) + "\n";

    // Written whole, or none of them.
    {
      const std::string files[] = {o.OutStem + ".nam", o.OutStem + ".dat", o.OutStem + ".tes",
                                   o.OutStem + ".map.csv"};
      const std::string* texts[] = {&nam, &dat, &tes, &mapText};
      std::vector<std::unique_ptr<AtomicFile>> out;
      // Declared outside the try block so that the handler can name the file at which the writing
      // or the commit stopped.
      size_t at = 0;
      try {
        for (; at < 4; ++at) {
          out.push_back(std::make_unique<AtomicFile>(files[at]));
          out.back()->Write(*texts[at]);
        }
        // Starts only after all four texts have been written, so a failure while writing comes
        // before the first commit.
        for (at = 0; at < 4; ++at) out[at]->Commit();
      } catch (const std::exception& e) {
        throw ImportFault(files[at], 0, std::string("cannot be written: ") + e.what());
      }
    }

    // The summary.
    auto fileLine = [&](const char* what, const std::string& written, const std::string& from,
                        const Counts& c) {
      std::string s = std::string(what) + " " + written + ": " + FormatInt(c.Written) +
                      " examples from " + from;
      if (c.DroppedNoClass > 0)
        s += ", " + FormatInt(c.DroppedNoClass) + " dropped without a class";
      if (c.DroppedMissing > 0)
        s += ", " + FormatInt(c.DroppedMissing) + " dropped for a missing value";
      if (c.Filled > 0)
        s += ", " + FormatInt(c.Filled) + " missing values filled (" + PolicyName(o.Missing) + ")";
      result.Summary.push_back(s);
    };
    fileLine("learning file", o.OutStem + ".dat", t.Learn.File, learnCounts);
    fileLine("test file", o.OutStem + ".tes", t.HasTest ? t.Test.File : "none", testCounts);
    int continuous = 0, binned = 0;
    for (const Feature& f : features) {
      // Each bool adds 0 or 1. Binned features are counted apart from continuous ones, and what is
      // left of the total is symbolic.
      continuous += f.Continuous && !f.Binned;
      binned += f.Binned;
    }
    std::string kept = "features: " + FormatInt(static_cast<int64_t>(features.size())) + " kept (" +
                       FormatInt(static_cast<int64_t>(features.size()) - continuous - binned) +
                       " symbolic, " + FormatInt(continuous) + " continuous";
    if (binned > 0) kept += ", " + FormatInt(binned) + " binned";
    kept += "), " + FormatInt(static_cast<int64_t>(ignored.size())) + " ignored";
    for (size_t i = 0; i < ignored.size(); ++i) kept += (i == 0 ? ": " : ", ") + ignored[i];
    result.Summary.push_back(kept);
    for (const Feature& f : features)
      if (f.Filled > 0)
        result.Summary.push_back(
            "  " + f.Name + ": " + FormatInt(f.Filled) + " missing values filled with " +
            (f.Continuous ? "the median " + fillText[f.Column] : Quoted(fillText[f.Column])));
    const auto classCount = static_cast<int64_t>(classes.Order.size());
    result.Summary.push_back("rule length: " + FormatInt(conditionBits) +
                             " condition positions + " + FormatInt(classCount) +
                             " classes = " + FormatInt(conditionBits + classCount));
    if (!map.empty())
      result.Summary.push_back(FormatInt(static_cast<int64_t>(map.size())) +
                               " names replaced; see " + o.OutStem + ".map.csv");
    // Sorting through reverse iterators puts the largest count first, so `widest` can take its
    // entries from the front and the warnings below begin with the widest feature.
    std::sort(widths.rbegin(), widths.rend());
    auto widest = [&](size_t n) {
      std::string s;
      for (size_t i = 0; i < std::min(n, widths.size()); ++i)
        s += (i == 0 ? "" : ", ") + widths[i].second + " (" + FormatInt(widths[i].first) + ")";
      return s;
    };
    const auto featureCount = static_cast<int64_t>(features.size());
    if (featureCount > MaxFeatures)
      result.Summary.push_back("warning: " + FormatInt(featureCount) + " features, more than " +
                               FormatInt(MaxFeatures) + ": drop " +
                               FormatInt(featureCount - MaxFeatures) + " of them");
    for (const auto& [n, name] : widths)
      if (n > MaxValues)
        result.Summary.push_back("warning: feature " + name + " has " + FormatInt(n) +
                                 " values, more than " + FormatInt(MaxValues) +
                                 ": drop it or merge values");
    if (classCount > MaxClasses)
      result.Summary.push_back("warning: " + FormatInt(classCount) + " classes, more than " +
                               FormatInt(MaxClasses));
    // The classes take positions in a rule too, so the limit applies to the sum, the same figure
    // as in the "rule length" line.
    if (conditionBits + classCount > MaxRuleLength)
      result.Summary.push_back("warning: rules of " + FormatInt(conditionBits + classCount) +
                               " positions, more than " + FormatInt(MaxRuleLength) +
                               ": drop features with many values, such as " + widest(3));
    if (learnCounts.Written == 0)
      result.Summary.push_back("warning: no learning examples; nothing can be learned");
    if (testCounts.Written == 0)
      result.Summary.push_back(
          "warning: no test examples; the material loads only with some (see --test-fraction)");
    if (learnCounts.Written > MaxLearnExamples)
      result.Summary.push_back("warning: " + FormatInt(learnCounts.Written) +
                               " learning examples, more than " + FormatInt(MaxLearnExamples) +
                               ": drop examples or move them to the test file");
    if (testCounts.Written > MaxTestExamples)
      result.Summary.push_back("warning: " + FormatInt(testCounts.Written) +
                               " test examples, more than " + FormatInt(MaxTestExamples) +
                               " are read: drop examples");
  } catch (const ImportFault& e) {
    result.Error = e.what();
    result.Summary.clear();
  } catch (const std::exception& e) {
    // Catches what is not an input fault, such as running out of memory, so that the caller finds
    // it in the same field.
    result.Error = "import: " + std::string(e.what());
    result.Summary.clear();
  }
  return result;
}
