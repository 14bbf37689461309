#pragma once

#include <cstddef>
#include <cstdint>
#include <istream>
#include <string>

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

// How a reading shares the lines out: a large file is cut into pieces of whole
// lines that are parsed on several threads at once and then taken in file
// order. The result is the same for every split; tests choose one.
struct ReadingSplit {
  // 0: the processors the process may run on, at most 4.
  int Threads = 0;
  // The least a thread is given; 0: a size where a thread pays.
  size_t PieceBytes = 0;
};
int32_t ReadExamplesFrom(TMaterial& m, ExampleKind kind, std::istream& in, const LocaleInfo& locale,
                         UserInterface& ui, const ReadingSplit& split);
