// The C4.5 reader: X.names declares the class list and the attributes, X.data
// holds the learning examples and X.test, when there is one, the test examples.

#include <algorithm>
#include <filesystem>

#include "base/number_format.h"
#include "program/import_table.h"

namespace importing {

namespace {

// One statement of a C4.5 names file: the name before its ':' (none for the
// class list) and the values after it.
struct Statement {
  // The line, counted from 1, where the statement's text begins; faults report it.
  long long Line = 0;
  bool HasColon = false;
  std::string Name;
  std::vector<std::string> Values;
};

// `age: continuous.` gives the name age and one value; `yes, no.` gives no name and two values.
// The lambdas share st, piece and started, which live across lines, so a statement may span
// several.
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
    // A stray '.' with nothing before it is dropped, while `size:.` is kept so that ReadC45Names
    // can refuse its empty value with a line number.
    if (!(st.Values.size() == 1 && st.Values[0].empty() && !st.HasColon)) statements.push_back(st);
    st = Statement{};
    started = false;
  };
  for (size_t l = 0; l < lines.size(); ++l) {
    const std::string& line = lines[l];
    for (size_t i = 0; i < line.size(); ++i) {
      const char c = line[i];
      if (c == '|') break;  // a comment to the end of the line
      if (!started && c != ' ' && c != '\t') {
        started = true;
        st.Line = static_cast<long long>(l) + 1;
      }
      // The character after a backslash is stepped over, so `\,` and `\|` lose their special
      // meaning. This test has to come before those for '.', ':' and ','.
      if (c == '\\' && i + 1 < line.size()) {
        piece += line[++i];
      } else if (c == '.' && (i + 1 == line.size() || line[i + 1] == ' ' || line[i + 1] == '\t' ||
                              line[i + 1] == '|')) {
        // The '.' in 2.5 does not get here, as a digit follows it; it stays in the value.
        endStatement();
      } else if (c == ':' && !st.HasColon) {
        // Only the first ':' ends the name, so `start: 10:30, 11:00.` has the values 10:30 and
        // 11:00.
        st.HasColon = true;
        st.Name = Trim(piece);
        piece.clear();
      } else if (c == ',') {
        endPiece();
      } else {
        piece += c;
      }
    }
    // A line end counts as a blank, or the words on either side would run together.
    if (started) piece += ' ';
  }
  // The last statement is taken even when its closing '.' is absent.
  if (started && !Trim(piece).empty()) endStatement();
  return statements;
}

// The C4.5 stem of an input: X.names, X.data, X.test or X itself.
std::string C45Stem(const std::string& input) {
  // `golf.data` gives golf; a name that is nothing but an ending is kept whole instead of giving
  // an empty stem.
  for (const char* ext : {".names", ".data", ".test"}) {
    const std::string e = ext;
    if (input.size() > e.size() && input.compare(input.size() - e.size(), e.size(), e) == 0)
      return input.substr(0, input.size() - e.size());
  }
  return input;
}

// Columns follow the order of the statements, which must be that of the fields in the data rows;
// the class goes last, as it does there.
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
    // The keywords count only as the sole value, in upper or lower case; `x: continuous, other.`
    // declares two ordinary values.
    if (st.Values.size() == 1 && first == "continuous") {
      c.Numeric = true;
    } else if (st.Values.size() == 1 && first == "ignore") {
      // The column stays, because the data rows still carry its field.
      c.Ignored = true;
    } else if (st.Values.size() == 1 && first.rfind("discrete", 0) == 0) {
      // No values are listed here, so none are declared; whatever follows the word, as in
      // `discrete 5`, is not used.
      c.Declared = false;
    } else if (st.Values.size() == 1 &&
               (first == "label" || first == "date" || first == "time" || first == "timestamp")) {
      if (!dropUnusable)
        throw ImportFault(path, st.Line,
                          "attribute " + c.Name + " is of type " + first +
                              ", which cannot be learned from (--drop-unusable leaves it out)");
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

// The caller must have set ex.File and filled the columns and class of t, which give the field
// count and the class names used here.
void ReadC45Data(const Table& t, Examples& ex) {
  const std::vector<std::string> lines = ReadLines(ex.File);
  const size_t width = t.Columns.size();
  const std::vector<std::string>& classes = t.Columns[t.Class].Values;
  for (size_t l = 0; l < lines.size(); ++l) {
    std::string line = lines[l];
    const size_t bar = line.find('|');
    if (bar != std::string::npos && (bar == 0 || line[bar - 1] != '\\')) line.resize(bar);
    if (Trim(line).empty()) continue;
    const long long lineNo = static_cast<long long>(l) + 1;
    std::vector<Field> fields = SplitFields(line, ',', false, true, ex.File, lineNo);
    if (fields.size() != width)
      throw ImportFault(ex.File, lineNo,
                        FormatInt(static_cast<int64_t>(fields.size())) + " fields, " +
                            FormatInt(static_cast<int64_t>(width)) + " expected");
    // A class ended by a '.', as some files write it.
    std::string& cls = fields.back().Text;
    // `yes.` becomes yes unless `yes.` is itself a declared class; a lone '.' is left as it is.
    if (cls.size() > 1 && cls.back() == '.' &&
        std::find(classes.begin(), classes.end(), cls) == classes.end())
      cls.pop_back();
    Row row;
    row.Line = lineNo;
    for (const Field& f : fields) row.Cells.push_back({f.Text, f.Text == "?"});
    ex.Rows.push_back(std::move(row));
  }
}

}  // namespace

bool IsC45(const std::string& input) {
  // With the error_code a path that cannot be examined gives false instead of an exception. golf,
  // golf.data and golf.test all count as C4.5 input once golf.names exists.
  std::error_code ec;
  return std::filesystem::is_regular_file(C45Stem(input) + ".names", ec);
}

Table ReadC45Table(const ImportOptions& o) {
  Table t;
  const std::string stem = C45Stem(o.Inputs[0]);
  ReadC45Names(t, stem + ".names", o.DropUnusable);
  t.Learn.File = stem + ".data";
  ReadC45Data(t, t.Learn);
  std::string test = o.Inputs.size() == 2 ? o.Inputs[1] : stem + ".test";
  std::error_code ec;
  // A test file given as second input is read without first asking whether it exists; stem.test is
  // optional.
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

}  // namespace importing
