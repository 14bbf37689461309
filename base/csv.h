#pragma once

#include <cstdint>
#include <string>
#include <vector>

// One field of a CSV line: as it stands, or in double quotes with each quote
// doubled when it holds a ',', a '"' or a line end.
std::string CsvField(const std::string& text);

// A record of CSV text and the line it starts on (from 1).
struct CsvRecord {
  int64_t Line = 0;
  std::vector<std::string> Fields;
};

// The records of CSV text as CsvField writes its fields: split at ',', each
// record ended by LF or CR LF (or the end of the text); a field in double
// quotes holds what stands between them, a doubled quote as one, commas and
// line ends. Empty lines hold no record.
struct CsvText {
  std::vector<CsvRecord> Records;
  // 0 when the whole text was read; else the line where a quoted field does
  // not close or is followed by more than a ',' or the record's end, and
  // Records holds the records before it.
  int64_t BadLine = 0;
};
CsvText ReadCsvText(const std::string& text);
