/*
 * Writes single CSV fields and reads whole CSV texts back into records. The reader makes one pass
 * with a shared position and line count, and stops at the first malformed quoted field.
 */
#include "base/csv.h"

std::string CsvField(const std::string& text) {
  // CR is quoted too: bare at the end of a record's last field, it would merge with the LF into
  // the line end.
  if (text.find_first_of(",\"\r\n") == std::string::npos) return text;
  std::string quoted = "\"";
  for (const char c : text) {
    if (c == '"') quoted += '"';
    quoted += c;
  }
  return quoted + "\"";
}

CsvText ReadCsvText(const std::string& text) {
  CsvText csv;
  int64_t line = 1;
  size_t i = 0;
  const size_t n = text.size();
  auto recordEnd = [&](size_t at) {
    // A CR without an LF behind it is ordinary field text.
    return at == n || text[at] == '\n' || (text[at] == '\r' && at + 1 < n && text[at + 1] == '\n');
  };
  while (i < n) {
    if (recordEnd(i)) {  // an empty line
      i += text[i] == '\r' ? 2 : 1;
      ++line;
      continue;
    }
    CsvRecord record;
    record.Line = line;
    for (bool more = true; more;) {
      std::string field;
      if (i < n && text[i] == '"') {
        // An unclosed quote runs to the end of the text, so the opening line is kept for the
        // report.
        const int64_t opened = line;
        for (++i;; ++i) {
          if (i == n) {
            csv.BadLine = opened;
            return csv;
          }
          if (text[i] == '"') {
            if (i + 1 < n && text[i + 1] == '"') {
              field += '"';
              ++i;
              continue;
            }
            ++i;
            break;
          }
          if (text[i] == '\n') ++line;
          field += text[i];
        }
        if (!recordEnd(i) && text[i] != ',') {
          csv.BadLine = line;
          return csv;
        }
      } else {
        while (!recordEnd(i) && text[i] != ',') field += text[i++];
      }
      record.Fields.push_back(std::move(field));
      // A ',' promises another field, even at the end of the text: "a," gives "a" and "".
      more = i < n && text[i] == ',';
      if (more) ++i;
    }
    if (i < n) {
      i += text[i] == '\r' ? 2 : 1;
      ++line;
    }
    csv.Records.push_back(std::move(record));
  }
  return csv;
}
