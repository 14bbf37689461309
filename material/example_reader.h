#pragma once

#include <cstdint>
#include <istream>
#include <string>
#include <vector>

#include "material/material.h"

class UserInterface;
struct LocaleInfo;

// Read the learning (ReadDat) or test (ReadTes) file at `path` into its table;
// return ErrorCount (0: read without error; above MaxErrors: the reading
// stopped there).
int32_t ReadDat(TMaterial& m, const std::string& path, const LocaleInfo& locale, UserInterface& ui);
int32_t ReadTes(TMaterial& m, const std::string& path, const LocaleInfo& locale, UserInterface& ui);

// Which table a reading fills.
enum class ExampleKind { Learn, Test };
int32_t ReadExamplesFrom(TMaterial& m, ExampleKind kind, std::istream& in, const LocaleInfo& locale,
                         UserInterface& ui);

struct TakeResult {
  bool Taken = true;
  bool FieldMissing = false;
};

// Reads one line into buffer[0..FeatureCount] (buffer holds at least
// FeatureCount + 1 values). Called outside a reading, its sixth counted error
// leaves it as ReadingStopped.
TakeResult TakeExample(TMaterial& m, const std::string& line, std::vector<double>& buffer,
                       const LocaleInfo& locale, UserInterface& ui);
