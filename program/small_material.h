#pragma once

// A small material with a known rule set, for the tests of the commands that
// work beside the program.

#include <string>

#include "base/test_support.h"
#include "program/quiet_load.h"

namespace testing_support {

// Writes m.nam, m.dat and m.bst into dir. Outlook (3 values), temperature cut
// into 3 intervals of 0..30 (they start at 10 and 20), two classes: rules are
// 3 + 3 + 2 = 8 positions long. Counted by hand on the learning examples:
//   R1 outlook overcast -> yes: learning examples 1, 2 decided, 1 right: 0.5000
//   R2 temperature 20..30 -> no: examples 3, 4, 5, 2 right: 0.6667
//   R3 default -> yes: examples 6, 7, 1 right: 0.5000
inline void WriteSmallMaterial(const TempDir& dir) {
  WriteFile(dir.File("m.nam"),
            "yes, no.\n"
            "outlook: sunny, overcast, rainy.\n"
            "temperature: continuous, 0, 30, 3.\n");
  WriteFile(dir.File("m.dat"),
            "overcast,5,yes\n"
            "overcast,25,no\n"
            "sunny,25,no\n"
            "rainy,25,yes\n"
            "rainy,25,no\n"
            "sunny,5,yes\n"
            "rainy,15,no\n");
  WriteFile(dir.File("m.bst"),
            "01011110  R1: 0/0\r\n"
            "11100101  R2: 0/0\r\n"
            "11111110  R3: 0/0\r\n");
}

// The real data set `name` copied into dir and read as the commands beside the
// program read it, with its test file when `withTest`; its stem in the copy
// goes to `stem`.
inline QuietLoad LoadDatasetCopy(const std::string& name, const TempDir& dir, bool withTest,
                                 std::string* stem = nullptr) {
  const std::string copy = CopyDataset(name, dir.Path());
  if (stem) *stem = copy;
  QuietLoadParts parts;
  parts.TestWhenPresent = withTest;
  return LoadQuietly(copy, parts);
}

}  // namespace testing_support
