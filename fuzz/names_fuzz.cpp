// The names reader on arbitrary bytes.
#include <sstream>

#include "fuzz/fuzz_common.h"
#include "material/names_reader.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static auto p = fuzzing::FreshProgram();
  p->Material = TMaterial{};
  fuzzing::QuietUi ui;
  std::istringstream in(std::string(reinterpret_cast<const char*>(data), size));
  try {
    ReadNamesFrom(p->Material, in, p->Locale, ui);
  } catch (const ProgramEnd&) {
    // the sixth counted error ends the program
  }
  return 0;
}
