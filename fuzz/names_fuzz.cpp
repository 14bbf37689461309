// The names reader on arbitrary bytes.
#include <sstream>

#include "fuzz/fuzz_common.h"
#include "material/names_reader.h"

// Feeds the input to ReadNamesFrom through a string stream; one static Program serves all inputs,
// its material emptied before each.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static auto p = fuzzing::FreshProgram();
  p->Material = TMaterial{};
  fuzzing::QuietUi ui;
  std::istringstream in(std::string(reinterpret_cast<const char*>(data), size));
  ReadNamesFrom(p->Material, in, p->Locale, ui);
  return 0;
}
