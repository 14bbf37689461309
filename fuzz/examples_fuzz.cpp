// The example readers on arbitrary bytes, for a names file with symbolic and
// continuous features.
#include <sstream>

#include "fuzz/fuzz_common.h"
#include "material/example_reader.h"
#include "material/names_reader.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static auto p = fuzzing::FreshProgram();
  p->Material = TMaterial{};
  fuzzing::QuietUi ui;
  std::istringstream names(
      "good, bad, ugly.\noutlook: sunny, overcast, rain.\ntemp: continuous, -10, 40.5, 5.\n"
      "windy: true, false.\nhum: continuous, 0, 100, 10.\n");
  ReadNamesFrom(p->Material, names, p->Locale, ui);
  std::istringstream in(std::string(reinterpret_cast<const char*>(data), size));
  ReadExamplesFrom(p->Material, size % 2 ? ExampleKind::Learn : ExampleKind::Test, in, p->Locale,
                   ui);
  return 0;
}
