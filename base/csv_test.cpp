#include "base/csv.h"

#include <gtest/gtest.h>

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
