#pragma once

// The inside of the importer. Each format's reader (C4.5, ARFF, CSV) gives the
// same table of text cells; the transform (import_transform.h) turns the
// table into the dialect's features, and the writer (importer.cpp) makes the
// files' texts of that. Only the importer's own files include this.

#include <stdexcept>
#include <string>
#include <vector>

#include "program/import_options.h"

namespace importing {

// A fault of an input file, with its place: the file ("import" for the
// options), its line (0: the file as a whole) and the reason.
struct ImportFault : std::runtime_error {
  ImportFault(const std::string& file, long long line, const std::string& reason);

  std::string File;
  long long Line = 0;
  std::string Reason;
};

struct Cell {
  std::string Text;
  bool Missing = false;
};

struct Row {
  long long Line = 0;  // 1-based, in its file
  std::vector<Cell> Cells;
};

struct Column {
  std::string Name;
  bool Numeric = false;
  bool Ignored = false;
  // Whether the file lists the values (C4.5 and ARFF nominal attributes).
  bool Declared = false;
  std::vector<std::string> Values;
  // A CSV column that is symbolic though some of its cells are numbers: how
  // many cells are not, and the first few different ones of them.
  long long NotNumbers = 0;
  std::vector<std::string> FirstNotNumbers;
};

struct Examples {
  std::string File;
  std::vector<Row> Rows;
  // ARFF rows with an instance weight ({w} after the values), which the
  // material cannot hold: each is one example.
  long long Weighted = 0;
};

// What the readers give: every column of the input, the class among them,
// and the learning and test rows with one cell per column.
struct Table {
  std::string DeclaringFile;  // named in the first line of OUTSTEM.nam
  std::vector<Column> Columns;
  int Class = -1;  // 0-based, into Columns
  // Whether the class column holds numbers (declared numeric, or typed so);
  // the column itself is symbolic, its values' texts the names.
  bool ClassNumeric = false;
  Examples Learn;
  Examples Test;
  bool HasTest = false;
};

// ---------------------------------------------------------------- text helpers

std::string Trim(const std::string& s);
std::string Lower(std::string s);
// 'text', as the messages quote a value.
std::string InQuotes(const std::string& s);

// The lines of a file by the material readers' line reader (base/text_file.h:
// CR LF or LF ends a line, a stray CR is dropped, a Ctrl-Z ends the file), a
// UTF-8 mark before the first left out. A file without any LF has lone-CR
// line ends, and is read by them.
std::vector<std::string> ReadLines(const std::string& path);

// A number of an input file: '.' as the decimal separator, or ',' when
// `commaDecimal`; the whole text must be a finite number.
bool ParseNumber(std::string text, bool commaDecimal, double& value);

// The shortest text that reads back as `value`, with `separator`.
std::string NumberText(double value, char separator);
// The text of `value` in a continuous field of the material, with
// `separator`: NumberText when it fits the MaxFieldLength characters of a
// field; else the shortest text of the same double the readers take (an
// unpadded exponent, no 0 before the point); else the nearest number of the
// most significant digits that fit. `rounded`, when given, tells whether the
// text reads back as another double.
std::string FieldNumberText(double value, char separator, bool* rounded = nullptr);

// Splits at `separator` outside quotes (" and, with `singleQuotes`, '); a
// doubled quote inside quotes stands for itself, and with `backslash` a '\'
// escapes the next character. Unquoted blanks around a field are trimmed.
// A field that was quoted is marked so that a quoted '?' stays a value.
struct Field {
  std::string Text;
  bool Quoted = false;
};
std::vector<Field> SplitFields(const std::string& line, char separator, bool singleQuotes,
                               bool backslash, const std::string& file, long long lineNo);

// ---------------------------------------------------------------- the readers

// Whether `input` is of C4.5: X.names, X.data, X.test or X, with X.names there.
bool IsC45(const std::string& input);
bool IsArff(const std::string& input);

// The table of the inputs of each format (a second input is the test file).
Table ReadC45Table(const ImportOptions& o);
Table ReadArffTable(const ImportOptions& o);
Table ReadCsvTable(const ImportOptions& o);

// The class of an ARFF or CSV table: the column named ClassName, or the last.
void TakeClassColumn(Table& t, const ImportOptions& o);

// The table of o.Inputs, by the reader of their format.
Table ReadTable(const ImportOptions& o);

}  // namespace importing
