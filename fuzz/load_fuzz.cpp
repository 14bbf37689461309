// The whole load command: names, learning and test files, discretisation and
// class fractions. The input holds the three files separated by a line "%%".
#include <fstream>

#include "fuzz/fuzz_common.h"
#include "material/loader.h"
#include "program/load_command.h"

// Splits the input into up to three texts, writes them as the files of one stem and drives
// LoadNamesBClick over them through a scripted loader dialog. The Program is static and reused, so
// its material, rule count and log flag are reset before each load, and the log is closed and
// removed afterwards.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string input(reinterpret_cast<const char*>(data), size);
  std::string parts[3];
  size_t start = 0;
  for (int i = 0; i < 3; ++i) {
    const size_t end = i < 2 ? input.find("\n%%\n", start) : std::string::npos;
    parts[i] = input.substr(start, end == std::string::npos ? std::string::npos : end - start);
    if (end == std::string::npos) break;
    // The separator is four bytes long, both newlines included: in "a\n%%\nb" it is found at 1 and
    // the next part starts at 5.
    start = end + 4;
  }
  const std::string stem = fuzzing::ScratchDir() + "/m";
  fuzzing::WriteFile(stem + ".nam", parts[0]);
  fuzzing::WriteFile(stem + ".dat", parts[1]);
  fuzzing::WriteFile(stem + ".tes", parts[2]);

  static auto p = fuzzing::FreshProgram();
  p->Material = TMaterial{};
  p->Rules.RuleSetCount = 0;
  p->Log.LogOpen = false;
  fuzzing::QuietUi ui;
  ui.LoaderScript = [&] {
    ui.QueueFile(FileDialog::LoaderOpenDialog1, stem + ".nam");
    NamNameBClick(p->Material, p->Locale, ui);
  };
  try {
    LoadNamesBClick(*p, ui);
  } catch (const ProgramEnd&) {
  }
  p->Log.CloseQuietly();
  std::remove((stem + ".log").c_str());
  return 0;
}
