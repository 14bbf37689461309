/*
 * Checks the CSV writer alone, then the reader on the writer's own output, and last the line
 * numbers given for malformed quotes.
 */
#include "base/csv.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

TEST(CsvField, QuotesOnlyWhatWouldSplitTheLineOrTheField) {
  const struct {
    const char* Text;
    const char* Field;
  } cases[] = {
      {"", ""},
      {"plain text; with 'quotes'", "plain text; with 'quotes'"},
      {"a,b", "\"a,b\""},
      {"say \"hi\"", "\"say \"\"hi\"\"\""},
      {"two\nlines", "\"two\nlines\""},
      {"cr\r", "\"cr\r\""},
  };
  for (const auto& c : cases) EXPECT_EQ(CsvField(c.Text), c.Field) << c.Text;
}

TEST(ReadCsvText, ReadsBackWhatCsvFieldWrites) {
  const std::vector<std::string> fields = {"", "plain", "a,b", "say \"hi\"", "two\nlines", "cr\r"};
  std::string text;
  for (size_t i = 0; i < fields.size(); ++i) text += (i == 0 ? "" : ",") + CsvField(fields[i]);
  // The quoted LF and the closing CR LF bring the count from 1 to 3, and the empty line brings it
  // to 4. The last record has no line end, which must not lose it.
  text += "\r\n\nnext,line";
  const CsvText csv = ReadCsvText(text);
  EXPECT_EQ(csv.BadLine, 0);
  ASSERT_EQ(csv.Records.size(), 2u);
  EXPECT_EQ(csv.Records[0].Line, 1);
  EXPECT_EQ(csv.Records[0].Fields, fields);
  EXPECT_EQ(csv.Records[1].Line, 4);  // after the line end in a field and an empty line
  EXPECT_EQ(csv.Records[1].Fields, (std::vector<std::string>{"next", "line"}));
}

TEST(ReadCsvText, AQuoteThatDoesNotCloseOrTextAfterItNamesItsLine) {
  const struct {
    const char* Text;
    int64_t BadLine;
    size_t Records;
  } cases[] = {
      {"a,b\n\"open,\nc\n", 2, 1},
      {"a,b\n\"x\"y,c\n", 2, 1},
      {"\"two\nlines\"z\n", 2, 0},
  };
  for (const auto& c : cases) {
    const CsvText csv = ReadCsvText(c.Text);
    EXPECT_EQ(csv.BadLine, c.BadLine) << c.Text;
    EXPECT_EQ(csv.Records.size(), c.Records) << c.Text;
  }
}
