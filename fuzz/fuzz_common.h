#pragma once

// Shared pieces of the fuzz harnesses: a quiet interface and a program whose
// state is fresh for every input.

#include <unistd.h>

#include <fstream>
#include <memory>
#include <string>

#include "base/guard.h"
#include "base/recording_ui.h"
#include "program/program.h"

namespace fuzzing {

// Answers every call and keeps nothing, so that long runs stay small.
class QuietUi : public RecordingUi {
 public:
  void ShowError(const std::string&) override {}
  void AddLine(Memo, const std::string&) override {}
  void ClearMemo(Memo) override {}
};

inline std::unique_ptr<Program> FreshProgram() {
  auto p = std::make_unique<Program>();
  p->Locale.DecimalSeparator = '.';
  p->Locale.DateTimeNow = [] { return std::string("1-1-2000  00:00:00"); };
  return p;
}

// A scratch folder of this process for files a harness must write.
// Replaces the file at `path` by `content`.
inline void WriteFile(const std::string& path, const std::string& content) {
  std::ofstream(path, std::ios::binary | std::ios::trunc) << content;
}

inline std::string ScratchDir() {
  static const std::string dir = [] {
    std::string pattern = "/tmp/geseco-fuzz-XXXXXX";
    return std::string(::mkdtemp(pattern.data()));
  }();
  return dir;
}

}  // namespace fuzzing
