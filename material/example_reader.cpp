#include "material/example_reader.h"

#include "app/guard.h"

int32_t ReadDat(TMaterial&, const std::string&, const LocaleInfo&, UserInterface&) {
  Fail("to be built");
}
int32_t ReadTes(TMaterial&, const std::string&, const LocaleInfo&, UserInterface&) {
  Fail("to be built");
}
int32_t ReadExamplesFrom(TMaterial&, ExampleKind, std::istream&, const LocaleInfo&,
                         UserInterface&) {
  Fail("to be built");
}
TakeResult TakeExample(TMaterial&, const std::string&, std::vector<double>&, const LocaleInfo&,
                       UserInterface&) {
  return {};
}
